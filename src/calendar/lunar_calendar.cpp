#include "calendar/lunar_calendar.h"

#include <QStringList>
#include <cstdint>

#include "calendar/lunar_calendar_data.h"

// Table layout (written by tools/gen_lunar_table.js):
// - lunar_years[y - first_lunar_year]: bit i (0..12) set when the i-th month of lunar year y, counting the
//   leap month in its place, has 30 days rather than 29; bits 13..16 the leap month (0 = none); bits 17..22
//   the day of the lunar new year as an offset from 1 January of Gregorian year y.
// - term_days[y - first_term_year]: for term k (0 = 小寒 .. 23 = 冬至), which always falls in month k / 2 + 1,
//   bits 2k..2k+1 are added to term_base_day[k] to give its day of month.

namespace lunar_calendar {
namespace {

using namespace lunar_calendar_data;

constexpr int year_count = last_lunar_year - first_lunar_year + 1;
static_assert(sizeof(lunar_years) / sizeof(lunar_years[0]) == year_count, "one word per lunar year");
static_assert(sizeof(term_days) / sizeof(term_days[0]) == last_term_year - first_term_year + 1,
              "one word per solar-term year");

std::uint32_t year_word(int lunar_year) { return lunar_years[lunar_year - first_lunar_year]; }
int leap_month_of(int lunar_year) { return static_cast<int>((year_word(lunar_year) >> 13) & 0xf); }
int month_count(int lunar_year) { return leap_month_of(lunar_year) ? 13 : 12; }
int month_days(int lunar_year, int index) { return (year_word(lunar_year) >> index) & 1 ? 30 : 29; }

qint64 new_year_jd(int lunar_year)
{
    return QDate(lunar_year, 1, 1).toJulianDay() + static_cast<qint64>((year_word(lunar_year) >> 17) & 0x3f);
}

qint64 year_days(int lunar_year)
{
    qint64 days = 0;
    for (int i = 0; i < month_count(lunar_year); ++i)
        days += month_days(lunar_year, i);
    return days;
}

const QString digits = QStringLiteral("〇一二三四五六七八九");
const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
const QString branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
const QString animals = QStringLiteral("鼠牛虎兔龙蛇马羊猴鸡狗猪");
const QStringList month_names = {QStringLiteral("正"), QStringLiteral("二"), QStringLiteral("三"),
                                 QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                 QStringLiteral("七"), QStringLiteral("八"), QStringLiteral("九"),
                                 QStringLiteral("十"), QStringLiteral("冬"), QStringLiteral("腊")};
const QStringList term_names = {
    QStringLiteral("小寒"), QStringLiteral("大寒"), QStringLiteral("立春"), QStringLiteral("雨水"),
    QStringLiteral("惊蛰"), QStringLiteral("春分"), QStringLiteral("清明"), QStringLiteral("谷雨"),
    QStringLiteral("立夏"), QStringLiteral("小满"), QStringLiteral("芒种"), QStringLiteral("夏至"),
    QStringLiteral("小暑"), QStringLiteral("大暑"), QStringLiteral("立秋"), QStringLiteral("处暑"),
    QStringLiteral("白露"), QStringLiteral("秋分"), QStringLiteral("寒露"), QStringLiteral("霜降"),
    QStringLiteral("立冬"), QStringLiteral("小雪"), QStringLiteral("大雪"), QStringLiteral("冬至")};

// Sexagenary position of a year, 0 = 甲子 (1984, 1924, ...), valid for negative years too.
int cycle_index(int year) { return ((year - 4) % 60 + 60) % 60; }

}  // namespace

LunarDate from_solar(const QDate& date)
{
    LunarDate result;
    if (!date.isValid() || date.year() < first_lunar_year || date.year() > last_lunar_year + 1)
        return result;
    const qint64 jd = date.toJulianDay();
    // The lunar new year falls between late January and late February, so the date belongs to the lunar
    // year of its own Gregorian year or of the one before.
    int year = date.year();
    if (year > last_lunar_year || jd < new_year_jd(year))
        --year;
    if (year < first_lunar_year)
        return result;
    qint64 offset = jd - new_year_jd(year);
    if (offset >= year_days(year))
        return result;  // past the end of the last table year

    const int leap = leap_month_of(year);
    int month = 1;
    bool is_leap = false;
    for (int index = 0; index < month_count(year); ++index) {
        const int days = month_days(year, index);
        if (offset < days)
            break;
        offset -= days;
        if (leap == month && !is_leap) {
            is_leap = true;
        } else {
            is_leap = false;
            ++month;
        }
    }
    result.valid = true;
    result.year = year;
    result.month = month;
    result.leap = is_leap;
    result.day = static_cast<int>(offset) + 1;
    return result;
}

QDate to_solar(int lunar_year, int month, int day, bool leap)
{
    if (lunar_year < first_lunar_year || lunar_year > last_lunar_year || day < 1 || day > 30)
        return QDate();
    const int leap_month = leap_month_of(lunar_year);
    if (leap && leap_month != month)
        return QDate();
    qint64 jd = new_year_jd(lunar_year);
    // Index of the month in the year, the leap month counted in its place after its namesake.
    int index = month - 1;
    if (leap_month && (month > leap_month || (leap && month == leap_month)))
        ++index;
    if (month < 1 || month > 12 || day > month_days(lunar_year, index))
        return QDate();
    for (int i = 0; i < index; ++i)
        jd += month_days(lunar_year, i);
    return QDate::fromJulianDay(jd + day - 1);
}

int days_in_month(int lunar_year, int month, bool leap)
{
    const QDate first = to_solar(lunar_year, month, 1, leap);
    if (!first.isValid())
        return 0;
    return to_solar(lunar_year, month, 30, leap).isValid() ? 30 : 29;
}

QString lunar_text(const QDate& date)
{
    const LunarDate d = from_solar(date);
    if (!d.valid)
        return QString();
    return year_digits(d.year) + QStringLiteral("年") + month_name(d.month, d.leap) + day_name(d.day) +
           QStringLiteral(" ") + stem_branch(d.year) + QStringLiteral("年 (") + animal(d.year) + QStringLiteral("年)");
}

int solar_term_index(const QDate& date)
{
    if (!date.isValid() || date.year() < first_term_year || date.year() > last_term_year)
        return -1;
    const std::uint64_t word = term_days[date.year() - first_term_year];
    for (int k = 2 * (date.month() - 1); k < 2 * date.month(); ++k) {
        const int day = term_base_day[k] + static_cast<int>((word >> (2 * k)) & 3);
        if (day == date.day())
            return k;
    }
    return -1;
}

QString solar_term(const QDate& date)
{
    const int index = solar_term_index(date);
    return index < 0 ? QStringLiteral("无") : term_name(index);
}

QDate term_date(int year, int index)
{
    if (year < first_term_year || year > last_term_year || index < 0 || index > 23)
        return QDate();
    const std::uint64_t word = term_days[year - first_term_year];
    return QDate(year, index / 2 + 1, term_base_day[index] + static_cast<int>((word >> (2 * index)) & 3));
}

QString day_stem_branch(const QDate& date)
{
    if (!date.isValid() || date.year() < first_term_year || date.year() > last_term_year)
        return QString();
    // 2000-01-01 (Julian day 2451545) was a 戊午 day, position 54 of the cycle.
    const int i = static_cast<int>((date.toJulianDay() + 49) % 60);
    return QString(stems[i % 10]) + branches[i % 12];
}

QString month_stem_branch(const QDate& date)
{
    if (!date.isValid())
        return QString();
    // The 节 of each Gregorian month is its first term (小寒 in January, 立春 in February, ...); before it
    // the month of the previous 节 runs on.
    int year = date.year();
    int month = date.month();
    const QDate jie = term_date(year, 2 * (month - 1));
    if (!jie.isValid())
        return QString();
    if (date < jie) {
        if (--month == 0) {
            month = 12;
            --year;
            if (year < first_term_year)
                return QString();
        }
    }
    // The month that begins at the 节 of Gregorian month m has the branch m (子 = 0 for 大雪 in December);
    // the 寅 month of 1984, a 甲子 year, was 丙寅, position 2 of the cycle.
    const int serial = year * 12 + month - (1984 * 12 + 2) + 2;
    const int i = (serial % 60 + 60) % 60;
    return QString(stems[i % 10]) + branches[i % 12];
}

QString term_name(int index) { return index >= 0 && index < term_names.size() ? term_names[index] : QString(); }

QString year_digits(int year)
{
    QString text;
    for (const QChar c : QString::number(year)) {
        if (c.isDigit())
            text += digits[c.digitValue()];
        else
            text += c;
    }
    return text;
}

QString stem_branch(int lunar_year)
{
    const int i = cycle_index(lunar_year);
    return QString(stems[i % 10]) + branches[i % 12];
}

QString animal(int lunar_year) { return QString(animals[cycle_index(lunar_year) % 12]); }

QString month_name(int month, bool leap)
{
    if (month < 1 || month > 12)
        return QString();
    return (leap ? QStringLiteral("闰") : QString()) + month_names[month - 1] + QStringLiteral("月");
}

QString day_name(int day)
{
    if (day < 1 || day > 30)
        return QString();
    if (day == 10)
        return QStringLiteral("初十");
    if (day == 20)
        return QStringLiteral("二十");
    if (day == 30)
        return QStringLiteral("三十");
    static const QString tens = QStringLiteral("初十廿");
    static const QString units = QStringLiteral("一二三四五六七八九");
    return QString(tens[day / 10]) + units[day % 10 - 1];
}

}  // namespace lunar_calendar
