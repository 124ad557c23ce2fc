#!/usr/bin/env python3
"""Checks the text layout of a PDF as poppler reads it (pdftotext -bbox-layout).

    pdf_layout_check.py [--pages N] [--min-size PT] [--contains TEXT]... LABEL FILE.pdf

Prints one "FAIL: ..." line per fault and exits 1 when there is any:
- a word whose box leaves the page;
- two words whose boxes overlap (text printed over text on one line);
- two text lines whose boxes overlap (text printed over text of another line);
- with --pages, a page count other than N (long values pushing a page out);
- with --min-size, a line drawn smaller than PT points;
- with --contains, a text that the words of the pages do not hold whole (compared
  without white space, so that a value wrapped over lines or pages still counts).

A box is the word's full font height (ascent to descent), so lines set close
together touch; an overlap counts only when it covers a good part of the
smaller box in both directions.
"""
import argparse
import subprocess
import sys
import xml.etree.ElementTree as ET

# How far a box may pass the page's edge, in points (rounding of the writer).
EDGE_TOLERANCE = 0.5
# Share of the smaller box's height that two boxes may share before they count
# as overlapping (the descent of one line reaching into the ascent of the next).
HEIGHT_SHARE = 0.3
# Width, in points, that two boxes may share (kerning, italic overhang).
WIDTH_TOLERANCE = 1.0
# A word's box is its font size times this (Liberation Sans, in the converter's
# documents and the drawn forms alike: ascent 0.905 + descent 0.212).
BOX_HEIGHT_PER_POINT = 1.117


class Box:
    __slots__ = ("x0", "y0", "x1", "y1", "text")

    def __init__(self, element, text):
        self.x0, self.y0 = float(element.get("xMin")), float(element.get("yMin"))
        self.x1, self.y1 = float(element.get("xMax")), float(element.get("yMax"))
        self.text = text

    def overlaps(self, other):
        width = min(self.x1, other.x1) - max(self.x0, other.x0)
        height = min(self.y1, other.y1) - max(self.y0, other.y0)
        smaller = min(self.y1 - self.y0, other.y1 - other.y0)
        return width > WIDTH_TOLERANCE and height > HEIGHT_SHARE * smaller

    def where(self):
        return f"({self.x0:.0f},{self.y0:.0f})-({self.x1:.0f},{self.y1:.0f})"


def local(tag):
    return tag.rsplit("}", 1)[-1]


def pages_of(pdf):
    xhtml = subprocess.run(["pdftotext", "-bbox-layout", "-enc", "UTF-8", pdf, "-"],
                           check=True, capture_output=True).stdout
    root = ET.fromstring(xhtml)
    for page in root.iter():
        if local(page.tag) != "page":
            continue
        lines = []
        for line in page.iter():
            if local(line.tag) != "line":
                continue
            words = [Box(w, w.text or "") for w in line if local(w.tag) == "word"]
            if words:
                lines.append((Box(line, " ".join(w.text for w in words)), words))
        yield float(page.get("width")), float(page.get("height")), lines


def overlapping_pairs(boxes):
    """Pairs of overlapping boxes, found by a sweep over their left edges."""
    boxes = sorted(boxes, key=lambda b: b.x0)
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if b.x0 >= a.x1 - WIDTH_TOLERANCE:
                break
            if a.overlaps(b):
                yield a, b



def same_letters(text):
    """The text without white space and in capitals (a document may print a value in
    capitals), for comparing printed values."""
    return "".join(text.split()).upper()


def check(label, pdf, pages, min_size, contains=()):
    faults = []
    count = 0
    printed = []
    for number, (width, height, lines) in enumerate(pages_of(pdf), start=1):
        count = number
        where = f"{label} page {number}"
        words = [w for _, ws in lines for w in ws]
        printed.extend(w.text for w in words)
        for w in words:
            if (w.x0 < -EDGE_TOLERANCE or w.y0 < -EDGE_TOLERANCE or w.x1 > width + EDGE_TOLERANCE
                    or w.y1 > height + EDGE_TOLERANCE):
                faults.append(f"{where}: \"{w.text}\" {w.where()} leaves the {width:.0f}x{height:.0f} page")
        for line, line_words in lines:
            smallest = min(w.y1 - w.y0 for w in line_words) / BOX_HEIGHT_PER_POINT
            if min_size and smallest < min_size - 0.05:
                faults.append(f"{where}: \"{line.text[:60]}\" is drawn at about {smallest:.1f} pt, under {min_size} pt")
        for a, b in overlapping_pairs(words):
            faults.append(f"{where}: \"{a.text}\" {a.where()} and \"{b.text}\" {b.where()} overlap")
        line_boxes = [line for line, _ in lines]
        for a, b in overlapping_pairs(line_boxes):
            faults.append(f"{where}: lines \"{a.text[:60]}\" {a.where()} and \"{b.text[:60]}\" {b.where()} overlap")
    if pages and count != pages:
        faults.append(f"{label}: {count} pages, expected {pages}")
    joined = same_letters("".join(printed))
    for text in contains:
        if same_letters(text) not in joined:
            faults.append(f"{label}: \"{text[:60]}\" ({len(text)} characters) is not printed whole")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=0)
    parser.add_argument("--min-size", type=float, default=0)
    parser.add_argument("--contains", action="append", default=[])
    parser.add_argument("label")
    parser.add_argument("pdf")
    args = parser.parse_args()
    faults = check(args.label, args.pdf, args.pages, args.min_size, args.contains)
    for fault in faults:
        print("FAIL: " + fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
