#!/usr/bin/python3
"""Peer for the benchmark: VCF -> semicolon CSV with Debian's python3-vobject, building the same table
as tessaro-convert (one row per card, one column per property name, FN N TEL EMAIL CATEGORIES ORG
TITLE NOTE first, repeated properties joined with " | ", parameters and groups dropped).
Usage: peer_vobject.py INPUT.vcf OUTPUT.csv
"""
import csv
import sys

import vobject

SKIPPED = {"BEGIN", "END", "VERSION", "PRODID", "REV"}
FIRST = ["FN", "N", "TEL", "EMAIL", "CATEGORIES", "ORG", "TITLE", "NOTE"]


def text_of(value, name):
    if isinstance(value, vobject.vcard.Name):
        parts = [value.family, value.given, value.additional, value.prefix, value.suffix]
        return ";".join(",".join(p) if isinstance(p, list) else p for p in parts)
    if isinstance(value, list):
        return ("," if name == "CATEGORIES" else ";").join(value)
    if isinstance(value, bytes):
        return value.decode("utf-8", "replace")
    return str(value)


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        text = f.read()
    names, index, rows = [], {}, []
    for card in vobject.readComponents(text, allowQP=True):
        entries = {}
        for line in card.lines():
            name = line.name.upper()
            if name in SKIPPED:
                continue
            value = text_of(line.value, name).replace("\r\n", "\n").replace("\r", "\n")
            if not value.strip():
                continue
            entries[name] = entries[name] + " | " + value if name in entries else value
        for name in entries:
            if name not in index:
                index[name] = len(names)
                names.append(name)
        rows.append(entries)
    order = [n for n in FIRST if n in index] + [n for n in names if n not in FIRST]
    with open(sys.argv[2], "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f, delimiter=";", lineterminator="\n")
        writer.writerow(order)
        for entries in rows:
            writer.writerow([entries.get(n, "") for n in order])


if __name__ == "__main__":
    main()
