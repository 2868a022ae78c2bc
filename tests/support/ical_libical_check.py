#!/usr/bin/env python3
"""Reads an iCalendar file with libical (through its GObject bindings, gir1.2-ical-3.0), the parser the
GNOME calendar stack (evolution-data-server, GNOME Calendar, Evolution) imports with, and prints
"events N alarms N errors N": the VEVENTs, their VALARMs, and the X-LIC-ERROR properties libical adds
for everything it could not parse. Each error is also printed on a line of its own.
Usage: ical_libical_check.py FILE"""
import sys

import gi

gi.require_version("ICalGLib", "3.0")
from gi.repository import ICalGLib  # noqa: E402

with open(sys.argv[1], encoding="utf-8", newline="") as f:
    text = f.read()
calendar = ICalGLib.Component.new_from_string(text)
if calendar is None or calendar.isa() != ICalGLib.ComponentKind.VCALENDAR_COMPONENT:
    print("not a calendar")
    sys.exit(1)


def errors_in(component):
    found = []
    prop = component.get_first_property(ICalGLib.PropertyKind.XLICERROR_PROPERTY)
    while prop is not None:
        found.append(prop.as_ical_string().strip())
        prop = component.get_next_property(ICalGLib.PropertyKind.XLICERROR_PROPERTY)
    child = component.get_first_component(ICalGLib.ComponentKind.ANY_COMPONENT)
    while child is not None:
        found += errors_in(child)
        child = component.get_next_component(ICalGLib.ComponentKind.ANY_COMPONENT)
    return found


events = alarms = 0
event = calendar.get_first_component(ICalGLib.ComponentKind.VEVENT_COMPONENT)
while event is not None:
    events += 1
    alarms += event.count_components(ICalGLib.ComponentKind.VALARM_COMPONENT)
    event = calendar.get_next_component(ICalGLib.ComponentKind.VEVENT_COMPONENT)
errors = errors_in(calendar)
print(f"events {events} alarms {alarms} errors {len(errors)}")
for error in errors:
    print(error)
