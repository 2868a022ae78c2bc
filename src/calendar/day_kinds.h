#pragma once
// What kind of day a date is: a working day, a weekend, a day off for a holiday or a make-up working day.
// The one source of truth for the holiday list, the month view and whatever else asks.
//
// Sources, first that knows the day:
//   1. the content API's answer for the day, when the service is set and has answered (set_service_answer);
//   2. a year file for its year (year_file, set_year_file);
//   3. the compiled-in table of official notices (holiday_calendar, 2004..2026);
//   4. the law's days off (statutory_holidays) for a year after the table: every other day by its weekday,
//      and the year's 调休 arrangement is unknown (arrangement_known() is false);
//   5. the weekday alone for a year before the table.
// A year file or the table decides every day of its year: a day it does not list follows its weekday.
#include <QDate>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "calendar/year_file.h"

enum class DaySource {
    service,    // the content API
    year_file,  // a year file
    table,      // the compiled-in table of notices
    law,        // the law's days off, other days by weekday
    weekday,    // the weekday alone
};

struct DayKind {
    // In the content API's words: 工作日, 周末, 调休日 (a make-up working day on a weekend) or the name of
    // the holiday of a day off (元旦, 春节, ...).
    QString kind;
    bool off = false;      // a day off for a holiday (not a plain weekend)
    bool make_up = false;  // a make-up working day
    DaySource source = DaySource::weekday;

    bool operator==(const DayKind& o) const
    {
        return kind == o.kind && off == o.off && make_up == o.make_up && source == o.source;
    }
    bool operator!=(const DayKind& o) const { return !(*this == o); }
};

class DayKinds : public QObject {
    Q_OBJECT

public:
    explicit DayKinds(QObject* parent = nullptr);

    // The kind of the date; for an invalid date, an empty kind.
    DayKind kind_of(const QDate& date) const;
    // Whether a person works on the date: a weekday that is no day off, or a make-up working day.
    bool working_day(const QDate& date) const;

    // Whether the program has the year's whole arrangement (a year file or the table), 调休 included.
    bool arrangement_known(int year) const;
    // What the user reads for a year whose arrangement is not known: "2027年调休安排未收录" for a year
    // the law covers, "1999年放假安排未收录" for one before the table; empty when known.
    QString missing_arrangement_note(int year) const;

    // The next day off for a holiday after the date (the date itself not counted), within a year and a
    // half; nothing when none is known.
    std::optional<QDate> next_day_off(const QDate& after) const;

    // How the month view names a source: 服务, 年度文件, 公告, 法定, 星期.
    static QString source_name(DaySource source);

    // A year file replaces the one set before for its year.
    void set_year_file(const year_file::YearFile& file);
    bool has_year_file(int year) const;
    // The content API's words for the days from `first` on, one a day, as in its answer (工作日, 周末,
    // 调休日, a holiday's name).
    void set_service_answers(const QDate& first, const QStringList& kinds);
    // Forgets the service's answers (its address was cleared).
    void clear_service_answers();

signals:
    // Any source changed: what kind_of answers may be different.
    void changed();

private:
    // The day a year file lists for the date: its own year's file, or, for a day of December, the next
    // year's (a make-up day for 元旦). Null when none lists it.
    const year_file::Day* year_file_day(const QDate& date) const;
    // The law's days off of a year, computed once.
    const QMap<qint64, QString>& law_days(int year) const;

    QHash<int, QMap<qint64, year_file::Day>> year_files_;  // year -> Julian day -> the days its file lists
    QHash<qint64, QString> service_answers_;               // Julian day -> kind
    mutable QHash<int, QMap<qint64, QString>> law_days_;   // year -> Julian day -> name
};
