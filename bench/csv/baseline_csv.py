#!/usr/bin/env python3
"""Baseline: what a user would script with Python's csv module - a ';'-separated contact table with a
header row to vCard 3.0, the five Simple-mapping properties, byte for byte what tessaro-convert writes.
Usage: baseline_csv.py INPUT.csv OUTPUT.vcf"""
import csv
import sys

# (property line head, column): FN, TEL;TYPE=CELL, EMAIL, CATEGORIES, ORG of the generated table.
ITEMS = [("FN:", 0), ("TEL;TYPE=CELL:", 1), ("EMAIL:", 2), ("CATEGORIES:", 3), ("ORG:", 4)]
BLANK = "".join(chr(c) for c in range(33))


def escape(value):
    value = value.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,")
    return value.replace("\r\n", "\\n").replace("\n", "\\n").replace("\r", "\\n")


def main():
    src, dst = sys.argv[1], sys.argv[2]
    out = []
    with open(src, encoding="utf-8-sig", newline="") as f:
        reader = csv.reader(f, delimiter=";")
        next(reader, None)
        index = 0
        for row in reader:
            if not "".join(row).strip(BLANK) and len(row) <= 1:
                continue
            cells = [row[c].strip(BLANK) if c < len(row) else "" for _, c in ITEMS]
            out.append("BEGIN:VCARD\nVERSION:3.0\nN:\n")
            if not cells[0]:
                name = next((c for c in cells if c), None) or next(
                    (c.strip(BLANK) for c in row if c.strip(BLANK)), None) or f"Contact {index + 1}"
                out.append("FN:" + escape(name) + "\n")
            for (head, _), cell in zip(ITEMS, cells):
                if cell:
                    out.append(head + escape(cell) + "\n")
            out.append("END:VCARD\n")
            index += 1
    with open(dst, "w", encoding="utf-8", newline="") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
