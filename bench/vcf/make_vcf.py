#!/usr/bin/env python3
"""Writes a deterministic VCF of N contacts (default 100,000) for the vCard-reading benchmark, from
the rows of bench/contacts.py.

Nine cards in ten are vCard 3.0: long lines folded at 75 octets, two or three TEL lines, a grouped
EMAIL, a NOTE whose commas, semicolons, backslashes and line breaks are escaped, a BDAY, sometimes an
X-SKYPE. Every tenth card is a vCard 2.1 phone export: N, FN and NOTE in quoted-printable UTF-8 with
soft line breaks at column 0 (and the note's line breaks as =0D=0A).
The wide shape (SHAPE "wide", from bench/contacts.py's wide rows) writes vCard 3.0 cards with long
multi-line notes full of quotes and escaped commas and semicolons, up to three TEL and two EMAIL,
ORG with department, and X- properties for address, city, web site and creation time, so the table
read back has 14 columns.
Usage: make_vcf.py OUTPUT [COUNT] [SHAPE]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import contacts  # noqa: E402  (bench/contacts.py)


def escape(value):
    return (value.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,")
            .replace("\r\n", "\\n").replace("\n", "\\n"))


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


def qp(head, value, limit=74):
    """HEAD:value with the value quoted-printable (UTF-8) and soft line breaks ("=" at the end of a
    line, the continuation at column 0), never splitting an =XX triple."""
    encoded = "".join(chr(b) if 33 <= b < 127 and b != 61 else "=%02X" % b for b in value.encode("utf-8"))
    lines, pos = [], 0
    text = head + ":" + encoded
    first = len(head) + 1
    while len(text) - pos > limit and len(text) - max(pos, first) > 3:
        cut = max(pos + limit, first + 3)
        while text[cut - 1] == "=" or text[cut - 2] == "=":
            cut -= 1
        lines.append(text[pos:cut] + "=")
        pos = cut
    lines.append(text[pos:])
    return lines


def split_name(name):
    parts = name.split(" ", 1)
    return (parts[1] if len(parts) > 1 else ""), parts[0]


def card30(i, row, other):
    name, phone, email, categories, org, title, note, birthday = row
    last, first = split_name(name)
    lines = ["BEGIN:VCARD", "VERSION:3.0", "PRODID:-//Tessaro bench//RU",
             "N:%s;%s;;;" % (escape(last), escape(first)),
             "FN:" + escape(name),
             "TEL;TYPE=CELL:" + phone,
             "TEL;TYPE=WORK,VOICE:" + other[1]]
    if i % 3 == 0:
        lines.append("TEL;TYPE=HOME:+7 (495) %03d-%02d-%02d" % (i % 1000, i % 97, i % 89))
    lines.append("item1.EMAIL;TYPE=INTERNET:" + email)
    if categories:
        lines.append("CATEGORIES:" + ",".join(escape(c) for c in categories.split(",")))
    if org:
        lines.append("ORG:" + escape(org))
    if title:
        lines.append("TITLE:" + escape(title))
    long_note = "\n".join(n for n in (note, other[6], "C:\\Contacts\\%d" % i if i % 4 == 0 else "") if n)
    if long_note:
        lines.append("NOTE:" + escape(long_note))
    if birthday:
        lines.append("BDAY:" + birthday)
    if i % 5 == 0:
        lines.append("X-SKYPE:live:contact.%d" % i)
    lines.append("REV:2024-05-%02dT10:00:00Z" % (i % 28 + 1))
    lines.append("END:VCARD")
    out = []
    for line in lines:
        out.extend(fold(line))
    return out


def card21(i, row, other):
    name, phone, email, _categories, _org, _title, note, _birthday = row
    last, first = split_name(name)
    lines = ["BEGIN:VCARD", "VERSION:2.1"]
    lines += qp("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE", "%s;%s;;;" % (escape(last), escape(first)))
    lines += qp("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE", escape(name))
    lines.append("TEL;CELL;PREF:" + "".join(c for c in phone if c.isdigit() or c == "+"))
    lines.append("TEL;HOME:" + "".join(c for c in other[1] if c.isdigit() or c == "+"))
    lines.append("EMAIL;INTERNET:" + email)
    # Line breaks travel as quoted-printable CR LF; backslash, ',' and ';' keep their escapes.
    text = "\r\n".join(n for n in (note, other[6]) if n)
    if text:
        text = text.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,")
        lines += qp("NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE", text)
    lines.append("END:VCARD")
    return lines


def card_wide(i, row, other):
    (name, phone, email, categories, org, title, department, note, birthday, mobile, address, city,
     website, created) = row
    parts = name.split(" ")
    lines = ["BEGIN:VCARD", "VERSION:3.0",
             "N:%s;%s;%s;;" % (escape(parts[-1]), escape(parts[0]), escape(" ".join(parts[1:-1]))),
             "FN:" + escape(name), "TEL;TYPE=WORK,VOICE:" + phone]
    if mobile:
        lines.append("TEL;TYPE=CELL:" + mobile)
    if i % 4 == 0:
        lines.append("TEL;TYPE=HOME:" + other[1])
    lines.append("EMAIL;TYPE=INTERNET:" + email)
    if i % 3 == 0:
        lines.append("EMAIL;TYPE=HOME:" + other[2])
    if categories:
        lines.append("CATEGORIES:" + ",".join(escape(c) for c in categories.split(",")))
    if org:
        lines.append("ORG:" + escape(org) + (";" + escape(department) if department else ""))
    if title:
        lines.append("TITLE:" + escape(title))
    lines.append("NOTE:" + escape(note + "\n" + other[7]))
    lines.append("BDAY:" + birthday)
    lines.append("X-ADDRESS:" + escape(address))
    lines.append("X-CITY:" + escape(city))
    if website:
        lines.append("X-WEBSITE:" + website)
    lines.append("X-CREATED:" + created.replace(" ", "T"))
    lines.append("END:VCARD")
    out = []
    for line in lines:
        out.extend(fold(line))
    return out


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    if len(sys.argv) > 3 and sys.argv[3] == "wide":
        rows = list(contacts.rows(count, shape="wide"))
        with open(path, "w", encoding="utf-8", newline="") as f:
            for i, row in enumerate(rows):
                f.write("\r\n".join(card_wide(i, row, rows[(i * 7 + 3) % count])))
                f.write("\r\n")
        return
    rows = list(contacts.rows(count))
    with open(path, "w", encoding="utf-8", newline="") as f:
        for i, row in enumerate(rows):
            other = rows[(i * 7 + 3) % count]
            lines = card21(i, row, other) if i % 10 == 9 else card30(i, row, other)
            f.write("\r\n".join(lines))
            f.write("\r\n")


if __name__ == "__main__":
    main()
