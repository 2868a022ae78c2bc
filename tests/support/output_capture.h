#pragma once
// Collects what the process writes to one of its standard streams (file descriptor 1 or 2, C and C++
// streams alike) while the object lives, or until text() is first asked for.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

class OutputCapture {
public:
    explicit OutputCapture(int fd = 1);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    QByteArray bytes();  // stops capturing
    QString text() { return QString::fromUtf8(bytes()); }
    QStringList lines() { return text().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

private:
    void restore();

    int fd_;
    int saved_ = -1;
    QTemporaryFile file_;
};

// A picture of the given size, encoded as PNG.
QByteArray png_bytes(int width, int height, const QColor& color = Qt::darkRed);
