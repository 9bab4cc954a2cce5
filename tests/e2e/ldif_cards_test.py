#!/usr/bin/python3
"""Converts the Thunderbird address book tests/fixtures/ldif/thunderbird.ldif into vCard 3.0 and
reads every card back with python3-vobject: each card must parse and hold the values the LDIF entry
gives, Cyrillic base64 values decoded. (The other versions are the card writers' own, tested from
3.0 cards by card_forms_test.py.)

Usage: ldif_cards_test.py TESSARO_CONVERT FIXTURES_DIR
"""
import os
import subprocess
import sys
import tempfile

import vobject

NAME_PARTS = ("family", "given", "additional", "prefix", "suffix")
ADR_PARTS = ("box", "extended", "street", "city", "region", "code", "country")

# One entry per card: TEL, EMAIL, ADR and URL are lists of (value, set of TYPE values); keys left
# out must be absent. The mailing list of the file is no card.
EXPECTED = [
    {"N": ("Петров", "Иван", "", "", ""), "FN": "Иван Петров", "NICKNAME": "Ваня",
     "TEL": [("+7 495 111-22-33", {"WORK", "VOICE"}), ("+7 495 222-33-44", {"HOME", "VOICE"}),
             ("+7 495 111-22-34", {"FAX"}), ("+7 495 333-44-55", {"PAGER"}), ("+7 916 123-45-67", {"CELL"})],
     "EMAIL": [("ivan@example.ru", {"INTERNET", "PREF"}), ("ivan.home@example.ru", {"INTERNET"})],
     "ADR": [(("", "", ["ул. Тверская, д. 7", "кв. 15"], "Москва", "Москва", "125009", "Россия"), {"HOME"}),
             (("", "", ["ул. Ленина, д. 1", "офис 305"], "Екатеринбург", "Свердловская область", "620014", "Россия"),
              {"WORK"})],
     "ORG": ['ООО "Ромашка"', "Отдел продаж"], "TITLE": "Ведущий инженер", "BDAY": "1985-04-12",
     "NOTE": "Познакомились на конференции.\nЗвонить после 18:00, длинная заметка, которая не помещается в одну "
             "строку файла.",
     "URL": [("https://romashka.example.ru", {"WORK"}), ("https://ivan.example.ru", {"HOME"})],
     "X-AIM": "ivan_aim", "X-MOZILLA-CUSTOM1": "Первое поле", "X-MOZILLA-CUSTOM2": "second",
     "X-MOZILLA-CUSTOM3": "third", "X-MOZILLA-CUSTOM4": "fourth"},
    {"N": ("Сидорова", "Мария", "", "", ""), "FN": "Мария Сидорова", "TEL": [("+7 903 000-11-22", {"CELL"})],
     "EMAIL": [("maria@example.org", {"INTERNET", "PREF"})], "BDAY": "--03-08"},
    {"N": ("Smith", "John", "", "", ""), "FN": "John Smith", "TEL": [("+1 555 0100", {"WORK", "VOICE"})],
     "EMAIL": [("john@example.com", {"INTERNET", "PREF"})], "ORG": ["Acme", "R&D"],
     "URL": [("https://john.example.com", set())]},
]
SINGLE = ("FN", "NICKNAME", "TITLE", "BDAY", "NOTE", "X-AIM", "X-MOZILLA-CUSTOM1", "X-MOZILLA-CUSTOM2",
          "X-MOZILLA-CUSTOM3", "X-MOZILLA-CUSTOM4")
def types(line):
    return {t.upper() for t in line.params.get("TYPE", [])}


def text(value):
    return value if isinstance(value, str) else ",".join(value)


def actual(card):
    got = {}
    contents = card.contents
    got["N"] = tuple(getattr(contents["n"][0].value, part) for part in NAME_PARTS)
    for key in SINGLE:
        name = key.lower()
        if name in contents:
            got[key] = text(contents[name][0].value)
    for key in ("TEL", "EMAIL", "URL"):
        if key.lower() in contents:
            got[key] = [(line.value, types(line)) for line in contents[key.lower()]]
    if "adr" in contents:
        got["ADR"] = [(tuple(getattr(line.value, part) for part in ADR_PARTS), types(line)) for line in contents["adr"]]
    if "org" in contents:
        got["ORG"] = contents["org"][0].value
    return got


def normalise(card):
    # Lists of streets compare as lists; a single street as its text.
    out = dict(card)
    if "ADR" in out:
        out["ADR"] = [(tuple(part if isinstance(part, str) else list(part) for part in parts), kinds)
                      for parts, kinds in out["ADR"]]
    return out


def main():
    binary, fixtures = sys.argv[1], sys.argv[2]
    source = os.path.join(fixtures, "ldif", "thunderbird.ldif")
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        output = os.path.join(tmp, "contacts.vcf")
        run = subprocess.run([binary, source, output], capture_output=True, text=True)
        if run.returncode != 0:
            print("exit status %d: %s" % (run.returncode, run.stderr))
            return 1
        with open(output, encoding="utf-8") as f:
            cards = list(vobject.readComponents(f.read()))
    if len(cards) != len(EXPECTED):
        print("%d cards, expected %d" % (len(cards), len(EXPECTED)))
        return 1
    for i, (card, expected) in enumerate(zip(cards, EXPECTED)):
        got, want = normalise(actual(card)), normalise(expected)
        for key in sorted(set(got) | set(want)):
            if got.get(key) != want.get(key):
                print("card %d %s: %r, expected %r" % (i + 1, key, got.get(key), want.get(key)))
                failures += 1
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
