#!/usr/bin/env python3
"""The contrast of a text against its background in a screenshot, as the accessibility guidelines
measure it (1 to 21; 4.5 is what normal text needs).

Usage: contrast.py IMAGE [X Y W H]
The background is the colour most pixels of the region have; the text is, among the colours that cover
at least 1 % of the rest, the one that stands out most from it (the core of the glyphs, not their
antialiased edges). Prints the ratio with both colours, as RATIO BACKGROUND TEXT.
"""
import re
import subprocess
import sys


def channel(c):
    c /= 255.0
    return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def main():
    image = sys.argv[1]
    command = ["convert", image]
    if len(sys.argv) == 6:
        x, y, w, h = sys.argv[2:6]
        command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    command += ["-alpha", "off", "-depth", "8", "-format", "%c", "histogram:info:-"]
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    colours = []
    for line in out.splitlines():
        m = re.match(r"\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if m:
            colours.append((int(m.group(1)), (int(m.group(2)), int(m.group(3)), int(m.group(4)))))
    if not colours:
        print("0 none none")
        return 1
    colours.sort(reverse=True)
    background = colours[0][1]
    rest = sum(n for n, _ in colours[1:])
    candidates = [c for n, c in colours[1:] if rest and n >= 0.01 * rest]
    if not candidates:
        print(f"1.0 {background} none")
        return 1
    text = max(candidates, key=lambda c: ratio(c, background))
    hexed = lambda c: "#%02x%02x%02x" % c
    print(f"{ratio(text, background):.2f} {hexed(background)} {hexed(text)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
