#!/usr/bin/env python3
"""Writes a deterministic VCF of N contacts (default 100,000) for the vCard-reading benchmark.

Most cards are vCard 3.0 with folded long lines, two TEL lines, a NOTE holding escaped line
breaks, commas and semicolons, and grouped or custom properties; every tenth card is a vCard 2.1
phone export whose Cyrillic N, FN and NOTE are quoted-printable with soft line breaks.
Usage: make_vcf.py OUTPUT [COUNT]
"""
import random
import sys

FIRST = ["Анна", "Борис", "Виктор", "Галина", "Дмитрий", "Елена", "Жанна", "Игорь", "John", "Mary",
         "Peter", "Linda", "Ольга", "Павел", "Светлана", "Юрий", "Émile", "Zoë", "Кирилл", "Lucas"]
LAST = ["Иванов", "Петрова", "Сидоров", "Кузнецова", "Smith", "Johnson", "Brown", "Соколов",
        "Михайлова", "Новиков", "Müller", "García", "Фёдоров", "Волкова", "Taylor", "Лебедев"]
ORGS = ["ООО Ромашка", "Acme, Inc.", "ЗАО \"Вектор\"", "Globex Corporation", "ИП Смирнов; филиал 2",
        "Initech", "НПО Энергия", "Umbrella Ltd"]
TITLES = ["Инженер", "Manager", "Бухгалтер", "Developer", "Директор по развитию", "Sales"]
CATEGORIES = ["Друзья", "Работа", "Family", "VIP", "Клиенты"]
WORDS = ["позвонить", "после", "обеда", "meeting", "on", "Monday", "адрес", "уточнить", "договор",
         "подписан", "send", "invoice", "скидка", "10%", "важно", "call", "back", "напомнить"]


def escape(value):
    return (value.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,")
            .replace("\n", "\\n"))


def fold(line, limit=75):
    """Folds a content line at `limit` octets without splitting a UTF-8 character."""
    out, current, size = [], "", 0
    for ch in line:
        n = len(ch.encode("utf-8"))
        if size + n > limit:
            out.append(current)
            current, size = " ", 1
        current += ch
        size += n
    out.append(current)
    return out


def qp(value, limit=74):
    """Quoted-printable UTF-8 with soft line breaks ("=" at the end, continuation at column 0)."""
    encoded = "".join(chr(b) if 33 <= b < 127 and b != 61 else "=%02X" % b for b in value.encode("utf-8"))
    lines, pos = [], 0
    while len(encoded) - pos > limit:
        cut = pos + limit
        while encoded[cut - 1] == "=" or encoded[cut - 2] == "=":  # never split an =XX triple
            cut -= 1
        lines.append(encoded[pos:cut] + "=")
        pos = cut
    lines.append(encoded[pos:])
    return lines


def note(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(6, 22))]
    text = " ".join(words)
    if rng.random() < 0.5:
        text += "\nстрока 2, пункт; " + rng.choice(WORDS)
    if rng.random() < 0.3:
        text += "\n\"цитата\" и C:\\путь"
    return text


def phone(rng):
    return "+7 9%02d %03d-%02d-%02d" % (rng.randint(0, 99), rng.randint(0, 999), rng.randint(0, 99), rng.randint(0, 99))


def card30(rng, i):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    lines = ["BEGIN:VCARD", "VERSION:3.0", "PRODID:-//Bench//Generator//RU",
             "N:%s;%s;;;" % (escape(last), escape(first)),
             "FN:%s %s" % (escape(first), escape(last)),
             "TEL;TYPE=CELL:" + phone(rng),
             "TEL;TYPE=WORK,VOICE:" + phone(rng),
             "item1.EMAIL;TYPE=INTERNET:%s.%d@example.org" % (last.lower(), i)]
    if rng.random() < 0.3:
        lines.append("TEL;TYPE=HOME:" + phone(rng))
    lines.append("ORG:" + escape(rng.choice(ORGS)))
    if rng.random() < 0.7:
        lines.append("TITLE:" + escape(rng.choice(TITLES)))
    lines.append("CATEGORIES:" + ",".join(escape(c) for c in rng.sample(CATEGORIES, rng.randint(1, 3))))
    lines.append("NOTE:" + escape(note(rng)))
    if rng.random() < 0.2:
        lines.append("X-SKYPE:user%d" % i)
    lines.append("REV:2024-01-%02dT10:00:00Z" % (i % 28 + 1))
    lines.append("END:VCARD")
    out = []
    for line in lines:
        out.extend(fold(line))
    return out


def card21(rng, i):
    first, last = rng.choice(FIRST[:8] + FIRST[10:16]), rng.choice(LAST[:4] + LAST[7:10])
    lines = ["BEGIN:VCARD", "VERSION:2.1"]
    n = qp("%s;%s;;;" % (last, first))
    n[0] = "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + n[0]
    lines += n
    fn = qp("%s %s" % (first, last))
    fn[0] = "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + fn[0]
    lines += fn
    lines.append("TEL;CELL;PREF:" + phone(rng).replace(" ", "").replace("-", ""))
    lines.append("TEL;HOME:" + phone(rng).replace(" ", "").replace("-", ""))
    # Line breaks travel as quoted-printable CR LF; backslash, ',' and ';' keep their escapes.
    text = note(rng).replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,").replace("\n", "\r\n")
    body = qp(text)
    body[0] = "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + body[0]
    lines += body
    lines.append("END:VCARD")
    return lines


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rng = random.Random(20240601)
    with open(path, "w", encoding="utf-8", newline="") as f:
        for i in range(count):
            lines = card21(rng, i) if i % 10 == 9 else card30(rng, i)
            f.write("\r\n".join(lines))
            f.write("\r\n")


if __name__ == "__main__":
    main()
