#!/usr/bin/env node
// Writes tests/fixtures/holiday_reference.txt, the independent reference that the holiday table is checked
// against day by day. It comes from the data/CN files of the holiday-calendar package (MIT; 2000..2026), a
// transcription of the State Council's notices made apart from the one behind
// src/calendar/holiday_calendar_data.h.
// Run by hand:
//   npm install --prefix "$SCRATCH" holiday-calendar@1.3.3
//   NODE_PATH="$SCRATCH/node_modules" node tools/gen_holiday_reference.js > tests/fixtures/holiday_reference.txt
// The days where the package departs from the notices are corrected below, each with the notice's words.
// Names are the package's own (such as 国庆节和中秋节 for a shared break); the test maps them.
'use strict';
const fs = require('fs');
const path = require('path');

const FIRST = 2000;
const LAST = 2026;
const dir = path.join(path.dirname(require.resolve('holiday-calendar/package.json')), 'data', 'CN');

// OFF = a day off with the name given, WORK = a make-up working day, PLAIN = the day follows its weekday.
// - 2004: "元旦：1月1日放假" (one day); "五一 ... 5月8日、9日上班" and "十一 ... 10月9日、10日上班": the package
//   makes 1月2日–3日 days off and puts the second working day of each break a fortnight early.
// - 2007-12-29..31: "2007年12月30日—2008年1月1日放假 ... 12月29日（星期六）上班"; the package's 2008 file
//   holds only the 2008 days.
// - 2008: "5月4日（星期日）上班"; "6月7日—9日放假 ... 6月7日（星期六）照常公休" and "9月13日—15日放假 ...
//   9月13日（星期六）为公休日": the package makes the first two a plain Sunday and the Saturdays working days.
// - 2009: "1月4日（星期日）上班" and "9月27日（星期日）、10月10日（星期六）上班"; the package lacks both Sundays.
// - 2011-12-31: "2011年12月31日（星期六）上班" (the notice for 2012); missing from the package.
// - 2015-01-04: "1月4日（星期日）上班"; missing from the package.
// - 2016-04-02, 2018-06-16, 2018-09-22: "4月4日放假，与周末连休", "6月18日放假，与周末连休", "9月24日放假，与周末
//   连休": no working day goes with these breaks; the package makes the Saturday before each one.
const OFF = 'H';
const WORK = 'W';
const PLAIN = '-';
const CORRECTIONS = [
    { date: '2004-01-02', type: PLAIN },
    { date: '2004-01-03', type: PLAIN },
    { date: '2004-04-25', type: PLAIN },
    { date: '2004-05-09', type: WORK },
    { date: '2004-09-26', type: PLAIN },
    { date: '2004-10-10', type: WORK },
    { date: '2007-12-29', type: WORK },
    { date: '2007-12-30', type: OFF, name: '元旦' },
    { date: '2007-12-31', type: OFF, name: '元旦' },
    { date: '2008-05-04', type: WORK },
    { date: '2008-06-07', type: OFF, name: '端午节' },
    { date: '2008-09-13', type: OFF, name: '中秋节' },
    { date: '2009-01-04', type: WORK },
    { date: '2009-09-27', type: WORK },
    { date: '2011-12-31', type: WORK },
    { date: '2015-01-04', type: WORK },
    { date: '2016-04-02', type: PLAIN },
    { date: '2018-06-16', type: PLAIN },
    { date: '2018-09-22', type: PLAIN },
];

const DAY = 86400000;
const parse = (text) => Date.UTC(+text.slice(0, 4), +text.slice(5, 7) - 1, +text.slice(8, 10));
const iso = (t) => new Date(t).toISOString().slice(0, 10);

// The files also hold days of the neighbouring years (a New Year break that starts in December).
const days = new Map();  // date (ms) -> { type, name }
for (let y = FIRST; y <= LAST; y++) {
    const file = JSON.parse(fs.readFileSync(path.join(dir, `${y}.json`), 'utf8'));
    for (const e of file.dates) {
        let day;
        if (e.type === 'public_holiday')
            day = { type: OFF, name: e.name_cn };
        else if (e.type === 'transfer_workday')
            day = { type: WORK, name: '' };
        else
            throw new Error(`${e.date}: unknown type ${e.type}`);
        const t = parse(e.date);
        if (days.has(t) && days.get(t).type !== day.type)
            throw new Error(`${e.date} given twice, differently`);
        days.set(t, day);
    }
}
for (const c of CORRECTIONS) {
    const t = parse(c.date);
    const before = days.get(t) || { type: PLAIN };
    if (before.type === c.type)
        throw new Error(`correction for ${c.date} is no longer needed`);
    if (c.type === PLAIN)
        days.delete(t);
    else
        days.set(t, { type: c.type, name: c.name || '' });
}

// One line per run of consecutive days of one kind.
const lines = [];
lines.push(`# Official day arrangements of ${FIRST}..${LAST} (China), from the holiday-calendar package's data/CN files.`);
lines.push('# Made by tools/gen_holiday_reference.js; corrected to the State Council notices on 19 days (reasons there).');
lines.push('# <first day> <number of days> H <name>: days off;  <first day> <number of days> W: make-up working days.');
lines.push('# Every other day follows its weekday.');
let run = null;
const flush = () => run && lines.push(`${iso(run.start)} ${run.days} ${run.type}${run.name ? ' ' + run.name : ''}`);
for (const t of [...days.keys()].sort((a, b) => a - b)) {
    const d = days.get(t);
    if (run && run.type === d.type && run.name === d.name && run.start + run.days * DAY === t) {
        run.days++;
        continue;
    }
    flush();
    run = { start: t, days: 1, type: d.type, name: d.name };
}
flush();
process.stdout.write(lines.join('\n') + '\n');
