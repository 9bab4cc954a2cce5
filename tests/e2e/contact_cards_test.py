#!/usr/bin/python3
"""Converts the contact exports under tests/fixtures/contacts/e2e/ with tessaro-convert's automatic
mapping and reads every card written back with python3-vobject: each card must parse, and its N, FN,
TEL (with TYPE), EMAIL, ORG, TITLE, BDAY and ADR must hold the expected values.

Usage: contact_cards_test.py TESSARO_CONVERT FIXTURES_DIR
"""
import os
import subprocess
import sys
import tempfile

import vobject

NAME_PARTS = ("family", "given", "additional", "prefix", "suffix")
ADR_PARTS = ("box", "extended", "street", "city", "region", "code", "country")

# Per case: the input file and one entry per card. N and ADR list their components in vCard order;
# TEL, EMAIL and ADR are lists of (value, set of TYPE values); keys left out must be absent.
CASES = {
    "google-current": ("contacts.csv", [
        {"N": ("Smith", "John", "Quincy", "Dr.", "Jr."), "FN": "Dr. John Quincy Smith Jr.",
         "TEL": [("+1 555 0100", {"CELL"}), ("+1 555 0101", {"FAX"})],
         "EMAIL": [("john@acme.example", {"WORK", "PREF"}), ("john@home.example", {"HOME"})],
         "ORG": ["Acme, Inc."], "TITLE": "Engineer", "BDAY": "1985-04-12",
         "ADR": [(("", "", "1 Main St", "Springfield", "IL", "62701", "USA"), {"WORK"})],
         "CATEGORIES": ["Friends", "Work"]},
        {"N": ("Иванова", "Мария", "", "", ""), "FN": "Мария Иванова",
         "TEL": [("+7 495 111-22-33", {"PREF"})], "EMAIL": [("maria@example.ru", set())], "BDAY": "--03-08"},
        {"N": ("", "", "", "", ""), "FN": "Plumbing Co", "TEL": [("555-0199", {"WORK"})], "ORG": ["Plumbing Co"]},
    ]),
    "google-earlier": ("google.csv", [
        {"N": ("Doe", "Jane", "", "", ""), "FN": "Jane Doe",
         "TEL": [("+44 7700 900123", {"CELL"}), ("+44 20 7946 0018", {"HOME"})],
         "EMAIL": [("jane@example.org", {"HOME", "PREF"})], "ORG": ["Doe & Partners"], "TITLE": "Partner",
         "BDAY": "1979-11-05", "CATEGORIES": ["Starred"]},
        {"N": ("Сидоров", "Пётр", "", "", ""), "FN": "Пётр Сидоров", "TEL": [("+7 812 000-11-22", {"WORK"})]},
    ]),
    "outlook-en": ("outlook.csv", [
        {"N": ("Walker", "Alice", "B.", "Ms.", ""), "FN": "Ms. Alice B. Walker",
         "TEL": [("+1 425 555 0102", {"WORK", "FAX"}), ("+1 425 555 0100", {"WORK"}), ("+1 206 555 0199", {"CELL"}),
                 ("+1 425 555 0111", {"PREF"})],
         "EMAIL": [("alice@contoso.example", set())], "ORG": ["Contoso Ltd"], "TITLE": "Account Manager",
         "BDAY": "1980-03-27",
         "ADR": [(("", "", ["500 Oak Ave", "Suite 4"], "Redmond", "WA", "98052", "United States of America"), {"WORK"}),
                 (("", "", "", "Seattle", "", "", ""), {"HOME"})],
         "CATEGORIES": ["Customers"]},
        {"N": ("Stone", "Bob", "", "", ""), "FN": "Bob Stone"},
    ]),
    "outlook-ru": ("outlook_ru.csv", [
        {"N": ("Кузнецов", "Сергей", "Петрович", "г-н", ""), "FN": "г-н Сергей Петрович Кузнецов",
         "TEL": [("+7 343 222-33-45", {"WORK", "FAX"}), ("+7 343 222-33-44", {"WORK"}), ("+7 343 111-11-11", {"HOME"}),
                 ("+7 912 000-00-00", {"CELL"})],
         "EMAIL": [("kuznetsov@vector.example", set())], "ORG": ['АО "Вектор"'], "TITLE": "Начальник отдела",
         "BDAY": "1975-07-15",
         "ADR": [(("", "", "ул. Ленина, д. 1", "Екатеринбург", "", "620014", "Россия"), {"WORK"})],
         "CATEGORIES": ["Поставщики"]},
    ]),
    # Exports of other programs and tables as people type them, recognised through the vocabulary.
    "thunderbird-en": ("thunderbird.csv", [
        {"N": ("Petrova", "Olga", "", "", ""), "FN": "Olga Petrova",
         "TEL": [("+7 495 100-20-30", {"WORK"}), ("+7 495 765-43-21", {"HOME"}), ("+7 495 100-20-31", {"FAX"}),
                 ("+7 916 123-45-67", {"CELL"})],
         "EMAIL": [("olga@vector.ru", {"PREF"}), ("olga.p@gmail.com", set())],
         "ADR": [(("", "", ["ул. Ленина, д. 1", "кв. 5"], "Москва", "", "101000", "Россия"), {"HOME"}),
                 (("", "", ["Тверская ул. 7", "офис 12"], "Москва", "", "125009", "Россия"), {"WORK"})],
         "TITLE": "Главный бухгалтер", "ORG": ["ООО Вектор"], "BDAY": "1985-03-14"},
        {"N": ("Smith", "John", "", "", ""), "FN": "John Smith",
         "TEL": [("+1 212 555 0100", {"WORK"}), ("+1 917 555 0199", {"CELL"})],
         "EMAIL": [("john@acme.example", {"PREF"})],
         "ADR": [(("", "", ["1 Main St", "Suite 400"], "New York", "NY", "10001", "USA"), {"WORK"})],
         "TITLE": "Engineer", "ORG": ["Acme, Inc."], "BDAY": "--07-04"},
    ]),
    "bitrix24": ("bitrix24.csv", [
        {"N": ("Волков", "Сергей", "Иванович", "г-н", ""), "FN": "г-н Сергей Иванович Волков",
         "TEL": [("+7 495 100-20-30", {"WORK"}), ("+7 916 123-45-67", {"CELL"}), ("+7 495 000-00-01", set())],
         "EMAIL": [("volkov@vector.example", {"WORK"}), ("s.volkov@mail.ru", {"HOME"})],
         "ADR": [(("", "офис 12", "Тверская ул., д. 7", "Москва", "", "125009", "Россия"), set())],
         "ORG": ['ООО "Вектор"'], "TITLE": "Директор", "BDAY": "1985-03-14"},
    ]),
    "ru-table": ("контакты.csv", [
        {"N": ("Петрова", "Анна", "Сергеевна", "", ""), "FN": "Петрова Анна Сергеевна",
         "TEL": [("+7 916 111-22-33", {"CELL"})], "EMAIL": [("anna@vector.ru", set())], "ORG": ["ООО Вектор"],
         "TITLE": "Бухгалтер", "ADR": [(("", "", "Москва, ул. Ленина, д. 1", "", "", "", ""), set())],
         "BDAY": "1985-03-14"},
        {"N": ("Иванов", "Пётр", "", "", ""), "FN": "Иванов Пётр", "TEL": [("8 (812) 555-12-12", {"CELL"})],
         "BDAY": "1990-03-14"},
    ]),
    "typed-sheet": ("contacts.xlsx", [
        {"N": ("Соколова", "Мария", "Ивановна", "", ""), "FN": "Мария Ивановна Соколова",
         "TEL": [("+7 921 000-11-22", {"CELL"})], "EMAIL": [("maria@example.ru", set())], "ORG": ["ИП Соколова"],
         "TITLE": "Владелец", "ADR": [(("", "", "", "Санкт-Петербург", "", "", ""), set())], "BDAY": "1979-11-05"},
        {"N": ("", "", "", "", ""), "FN": "Peter Brown", "TEL": [("+44 7700 900123", {"CELL"})],
         "EMAIL": [("peter@example.co.uk", set())], "ORG": ["Brown & Co"], "TITLE": "CEO",
         "ADR": [(("", "", "", "London", "", "", ""), set())], "BDAY": "1985-03-14"},
    ]),
    "linkedin": ("Connections.csv", [
        {"N": ("Sokolova", "Anna", "", "", ""), "FN": "Anna Sokolova", "EMAIL": [("anna@example.org", set())],
         "ORG": ["Yandex, LLC"], "TITLE": "Product Manager"},
        {"N": ("Орлов", "Дмитрий", "", "", ""), "FN": "Дмитрий Орлов", "ORG": ["Сбер"], "TITLE": "Аналитик"},
    ]),
    # One-column lists: the header is the first line, commas and semicolons in the values are data,
    # and two addresses in one e-mail cell are two e-mails.
    "one-column-list": ("list.csv", [
        {"N": ("", "", "", "", ""), "FN": "Петрова, Анна"},
        {"N": ("", "", "", "", ""), "FN": "Сидоров Пётр Ильич"},
        {"N": ("", "", "", "", ""), "FN": "Иванова, Мария"},
    ]),
    "one-column-email": ("list.csv", [
        {"N": ("", "", "", "", ""), "FN": "c@d.ru; e@f.ru", "EMAIL": [("c@d.ru", set()), ("e@f.ru", set())]},
        {"N": ("", "", "", "", ""), "FN": "anna@example.org", "EMAIL": [("anna@example.org", set())]},
    ]),
    # Companion columns: a type column and a main flag give the TYPE and PREF of the value beside them.
    "crm-companions": ("crm.csv", [
        {"N": ("Петрова", "Анна", "Сергеевна", "", ""), "FN": "Петрова Анна Сергеевна",
         "TEL": [("+7 495 111-22-33", {"WORK", "PREF"})], "EMAIL": [("anna@romashka.example", {"WORK"})],
         "ORG": ['ООО "Ромашка"'], "ADR": [(("", "", "", "Москва", "", "", ""), set())]},
        {"N": ("Сидоров", "Пётр", "Ильич", "", ""), "FN": "Сидоров Пётр Ильич",
         "TEL": [("+7 916 222-33-44", {"CELL"})], "EMAIL": [("petr@mail.example", {"HOME"})],
         "ORG": ["ИП Сидоров"], "ADR": [(("", "", "", "Тверь", "", "", ""), set())]},
    ]),
    "phone-number-type": ("phones.csv", [
        {"N": ("", "", "", "", ""), "FN": "Anna Petrova", "TEL": [("+7 495 111-22-33", {"WORK", "PREF"})],
         "EMAIL": [("anna@example.com", set())]},
        {"N": ("", "", "", "", ""), "FN": "Olga Ivanova", "TEL": [("+7 916 222-33-44", {"CELL"})]},
        {"N": ("", "", "", "", ""), "FN": "Petr Sidorov", "TEL": [("+7 812 000-11-22", {"HOME", "PREF"})],
         "EMAIL": [("petr@example.com", set())]},
    ]),
    # Several numbers or addresses in one cell, each a value of its own with the column's TYPE; an
    # extension stays with its number.
    "crm-several-values": ("contacts.csv", [
        {"N": ("Петрова", "Анна", "", "", ""), "FN": "Анна Петрова",
         "TEL": [("+7 495 100-20-30 доб. 101", {"WORK"}), ("+7 495 100-20-31", {"WORK"}),
                 ("+7 916 111-22-33", {"CELL"}), ("+7 926 444-55-66", {"CELL"})],
         "EMAIL": [("anna@vector.example", {"WORK"}), ("a.petrova@vector.example", {"WORK"})],
         "ORG": ['ООО "Вектор"']},
        {"N": ("Смирнов", "Иван", "", "", ""), "FN": "Иван Смирнов",
         "TEL": [("8 (812) 555-12-12, вн. 45", {"WORK"}), ("+7 900 000-00-01", {"CELL"}),
                 ("+7 900 000-00-02", {"CELL"})],
         "EMAIL": [("ivan@example.ru", {"WORK"}), ("ivan.smirnov@example.ru", {"WORK"})]},
        {"N": ("Кузнецова", "Ольга", "", "", ""), "FN": "Ольга Кузнецова",
         "TEL": [("+7 903 123-45-67", {"CELL"}), ("+7 903 765-43-21", {"CELL"})],
         "EMAIL": [("olga@example.ru", {"WORK"})], "ORG": ["ИП Кузнецова"]},
    ]),
    # A report: a title above the table, a total and a signature below it, which are no contacts.
    "report-with-totals": ("report.csv", [
        {"N": ("Петрова", "Анна", "", "", ""), "FN": "Анна Петрова", "ORG": ["ООО Вектор"],
         "TEL": [("+7 495 100-20-30", {"CELL"})], "EMAIL": [("anna@vector.example", set())]},
        {"N": ("Орлов", "Дмитрий", "", "", ""), "FN": "Дмитрий Орлов", "ORG": ["ИП Орлов"],
         "TEL": [("+7 916 000-11-22", {"CELL"})]},
        {"N": ("Смирнова", "Ирина", "", "", ""), "FN": "Ирина Смирнова", "ORG": ["АО Ромашка"],
         "EMAIL": [("irina@romashka.example", set())]},
    ]),
}
NAME_CARDS = [
    {"N": ("Иванов", "Иван", "Иванович", "", ""), "FN": "Иван Иванович Иванов",
     "TEL": [("+7 900 123-45-67", {"CELL"}), ("+7 495 000-00-01", {"WORK"})],
     "EMAIL": [("ivanov@example.ru", set())], "ORG": ['ООО "Ромашка"'], "TITLE": "Директор", "BDAY": "1990-05-01"},
    {"N": ("Петрова", "Анна", "", "", ""), "FN": "Анна Петрова", "TEL": [("8 (812) 555-12-12", {"CELL"})],
     "BDAY": "1985-12-31"},
    {"N": ("", "Ольга", "", "", ""), "FN": "Ольга", "EMAIL": [("olga@example.ru", set())]},
]
for case, name in (("names-csv", "names.csv"), ("names-xlsx", "names.xlsx"), ("names-xls", "names.xls")):
    CASES[case] = (name, NAME_CARDS)


