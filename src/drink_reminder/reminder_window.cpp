/*
 * A small frameless window that shows a reminder near the tray and passes on the button picked.
 * show_notice sets the texts, sizes and places the window, shows it and starts the timer that
 * hides it again. Each button hides the window before its signal goes out; what a cup or a delay
 * means is left to the receiver.
 */
#include "drink_reminder/reminder_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

ReminderWindow::ReminderWindow(QWidget* parent) : QWidget(parent)
{
    // Unmanaged, like a notification bubble: the window manager neither frames it nor gives it the
    // keyboard, and the program does not bring it to the front as it does its other windows.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::X11BypassWindowManagerHint);
    // Showing the window must not take the keyboard from the program in use; the buttons refuse
    // focus for the same reason.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 喝水提醒"));
    setAutoFillBackground(true);

    summary_ = new QLabel(this);
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);
    body_ = new QLabel(this);
    body_->setWordWrap(true);
    // Shown as written: a text that looks like markup is not interpreted.
    for (QLabel* label : {summary_, body_})
        label->setTextFormat(Qt::PlainText);
    drink_ = new QPushButton(QStringLiteral("喝了一杯"), this);
    later_ = new QPushButton(QStringLiteral("稍后提醒"), this);
    for (QPushButton* button : {drink_, later_})
        button->setFocusPolicy(Qt::NoFocus);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(drink_);
    buttons->addWidget(later_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(summary_);
    layout->addWidget(body_);
    layout->addLayout(buttons);
    setMinimumWidth(260);

    close_timer_ = new QTimer(this);
    // One timer serves every notice: start() on a running timer begins the time anew, so a
    // replaced notice gets its full time.
    close_timer_->setSingleShot(true);
    close_timer_->setInterval(shown_ms);
    connect(close_timer_, &QTimer::timeout, this, &QWidget::hide);
    connect(drink_, &QPushButton::clicked, this, [this] {
        hide();
        emit drink_clicked();
    });
    connect(later_, &QPushButton::clicked, this, [this] {
        hide();
        emit later_clicked();
    });
}

ReminderWindow::~ReminderWindow() = default;

void ReminderWindow::show_notice(const QString& summary, const QString& body, const QRect& tray)
{
    summary_->setText(summary);
    body_->setText(body);
    // Must come before place_near, which works from the window's size with the new texts.
    adjustSize();
    const QScreen* screen = tray.isEmpty() ? nullptr : QGuiApplication::screenAt(tray.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen the window is shown where it is.
    if (screen)
        move(place_near(tray, screen->availableGeometry(), size()));
    show();
    raise();
    close_timer_->start();
}

QPoint ReminderWindow::place_near(const QRect& tray, const QRect& work_area, const QSize& size)
{
    constexpr int gap = 8;
    // QRect::right() is left + width - 1, hence the + 1. In a work area of 1920x1080 at 0,0 a
    // window of 260x100 goes to 1652,972.
    QPoint at(work_area.right() + 1 - gap - size.width(), work_area.bottom() + 1 - gap - size.height());
    if (!tray.isEmpty()) {
        // The window goes above a tray icon in the lower half and below one in the upper half,
        // right edges in line.
        const bool lower_half = tray.center().y() >= work_area.center().y();
        at = QPoint(tray.right() + 1 - size.width(),
                    lower_half ? tray.top() - gap - size.height() : tray.bottom() + 1 + gap);
    }
    // Whole inside the work area, however the tray lies.
    const int x = qBound(work_area.left(), at.x(), work_area.right() + 1 - size.width());
    // With a work area of 1920x1040 and a 24x24 icon at 1800,1050, a 260x100 window would go to
    // 1564,942; the lower limit 1040 - 100 brings it to 1564,940.
    const int y = qBound(work_area.top(), at.y(), work_area.bottom() + 1 - size.height());
    return QPoint(x, y);
}

void ReminderWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Without a window manager's frame: an outline of the palette's own, for light and dark themes alike.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline drawn by drawRect reaches one pixel beyond the rectangle's width and
    // height, so without the -1 the right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
