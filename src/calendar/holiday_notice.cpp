/*
 * Turns the text of a holiday notice into the days of a year file, or throws without returning
 * anything half read. read() normalizes the text, takes the year and the festivals named in its
 * opening, then hands each numbered line to read_item(), where tokenized() swaps dates for single
 * characters so that short patterns can judge each clause. Clauses no pattern knows are refused,
 * and counts, weekdays, numbering and named festivals are checked against what was read. The days
 * are then written as bytes and parsed back; summary() words the result for people.
 */
#include "calendar/holiday_notice.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/failure.h"

namespace holiday_notice {
namespace {

[[noreturn]] void refuse(const QString& why) { throw Failure(QStringLiteral("放假通知没有读入: ") + why); }

// The traditional characters a reprint of a notice uses, each with its simplified form.
const QHash<QChar, QChar>& simplified_forms()
{
    static const QHash<QChar, QChar> forms = [] {
        // The two texts pair up by position, 國 with 国 and so on, so they must keep the same length
        // and order.
        const QString traditional = QStringLiteral("國務院辦廳關於節週調勞動慶農曆臘現將體補連與戰勝紀時間門區產處");
        const QString simplified = QStringLiteral("国务院办厅关于节周调劳动庆农历腊现将体补连与战胜纪时间门区产处");
        QHash<QChar, QChar> map;
        for (int i = 0; i < traditional.size(); ++i)
            map.insert(traditional[i], simplified[i]);
        return map;
    }();
    return forms;
}

// Dates of an item replaced by one character each, from the Private Use Area.
constexpr ushort first_token = 0xE000;
bool is_token(QChar c) { return c.unicode() >= first_token && c.unicode() < first_token + 0x100; }

// The text as the reader reads it: simplified characters, half-width punctuation and digits (NFKC),
// no blanks inside a line, 。 as a full stop, no character of the ones that stand for dates.
QString normalized(const QString& text)
{
    QString simple = text;
    const auto& forms = simplified_forms();
    for (QChar& c : simple) {
        const auto found = forms.constFind(c);
        if (found != forms.constEnd())
            c = found.value();
    }
    // NFKC turns the full-width colon, comma, parentheses and digits into the ASCII forms the
    // patterns expect, but leaves 、 and 。 alone. So 。 is replaced by hand below, and 、 stays as
    // the list separator.
    simple = simple.normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(simple.size());
    for (const QChar c : simple) {
        if (c == QLatin1Char('\r'))
            continue;
        if (c != QLatin1Char('\n') && c.isSpace())
            continue;
        // The characters that stand for dates while an item is read are never the text's own.
        if (is_token(c)) {
            // Left in, such a character would later be used as an index into tokens.dates, perhaps
            // past its end.
            out += QChar(QChar::ReplacementCharacter);
            continue;
        }
        out += c == QChar(0x3002) ? QLatin1Char('.') : c;
    }
    return out;
}

// Reads 一 to 十九: 十二 gives 10 + 1 + 1 = 12. An unknown single character gives -1 + 1 = 0, and 二十
// gives 0 too; read() counts from 1, so 0 never matches and the item is refused.
int chinese_number(const QString& text)
{
    static const QString digits = QStringLiteral("一二三四五六七八九");
    if (text == QStringLiteral("十"))
        return 10;
    if (text.size() == 1)
        return digits.indexOf(text[0]) + 1;
    if (text.size() == 2 && text[0] == QChar(0x5341))  // 十一 .. 十九
        return 10 + digits.indexOf(text[1]) + 1;
    return 0;
}

// A festival's name as year files write it; empty for one the reader does not know.
QString festival_name(const QString& name)
{
    if (year_file::holiday_names().contains(name))
        return name;
    if (name.contains(QStringLiteral("抗日战争")) && name.contains(QStringLiteral("纪念日")))
        return QStringLiteral("抗战胜利纪念日");
    return QString();
}

QString day_text(const QDate& date, int year)
{
    if (date.year() != year)
        return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
    return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
}

// The two lists run in step: the character first_token + i stands for dates[i] and words[i].
struct Tokens {
    QString text;        // the item's text with each date one character
    QList<QDate> dates;  // the dates, by token
    QStringList words;   // each date as the notice wrote it
};

Tokens tokenized(const QString& body, int year, const QString& where)
{
    // Year, month and parentheses are optional. The parentheses go into the token, so a comma
    // inside them cannot split a clause later; they are looked at only for a weekday.
    static const QRegularExpression date_form(
        QStringLiteral("(?:(\\d{4})年)?(?:(\\d{1,2})月)?(\\d{1,2})日(?:\\(([^()]*)\\))?"));
    static const QString weekdays = QStringLiteral("一二三四五六日");
    Tokens tokens;
    int last = 0;
    // Missing parts come from the date before: in "1月1日至3日" the 3日 takes month 1. A first date
    // without a month has nothing to take and is refused.
    int last_year = year;
    int last_month = 0;
    // Decides the turn of the year: a date without a year that lies over six months before the
    // previous one moves a year on. 1月2日 after 12月31日 does, while a make-up day such as 9月27日
    // after 10月1日 stays in its year.
    QDate previous;
    auto it = date_form.globalMatch(body);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        tokens.text += body.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const bool has_year = !m.captured(1).isEmpty();
        const int y = has_year ? m.captured(1).toInt() : last_year;
        const int month = m.captured(2).isEmpty() ? last_month : m.captured(2).toInt();
        if (month == 0)
            refuse(QStringLiteral("%1的 \"%2\" 没有月份").arg(where, m.captured(0)));
        QDate date(y, month, m.captured(3).toInt());
        if (!date.isValid())
            refuse(QStringLiteral("%1的 \"%2\" 不是日期").arg(where, m.captured(0)));
        // "12月31日至1月2日" without the years: the range goes on into the next year.
        if (!has_year && previous.isValid() && date < previous.addMonths(-6))
            date = date.addYears(1);
        // The weekday in parentheses, when given, is the date's.
        static const QRegularExpression weekday_form(QStringLiteral("(?:周|星期)([一二三四五六日天])"));
        // Checked once the year is settled, so a wrongly inferred year shows up here: a shift of
        // one year moves the weekday by one or two. 天 is read as 日.
        const QRegularExpressionMatch weekday = weekday_form.match(m.captured(4));
        if (weekday.hasMatch()) {
            const QChar named = weekday.captured(1)[0] == QChar(0x5929) ? QChar(0x65E5) : weekday.captured(1)[0];
            if (weekdays.indexOf(named) + 1 != date.dayOfWeek())
                refuse(QStringLiteral("%1的 \"%2\": %3 不是星期%4")
                           .arg(where, m.captured(0), date.toString(Qt::ISODate), QString(named)));
        }
        tokens.text += QChar(static_cast<ushort>(first_token + tokens.dates.size()));
        tokens.dates << date;
        tokens.words << m.captured(0);
        last_year = date.year();
        last_month = date.month();
        previous = date;
        // The token range has 256 characters; refusing at the 256th date keeps every index inside
        // it.
        if (tokens.dates.size() >= 0x100)
            refuse(QStringLiteral("%1的日期太多").arg(where));
    }
    tokens.text += body.mid(last);
    // "M月D日(周六),M月D日(周日)上班": a comma between two dates is the list's 、.
    for (int i = 1; i + 1 < tokens.text.size(); ++i)
        if (tokens.text[i] == QLatin1Char(',') && is_token(tokens.text[i - 1]) && is_token(tokens.text[i + 1]))
            tokens.text[i] = QChar(0x3001);
    return tokens;
}

QString words_of(const QString& clause, const Tokens& tokens)
{
    QString text;
    for (const QChar c : clause)
        text += is_token(c) ? tokens.words[c.unicode() - first_token] : QString(c);
    return text;
}

QList<QDate> dates_in(const QString& clause, const Tokens& tokens)
{
    QList<QDate> dates;
    for (const QChar c : clause)
        if (is_token(c))
            dates << tokens.dates[c.unicode() - first_token];
    return dates;
}

// One numbered item: its days off and make-up working days.
Festival read_item(const QString& names, const QString& body, int year, const QString& where)
{
    Festival festival;
    QStringList parts;
    for (const QString& part : names.split(QChar(0x3001))) {
        const QString name = festival_name(part);
        if (name.isEmpty())
            refuse(QStringLiteral("%1的节日 \"%2\" 不是已知的节日").arg(where, part));
        parts << name;
    }
    festival.name = parts.join(QChar(0x3001));

    const Tokens tokens = tokenized(body, year, where);
    // A date token, as tokenized() writes it.
    static const QString t = QStringLiteral("[\\x{E000}-\\x{E0FF}]");
    // These patterns are anchored at both ends, so a clause with one unforeseen word fails as a
    // whole instead of being read in part.
    static const QRegularExpression range_off(
        QStringLiteral("^(%1)至(%1)(?:调休)?放假(?:调休)?(?:与周末连休)?$").arg(t));
    static const QRegularExpression days_off(
        QStringLiteral("^%1(?:、%1)*(?:调休)?(?:放假|补休)(?:调休)?(?:(\\d+)天)?(?:与周末连休)?$").arg(t));
    static const QRegularExpression make_up(QStringLiteral("^%1(?:、%1)*上班$").arg(t));
    static const QRegularExpression count(QStringLiteral("^(?:共|放假)(\\d+)天$"));
    static const QRegularExpression filler(QStringLiteral("^(?:与周末连休|调休|放假调休|)$"));

    std::optional<int> days_counted;
    // "1月1日(周四)至3日(周六)放假调休,共3天.1月4日(周日)上班." gives a range of 3 days off, the count 3, one make-up
    // day and an empty last piece, which filler accepts. A comma between two dates is already 、 by
    // now; otherwise the first date would stand alone in a clause no pattern takes.
    const QStringList clauses = tokens.text.split(QRegularExpression(QStringLiteral("[,.;:]")));
    for (const QString& clause : clauses) {
        const bool has_date = std::any_of(clause.begin(), clause.end(), is_token);
        if (const auto m = range_off.match(clause); m.hasMatch()) {
            const QList<QDate> ends = dates_in(clause, tokens);
            // At most 31 days, both ends counted. A misread month would otherwise fill the list
            // with a long run of days off.
            if (ends[1] < ends[0] || ends[0].daysTo(ends[1]) > 30)
                refuse(QStringLiteral("%1的 \"%2\" 不是一段日子").arg(where, words_of(clause, tokens)));
            for (QDate d = ends[0]; d <= ends[1]; d = d.addDays(1))
                festival.off << d;
        } else if (const auto m = days_off.match(clause); m.hasMatch()) {
            festival.off << dates_in(clause, tokens);
            if (!m.captured(1).isEmpty())
                days_counted = m.captured(1).toInt();
        } else if (make_up.match(clause).hasMatch()) {
            festival.make_up << dates_in(clause, tokens);
        } else if (const auto m = count.match(clause); m.hasMatch()) {
            days_counted = m.captured(1).toInt();
        } else if (has_date || !filler.match(clause).hasMatch()) {
            refuse(QStringLiteral("%1读不懂: \"%2\"").arg(where, words_of(clause, tokens)));
        }
    }
    if (festival.off.isEmpty())
        refuse(QStringLiteral("%1没有放假的日子").arg(where));
    // summary() needs the dates in order to find runs. A date listed twice stays in the list here
    // and is refused in read().
    std::sort(festival.off.begin(), festival.off.end());
    std::sort(festival.make_up.begin(), festival.make_up.end());
    // Without a count in the text there is nothing to compare. With one, a missed or surplus date
    // shows here.
    if (days_counted && *days_counted != festival.off.size())
        refuse(QStringLiteral("%1说共 %2 天, 读出的是 %3 天").arg(where).arg(*days_counted).arg(festival.off.size()));
    return festival;
}

QByteArray year_file_bytes(const year_file::YearFile& file)
{
    // One day a line, such as {"name":"元旦","date":"2026-01-01","isOffDay":true}. ordered_json
    // keeps the keys in this order, and the false given to dump() leaves Chinese as UTF-8 instead
    // of escapes.
    QByteArray bytes = "{\"year\": " + QByteArray::number(file.year) + ", \"papers\": [], \"days\": [\n";
    for (int i = 0; i < file.days.size(); ++i) {
        const year_file::Day& day = file.days[i];
        const nlohmann::ordered_json entry{{"name", day.name.toStdString()},
                                           {"date", day.date.toString(Qt::ISODate).toStdString()},
                                           {"isOffDay", day.off}};
        bytes += "  " + QByteArray::fromStdString(entry.dump(-1, ' ', false));
        bytes += i + 1 < file.days.size() ? ",\n" : "\n";
    }
    bytes += "]}\n";
    return bytes;
}

}  // namespace

