/*
 * Holds the list of dates and answers each question by computing it anew through the
 * personal_dates functions, so no result is cached here. Replacing the list with a different one
 * emits changed(). The queries leave the list as it is.
 */
#include "calendar/personal_date_book.h"

#include <algorithm>

using personal_dates::PersonalDate;

PersonalDateBook::PersonalDateBook(QObject* parent) : QObject(parent) {}

void PersonalDateBook::set_dates(const QList<PersonalDate>& dates)
{
    // An equal list in the same order returns before the signal, so setting it again announces
    // nothing.
    if (dates == dates_)
        return;
    dates_ = dates;
    emit changed();
}

QList<PersonalDate> PersonalDateBook::on(const QDate& day) const
{
    QList<PersonalDate> found;
    for (const PersonalDate& date : dates_)
        if (!personal_dates::detail_text(date, day).isEmpty())
            found << date;
    return found;
}

QStringList PersonalDateBook::detail_lines(const QDate& day) const
{
    QStringList lines;
    for (const PersonalDate& date : on(day))
        lines << personal_dates::detail_text(date, day);
    return lines;
}

QStringList PersonalDateBook::upcoming(const QDate& today, int count) const
{
    QList<QPair<QDate, int>> next;  // day, index in the list
    for (int i = 0; i < dates_.size(); ++i) {
        const std::optional<QDate> day = personal_dates::next_occurrence(dates_[i], today);
        if (day)
            next.append({*day, i});
    }
    // Stable, so dates that share a day keep their list order.
    std::stable_sort(next.begin(), next.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines;
    for (int i = 0; i < next.size() && i < count; ++i)
        lines << personal_dates::countdown_text(dates_[next[i].second], today);
    return lines;
}
