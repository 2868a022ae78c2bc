/*
 * Decides which reminders go out at a given moment from the dates and a State that the caller
 * owns. due() only reads the State, so the caller must follow it with mark_shown() or snooze(), or
 * the same reminders are due again at the next check. Each reminder is tied to the State by a key
 * of three parts, and prune() reads the occurrence back out of that key to drop old entries.
 */
#include "calendar/personal_reminder_timing.h"

#include <algorithm>

namespace personal_reminders {
namespace {

// The occurrence a key names ("<date>/<yyyy-MM-dd>/<days before>").
QDate occurrence_of(const QString& key)
{
    // The date's own key is hex digits and holds no slash, so a well-formed key has exactly three
    // parts. Any other shape gives an invalid date, which prune() removes.
    const QStringList parts = key.split(QLatin1Char('/'));
    return parts.size() == 3 ? QDate::fromString(parts[1], Qt::ISODate) : QDate();
}

QString text_on(const personal_dates::PersonalDate& date, const personal_dates::Reminder& reminder, const QDate& day)
{
    // The text counts from the day it is shown, not the day first planned: a reminder 3 days
    // ahead, snoozed once, says 2 天后. The caller's reminder stays unchanged, so its key does too.
    personal_dates::Reminder told = reminder;
    told.days_before = static_cast<int>(day.daysTo(reminder.occurrence));
    // A reminder for the day itself, snoozed to the next, is now past, which reminder_text() has
    // no wording for.
    if (told.days_before < 0) {
        const QString line = personal_dates::detail_text(date, reminder.occurrence);
        return QStringLiteral("%1 天前是%2").arg(-told.days_before).arg(line.isEmpty() ? date.name : line);
    }
    return personal_dates::reminder_text(date, told);
}

}  // namespace

QString key_of(const personal_dates::PersonalDate& date, const personal_dates::Reminder& reminder)
{
    return QStringLiteral("%1/%2/%3")
        .arg(personal_dates::key_of(date), reminder.occurrence.toString(Qt::ISODate))
        .arg(reminder.days_before);
}

QList<Due> due(const QList<personal_dates::PersonalDate>& dates, const State& state, const QDateTime& now)
{
    QList<Due> found;
    if (!now.isValid())
        return found;
    const QDateTime day_start(now.date(), QTime(0, 0));
    // The end of the span is excluded, so one second more lets in a reminder set for exactly
    // `now`.
    const QDateTime until = now.addSecs(1);
    for (const personal_dates::PersonalDate& date : dates) {
        // Today's reminders, and those of the days before whose snooze falls now (a snooze is at most a
        // day old: reminders of the last 8 days are looked through).
        for (const personal_dates::Reminder& reminder :
             personal_dates::reminders_between(date, day_start.addDays(-8), until)) {
            const QString key = key_of(date, reminder);
            // A snooze is looked up before the shown keys because snooze() enters the key in both;
            // testing `shown` first would silence it.
            const auto snoozed =
                std::find_if(state.snoozed.begin(), state.snoozed.end(), [&](const auto& s) { return s.first == key; });
            bool is_due = false;
            if (snoozed != state.snoozed.end())
                is_due = snoozed->second <= now;
            else
                is_due = reminder.at >= day_start && !state.shown.contains(key);
            if (is_due)
                found << Due{key, date, reminder, text_on(date, reminder, now.date())};
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Due& a, const Due& b) { return a.reminder.at < b.reminder.at; });
    return found;
}

void mark_shown(State& state, const QList<Due>& shown)
{
    for (const Due& d : shown) {
        state.shown.insert(d.key);
        state.snoozed.erase(
            std::remove_if(state.snoozed.begin(), state.snoozed.end(), [&](const auto& s) { return s.first == d.key; }),
            state.snoozed.end());
    }
}

void snooze(State& state, const QList<Due>& shown, const QDateTime& now)
{
    for (const Due& d : shown) {
        state.shown.insert(d.key);
        // Removing an earlier entry first leaves one snooze for each key.
        state.snoozed.erase(
            std::remove_if(state.snoozed.begin(), state.snoozed.end(), [&](const auto& s) { return s.first == d.key; }),
            state.snoozed.end());
        // The time is the date's own: a 9:00 reminder snoozed at 15:00 returns at 9:00 tomorrow.
        state.snoozed.append({d.key, QDateTime(now.date().addDays(1), d.date.remind_at)});
    }
}

void prune(State& state, const QDate& today)
{
    // erase() returns the next entry, so the iterator advances only when nothing was removed.
    for (auto it = state.shown.begin(); it != state.shown.end();) {
        const QDate occurrence = occurrence_of(*it);
        if (!occurrence.isValid() || occurrence < today.addDays(-8))
            it = state.shown.erase(it);
        else
            ++it;
    }
    // With today 10 March, a snooze set for 9 March stays and one for 8 March goes.
    state.snoozed.erase(std::remove_if(state.snoozed.begin(), state.snoozed.end(),
                                       [&](const auto& s) { return s.second.date() < today.addDays(-1); }),
                        state.snoozed.end());
}

}  // namespace personal_reminders
