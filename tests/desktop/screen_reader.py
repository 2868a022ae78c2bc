#!/usr/bin/env python3
"""What a screen reader reads in the windows of the desktop, through AT-SPI.

Usage: screen_reader.py TITLE
Prints, one per line, the name and the text of every object inside each top-level window named TITLE
(of any program on the bus), as role<TAB>name<TAB>text. Exits 1 when no such window is there.
"""
import sys

import pyatspi


def text_of(obj):
    try:
        text = obj.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def walk(obj, depth=0):
    if obj is None or depth > 40:
        return
    yield obj
    for i in range(obj.childCount):
        yield from walk(obj.getChildAtIndex(i), depth + 1)


def main():
    title = sys.argv[1]
    found = False
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is None or window.name != title:
                continue
            found = True
            for obj in walk(window):
                name = (obj.name or "").replace("\n", " ")
                text = text_of(obj).replace("\n", " ")
                print(f"{obj.getRoleName()}\t{name}\t{text}")
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
