#!/usr/bin/env node
// Writes tests/fixtures/lunar_reference.txt, the independent reference that the lunar calendar tests check
// every day of 1901..2100 against. It comes from the date-chinese package (VSOP87 sun and Meeus new moons,
// through astronomia), a computation unrelated to the one that produced src/calendar/lunar_calendar_data.h.
// Run by hand:
//   npm install --prefix "$SCRATCH" date-chinese@2.1.4
//   NODE_PATH="$SCRATCH/node_modules" node tools/gen_lunar_reference.js > tests/fixtures/lunar_reference.txt
// date-chinese reckons days before 1929 in Beijing local mean time (UTC+7:45:40); the panel's calendar is
// reckoned in China Standard Time (UTC+8), so the reference is computed with UTC+8 for every year. The four
// months where that computation disagrees with the calendar as published are corrected below, with reasons;
// the solar terms are taken as computed.
'use strict';
const { CalendarChinese } = require('date-chinese');

class ChinaStandardTime extends CalendarChinese {
    timeshiftUTC() { return 8 / 24; }
}

const FIRST = 1901;
const LAST = 2100;
const cal = new ChinaStandardTime();

// Where the astronomy above and the Chinese calendar as published disagree. Each entry moves the first day
// of one lunar month by `shift` days (the month before it changes length to match).
// - 1914 month 10, 1916 month 1, 1920 month 10: the new moon falls a few minutes after midnight in UTC+8 but
//   before midnight in Beijing local time, by which China's calendars were reckoned until 1929. The calendars
//   published for those years, and the Observatory-derived year table that is copied everywhere, start these
//   months a day earlier; the panel shows the calendar that was in use.
// - 2057 month 9: the new moon of 28 September falls within seconds of midnight; Meeus' new-moon series puts
//   it 3 s before midnight, well within its own error. The high-precision computation and the published
//   tables put the new moon after midnight, so the month starts on 29 September.
const CORRECTIONS = [
    { year: 1914, month: 10, leap: false, shift: -1 },
    { year: 1916, month: 1, leap: false, shift: -1 },
    { year: 1920, month: 10, leap: false, shift: -1 },
    { year: 2057, month: 9, leap: false, shift: +1 },
];

// Lunar months, found by walking the days: every day gives its lunar month and day. The walk covers the
// whole lunar years that hold 1901-01-01 and 2100-12-31.
const months = [];  // { year, month, leap, start (ms), days }
const start = Date.UTC(FIRST - 1, 0, 1);
const stop = Date.UTC(LAST + 1, 2, 1);
for (let t = start; t <= stop; t += 86400000) {
    const g = new Date(t);
    cal.fromGregorian(g.getUTCFullYear(), g.getUTCMonth() + 1, g.getUTCDate());
    const lunarYear = cal.yearFromEpochCycle();
    if (lunarYear < FIRST - 1 || lunarYear > LAST)
        continue;
    if (cal.day === 1)
        months.push({ year: lunarYear, month: cal.month, leap: cal.leap, start: t, days: 0 });
    if (months.length)
        months[months.length - 1].days++;
}
for (const c of CORRECTIONS) {
    const i = months.findIndex((m) => m.year === c.year && m.month === c.month && m.leap === c.leap);
    if (i < 1)
        throw new Error(`correction ${JSON.stringify(c)} names no month`);
    months[i].start += c.shift * 86400000;
    months[i].days -= c.shift;
    months[i - 1].days += c.shift;
}

const years = new Map();
for (const m of months) {
    if (m.days !== 29 && m.days !== 30)
        throw new Error(`month ${m.month} of ${m.year} has ${m.days} days`);
    if (!years.has(m.year))
        years.set(m.year, { newYear: null, months: [] });
    const info = years.get(m.year);
    if (m.month === 1 && !m.leap)
        info.newYear = new Date(m.start).toISOString().slice(0, 10);
    info.months.push(m);
}

const lines = [];
lines.push('# Reference Chinese calendar for 1901-01-01..2100-12-31, China Standard Time (UTC+8).');
lines.push('# Made by tools/gen_lunar_reference.js from the date-chinese package; see that script.');
lines.push('# Lunar months corrected to the published calendars: 1914 month 10, 1916 month 1 and 1920 month 10 a day earlier,');
lines.push('# 2057 month 9 a day later (reasons in the script).');
lines.push('# Y <lunar year> <new year> <leap month, 0 = none> <month lengths in order, leap month in place, 0 = 29 1 = 30>');
lines.push('# T <year> <day of month of each solar term, 小寒 (January) first, 冬至 (December) last>');
for (const [y, info] of [...years.entries()].sort((a, b) => a[0] - b[0])) {
    if (!info.newYear || info.months.length < 12)
        throw new Error(`lunar year ${y} incomplete`);
    let leap = 0;
    for (const m of info.months)
        if (m.leap)
            leap = m.month;
    const lengths = info.months.map((m) => (m.days === 30 ? '1' : '0')).join('');
    lines.push(`Y ${y} ${info.newYear} ${leap} ${lengths}`);
}
for (let y = FIRST; y <= LAST; y++) {
    const days = [];
    for (let term = 1; term <= 24; term++) {
        // date-chinese numbers the terms from 立春 (1) to 大寒 (24); ours start at 小寒
        const theirs = ((term + 21) % 24) + 1;
        // 小寒 and 大寒 close the previous year's cycle of terms there
        const jde = cal.solarTerm(theirs, theirs >= 23 ? y - 1 : y);
        // jde is the term day's midnight in UTC+8 (give or take delta T): take the date at noon
        const g = new Date(Math.round((jde - 2440587.5) * 86400000) + 20 * 3600000);
        if (g.getUTCFullYear() !== y || g.getUTCMonth() !== Math.floor((term - 1) / 2))
            throw new Error(`term ${term} of ${y} fell on ${g.toISOString()}`);
        days.push(String(g.getUTCDate()).padStart(2, '0'));
    }
    lines.push(`T ${y} ${days.join(' ')}`);
}
process.stdout.write(lines.join('\n') + '\n');
