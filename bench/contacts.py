#!/usr/bin/env python3
"""Deterministic generator of contact tables for benchmarks.

Import it to write inputs in any format from the same rows:

    import contacts
    for row in contacts.rows(100_000):      # lists of strings in the order of contacts.HEADERS
        ...
    contacts.write_csv("in.csv", 100_000)   # ';'-separated UTF-8 with CRLF, quoted as needed

The same N always gives the same rows (a fixed-seed generator of its own, independent of Python's
random module). Names are Russian and Latin; notes hold commas, semicolons, quotes and line breaks.

Run as a script: contacts.py N OUTPUT.csv [DELIMITER]
"""
import sys

HEADERS = ["Name", "Phone", "Email", "Categories", "Organization", "Title", "Note", "Birthday"]

# The five properties the automatic Simple mapping writes, with the column each comes from.
SIMPLE_PROPERTIES = [("FN", "", 0), ("TEL", "TYPE=CELL", 1), ("EMAIL", "", 2), ("CATEGORIES", "", 3),
                     ("ORG", "", 4)]

_RU_FIRST = ["Александр", "Мария", "Иван", "Ольга", "Сергей", "Екатерина", "Дмитрий", "Анна", "Пётр",
             "Наталья", "Алексей", "Юлия", "Михаил", "Елена", "Никита", "Светлана"]
_RU_LAST = ["Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров", "Соколов", "Михайлов",
            "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев"]
_EN_FIRST = ["James", "Mary", "John", "Patricia", "Robert", "Jennifer", "Michael", "Linda", "William",
             "Elizabeth", "David", "Barbara", "Richard", "Susan"]
_EN_LAST = ["Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Wilson",
            "Anderson", "Taylor", "O'Neil", "Moore", "Martin"]
_TRANSLIT = {"а": "a", "б": "b", "в": "v", "г": "g", "д": "d", "е": "e", "ё": "e", "ж": "zh", "з": "z",
             "и": "i", "й": "y", "к": "k", "л": "l", "м": "m", "н": "n", "о": "o", "п": "p", "р": "r",
             "с": "s", "т": "t", "у": "u", "ф": "f", "х": "h", "ц": "ts", "ч": "ch", "ш": "sh",
             "щ": "sch", "ы": "y", "ь": "", "ъ": "", "э": "e", "ю": "yu", "я": "ya"}
_CATEGORIES = ["Друзья", "Работа", "Семья", "Clients", "Suppliers", "VIP", "Коллеги", "Partners"]
_ORGS = ["ООО \"Вектор\"", "АО Ромашка", "Acme Corp.", "Globex, Inc.", "ИП Сидоров", "Initech",
         "Umbrella; Research", "ЗАО \"Север\"", ""]
_TITLES = ["Менеджер", "Engineer", "Директор", "Accountant", "Sales Manager", "Бухгалтер", "CTO", ""]
_DOMAINS = ["example.com", "example.org", "mail.example.ru", "corp.example.net"]
_NOTES = ["Позвонить после 18:00", "Met at the conference, interested in pricing",
          "Предпочитает e-mail; не звонить", "Ask about \"Project X\"",
          "Line one\nline two, with comma", "Адрес: ул. Ленина, д. 5; кв. 12",
          "VIP, \"gold\" tier;\r\nrenewal in May", "", "", "Old number: +7 (495) 000-00-00"]


class _Rng:
    """A 64-bit xorshift generator: the same sequence on every platform and Python version."""

    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15 + 1) & 0xFFFFFFFFFFFFFFFF

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFFFFFFFFFF
        x ^= x >> 7
        x ^= (x << 17) & 0xFFFFFFFFFFFFFFFF
        self.state = x
        return x

    def pick(self, items):
        return items[self.next() % len(items)]

    def below(self, n):
        return self.next() % n


def _latin(text):
    return "".join(_TRANSLIT.get(c, c) for c in text.lower())


def rows(n, seed=1):
    """Yields n contact rows, lists of strings in the order of HEADERS."""
    rng = _Rng(seed)
    for i in range(n):
        russian = rng.below(2) == 0
        if russian:
            first, last = rng.pick(_RU_FIRST), rng.pick(_RU_LAST)
        else:
            first, last = rng.pick(_EN_FIRST), rng.pick(_EN_LAST)
        name = f"{first} {last}"
        login = f"{_latin(first)}.{_latin(last)}{i}".replace("'", "")
        phone = f"+7 ({900 + rng.below(100)}) {rng.below(1000):03d}-{rng.below(100):02d}-{rng.below(100):02d}"
        email = f"{login}@{rng.pick(_DOMAINS)}"
        categories = rng.pick(_CATEGORIES)
        if rng.below(4) == 0:
            categories += "," + rng.pick(_CATEGORIES)
        birthday = f"{1950 + rng.below(55)}-{1 + rng.below(12):02d}-{1 + rng.below(28):02d}"
        yield [name, phone, email, categories, rng.pick(_ORGS), rng.pick(_TITLES), rng.pick(_NOTES), birthday]


def csv_field(value, delimiter=";"):
    if any(c in value for c in ('"', delimiter, "\r", "\n")):
        return '"' + value.replace('"', '""') + '"'
    return value


def write_csv(path, n, delimiter=";", seed=1):
    """Writes HEADERS and n rows as UTF-8 CSV with CRLF line ends."""
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(delimiter.join(csv_field(h, delimiter) for h in HEADERS) + "\r\n")
        for row in rows(n, seed):
            f.write(delimiter.join(csv_field(v, delimiter) for v in row) + "\r\n")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: contacts.py N OUTPUT.csv [DELIMITER]")
    write_csv(sys.argv[2], int(sys.argv[1]), sys.argv[3] if len(sys.argv) == 4 else ";")
