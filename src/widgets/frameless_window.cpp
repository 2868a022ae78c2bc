/*
 * Draws a window without the system's frame and supplies what that frame would have done. The
 * title bar is a plain child widget, outside any layout: the window stretches it at each resize,
 * which in turn makes it place its buttons again. Buttons and drags act directly on the window.
 * Whether the background is see-through is settled once at construction, and both the blur request
 * and the painting follow that choice.
 */
#include "widgets/frameless_window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "appearance/look.h"
#include "platform/window_system.h"

namespace {
constexpr int title_bar_height = 32;
constexpr int button_width = 46;
}  // namespace

TitleBar::TitleBar(QWidget* window)
    : QWidget(window),
      minBtn(new QPushButton(QStringLiteral("—"), this)),
      maxBtn(new QPushButton(QStringLiteral("□"), this)),
      closeBtn(new QPushButton(QStringLiteral("✕"), this))
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(title_bar_height);
    for (QPushButton* b : {minBtn, maxBtn, closeBtn}) {
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(button_width, title_bar_height);
        b->setStyleSheet(
            QStringLiteral("QPushButton{border:none;background:transparent;color:palette(window-text);}"
                           "QPushButton:hover{background:palette(midlight);}"));
    }
    // Appended after the shared rules: with equal selectors the later one wins, so this button's
    // hover is red.
    closeBtn->setStyleSheet(closeBtn->styleSheet() +
                            QStringLiteral("QPushButton:hover{background:#e81123;color:white;}"));
    connect(minBtn, &QPushButton::clicked, window, &QWidget::showMinimized);
    // The state is read at each click, so one button both maximises and restores.
    connect(maxBtn, &QPushButton::clicked, window,
            [window] { window->isMaximized() ? window->showNormal() : window->showMaximized(); });
    connect(closeBtn, &QPushButton::clicked, window, &QWidget::close);
    resize(window->width(), title_bar_height);
}

void TitleBar::resizeEvent(QResizeEvent*)
{
    // Placed from the right edge leftwards, a hidden button leaving no gap: at width 800 the
    // buttons stand at 754, 708 and 662; with maxBtn hidden, minBtn moves to 708. This runs only
    // on a resize, so hide buttons before the window gets its size.
    int x = width();
    for (QPushButton* b : {closeBtn, maxBtn, minBtn}) {
        if (b->isHidden())
            continue;
        x -= button_width;
        b->move(x, 0);
    }
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        // The pointer's distance from the frame's corner, kept for the whole drag. With the window
        // at (100,50) and a press at (130,60) it is (30,10); a pointer at (200,90) then puts the
        // window at (170,80).
        drag_offset_ = event->globalPos() - window()->frameGeometry().topLeft();
    }
}

void TitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && !window()->isMaximized())
        window()->move(event->globalPos() - drag_offset_);
}

void TitleBar::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

FramelessWindow::FramelessWindow(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window), titleBar(new TitleBar(this))
{
    // See-through only where what lies behind is blurred, so that no text behind it can be read: with
    // a compositing manager that blurs behind windows that ask (KWin). Elsewhere the tint is opaque.
    translucent_ = window_system::compositing_manager_running() && window_system::blur_behind_offered();
    // Fixed for the window's life: a compositing manager that starts or ends later does not change
    // it.
    if (translucent_)
        setAttribute(Qt::WA_TranslucentBackground);
}

void FramelessWindow::resizeEvent(QResizeEvent* event)
{
    titleBar->resize(width(), titleBar->height());
    QWidget::resizeEvent(event);
}

void FramelessWindow::showEvent(QShowEvent* event)
{
    // A window never opens larger than the work area; one that nobody placed opens in the middle of
    // the primary screen's work area (window managers leave undecorated windows at the corner).
    if (!parentWidget()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Shrinks before centring, since the move below uses the new size. An 800x600 window
            // in a 1920x1040 area at (0,0) goes to (959,519) - (399,299) = (560,220).
            if (width() > area.width() || height() > area.height())
                resize(qMin(width(), area.width()), qMin(height(), area.height()));
            // move() itself sets WA_Moved, so the centring happens once and later shows keep the
            // window where it was left.
            if (!testAttribute(Qt::WA_Moved))
                move(area.center() - rect().center());
        }
    }
    QWidget::showEvent(event);
    if (translucent_)
        window_system::ask_blur_behind(winId());
}

void FramelessWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const look::Look& l = look::of(palette());
    // Source replaces the pixels, alpha included, where the default mode would blend the tint over
    // what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), translucent_ ? l.frame_tint_blurred : l.frame_tint);
}
