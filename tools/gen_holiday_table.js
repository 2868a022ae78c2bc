#!/usr/bin/env node
// Writes src/calendar/holiday_calendar_data.h, the official day arrangements behind the holiday list when
// the content API is not set or does not answer, from the chinese-days package (the State Council's yearly
// notices, transcribed; MIT).
// Run by hand when a new year's notice is out and the package has it, never in the build:
//   npm install --prefix "$SCRATCH" chinese-days@1.5.7
//   NODE_PATH="$SCRATCH/node_modules" node tools/gen_holiday_table.js > src/calendar/holiday_calendar_data.h
// The generated table is checked day by day against an independent source in the unit tests
// (tests/fixtures/holiday_reference.txt, made by tools/gen_holiday_reference.js from another package).
//
// What the table holds: for every covered year the days that do not follow the weekday, as runs of days of
// one kind: days off, named after their holiday, and make-up working days on a weekend (调休日). Every
// other day of a covered year is 工作日 from Monday to Friday and 周末 on Saturday and Sunday.
//
// Names of days off:
// - the seven holidays by their usual short names (the package writes 清明, 端午, 中秋 without 节);
// - where 中秋 and 国庆 share one break, the package names the day of 中秋 itself 中秋节 and the others
//   国庆节; kept, since that is what each day is;
// - the days off of 2015-09-03..05 for the 70th anniversary of the victory in the War of Resistance: the
//   package writes the notice's full title, far wider than the card (151 pixels, about seven characters
//   after the weekday); they are 抗战胜利纪念日, the short form of the statutory day's name (中国人民抗日战争
//   胜利纪念日) and the name the second source uses;
// - the days by which the 2020 Spring Festival break was extended (to 2 February, by a separate notice)
//   stay 春节: the notice extends the Spring Festival holiday, and the package already names them so.
// A weekend day that a notice only joins to a holiday ("与周末连休") stays 周末; one inside a stated range of
// days off ("6月4日至6日放假") carries the holiday's name.
'use strict';
const data = require('chinese-days/dist/chinese-days.json');

const NAMES = ['元旦', '春节', '清明节', '劳动节', '端午节', '中秋节', '国庆节', '抗战胜利纪念日'];
const MAKE_UP = 0;  // kind of a make-up working day; a day off is 1 + its index in NAMES
const PACKAGE_NAMES = {
    '元旦': '元旦',
    '春节': '春节',
    '清明': '清明节',
    '劳动节': '劳动节',
    '端午': '端午节',
    '中秋': '中秋节',
    '国庆节': '国庆节',
    '中国人民抗日战争暨世界反法西斯战争胜利70周年纪念日': '抗战胜利纪念日',
};

// Where the package departs from the notices. Each entry must change the package's answer; one that no
// longer does (the package was fixed) stops the script, so the list stays true.
// - 2005-12-31: the notice for 2006 says "12月31日(星期六)上班" for the New Year break; the package quotes
//   it in its own notes but files no working day for it.
// - 2011-06-05, 2012-06-23: "端午节：6月4日至6日放假公休，共3天" and "6月22日至24日放假公休，共3天"; the
//   package marks the first and last day of each range but not the weekend day between them.
// - 2015-09-05: "9月3日至5日调休放假，共3天" (the anniversary notice); the package stops at 9月4日.
const CORRECTIONS = [
    { date: '2005-12-31', kind: MAKE_UP },
    { date: '2011-06-05', kind: 1 + NAMES.indexOf('端午节') },
    { date: '2012-06-23', kind: 1 + NAMES.indexOf('端午节') },
    { date: '2015-09-05', kind: 1 + NAMES.indexOf('抗战胜利纪念日') },
];

function fail(message) {
    process.stderr.write(message + '\n');
    process.exit(1);
}

const DAY = 86400000;
const parse = (text) => Date.UTC(+text.slice(0, 4), +text.slice(5, 7) - 1, +text.slice(8, 10));
const isWeekend = (t) => [0, 6].includes(new Date(t).getUTCDay());
const iso = (t) => new Date(t).toISOString().slice(0, 10);

// "Labour Day,劳动节,2": English name, Chinese name, number of statutory days.
function kindOf(description, date) {
    const name = PACKAGE_NAMES[description.split(',')[1]];
    if (!name)
        fail(`${date}: unknown holiday ${description}`);
    return 1 + NAMES.indexOf(name);
}

