#pragma once
// The month calendar: a window of its own with six weeks of days (Monday first, the panel's week
// numbers at the left), each day with its lunar line and its 休/班 badge from the kind-of-day source,
// and lines about the selected day under the grid.
//
// Keys: the arrows move the selected day (crossing a month turns the page), PageUp/PageDown turn the
// page, Home goes to today, Esc closes. The days are those of the lunar table (1901-01 to 2100-12); at
// either end the buttons that would leave it are disabled, keys stop, and the view says so.
//
// It asks `kinds` what kind each day is and redraws when it changes; `today` tells the day to frame,
// read again each minute while the view is shown, so the frame moves when the day turns. `kinds` must
// outlive the view.
#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>

class DayCell;
class DayKinds;
class PersonalDateBook;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

class MonthView : public QWidget {
    Q_OBJECT

public:
    using Today = std::function<QDate()>;

    MonthView(const DayKinds& kinds, Today today, QWidget* parent = nullptr);
    ~MonthView() override;

    int shown_year() const { return year_; }
    int shown_month() const { return month_; }
    QDate selected_day() const { return selected_; }
    // The 42 cells, row by row from the Monday on or before the month's first day.
    const QList<DayCell*>& cells() const { return cells_; }

    // Where a window of frame_size stands beside a panel whose left edge is at right_edge: its right
    // edge there, its top at the work area's, moved inside the work area where it would stick out.
    static QPoint place_beside(const QRect& work_area, int right_edge, const QSize& frame_size);
    // Places the window so (place_beside), and again once the window manager has framed it.
    void place(const QRect& work_area, int right_edge);
    // The user's own dates to show: a mark in their days' cells, their lines for the selected day, and
    // the next ones to come. Redrawn when the book changes; it must outlive the view.
    void set_personal_dates(const PersonalDateBook* book);
    // The first day of the weeks: Monday (the default) or Sunday (显示设置's 每周第一天).
    void set_first_weekday(Qt::DayOfWeek day);
    Qt::DayOfWeek first_weekday() const { return first_weekday_; }

signals:
    void selected_day_changed(const QDate& day);
    void closed();
    // A day's context menu: 添加纪念日 on that day.
    void add_personal_date_requested(const QDate& day);
    // The buttons under the grid: 导入放假通知 and 导出日历.
    void import_notice_requested();
    void export_requested();

public slots:
    // The month's page, the selected day kept on its day of the month where the month has it. Nothing
    // happens for a month outside the range.
    void show_month(int year, int month);
    // Selects the day, turning to its month; a day outside the range is not taken, and the view says so.
    void select_day(const QDate& day);
    void go_to_today();
    // Redraws every day: the kinds of days or today may have changed.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void turn_page(int months);
    void replace_if_framed();
    void colour_headers();

    const DayKinds& kinds_;
    Today today_fn_;
    QDate today_;
    int year_ = 0;
    int month_ = 0;
    QDate selected_;

    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* today_button_ = nullptr;
    QSpinBox* year_box_ = nullptr;
    QComboBox* month_box_ = nullptr;
    QWidget* grid_ = nullptr;
    QList<QLabel*> headers_;
    QList<QLabel*> week_labels_;
    QList<DayCell*> cells_;
    QLabel* note_label_ = nullptr;   // the year's arrangement not known
    QLabel* range_label_ = nullptr;  // at an end of the range
    QList<QLabel*> detail_labels_;
    QLabel* personal_label_ = nullptr;  // the user's own dates of the selected day, and the next to come
    const PersonalDateBook* book_ = nullptr;
    Qt::DayOfWeek first_weekday_ = Qt::Monday;
    QTimer* day_watch_ = nullptr;

    bool anchored_ = false;
    bool framed_ = false;
    QRect work_area_;
    int right_edge_ = 0;
};
