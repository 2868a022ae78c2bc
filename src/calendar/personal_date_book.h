#pragma once
// The user's own dates as the program holds them while it runs: the one list the month view, the 纪念日
// window and the reminders ask, so that they never disagree. It keeps no file: the panel reads
// config/personal_dates.json into it and writes the list back when the window changes it.
#include <QDate>
#include <QList>
#include <QObject>
#include <QStringList>

#include "calendar/personal_dates.h"

class PersonalDateBook : public QObject {
    Q_OBJECT

public:
    explicit PersonalDateBook(QObject* parent = nullptr);

    const QList<personal_dates::PersonalDate>& dates() const { return dates_; }
    void set_dates(const QList<personal_dates::PersonalDate>& dates);

    // The dates that fall on the day, in list order.
    QList<personal_dates::PersonalDate> on(const QDate& day) const;
    // Their detail lines: "妈妈生日 (农历三月初八) · 62 岁".
    QStringList detail_lines(const QDate& day) const;
    // The next `count` dates to come from `today` on (today's first), as countdowns: "距妈妈生日还有 12 天".
    QStringList upcoming(const QDate& today, int count) const;

signals:
    void changed();

private:
    QList<personal_dates::PersonalDate> dates_;
};
