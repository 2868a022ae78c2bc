/*
 * Turns the bytes of one year's arrangement into a date-sorted YearFile, or throws Failure at the
 * first thing found wrong. The checks in parse run from the outside in: size, JSON syntax and
 * depth, the year, then the shape and length of "days". Each entry then goes through day_of, which
 * checks types before values and builds one Day. Because every check ends in refuse, which throws,
 * a caller gets either a complete result or none.
 */
#include "calendar/year_file.h"

#include <QHash>
#include <algorithm>

#include "platform/bounded_json.h"
#include "platform/failure.h"

namespace year_file {
namespace {

using nlohmann::ordered_json;

// Never returns, so the code after a check can use the value it guarded without an else branch,
// such as an iterator just compared with end().
[[noreturn]] void refuse(const QString& why) { throw Failure(why); }

// Outside text quoted in a message, cut to a length a log line can carry.
QString quoted(const QString& text)
{
    // Counted in UTF-16 units: a text of 40 is quoted whole, one of 41 becomes its first 40 and an
    // ellipsis.
    constexpr int longest = 40;
    return QStringLiteral("\"%1\"").arg(text.size() > longest ? text.left(longest) + QStringLiteral("…") : text);
}

// get<std::string> throws a type error for anything but a JSON string, so callers test is_string()
// first.
QString text_of(const ordered_json& value) { return QString::fromStdString(value.get<std::string>()); }

// "yyyy-MM-dd" in ASCII digits, a real date; invalid otherwise (QDate::fromString alone takes other digits).
QDate date_of(const QString& text)
{
    // In this pattern d stands for one digit and any other character for itself. The length is
    // compared first, which also keeps text[i] in range: "2027-1-01" has nine characters and stops
    // there.
    static const QString form = QStringLiteral("dddd-dd-dd");
    if (text.size() != form.size())
        return QDate();
    for (int i = 0; i < form.size(); ++i) {
        const QChar c = text[i];
        const bool fits = form[i] == QLatin1Char('d') ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c == form[i];
        if (!fits)
            return QDate();
    }
    // The pattern checks only the shape. "2027-02-30" gets this far and comes back invalid because
    // there is no such day.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// A holiday's name, or several joined by "、" (a break shared by 中秋节 and 国庆节).
bool is_holiday_name(const QString& name)
{
    if (name.isEmpty())
        return false;
    // split keeps empty parts, so a leading, trailing or doubled separator yields an empty name,
    // which is not in the list: "元旦、" is refused.
    const QStringList parts = name.split(QStringLiteral("、"));
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) { return holiday_names().contains(part); });
}

// The index serves only to name the entry in messages, as in days[3]. All three members are
// type-checked before any is read.
Day day_of(const ordered_json& entry, int index, int year)
{
    const QString where = QStringLiteral("days[%1]").arg(index);
    if (!entry.is_object())
        refuse(QStringLiteral("%1 不是对象").arg(where));
    const auto name = entry.find("name");
    if (name == entry.end() || !name->is_string())
        refuse(QStringLiteral("%1 缺少文本 \"name\"").arg(where));
    const auto date = entry.find("date");
    if (date == entry.end() || !date->is_string())
        refuse(QStringLiteral("%1 缺少文本 \"date\"").arg(where));
    const auto off = entry.find("isOffDay");
    if (off == entry.end() || !off->is_boolean())
        refuse(QStringLiteral("%1 的 \"isOffDay\" 不是 true 或 false").arg(where));

    Day day;
    day.name = text_of(*name);
    // The texts are passed in one arg() call, which substitutes them in a single pass; with
    // chained calls a "%3" inside the file's name would be taken for a placeholder.
    if (!is_holiday_name(day.name))
        refuse(QStringLiteral("%1 的名称 %2 不是节假日的名称 (%3)")
                   .arg(where, quoted(day.name), holiday_names().join(QStringLiteral("、"))));
    const QString date_text = text_of(*date);
    day.date = date_of(date_text);
    if (!day.date.isValid())
        refuse(QStringLiteral("%1 的日期 %2 不是 yyyy-MM-dd 格式的日期").arg(where, quoted(date_text)));
    // A make-up working day for 元旦 may fall in the last days of the year before.
    const bool in_year = day.date.year() == year || (day.date.year() == year - 1 && day.date.month() == 12);
    // For 2027, 2026-12-31 passes, while 2026-11-30 and 2028-01-01 do not. The date text has
    // passed date_of by now, so it is ten characters long and is shown without being cut.
    if (!in_year)
        refuse(QStringLiteral("%1 的日期 %2 不在 %3 年内 (%4 年 12 月也可以)")
                   .arg(where, date_text)
                   .arg(year)
                   .arg(year - 1));
    day.off = off->get<bool>();
    return day;
}

}  // namespace

