#!/usr/bin/env python3
"""Table (make_xlsx.py's TSV) -> XLSX with openpyxl's write_only mode, every cell as text.
Usage: INPUT.tsv OUTPUT.xlsx"""
import sys

from openpyxl import Workbook


def unescape(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            i += 1
            c = {"n": "\n", "t": "\t", "r": "\r"}.get(value[i], value[i])
        out.append(c)
        i += 1
    return "".join(out)


wb = Workbook(write_only=True)
ws = wb.create_sheet("Contacts")
with open(sys.argv[1], encoding="utf-8", newline="\n") as f:
    for line in f:
        ws.append([unescape(v) for v in line.rstrip("\n").split("\t")])
wb.save(sys.argv[2])
