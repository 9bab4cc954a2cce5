#!/usr/bin/python3
"""Every .vcf file under tests/fixtures/ goes VCF -> CSV -> VCF and VCF -> XLSX -> VCF with
tessaro-convert's automatic mapping, in both table layouts.

Property layout (one column per property, repeated values joined by " | "): the table of the card file
written must hold every value of the first table; a card written may hold more (an FN made up for a
card without one), never less.

Full layout (--vcf-table full: every value in a column of its own, named with its type, label and
parameters): the full table of the card file written must hold every column and value of the first
full table, under the same column names; again an FN made up for a card without one may be added.

Usage: vcf_round_trip_test.py TESSARO_CONVERT FIXTURES_DIR
"""
import csv
import os
import subprocess
import sys
import tempfile


def convert(binary, source, target, *options):
    run = subprocess.run([binary, *options, source, target], capture_output=True, text=True)
    return run.returncode == 0, run.stderr


def read_table(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))
    if not rows:
        return []
    header = rows[0]
    return [{h: v for h, v in zip(header, row) if v != ""} for row in rows[1:]]


def card_files(fixtures):
    """Every .vcf file below the fixtures folder, in a stable order."""
    for folder, _, files in sorted(os.walk(fixtures)):
        for name in sorted(files):
            if name.lower().endswith(".vcf"):
                yield os.path.join(folder, name)


def main():
    binary, fixtures = sys.argv[1], sys.argv[2]
    failures = checked = 0
    for source in card_files(fixtures):
        for layout in ("property", "full"):
            with tempfile.TemporaryDirectory() as tmp:
                options = ("--vcf-table", layout)
                first = os.path.join(tmp, "first.csv")
                ok, err = convert(binary, source, first, *options)
                if not ok or "по содержимому" in err:
                    continue   # no card to read, or not a vCard file at all (its own cases test those)
                expected = read_table(first)
                for table in ("table.csv", "table.xlsx"):
                    middle = os.path.join(tmp, table)
                    cards = os.path.join(tmp, "cards.vcf")
                    last = os.path.join(tmp, "last.csv")
                    steps = [(source, middle, options), (middle, cards, ()), (cards, last, options)]
                    for step_source, step_target, step_options in steps:
                        ok, err = convert(binary, step_source, step_target, *step_options)
                        if not ok:
                            break
                    label = "%s via %s (%s layout)" % (os.path.relpath(source, fixtures), table[6:], layout)
                    checked += 1
                    if not ok:
                        print("%s: %s" % (label, err.strip()))
                        failures += 1
                        continue
                    got = read_table(last)
                    if len(got) != len(expected):
                        print("%s: %d cards, expected %d" % (label, len(got), len(expected)))
                        failures += 1
                        continue
                    for i, (want, have) in enumerate(zip(expected, got)):
                        for column, value in sorted(want.items()):
                            if have.get(column) != value:
                                print("%s card %d %s: got %r, expected %r" % (label, i + 1, column, have.get(column), value))
                                failures += 1
    print("%d round trip(s), %d failure(s)" % (checked, failures))
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
