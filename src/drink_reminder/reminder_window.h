#pragma once
// The reminder where the desktop has no notification service: a small window of the panel's own near
// the tray, with the notice's text and its two answers, that closes by itself after 30 s. It stands
// above other windows without taking the keyboard from the one in use.
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

class ReminderWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int shown_ms = 30000;

    explicit ReminderWindow(QWidget* parent = nullptr);
    ~ReminderWindow() override;

    // Shows the text (for another notice in place of the one shown) near `tray` (the tray icon's
    // rectangle, or an empty one: then the primary screen's lower right corner), and starts the 30 s anew.
    void show_notice(const QString& summary, const QString& body, const QRect& tray);

    // Where a window of `size` stands beside the tray icon `tray`, inside `work_area`: above an icon in
    // the lower half of the screen, below one in the upper half, its right edge at the icon's; in the
    // work area's lower right corner without an icon.
    static QPoint place_near(const QRect& tray, const QRect& work_area, const QSize& size);

    QPushButton* drink_button() const { return drink_; }
    QPushButton* later_button() const { return later_; }

signals:
    void drink_clicked();
    void later_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* summary_;
    QLabel* body_;
    QPushButton* drink_;
    QPushButton* later_;
    QTimer* close_timer_;
};
