#pragma once
#include <QLabel>

// A label that reports presses and double clicks.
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