const QStringList& holiday_names()
{
    static const QStringList names{
        QStringLiteral("元旦"),   QStringLiteral("春节"),   QStringLiteral("清明节"), QStringLiteral("劳动节"),
        QStringLiteral("端午节"), QStringLiteral("中秋节"), QStringLiteral("国庆节"), QStringLiteral("抗战胜利纪念日"),
    };
    return names;
}

YearFile parse(const QByteArray& bytes, int year)
{
    // Checked before parsing, so the parser never sees more than max_bytes; exactly 8192 bytes
    // still pass.
    if (bytes.size() > max_bytes)
        refuse(QStringLiteral("文件有 %1 字节, 最多 %2 字节").arg(bytes.size()).arg(max_bytes));
    ordered_json root;
    try {
        root = bounded_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const nlohmann::json::exception& e) {
        refuse(QStringLiteral("不是有效的 JSON (%1)").arg(QString::fromUtf8(e.what())));
    } catch (const bounded_json::TooDeep&) {
        refuse(QStringLiteral("JSON 嵌套超过 %1 层").arg(bounded_json::max_depth));
    }
    if (!root.is_object())
        refuse(QStringLiteral("不是 JSON 对象"));

    // is_number_integer() holds for signed and unsigned values but not for 2027.0. The parser
    // stores non-negative integers as unsigned, and the year >= 0 test keeps a negative argument
    // from turning into a huge number in the cast.
    const auto year_member = root.find("year");
    if (year_member == root.end() || !year_member->is_number_integer())
        refuse(QStringLiteral("缺少整数 \"year\""));
    // Compared as the widest integer of its sign: a year written as 4294969323 is no 2027.
    const bool same_year = year_member->is_number_unsigned()
                               ? year >= 0 && year_member->get<quint64>() == static_cast<quint64>(year)
                               : year_member->get<qint64>() == year;
    if (!same_year)
        refuse(
            QStringLiteral("文件是 %1 年的, 不是 %2 年的").arg(QString::fromStdString(year_member->dump())).arg(year));

    const auto days = root.find("days");
    if (days == root.end() || !days->is_array())
        refuse(QStringLiteral("缺少数组 \"days\""));
    // This limit also keeps the cast of the size to int in the loop below within range.
    if (days->size() > static_cast<size_t>(max_days))
        refuse(QStringLiteral("有 %1 天, 最多 %2 天").arg(days->size()).arg(max_days));
    // Every year has days off by law; a file that lists none would turn them all into working days.
    if (days->empty())
        refuse(QStringLiteral("\"days\" 是空的, 没有任何日子"));

    YearFile file;
    file.year = year;
    QHash<qint64, int> seen;  // Julian day -> index of the entry that gave it
    for (int i = 0; i < static_cast<int>(days->size()); ++i) {
        const Day day = day_of((*days)[static_cast<size_t>(i)], i, year);
        // A repeated date is refused even when both entries agree.
        const auto earlier = seen.constFind(day.date.toJulianDay());
        if (earlier != seen.constEnd())
            refuse(QStringLiteral("日期 %1 出现了两次 (days[%2] 和 days[%3])")
                       .arg(day.date.toString(Qt::ISODate))
                       .arg(earlier.value())
                       .arg(i));
        seen.insert(day.date.toJulianDay(), i);
        file.days << day;
    }
    // Sorting waits until the loop is done, so the indexes in messages are positions in the file.
    // Dates are unique by now, which leaves only one possible order.
    std::sort(file.days.begin(), file.days.end(), [](const Day& a, const Day& b) { return a.date < b.date; });
    return file;
}

}  // namespace year_file
