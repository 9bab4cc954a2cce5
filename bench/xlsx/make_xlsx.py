#!/usr/bin/env python3
"""Writes the XLSX input of the XLSX benchmark and the plain table the writer peers start from.

The rows are bench/contacts.py's. LibreOffice Calc imports them from a ';'-separated CSV and saves
the workbook, so the XLSX is a real spreadsheet program's file: shared strings for the texts, the
phone as text, the birthday as a date cell formatted yyyy-mm-dd.
With WRITER "xlsxwriter" the workbook comes from another writer instead, python3-xlsxwriter (shared
strings, the dates as date cells with yyyy-mm-dd and yyyy-mm-dd hh:mm:ss formats, every other value as
text). SHAPE is bench/contacts.py's shape (basic or wide).
Usage: make_xlsx.py N OUTPUT.xlsx OUTPUT.tsv [SHAPE] [WRITER]
The TSV has one row per line, fields separated by TAB, with backslash, TAB and line breaks escaped
as \\\\, \\t, \\n and \\r.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import contacts  # noqa: E402


def escape(value):
    return value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def write_with_xlsxwriter(n, xlsx, shape):
    import datetime
    import xlsxwriter
    wb = xlsxwriter.Workbook(xlsx)
    ws = wb.add_worksheet("Contacts")
    day = wb.add_format({"num_format": "yyyy-mm-dd"})
    moment = wb.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
    headers = contacts.headers(shape)
    for c, h in enumerate(headers):
        ws.write_string(0, c, h)
    dates = {headers.index("Birthday"): day}
    if "Created" in headers:
        dates[headers.index("Created")] = moment
    for r, row in enumerate(contacts.rows(n, shape=shape), start=1):
        for c, value in enumerate(row):
            if not value:
                continue
            if c in dates:
                ws.write_datetime(r, c, datetime.datetime.fromisoformat(value), dates[c])
            else:
                ws.write_string(r, c, value)
    wb.close()


def main():
    n, xlsx, tsv = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    shape = sys.argv[4] if len(sys.argv) > 4 else "basic"
    writer = sys.argv[5] if len(sys.argv) > 5 else "libreoffice"
    with open(tsv, "w", encoding="utf-8", newline="\n") as out:
        out.write("\t".join(escape(h) for h in contacts.headers(shape)) + "\n")
        for row in contacts.rows(n, shape=shape):
            out.write("\t".join(escape(v) for v in row) + "\n")
    if writer == "xlsxwriter":
        write_with_xlsxwriter(n, xlsx, shape)
        return
    with tempfile.TemporaryDirectory() as work:
        csv = os.path.join(work, "contacts.csv")
        contacts.write_csv(csv, n, shape=shape)
        # CSV import options: ';' separated, '"' quoted, UTF-8, from line 1, standard cell types
        # (ISO dates become dates), quoted fields as text.
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                        "--infilter=CSV:59,34,76,1,,0,false,true,false,false,false,-1",
                        "--convert-to", "xlsx", "--outdir", work, csv],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.move(os.path.join(work, "contacts.xlsx"), xlsx)


main()