def types(line):
    return {t.upper() for t in line.params.get("TYPE", [])}


def actual(card):
    """The checked properties of a parsed card, in the shape of the expectations."""
    got = {}
    names = card.contents.get("n", [])
    if len(names) != 1:
        raise AssertionError("%d N lines" % len(names))
    got["N"] = tuple(getattr(names[0].value, part) for part in NAME_PARTS)
    fns = card.contents.get("fn", [])
    if len(fns) != 1:
        raise AssertionError("%d FN lines" % len(fns))
    got["FN"] = fns[0].value
    for key in ("tel", "email"):
        if key in card.contents:
            got[key.upper()] = [(line.value, types(line)) for line in card.contents[key]]
    if "adr" in card.contents:
        got["ADR"] = [(tuple(getattr(line.value, part) for part in ADR_PARTS), types(line))
                      for line in card.contents["adr"]]
    for key in ("org", "categories"):
        if key in card.contents:
            got[key.upper()] = [value for line in card.contents[key] for value in line.value]
    for key in ("title", "bday"):
        if key in card.contents:
            got[key.upper()] = card.contents[key][0].value
    return got


def main():
    binary, fixtures = sys.argv[1], sys.argv[2]
    failures = 0
    for case, (name, expected_cards) in sorted(CASES.items()):
        source = os.path.join(fixtures, "contacts", "e2e", case, name)
        with tempfile.TemporaryDirectory() as tmp:
            output = os.path.join(tmp, "out.vcf")
            run = subprocess.run([binary, source, output], capture_output=True, text=True)
            if run.returncode != 0:
                print("%s: exit %d: %s" % (case, run.returncode, run.stderr))
                failures += 1
                continue
            with open(output, encoding="utf-8") as f:
                text = f.read()
        try:
            cards = list(vobject.readComponents(text))
        except Exception as error:  # a card vobject cannot read is the failure this test is for
            print("%s: does not parse: %s" % (case, error))
            failures += 1
            continue
        if len(cards) != len(expected_cards):
            print("%s: %d cards, expected %d" % (case, len(cards), len(expected_cards)))
            failures += 1
            continue
        for i, (card, expected) in enumerate(zip(cards, expected_cards)):
            try:
                got = actual(card)
            except AssertionError as error:
                print("%s card %d: %s" % (case, i + 1, error))
                failures += 1
                continue
            for key in sorted(set(got) | set(expected)):
                if got.get(key) != expected.get(key):
                    print("%s card %d %s: got %r, expected %r" % (case, i + 1, key, got.get(key), expected.get(key)))
                    failures += 1
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
