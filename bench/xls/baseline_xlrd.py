#!/usr/bin/python3
"""Peer for the XLS benchmark: xlrd (Debian python3-xlrd) reads the first sheet and writes it as
';'-separated CSV with the csv module. Usage: baseline_xlrd.py INPUT.xls OUTPUT.csv"""
import csv
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
with open(sys.argv[2], "w", encoding="utf-8", newline="") as out:
    writer = csv.writer(out, delimiter=";", lineterminator="\n")
    for r in range(sheet.nrows):
        writer.writerow(sheet.row_values(r))
