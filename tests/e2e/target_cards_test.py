#!/usr/bin/python3
"""The cards of the target cases (tests/fixtures/targets/e2e/) read by python3-vobject, an independent
reader, against what each program needs: iPhone, no TYPE value the iPhone has no name for, a value in a
group carries that group's X-ABLabel; Android, CR LF line ends and nothing of 4.0; Outlook, one card
per file and CHARSET=UTF-8 on every value holding non-ASCII text. Every card has its FN. (The 2.1
cards of a case that asks for them are read by card_forms_test.py's form.)

Usage: target_cards_test.py FIXTURES_DIR
"""
import glob
import os
import sys

import vobject

IPHONE_TYPES = {"HOME", "WORK", "CELL", "IPHONE", "MAIN", "FAX", "PAGER", "VOICE", "PREF", "OTHER", "INTERNET"}
LABELLED = {"tel", "email", "adr", "url", "impp"}


def check_iphone(card, fail):
    groups = {line.group.lower() for line in card.getChildren() if line.group and line.name == "X-ABLABEL"}
    for line in card.getChildren():
        if line.name.lower() not in LABELLED:
            continue
        for value in line.params.get("TYPE", []):
            if value.upper() not in IPHONE_TYPES:
                fail("TYPE %s of %s" % (value, line.name))
        if line.group and line.group.lower() not in groups:
            fail("%s.%s without X-ABLabel" % (line.group, line.name))


def check_outlook(card, fail):
    for line in card.getChildren():
        text = line.value if isinstance(line.value, str) else str(line.value)
        if any(ord(c) > 127 for c in text) and "UTF-8" not in [v.upper() for v in line.params.get("CHARSET", [])]:
            fail("%s without CHARSET=UTF-8" % line.name)


def main():
    fixtures = sys.argv[1]
    failures = checked = 0
    for path in sorted(glob.glob(os.path.join(fixtures, "targets", "e2e", "*", "out", "**", "*.vcf"), recursive=True)):
        case = path.split(os.sep + "e2e" + os.sep)[1].split(os.sep)[0]
        raw = open(path, "rb").read()
        if b"VERSION:2.1" in raw:
            continue  # 2.1 cards of a given --vcard: card_forms_test.py reads that form
        cards = list(vobject.readComponents(raw.decode("utf-8")))

        def fail(what):
            nonlocal failures
            print("%s: %s" % (os.path.relpath(path, fixtures), what))
            failures += 1

        for card in cards:
            checked += 1
            if not card.contents.get("fn"):
                fail("a card without FN")
            if case == "iphone":
                check_iphone(card, fail)
            if case.startswith("outlook"):
                check_outlook(card, fail)
        if case == "android" and raw.replace(b"\r\n", b"").count(b"\n"):
            fail("a line end that is not CR LF")
        if case == "android" and b"VERSION:4.0" in raw:
            fail("a 4.0 card")
        if case.startswith("outlook") and len(cards) != 1:
            fail("%d cards in one file" % len(cards))
    print("%d card(s) checked, %d failure(s)" % (checked, failures))
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
