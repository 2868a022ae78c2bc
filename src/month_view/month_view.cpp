#include "month_view/month_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "calendar/day_kinds.h"
#include "calendar/personal_date_book.h"
#include "month_view/day_cell.h"
#include "month_view/month_texts.h"

namespace {
constexpr int weeks = 6;
const QString weekday_names = QStringLiteral("一二三四五六日");

QColor warning_colour(const QPalette& p)
{
    return p.color(QPalette::Base).lightness() < 128 ? QColor(255, 183, 77) : QColor(191, 54, 12);
}
}  // namespace

MonthView::MonthView(const DayKinds& kinds, Today today, QWidget* parent)
    : QWidget(parent, Qt::Window), kinds_(kinds), today_fn_(std::move(today))
{
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 月历"));
    build();
    connect(&kinds_, &DayKinds::changed, this, &MonthView::refresh);
    // While shown, the frame moves to the new day within a minute of midnight, also after a suspend; a
    // hidden view wakes nobody, and looks again when it is shown.
    day_watch_ = new QTimer(this);
    day_watch_->setInterval(60 * 1000);
    connect(day_watch_, &QTimer::timeout, this, [this] {
        if (today_fn_() != today_)
            refresh();
    });
    today_ = today_fn_();
    const QDate start = month_texts::in_range(today_)       ? today_
                        : today_ < month_texts::first_day() ? month_texts::first_day()
                                                            : month_texts::last_day();
    selected_ = start;
    year_ = start.year();
    month_ = start.month();
    refresh();
    resize(sizeHint());
}

MonthView::~MonthView() = default;

void MonthView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetMinimumSize);
    root->setContentsMargins(10, 8, 10, 8);
    root->setSpacing(6);

    auto* bar = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("‹"), this);
    next_ = new QPushButton(QStringLiteral("›"), this);
    today_button_ = new QPushButton(QStringLiteral("今天"), this);
    previous_->setAccessibleName(QStringLiteral("上个月"));
    previous_->setToolTip(QStringLiteral("上个月 (PageUp)"));
    next_->setAccessibleName(QStringLiteral("下个月"));
    next_->setToolTip(QStringLiteral("下个月 (PageDown)"));
    today_button_->setToolTip(QStringLiteral("回到今天 (Home)"));
    for (QPushButton* b : {previous_, next_, today_button_})
        b->setFocusPolicy(Qt::NoFocus);
    for (QPushButton* b : {previous_, next_}) {
        const int side = b->sizeHint().height();
        b->setFixedWidth(side + 4);
    }
    year_box_ = new QSpinBox(this);
    year_box_->setRange(month_texts::first_day().year(), month_texts::last_day().year());
    year_box_->setSuffix(QStringLiteral("年"));
    year_box_->setKeyboardTracking(false);
    year_box_->setAccessibleName(QStringLiteral("年份"));
    month_box_ = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        month_box_->addItem(QStringLiteral("%1月").arg(m));
    month_box_->setAccessibleName(QStringLiteral("月份"));
    bar->addWidget(previous_);
    bar->addWidget(year_box_);
    bar->addWidget(month_box_);
    bar->addWidget(next_);
    // Where the buttons stop at an end of the range, the view says why, beside them.
    range_label_ = new QLabel(this);
    range_label_->setAlignment(Qt::AlignCenter);
    bar->addWidget(range_label_, 1);
    bar->addWidget(today_button_);
    root->addLayout(bar);

    connect(previous_, &QPushButton::clicked, this, [this] { turn_page(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { turn_page(1); });
    connect(today_button_, &QPushButton::clicked, this, &MonthView::go_to_today);
    connect(year_box_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int year) { show_month(year, month_); });
    connect(month_box_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        show_month(year_, index + 1);
        grid_->setFocus();
    });

    // The grid takes the keys; the cells are clicked, never focused.
    grid_ = new QWidget(this);
    grid_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(grid_);
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    auto* corner = new QLabel(QStringLiteral("周"), grid_);
    corner->setAlignment(Qt::AlignCenter);
    corner->setAccessibleName(QStringLiteral("周数"));
    headers_ << corner;
    grid->addWidget(corner, 0, 0);
    for (int d = 0; d < 7; ++d) {
        auto* header = new QLabel(weekday_names.mid(d, 1), grid_);
        header->setAlignment(Qt::AlignCenter);
        header->setAccessibleName(QStringLiteral("星期") + weekday_names.mid(d, 1));
        headers_ << header;
        grid->addWidget(header, 0, d + 1);
    }
    for (int w = 0; w < weeks; ++w) {
        auto* week = new QLabel(grid_);
        week->setAlignment(Qt::AlignCenter);
        week->setMinimumWidth(QFontMetrics(week->font()).horizontalAdvance(QStringLiteral("53")) + 8);
        week_labels_ << week;
        grid->addWidget(week, w + 1, 0);
        for (int d = 0; d < 7; ++d) {
            auto* cell = new DayCell(grid_);
            connect(cell, &DayCell::clicked, this, [this, cell] { select_day(cell->day().date); });
            cell->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(cell, &DayCell::customContextMenuRequested, this, [this, cell](const QPoint& at) {
                const QDate date = cell->day().date;
                select_day(date);
                QMenu menu(this);
                QAction* add = menu.addAction(QStringLiteral("添加纪念日"));
                if (menu.exec(cell->mapToGlobal(at)) == add)
                    emit add_personal_date_requested(date);
            });
            cells_ << cell;
            grid->addWidget(cell, w + 1, d + 1);
        }
    }
    root->addWidget(grid_, 1);

    // Its line is kept when empty: a page with the note and one without are laid out alike.
    note_label_ = new QLabel(this);
    root->addWidget(note_label_);
    for (QLabel* label : {note_label_, range_label_}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setMinimumHeight(QFontMetrics(bold).height());
    }
    for (int i = 0; i < 3; ++i) {
        auto* line = new QLabel(this);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long line wraps under the grid rather than widening the view.
        line->setWordWrap(true);
        detail_labels_ << line;
        root->addWidget(line);
    }
    personal_label_ = new QLabel(this);
    personal_label_->setWordWrap(true);
    personal_label_->setTextFormat(Qt::PlainText);
    personal_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Two lines kept when empty: a day with dates of one's own and one without are laid out alike.
    personal_label_->setMinimumHeight(2 * QFontMetrics(personal_label_->font()).lineSpacing());
    root->addWidget(personal_label_);
    auto* actions = new QHBoxLayout;
    auto* import_button = new QPushButton(QStringLiteral("导入放假通知"), this);
    auto* export_button = new QPushButton(QStringLiteral("导出日历"), this);
    for (QPushButton* b : {import_button, export_button}) {
        b->setFocusPolicy(Qt::NoFocus);
        actions->addWidget(b);
    }
    actions->addStretch(1);
    root->addLayout(actions);
    connect(import_button, &QPushButton::clicked, this, &MonthView::import_notice_requested);
    connect(export_button, &QPushButton::clicked, this, &MonthView::export_requested);
    colour_headers();
}

