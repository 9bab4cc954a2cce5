#!/usr/bin/env python3
"""XLSX -> CSV with openpyxl's streaming reader (read_only). Usage: INPUT.xlsx OUTPUT.csv"""
import csv
import sys

from openpyxl import load_workbook

wb = load_workbook(sys.argv[1], read_only=True)
ws = wb.worksheets[0]
with open(sys.argv[2], "w", encoding="utf-8", newline="") as f:
    writer = csv.writer(f)
    for row in ws.iter_rows(values_only=True):
        writer.writerow(["" if v is None else v for v in row])
