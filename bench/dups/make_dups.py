#!/usr/bin/env python3
"""A contact table of which a tenth of the rows repeat an earlier contact, as merging two exports
gives: the repeat writes the number in another form (8 9xx xxx xx xx for +7 (9xx) xxx-xx-xx) or
the e-mail address in capitals, or both, and carries a note of its own. Rows are those of
bench/contacts.py (basic shape), so the same N always gives the same table.

Usage: make_dups.py N OUTPUT.csv
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import contacts  # noqa: E402


def other_form(number):
    """+7 (916) 123-45-67 as 8 916 123 45 67."""
    digits = "".join(c for c in number if c.isdigit())
    return "8 %s %s %s %s" % (digits[1:4], digits[4:7], digits[7:9], digits[9:11])


def rows(n):
    rng = contacts.Rng(77)
    originals = n - n // 10
    kept = []
    repeats = n // 10
    for i, row in enumerate(contacts.rows(originals)):
        kept.append(row)
        yield row
        # A repeat of a contact seen so far, spread over the table.
        while repeats > 0 and rng.below(originals - i) < repeats:
            repeats -= 1
            earlier = list(kept[rng.below(len(kept))])
            way = rng.below(3)
            if way != 1:
                earlier[1] = other_form(earlier[1])
            if way != 0:
                earlier[2] = earlier[2].upper()
            earlier[6] = "из второй выгрузки"
            yield earlier


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_dups.py N OUTPUT.csv")
    contacts.write_table(sys.argv[2], contacts.HEADERS, rows(int(sys.argv[1])))
