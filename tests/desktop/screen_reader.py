#!/usr/bin/env python3
"""What a screen reader reads in the windows of the desktop, through AT-SPI.

Usage: screen_reader.py TITLE [NAME [ROLE]]
       screen_reader.py --buttons TITLE
       screen_reader.py --focused TITLE
Prints, one per line, the name and the text of every object inside each top-level window named TITLE
(of any program on the bus), as role<TAB>name<TAB>text. Exits 1 when no such window is there.
With NAME (and ROLE, such as "text" or "push button"), prints instead where the first object of that
name and role is on the screen, as X Y WIDTH HEIGHT (for a person's click on it), and exits 1 when
there is none.
With --buttons, prints every push button with a name that is showing in the window TITLE, one a line,
as NAME<TAB>X Y WIDTH HEIGHT (in the program's logical pixels, as AT-SPI gives them).
With --focused, prints the name of the object that has the keyboard focus in the window TITLE.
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


def where(obj):
    extents = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return f"{extents.x} {extents.y} {extents.width} {extents.height}"


def windows(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.name == title:
                yield window


def focused(title):
    for window in windows(title):
        for obj in walk(window):
            if obj.getState().contains(pyatspi.STATE_FOCUSED):
                print(obj.name or "")
                return 0
    return 1


def buttons(title):
    found = False
    for window in windows(title):
        found = True
        for obj in walk(window):
            if obj.getRoleName() != "push button" or not obj.name:
                continue
            if not obj.getState().contains(pyatspi.STATE_SHOWING):
                continue
            print(f"{obj.name}\t{where(obj)}")
    return 0 if found else 1


def main():
    if sys.argv[1] == "--buttons":
        return buttons(sys.argv[2])
    if sys.argv[1] == "--focused":
        return focused(sys.argv[2])
    title = sys.argv[1]
    wanted = sys.argv[2] if len(sys.argv) > 2 else None
    role = sys.argv[3] if len(sys.argv) > 3 else None
    found = False
    for window in windows(title):
        found = True
        for obj in walk(window):
            if wanted is not None:
                if obj.name == wanted and (role is None or obj.getRoleName() == role):
                    print(where(obj))
                    return 0
                continue
            name = (obj.name or "").replace("\n", " ")
            text = text_of(obj).replace("\n", " ")
            print(f"{obj.getRoleName()}\t{name}\t{text}")
    return 0 if found and wanted is None else 1


if __name__ == "__main__":
    sys.exit(main())