Notice read(const QString& raw)
{
    if (raw.size() > max_text_length)
        refuse(QStringLiteral("文字有 %1 个字, 通知不会超过 %2 个字").arg(raw.size()).arg(max_text_length));
    const QString text = normalized(raw);

    static const QRegularExpression title(QStringLiteral("关于(\\d{4})年部分节假日安排的通知"));
    static const QRegularExpression opening(
        QStringLiteral("现将(\\d{4})年(.+?)(?:放假调休日期|放假日期|放假)?的具体安排通知如下"));
    const QRegularExpressionMatch title_match = title.match(text);
    const QRegularExpressionMatch opening_match = opening.match(text);
    // The opening is required because it names the festivals to expect. A title without it means
    // the text is incomplete, so the message differs.
    if (!opening_match.hasMatch()) {
        if (!title_match.hasMatch())
            refuse(
                QStringLiteral("这不是国务院办公厅的放假通知: 没有找到 \"关于YYYY年部分节假日安排的通知\" "
                               "或 \"现将YYYY年…的具体安排通知如下\""));
        refuse(QStringLiteral("没有找到通知的开头 \"现将%1年…的具体安排通知如下\", 无法确认通知是完整的")
                   .arg(title_match.captured(1)));
    }
    Notice notice;
    notice.year = opening_match.captured(1).toInt();
    if (title_match.hasMatch() && title_match.captured(1).toInt() != notice.year)
        refuse(QStringLiteral("标题是 %1 年的, 正文是 %2 年的").arg(title_match.captured(1)).arg(notice.year));
    if (notice.year < 1901 || notice.year > 2100)
        refuse(QStringLiteral("%1 年不在 1901 到 2100 年之间").arg(notice.year));
    // Kept for the check after the items: it catches a text that ends before its last festival,
    // which the numbering alone would not show.
    QStringList named;
    for (const QString& part : opening_match.captured(2).split(QRegularExpression(QStringLiteral("[、和及,]")))) {
        if (part.isEmpty())
            continue;
        const QString name = festival_name(part);
        if (name.isEmpty())
            refuse(QStringLiteral("开头列出的节日 \"%1\" 不是已知的节日").arg(part));
        named << name;
    }

    // Two patterns, so that a line that starts like an item but lacks the colon is refused and not
    // passed over. Lines without a number are skipped, so an item has to stand on one line.
    static const QRegularExpression item_start(QStringLiteral("^([一二三四五六七八九十]{1,3})[、,.]"));
    static const QRegularExpression item_form(QStringLiteral("^([一二三四五六七八九十]{1,3})[、,.]([^:]+):(.*)$"));
    int expected = 1;
    QSet<QString> covered;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch start = item_start.match(line);
        if (!start.hasMatch())
            continue;
        const int number = chinese_number(start.captured(1));
        const QString where = QStringLiteral("第%1条").arg(start.captured(1));
        // Numbers must run 一, 二, 三 without gap or repeat: 三 after 一 gives 3 > 2 and reports item 2
        // as missing.
        if (number != expected)
            refuse(number > expected ? QStringLiteral("缺少第 %1 条 (读到的下一条是%2)").arg(expected).arg(where)
                                     : QStringLiteral("%1出现在第 %2 条之后").arg(where).arg(expected - 1));
        const QRegularExpressionMatch item = item_form.match(line);
        if (!item.hasMatch())
            refuse(QStringLiteral("%1读不懂: \"%2\"").arg(where, line));
        const Festival festival = read_item(item.captured(2), item.captured(3), notice.year, where);
        // One item may cover two festivals, as 国庆节、中秋节, and each counts as found.
        for (const QString& part : festival.name.split(QChar(0x3001)))
            covered.insert(part);
        notice.festivals << festival;
        ++expected;
    }
    if (notice.festivals.isEmpty())
        refuse(QStringLiteral("没有找到 \"一、元旦：…\" 这样的各节日安排"));
    for (const QString& name : named)
        if (!covered.contains(name))
            refuse(QStringLiteral("开头列出了%1, 但没有找到它的安排").arg(name));

    QHash<qint64, QString> seen;
    notice.file.year = notice.year;
    for (const Festival& festival : notice.festivals) {
        // Refuses a date met before, be it in another festival or twice in the same one, off or
        // make-up, so that each day gets a single entry.
        const auto add = [&](const QDate& date, bool off) {
            const auto earlier = seen.constFind(date.toJulianDay());
            if (earlier != seen.constEnd())
                refuse(QStringLiteral("%1 既在%2里又在%3里")
                           .arg(day_text(date, notice.year), earlier.value(), festival.name));
            seen.insert(date.toJulianDay(), festival.name);
            notice.file.days << year_file::Day{date, festival.name, off};
        };
        for (const QDate& date : festival.off)
            add(date, true);
        for (const QDate& date : festival.make_up)
            add(date, false);
    }
    // Make-up days were added after their festival's days off, so the list is not in order yet. No
    // two dates are equal by now.
    std::sort(notice.file.days.begin(), notice.file.days.end(),
              [](const year_file::Day& a, const year_file::Day& b) { return a.date < b.date; });
    notice.bytes = year_file_bytes(notice.file);
    // Reads the bytes back as a year file, so the days returned are what those bytes give. A
    // Failure from year_file::parse becomes a refusal of the notice.
    try {
        notice.file = year_file::parse(notice.bytes, notice.year);
    } catch (const Failure& e) {
        refuse(QStringLiteral("读出的日子不能作为 %1 年的年度文件: %2").arg(notice.year).arg(e.message()));
    }
    return notice;
}

