"""Writes a table through our XLSX writer and reads it back with openpyxl: every cell must come back
as the same text, empty cells as nothing."""
import os
import subprocess
import sys
import tempfile

from openpyxl import load_workbook

ROWS = [
    ["Name", "Phone", "E-mail", "Note"],
    ["Иван Петров", "+7 900 123-45-67", "ivan@example.org", "первая строка\nвторая строка"],
    ["Ann O'Neil", "007", "", "a<b & c > \"d\" 5%"],
    ["", "", "", ""],
    ["Zoë 😀", "79001234567", "zoe@example.org", "tab\there &amp; entity"],
    ["x" * 5000, "", "", "  leading and trailing  "],
]


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def main():
    sample = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        cells = os.path.join(work, "cells.txt")
        out = os.path.join(work, "out.xlsx")
        with open(cells, "w", encoding="utf-8", newline="\n") as f:
            for r, row in enumerate(ROWS):
                for c, text in enumerate(row):
                    f.write("%d\t%d\t%s\n" % (r, c, escape(text)))
        subprocess.run([sample, cells, out], check=True)
        wb = load_workbook(out)
        assert wb.sheetnames == ["Contacts"], wb.sheetnames
        ws = wb["Contacts"]
        assert ws.max_row == len(ROWS) and ws.max_column == 4, (ws.max_row, ws.max_column)
        failures = 0
        for r, row in enumerate(ROWS):
            for c, text in enumerate(row):
                got = ws.cell(row=r + 1, column=c + 1).value
                want = text if text != "" else None
                if got != want:
                    print("cell %d,%d: want %r, got %r" % (r, c, want, got))
                    failures += 1
        wrapped = ws.cell(row=2, column=4).alignment.wrap_text
        if not wrapped:
            print("the multi-line cell is not word-wrapped")
            failures += 1
        if failures:
            sys.exit(1)
        print("openpyxl read back %d cells" % sum(len(r) for r in ROWS))


main()
