#!/usr/bin/env python3
"""Second input shape for the XLS benchmark: wide rows with long notes.

Writes N contacts of 14 columns as ';'-separated UTF-8 CSV with CRLF line ends: Cyrillic and Latin
names in three columns, two telephones, two e-mails, an organisation, a department, a title, an
address, a customer number (a number cell once imported), a date of birth and a date of the last
contact (date cells once imported), and a note of several lines with quotes, commas and semicolons.
Almost every text is distinct (a row number or a random mix of words in it), so the shared string
table of the workbook grows with the rows, unlike the first shape where most texts repeat.

The rows are the same for the same N on every platform (a fixed-seed generator, not Python's
random module). Usage: make_shape2.py N OUTPUT.csv
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from contacts import Rng, date, latin, person, phone, write_table  # noqa: E402  (bench/contacts.py)

HEADERS = ["Фамилия", "Имя", "Отчество", "Mobile", "Work phone", "E-mail", "Home e-mail",
           "Organization", "Отдел", "Title", "Address", "Customer No", "Birthday", "Last contact",
           "Note"]

_RU_FIRST = ["Александр", "Мария", "Иван", "Ольга", "Сергей", "Екатерина", "Дмитрий", "Анна", "Пётр",
             "Наталья", "Алексей", "Юлия", "Михаил", "Елена", "Никита", "Светлана", "Григорий",
             "Вера", "Тимофей", "Ксения"]
_RU_LAST = ["Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров", "Соколов", "Михайлов",
            "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров"]
_RU_MIDDLE = ["Александрович", "Ивановна", "Сергеевич", "Петровна", "Михайлович", "Олеговна", ""]
_EN_FIRST = ["James", "Mary", "John", "Patricia", "Robert", "Jennifer", "Michael", "Linda", "William",
             "Elizabeth", "David", "Barbara", "Richard", "Susan", "Zoë", "François"]
_EN_LAST = ["Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Wilson",
            "Anderson", "Taylor", "O'Neil", "Moore", "Martin", "Müller", "Dubois"]
_ORGS = ["ООО \"Вектор\"", "АО Ромашка", "Acme Corp.", "Globex, Inc.", "ИП Сидоров", "Initech",
         "Umbrella; Research", "ЗАО \"Север\"", "Stark Industries", "НПО «Восток»"]
_DEPARTMENTS = ["Продажи", "Бухгалтерия", "R&D", "Logistics", "Поддержка", "HR", "Закупки", ""]
_TITLES = ["Менеджер", "Engineer", "Директор", "Accountant", "Sales Manager", "Бухгалтер", "CTO",
           "Ведущий специалист", ""]
_STREETS = ["ул. Ленина", "пр. Мира", "Baker Street", "ул. Садовая", "Main St.", "наб. Фонтанки",
            "Rue de Rivoli", "ул. Гагарина"]
_CITIES = ["Москва", "Санкт-Петербург", "Казань", "London", "Paris", "Новосибирск", "Berlin"]
_DOMAINS = ["example.com", "example.org", "mail.example.ru", "corp.example.net"]
_WORDS = ["звонок", "встреча", "договор", "счёт", "оплата", "доставка", "скидка", "проект",
          "contract", "invoice", "meeting", "follow-up", "pricing", "renewal", "support", "demo",
          "\"срочно\"", "\"VIP\"", "call back", "по вторникам", "after 18:00", "e-mail only",
          "не звонить", "send the \"draft\"", "a; b", "x, y"]
_TRANSLIT = {"а": "a", "б": "b", "в": "v", "г": "g", "д": "d", "е": "e", "ё": "e", "ж": "zh", "з": "z",
             "и": "i", "й": "y", "к": "k", "л": "l", "м": "m", "н": "n", "о": "o", "п": "p", "р": "r",
             "с": "s", "т": "t", "у": "u", "ф": "f", "х": "h", "ц": "ts", "ч": "ch", "ш": "sh",
             "щ": "sch", "ы": "y", "ь": "", "ъ": "", "э": "e", "ю": "yu", "я": "ya", "ë": "e",
             "ü": "u", "ç": "c", "'": ""}


def _latin(text):
    return latin(text, _TRANSLIT)


def _note(rng, i):
    lines = []
    for _ in range(1 + rng.below(5)):
        words = [rng.pick(_WORDS) for _ in range(3 + rng.below(9))]
        lines.append(" ".join(words).capitalize())
    lines.append(f"Запись №{i}; ref \"{rng.below(10**9):09d}\"")
    return "\r\n".join(lines) if rng.below(3) == 0 else "\n".join(lines)


def rows(n, seed=2):
    """Yields n rows, lists of strings in the order of HEADERS."""
    rng = Rng(seed)
    for i in range(n):
        first, last, russian = person(rng, _RU_FIRST, _RU_LAST, _EN_FIRST, _EN_LAST)
        middle = rng.pick(_RU_MIDDLE) if russian else ""
        login = f"{_latin(first)}.{_latin(last)}{i}"
        work = phone(rng) + (f" доб. {rng.below(1000)}" if rng.below(3) == 0 else "") if rng.below(4) else ""
        home = f"{_latin(last)}{rng.below(100000)}@{rng.pick(_DOMAINS)}" if rng.below(2) else ""
        address = (f"{rng.pick(_CITIES)}, {rng.pick(_STREETS)}, д. {1 + rng.below(200)}"
                   + (f", кв. {1 + rng.below(300)}" if rng.below(2) else ""))
        yield [last, first, middle, phone(rng), work, f"{login}@{rng.pick(_DOMAINS)}", home,
               rng.pick(_ORGS), rng.pick(_DEPARTMENTS), rng.pick(_TITLES), address,
               str(100000 + i * 7 + rng.below(7)), date(rng, 1950, 55), date(rng, 2015, 10),
               _note(rng, i)]


def write_csv(path, n, delimiter=";"):
    write_table(path, HEADERS, rows(n), delimiter)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_shape2.py N OUTPUT.csv")
    write_csv(sys.argv[2], int(sys.argv[1]))
