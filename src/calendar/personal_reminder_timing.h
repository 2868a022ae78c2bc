#pragma once
// When the reminders of the user's own dates go out, without widgets, timers or the bus: the caller asks
// at each minute of the clock (and at start-up, and after a suspend: the first minute after one), and
// says which reminders it has shown and which the person asked to have again tomorrow.
//
// A reminder is due from its time on (personal_dates::reminders_between) until the end of its day: one
// that fell while the program was not running, or while the machine slept, goes out at the first check
// of that day after it, and a day later it is no longer due. Each goes out once: what was shown is kept
// (State, stored by the caller), also across starts. 明天再提醒 makes it due again at the same time of
// the next day, once.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include "calendar/personal_dates.h"

namespace personal_reminders {

struct Due {
    QString key;  // stable: the date's fields, the occurrence and how many days before
    personal_dates::PersonalDate date;
    personal_dates::Reminder reminder;
    QString text;  // "今天是妈妈生日 (农历三月初八) · 62 岁"
};

struct State {
    QSet<QString> shown;                       // keys of the reminders shown
    QList<QPair<QString, QDateTime>> snoozed;  // key, when it is due again
    bool operator==(const State& o) const { return shown == o.shown && snoozed == o.snoozed; }
};

// The key of one reminder of a date.
QString key_of(const personal_dates::PersonalDate& date, const personal_dates::Reminder& reminder);

// The reminders due at `now`, in time order: today's whose time has come and that were not shown, and the
// snoozed ones whose time has come.
QList<Due> due(const QList<personal_dates::PersonalDate>& dates, const State& state, const QDateTime& now);

// They went out: kept as shown, and a snooze of theirs is done.
void mark_shown(State& state, const QList<Due>& shown);
// 明天再提醒: due again at the same time tomorrow.
void snooze(State& state, const QList<Due>& shown, const QDateTime& now);
// Forgets what can no longer be due: shown keys of occurrences more than 8 days before `today` (the
// longest a reminder comes before its day is 7 days), snoozes a day past their time.
void prune(State& state, const QDate& today);

}  // namespace personal_reminders
