#!/usr/bin/python3
"""Every .vcf file under tests/fixtures/ written as the CSV table Google Contacts, Outlook and
Thunderbird import (--vcf-table google|outlook|thunderbird) and read back into cards with the automatic
mapping.

The table must start with the program's own header row (as its documentation and its export write
it), comma-separated. Read back, each card must keep every value of the source card (inline photos and
other base64 data aside, which a table cannot hold): in the column the program reads it from, or as a
line of the Notes column. The first telephone number, the first e-mail address and the family and
given names, which every one of these programs has a column for, must come back as themselves.

Usage: import_layouts_test.py TESSARO_CONVERT FIXTURES_DIR
"""
import csv
import os
import re
import sys
import tempfile

from vcf_round_trip_test import card_files, convert

HEADERS = {
    "google": "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,"
              "Family Name Yomi,Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,"
              "Gender,Location,Billing Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,"
              "Priority,Subject,Notes,Language,Photo,Group Membership,E-mail 1 - Type,E-mail 1 - Value",
    "outlook": "First Name,Middle Name,Last Name,Title,Suffix,Nickname,Given Yomi,Surname Yomi,"
               "E-mail Address,E-mail 2 Address,E-mail 3 Address,Home Phone,Home Phone 2,Business Phone,"
               "Business Phone 2,Mobile Phone,Car Phone,Other Phone,Primary Phone,Pager,Business Fax,"
               "Home Fax,Other Fax,Company Main Phone,Callback,Radio Phone,Telex,TTY/TDD Phone,IMAddress,"
               "Job Title,Department,Company",
    "thunderbird": "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,"
                   "Work Phone,Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,"
                   "Home City,Home State,Home ZipCode,Home Country,Work Address,Work Address 2,Work City,"
                   "Work State,Work ZipCode,Work Country,Job Title,Department,Organization,Web Page 1,"
                   "Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,Custom 2,Custom 3,Custom 4,Notes",
}

# The column names of the full table (--vcf-table full) whose first value must come back as itself.
KEPT = ("Телефон", "Эл. почта", "Фамилия", "Имя")


def read_rows(path, delimiter=";"):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return list(csv.reader(f, delimiter=delimiter))


def full_cards(path):
    rows = read_rows(path)
    return [[(h, v) for h, v in zip(rows[0], row) if v != ""] for row in rows[1:]] if rows else []


def kind(header):
    """The property part of a full-table column name: "Телефон 2 (мобильный)" -> "Телефон"."""
    return re.split(r" \d| \(|:| \[", header, maxsplit=1)[0]


def folded(text):
    # Outlook lists categories with ';', which our reader keeps as one text: the same values.
    return re.sub(r"[\s\-\\]", "", text).replace(";", ",").casefold()


def main():
    binary, fixtures = sys.argv[1], sys.argv[2]
    failures = checked = 0
    for source in card_files(fixtures):
        with tempfile.TemporaryDirectory() as tmp:
            first = os.path.join(tmp, "first.csv")
            ok, err = convert(binary, source, first, "--vcf-table", "full")
            if not ok or "по содержимому" in err:
                continue  # no card to read, or not a vCard file at all (its own cases test those)
            expected = full_cards(first)
            for layout, header in HEADERS.items():
                label = "%s as %s" % (os.path.relpath(source, fixtures), layout)
                table, cards, last = (os.path.join(tmp, n) for n in ("t.csv", "c.vcf", "l.csv"))
                ok, err = convert(binary, source, table, "--vcf-table", layout)
                ok = ok and convert(binary, table, cards)[0] and convert(binary, cards, last, "--vcf-table", "full")[0]
                checked += 1
                if not ok:
                    print("%s: %s" % (label, err.strip()))
                    failures += 1
                    continue
                written = read_rows(table, ",")
                if ",".join(written[0]).find(header) != 0:
                    print("%s: header row %r" % (label, ",".join(written[0])[:200]))
                    failures += 1
                got = full_cards(last)
                if len(got) != len(expected):
                    print("%s: %d cards, expected %d" % (label, len(got), len(expected)))
                    failures += 1
                    continue
                for number, (want, have) in enumerate(zip(expected, got), 1):
                    texts = [folded(v) for _, v in have]
                    for column, value in want:
                        if "ENCODING=b" in column or "ENCODING=B" in column or value.startswith("data:"):
                            continue
                        if not any(folded(value) in text for text in texts):
                            print("%s card %d: %s %r lost" % (label, number, column, value))
                            failures += 1
                    for property_name in KEPT:
                        values = [v for h, v in want if kind(h) == property_name]
                        kept = [v for h, v in have if kind(h) == property_name]
                        if values and values[0] not in kept:
                            print("%s card %d: %s %r not in %r" % (label, number, property_name, values[0], kept))
                            failures += 1
    print("%d table(s) read back, %d failure(s)" % (checked, failures))
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
