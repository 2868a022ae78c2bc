#pragma once
// A temporary working directory for one test: the process's current directory moves into it and
// back again when the object goes away. The panel keeps config/ and log.log in its working directory.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

class TempWorkdir {
public:
    // With with_images, the img/ assets of the project are copied in, as the run script does.
    explicit TempWorkdir(bool with_images = false);
    ~TempWorkdir();
    TempWorkdir(const TempWorkdir&) = delete;
    TempWorkdir& operator=(const TempWorkdir&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }
    // Whole content of a file under the directory ("" when missing).
    QByteArray read(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Path of a file under tests/fixtures, or of the shared data of the project.
QString fixture_path(const QString& name);
QString source_path(const QString& relative);
