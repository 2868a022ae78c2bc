#pragma once
// A frameless window with a tinted translucent background painted by us and a title bar of our own
// that carries minimise, maximise and close buttons and moves the window when dragged.
#include <QWidget>

class QPushButton;

class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* window);
    QPushButton* minBtn;
    QPushButton* maxBtn;
    QPushButton* closeBtn;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint drag_offset_;
    bool dragging_ = false;
};

class FramelessWindow : public QWidget {
    Q_OBJECT
public:
    explicit FramelessWindow(QWidget* parent = nullptr);
    TitleBar* titleBar;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool translucent_;
};
