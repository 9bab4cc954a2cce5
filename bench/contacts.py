#!/usr/bin/env python3
"""Deterministic generator of contact tables for benchmarks.

Import it to write inputs in any format from the same rows:

    import contacts
    for row in contacts.rows(100_000):      # lists of strings in the order of contacts.HEADERS
        ...
    contacts.write_csv("in.csv", 100_000)   # ';'-separated UTF-8 with CRLF, quoted as needed

Other generators take its pieces: Rng (the generator), latin (transliteration), person and phone
and date (fields drawn from a generator), write_table (any headers and rows as CSV).

The same N always gives the same rows (a fixed-seed generator of its own, independent of Python's
random module). Names are Russian and Latin; notes hold commas, semicolons, quotes and line breaks.

Two shapes share the generator:
  basic  HEADERS, eight columns, short notes from a small set (the first shape; its rows never change);
  wide   WIDE_HEADERS, fourteen columns, long multi-line notes with quotes, many distinct strings, a
         birthday and a creation time (dates become date cells in workbooks).
rows(n, shape="wide") and write_csv(..., shape="wide") give the second shape; headers(shape) its names.
The first five columns of both shapes are the ones the automatic Simple mapping takes.

Run as a script: contacts.py N OUTPUT.csv [DELIMITER] [SHAPE]
"""
import sys

HEADERS = ["Name", "Phone", "Email", "Categories", "Organization", "Title", "Note", "Birthday"]
WIDE_HEADERS = ["Name", "Phone", "Email", "Categories", "Organization", "Title", "Department", "Note",
                "Birthday", "Mobile", "Address", "City", "Website", "Created"]
SHAPES = ("basic", "wide")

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


class Rng:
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


def latin(text, table=_TRANSLIT):
    """The text in lower case with its Cyrillic letters transliterated through table."""
    return "".join(table.get(c, c) for c in text.lower())


def person(rng, ru_first=_RU_FIRST, ru_last=_RU_LAST, en_first=_EN_FIRST, en_last=_EN_LAST):
    """(first, last, russian): a Russian or a Latin name, one in two."""
    if rng.below(2) == 0:
        return rng.pick(ru_first), rng.pick(ru_last), True
    return rng.pick(en_first), rng.pick(en_last), False


def phone(rng):
    return f"+7 ({900 + rng.below(100)}) {rng.below(1000):03d}-{rng.below(100):02d}-{rng.below(100):02d}"


def date(rng, first_year, years):
    """yyyy-mm-dd in first_year .. first_year + years - 1 (days 1 to 28)."""
    return f"{first_year + rng.below(years)}-{1 + rng.below(12):02d}-{1 + rng.below(28):02d}"


_DEPARTMENTS = ["Отдел продаж", "Sales", "Бухгалтерия", "R&D", "Логистика", "Support", "Маркетинг",
                "Legal", "Служба \"одного окна\"", ""]
_STREETS = ["ул. Ленина", "Tverskaya St.", "пр. Мира", "Baker Street", "ул. Гагарина", "Main St.",
            "наб. Фонтанки", "Elm Street"]
_CITIES = ["Москва", "Санкт-Петербург", "Новосибирск", "London", "Екатеринбург", "Berlin", "Казань",
           "New York", "Нижний Новгород", "Paris"]
_WORDS = ["звонил", "договорились", "встреча", "счёт", "оплата", "поставка", "called back", "sent the offer",
          "invoice", "meeting", "\"срочно\"", "\"as discussed\"", "перезвонить", "follow up", "скидка 5%",
          "contract; draft 2", "адрес, доставки", "price list", "Q3 review", "не беспокоить"]
_MIDDLE = ["Александрович", "Сергеевна", "Иванович", "Петровна", "Дмитриевич", "Олеговна", "A.", "J.",
           "R.", "", ""]


def headers(shape="basic"):
    """The column names of a shape."""
    return WIDE_HEADERS if shape == "wide" else HEADERS


