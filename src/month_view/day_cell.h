#pragma once
// One day of the month view's grid: the Gregorian day number large, the lunar line under it, a 休 or
// 班 badge in its corner, painted from the widget's palette. A button to screen readers, named by the
// day's date, lunar line and badge; a click selects the day.
#include <QAbstractButton>
#include <QFont>

#include "month_view/month_texts.h"

class DayCell : public QAbstractButton {
    Q_OBJECT

public:
    explicit DayCell(QWidget* parent = nullptr);

    struct Look {
        bool other_month = false;
        bool today = false;
        bool selected = false;

        bool operator==(const Look& o) const
        {
            return other_month == o.other_month && today == o.today && selected == o.selected;
        }
        bool operator!=(const Look& o) const { return !(*this == o); }
    };
    void set_day(const month_texts::Day& day, const Look& look);

    const month_texts::Day& day() const { return day_; }
    const Look& look() const { return look_; }

    // How the lunar line is drawn: in its font, shrunk down to 8 points when the text is wider than the
    // cell, and cut with "…" only below that (the whole text then in the tooltip and the accessible name).
    struct Line {
        QRect rect;
        QFont font;
        QString shown;
        bool elided = false;
    };
    Line lunar_line() const;
    QRect number_rect() const;
    QFont number_font() const;
    // The 休/班 badge's square, in the top right corner.
    QRect badge_rect() const;
    QFont badge_font() const;
    // The mark of a day that holds one of the user's own dates: a dot in the top left corner.
    QRect personal_mark_rect() const;

    // The red of weekends, days off, festivals and holidays, readable on the palette's base.
    static QColor red(const QPalette& palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void update_names();

    month_texts::Day day_;
    Look look_;
};