void MonthView::colour_headers()
{
    const QColor weekend = DayCell::red(palette());
    for (int i = 0; i < headers_.size(); ++i) {
        QPalette p = headers_[i]->palette();
        const int weekday = (first_weekday_ - 1 + i - 1) % 7 + 1;  // header i >= 1 is that weekday
        p.setColor(QPalette::WindowText, i >= 1 && weekday >= 6 ? weekend : palette().color(QPalette::WindowText));
        headers_[i]->setPalette(p);
    }
    for (QLabel* week : week_labels_) {
        QPalette p = week->palette();
        p.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
        week->setPalette(p);
    }
    for (QLabel* label : {note_label_, range_label_}) {
        if (!label)
            continue;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, warning_colour(palette()));
        label->setPalette(p);
    }
}

void MonthView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        colour_headers();
    QWidget::changeEvent(event);
}

void MonthView::show_month(int year, int month)
{
    if (month < 1 || month > 12)
        return;
    const QDate first(year, month, 1);
    if (!month_texts::in_range(first))
        return;
    year_ = year;
    month_ = month;
    selected_ = QDate(year, month, qMin(selected_.day(), first.daysInMonth()));
    refresh();
    emit selected_day_changed(selected_);
}

void MonthView::select_day(const QDate& day)
{
    if (!month_texts::in_range(day)) {
        refresh();
        return;
    }
    selected_ = day;
    year_ = day.year();
    month_ = day.month();
    refresh();
    emit selected_day_changed(selected_);
}

void MonthView::go_to_today()
{
    today_ = today_fn_();
    if (month_texts::in_range(today_))
        select_day(today_);
}

void MonthView::turn_page(int months)
{
    const QDate first = QDate(year_, month_, 1).addMonths(months);
    show_month(first.year(), first.month());
}