QStringList summary(const Notice& notice)
{
    QStringList lines;
    const auto runs = [&](const QList<QDate>& dates) {
        QStringList parts;
        // Jumps from run to run and relies on sorted dates: 1, 2, 3 and 10 January give 1月1日至1月3日
        // and 1月10日, joined by 、. A day standing alone has i == j.
        for (int i = 0; i < dates.size();) {
            int j = i;
            while (j + 1 < dates.size() && dates[j].daysTo(dates[j + 1]) == 1)
                ++j;
            parts << (i == j
                          ? day_text(dates[i], notice.year)
                          : day_text(dates[i], notice.year) + QStringLiteral("至") + day_text(dates[j], notice.year));
            i = j + 1;
        }
        return parts.join(QChar(0x3001));
    };
    for (const Festival& festival : notice.festivals) {
        QString line =
            QStringLiteral("%1: 放假 %2 (%3天)").arg(festival.name, runs(festival.off)).arg(festival.off.size());
        if (!festival.make_up.isEmpty()) {
            QStringList days;
            for (const QDate& date : festival.make_up)
                days << day_text(date, notice.year);
            line += QStringLiteral("; 上班 %1").arg(days.join(QChar(0x3001)));
        }
        lines << line;
    }
    return lines;
}

}  // namespace holiday_notice
