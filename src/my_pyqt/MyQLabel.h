#pragma once
#include <QLabel>

// A label that reports presses and double clicks: the news picture in its card is one. Nothing of the
// program listens to the two signals; they are the label's interface for a card that would.
class MyQLabel : public QLabel {
    Q_OBJECT
public:
    explicit MyQLabel(QWidget* parent = nullptr);

signals:
    void clicked();
    void DoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