def _wide_note(rng, i):
    """A note of 2 to 6 lines, 150 to 600 characters, unique to the row."""
    lines = []
    for k in range(2 + rng.below(5)):
        words = [rng.pick(_WORDS) for _ in range(4 + rng.below(12))]
        lines.append("%02d.%02d: %s #%d" % (1 + rng.below(28), 1 + rng.below(12), " ".join(words),
                                            i * 7 + k))
    return "\n".join(lines)


def _wide_rows(n, seed):
    rng = Rng(seed + 1000)
    for i in range(n):
        first, last, _ = person(rng)
        middle = rng.pick(_MIDDLE)
        name = " ".join(p for p in (first, middle, last) if p)
        login = f"{latin(first)}.{latin(last)}{i}".replace("'", "")
        tel = phone(rng)
        mobile = f"8 9{rng.below(100):02d} {rng.below(1000):03d} {rng.below(10000):04d}" if rng.below(3) else ""
        email = f"{login}@{rng.pick(_DOMAINS)}"
        categories = rng.pick(_CATEGORIES)
        if rng.below(3) == 0:
            categories += "," + rng.pick(_CATEGORIES)
        org = rng.pick(_ORGS)
        if org and rng.below(2):
            org += f" #{rng.below(5000)}"
        birthday = date(rng, 1950, 55)
        created = (f"{2010 + rng.below(15)}-{1 + rng.below(12):02d}-{1 + rng.below(28):02d} "
                   f"{rng.below(24):02d}:{rng.below(60):02d}:{rng.below(60):02d}")
        address = f"{rng.pick(_STREETS)}, д. {1 + rng.below(200)}, кв. {1 + rng.below(300)}"
        website = f"https://{latin(last).replace(chr(39), '')}{i}.example.com/" if rng.below(4) == 0 else ""
        yield [name, tel, email, categories, org, rng.pick(_TITLES), rng.pick(_DEPARTMENTS),
               _wide_note(rng, i), birthday, mobile, address, rng.pick(_CITIES), website, created]


def rows(n, seed=1, shape="basic"):
    """Yields n contact rows, lists of strings in the order of headers(shape)."""
    if shape == "wide":
        yield from _wide_rows(n, seed)
        return
    rng = Rng(seed)
    for i in range(n):
        first, last, _ = person(rng)
        name = f"{first} {last}"
        login = f"{latin(first)}.{latin(last)}{i}".replace("'", "")
        tel = phone(rng)
        email = f"{login}@{rng.pick(_DOMAINS)}"
        categories = rng.pick(_CATEGORIES)
        if rng.below(4) == 0:
            categories += "," + rng.pick(_CATEGORIES)
        birthday = date(rng, 1950, 55)
        yield [name, tel, email, categories, rng.pick(_ORGS), rng.pick(_TITLES), rng.pick(_NOTES), birthday]


def csv_field(value, delimiter=";"):
    if any(c in value for c in ('"', delimiter, "\r", "\n")):
        return '"' + value.replace('"', '""') + '"'
    return value


def write_table(path, header, table, delimiter=";"):
    """Writes the header and the rows as UTF-8 CSV with CRLF line ends."""
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(delimiter.join(csv_field(h, delimiter) for h in header) + "\r\n")
        for row in table:
            f.write(delimiter.join(csv_field(v, delimiter) for v in row) + "\r\n")


def write_csv(path, n, delimiter=";", seed=1, shape="basic"):
    """Writes the shape's headers and n rows as UTF-8 CSV with CRLF line ends."""
    write_table(path, headers(shape), rows(n, seed, shape), delimiter)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4, 5):
        sys.exit("usage: contacts.py N OUTPUT.csv [DELIMITER] [SHAPE]")
    write_csv(sys.argv[2], int(sys.argv[1]), sys.argv[3] if len(sys.argv) >= 4 else ";",
              shape=sys.argv[4] if len(sys.argv) == 5 else "basic")