void MonthView::refresh()
{
    today_ = today_fn_();
    const QDate first = month_texts::first_shown(year_, month_, first_weekday_);
    for (int i = 0; i < cells_.size(); ++i) {
        const QDate date = first.addDays(i);
        DayCell::Look look;
        look.other_month = date.month() != month_;
        look.today = date == today_;
        look.selected = date == selected_;
        month_texts::Day day = month_texts::day(date, kinds_);
        if (book_)
            month_texts::add_personal(day, book_->detail_lines(date));
        cells_[i]->set_day(day, look);
    }
    for (int w = 0; w < week_labels_.size(); ++w) {
        // The row's Monday: its first day, or the day after where weeks start on Sunday.
        const QDate row_start = first.addDays(7 * w);
        const QDate monday = row_start.addDays((8 - row_start.dayOfWeek()) % 7);
        const int number = month_texts::week_number(monday);
        week_labels_[w]->setText(QString::number(number));
        // The year said where the week's Monday lies in another year than the page's.
        week_labels_[w]->setAccessibleName(monday.year() == year_
                                               ? QStringLiteral("第 %1 周").arg(number)
                                               : QStringLiteral("%1年第 %2 周").arg(monday.year()).arg(number));
    }
    grid_->setAccessibleName(QStringLiteral("%1年%2月").arg(year_).arg(month_));
    {
        const QSignalBlocker block_year(year_box_);
        const QSignalBlocker block_month(month_box_);
        year_box_->setValue(year_);
        month_box_->setCurrentIndex(month_ - 1);
    }
    const bool at_start = year_ == month_texts::first_day().year() && month_ == month_texts::first_day().month();
    const bool at_end = year_ == month_texts::last_day().year() && month_ == month_texts::last_day().month();
    previous_->setEnabled(!at_start);
    next_->setEnabled(!at_end);
    today_button_->setEnabled(month_texts::in_range(today_));
    if (at_start)
        range_label_->setText(QStringLiteral("已到达月历范围的开头"));
    else if (at_end)
        range_label_->setText(QStringLiteral("已到达月历范围的末尾"));
    else
        range_label_->clear();
    note_label_->setText(kinds_.missing_arrangement_note(year_));
    const QStringList lines = month_texts::detail_lines(selected_, kinds_);
    for (int i = 0; i < detail_labels_.size(); ++i)
        detail_labels_[i]->setText(lines.value(i));
    QStringList personal;
    if (book_) {
        personal = book_->detail_lines(selected_);
        const QStringList next = book_->upcoming(today_, 3);
        if (!next.isEmpty())
            personal << next.join(QStringLiteral(" · "));
    }
    personal_label_->setText(personal.join(QLatin1Char('\n')));
}

void MonthView::set_first_weekday(Qt::DayOfWeek day)
{
    first_weekday_ = day == Qt::Sunday ? Qt::Sunday : Qt::Monday;
    for (int i = 1; i < headers_.size(); ++i) {
        const int weekday = (first_weekday_ - 1 + i - 1) % 7;  // 0 = Monday
        headers_[i]->setText(weekday_names.mid(weekday, 1));
        headers_[i]->setAccessibleName(QStringLiteral("星期") + weekday_names.mid(weekday, 1));
    }
    colour_headers();
    refresh();
}

void MonthView::set_personal_dates(const PersonalDateBook* book)
{
    if (book_)
        disconnect(book_, nullptr, this, nullptr);
    book_ = book;
    if (book_)
        connect(book_, &PersonalDateBook::changed, this, &MonthView::refresh);
    refresh();
}

void MonthView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Left:
            select_day(selected_.addDays(-1));
            break;
        case Qt::Key_Right:
            select_day(selected_.addDays(1));
            break;
        case Qt::Key_Up:
            select_day(selected_.addDays(-7));
            break;
        case Qt::Key_Down:
            select_day(selected_.addDays(7));
            break;
        case Qt::Key_PageUp:
            turn_page(-1);
            break;
        case Qt::Key_PageDown:
            turn_page(1);
            break;
        case Qt::Key_Home:
            go_to_today();
            break;
        case Qt::Key_Escape:
            close();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void MonthView::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}

void MonthView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (today_fn_() != today_)
        refresh();
    day_watch_->start();
    grid_->setFocus();
}

void MonthView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    day_watch_->stop();
}

QPoint MonthView::place_beside(const QRect& work_area, int right_edge, const QSize& frame_size)
{
    int x = right_edge - frame_size.width();
    int y = work_area.top();
    x = qMin(x, work_area.right() + 1 - frame_size.width());
    x = qMax(x, work_area.left());
    y = qMin(y, work_area.bottom() + 1 - frame_size.height());
    y = qMax(y, work_area.top());
    return QPoint(x, y);
}

void MonthView::place(const QRect& work_area, int right_edge)
{
    anchored_ = true;
    framed_ = false;
    work_area_ = work_area;
    right_edge_ = right_edge;
    move(place_beside(work_area_, right_edge_, frameGeometry().size()));
}

void MonthView::replace_if_framed()
{
    // The window manager's frame is known only once it has framed the window: placed again with it.
    if (!anchored_ || framed_ || frameGeometry().size() == size())
        return;
    framed_ = true;
    move(place_beside(work_area_, right_edge_, frameGeometry().size()));
}

void MonthView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    replace_if_framed();
}

void MonthView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    replace_if_framed();
}