const days = new Map();  // date (ms) -> kind
for (const [date, description] of Object.entries(data.holidays))
    days.set(parse(date), kindOf(description, date));
for (const [date, description] of Object.entries(data.workdays)) {
    kindOf(description, date);
    if (days.has(parse(date)))
        fail(`${date} is both a day off and a working day`);
    days.set(parse(date), MAKE_UP);
}
for (const c of CORRECTIONS) {
    const t = parse(c.date);
    if (days.get(t) === c.kind)
        fail(`correction for ${c.date} is no longer needed`);
    days.set(t, c.kind);
}
for (const [t, kind] of days) {
    if (kind === MAKE_UP && !isWeekend(t))
        fail(`make-up working day ${iso(t)} is not on a weekend`);
}

const years = [...days.keys()].map((t) => new Date(t).getUTCFullYear());
const FIRST_YEAR = Math.min(...years);
const LAST_YEAR = Math.max(...years);
// A covered year has every holiday of its time: 元旦, 春节, 劳动节, 国庆节 always, 清明节 and 端午节 since
// 2008. (中秋节 may share its day with 国庆节, as in 2020, so it is not required.)
for (let y = FIRST_YEAR; y <= LAST_YEAR; y++) {
    const names = new Set([...days].filter(([t]) => new Date(t).getUTCFullYear() === y).map(([, k]) => k));
    const required = ['元旦', '春节', '劳动节', '国庆节'].concat(y >= 2008 ? ['清明节', '端午节'] : []);
    for (const name of required) {
        if (!names.has(1 + NAMES.indexOf(name)))
            fail(`year ${y} has no ${name}`);
    }
}

// Runs of consecutive days of one kind, split at the end of a year so that each year's runs stand alone.
const runs = [];
for (const t of [...days.keys()].sort((a, b) => a - b)) {
    const last = runs[runs.length - 1];
    const year = new Date(t).getUTCFullYear();
    if (last && last.kind === days.get(t) && last.start + last.days * DAY === t && last.year === year)
        last.days++;
    else
        runs.push({ year, start: t, days: 1, kind: days.get(t) });
}

const out = [];
out.push('#pragma once');
out.push('// Generated by tools/gen_holiday_table.js; do not edit by hand. Layout: see holiday_calendar.cpp.');
out.push('#include <cstdint>');
out.push('');
out.push('// clang-format off');
out.push('namespace holiday_calendar_data {');
out.push('');
out.push(`// The official arrangements of ${FIRST_YEAR}..${LAST_YEAR}.`);
out.push(`constexpr int first_year = ${FIRST_YEAR};`);
out.push(`constexpr int last_year = ${LAST_YEAR};`);
out.push('');
out.push('// Names of days off; a run\'s kind is 1 + an index here, or make_up.');
out.push(`constexpr const char* day_off_names[] = {${NAMES.map((n) => `"${n}"`).join(', ')}};`);
out.push(`constexpr std::uint8_t make_up = ${MAKE_UP};`);
out.push('');
out.push('struct Run {');
out.push('    std::uint8_t month, day, days, kind;');
out.push('};');
out.push('');
out.push('// Every year\'s runs in date order; year_runs[y - first_year] .. year_runs[y - first_year + 1] are year y\'s.');
out.push('constexpr Run runs[] = {');
const starts = [];
for (let y = FIRST_YEAR; y <= LAST_YEAR; y++) {
    starts.push(runs.filter((r) => r.year < y).length);
    const row = runs.filter((r) => r.year === y).map((r) => {
        const d = new Date(r.start);
        return `{${d.getUTCMonth() + 1}, ${d.getUTCDate()}, ${r.days}, ${r.kind}}`;
    });
    for (let i = 0; i < row.length; i += 8)
        out.push(`    ${row.slice(i, i + 8).join(', ')},${i === 0 ? `  // ${y}` : ''}`);
}
starts.push(runs.length);
out.push('};');
out.push('constexpr std::uint16_t year_runs[] = {');
for (let i = 0; i < starts.length; i += 12)
    out.push(`    ${starts.slice(i, i + 12).join(', ')},`);
out.push('};');
out.push('');
out.push('}  // namespace holiday_calendar_data');
out.push('// clang-format on');
process.stdout.write(out.join('\n') + '\n');
