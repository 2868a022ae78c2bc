#include "module/click_connect.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <functional>

#include "module/card_table.h"
#include "module/content_cards.h"
#include "module/drink_counter.h"
#include "module/drink_paint.h"
#include "my_pyqt_form.h"

namespace {
// A click on a widget that is no button: the left button pressed and released on it.
class ClickWatch : public QObject {
public:
    ClickWatch(QWidget* widget, std::function<void()> clicked)
        : QObject(widget), widget_(widget), clicked_(std::move(clicked))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease && pressed_) {
            pressed_ = false;
            const auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() == Qt::LeftButton && widget_->rect().contains(release->pos()))
                clicked_();
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> clicked_;
    bool pressed_ = false;
};

// A right click on the drinking card (the ring is painted on the panel's content widget itself, under
// the card's buttons): a menu to take back a cup or start the day again.
class RingMenu : public QObject {
public:
    explicit RingMenu(MyPyQtForm* panel)
        : QObject(panel), card_(panel->panel_content ? panel->panel_content : panel), menu_(new QMenu(panel))
    {
        menu_->setObjectName(QStringLiteral("drink_ring_menu"));
        QObject::connect(menu_->addAction(QStringLiteral("撤销一杯")), &QAction::triggered, panel,
                         &MyPyQtForm::undo_cup_click);
        QObject::connect(menu_->addAction(QStringLiteral("清零")), &QAction::triggered, panel,
                         &MyPyQtForm::push_button_clear_click);
        QAction* undo_reset = menu_->addAction(QStringLiteral("撤销清零"));
        QObject::connect(undo_reset, &QAction::triggered, panel, [panel] { drink_counter::undo_reset(panel); });
        // Offered while there is a reset of today to take back.
        QObject::connect(menu_, &QMenu::aboutToShow, undo_reset,
                         [panel, undo_reset] { undo_reset->setEnabled(drink_counter::can_undo_reset(panel)); });
        card_->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        // Also when the click came to one of the card's buttons and was handed on to their parent; the
        // card stands where it is painted, however far the panel is scrolled.
        const auto* click = static_cast<QContextMenuEvent*>(event);
        if (!drink_paint::card_rect.contains(card_->mapFromGlobal(click->globalPos())))
            return false;
        menu_->popup(click->globalPos());
        return true;
    }

private:
    QWidget* card_;  // the widget the card is painted on
    QMenu* menu_;
};
}  // namespace

void click_connect(MyPyQtForm* main_object)
{
    MyPyQtForm* m = main_object;
    const struct {
        QPushButton* button;
        void (MyPyQtForm::*slot)();
    } wiring[] = {
        {m->label_add, &MyPyQtForm::push_button_add_click},
        {m->push_button_restart, &MyPyQtForm::push_button_clear_click},
    };
    for (const auto& w : wiring)
        QObject::connect(w.button, &QPushButton::clicked, m, w.slot);
    // Every button of every card, as the card table says.
    cards::CardHost* host = &content_cards::host(m);
    for (const cards::Card& card : card_table::all())
        for (const cards::CardButton& button : card.buttons)
            if (QPushButton* pushed = card_table::button(m, button))
                QObject::connect(pushed, &QPushButton::clicked, m, [host, &button] { button.click(*host); });
    // A link of the hot-search table.
    QObject::connect(m->weibo_text_browser, &QTextBrowser::anchorClicked, m, &MyPyQtForm::click_textbrowser);

    // The date block opens the month calendar.
    m->date_label->setCursor(Qt::PointingHandCursor);
    m->date_label->setToolTip(QStringLiteral("点击打开月历"));
    // Slid in by Alt+1 the panel is not the active window until clicked; its tooltips show all the same.
    m->setAttribute(Qt::WA_AlwaysShowToolTips);
    new ClickWatch(m->date_label, [m] { m->open_month_view(); });

    new RingMenu(m);
}
