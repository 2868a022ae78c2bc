#!/usr/bin/env python3
"""Reads an iCalendar file with Debian's python3-icalendar and prints each event on one line:
UID, start date, end date, categories, summary, the RRULE's FREQ (or -), and its alarms' triggers in
minutes from the start of the day, joined by commas (or -). Fields are separated by tabs.
Usage: ical_events.py FILE"""
import sys

import icalendar

with open(sys.argv[1], "rb") as f:
    cal = icalendar.Calendar.from_ical(f.read())
assert cal.get("VERSION") == "2.0", cal.get("VERSION")
for event in cal.walk("VEVENT"):
    start = event.decoded("DTSTART")
    end = event.decoded("DTEND")
    # All-day events: dates, not times.
    assert type(start).__name__ == "date" and type(end).__name__ == "date", (start, end)
    rrule = event.get("RRULE")
    freq = ",".join(rrule["FREQ"]) if rrule else "-"
    triggers = []
    for alarm in event.walk("VALARM"):
        assert alarm.get("ACTION") == "DISPLAY"
        triggers.append(str(int(alarm.decoded("TRIGGER").total_seconds() // 60)))
    categories = event.get("CATEGORIES")
    category = categories.to_ical().decode() if hasattr(categories, "to_ical") else str(categories)
    print("\t".join([str(event.get("UID")), start.isoformat(), end.isoformat(), category,
                     str(event.get("SUMMARY")), freq, ",".join(triggers) or "-"]))
