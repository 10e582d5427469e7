#!/usr/bin/env python3
"""Reads a workbook of one table with openpyxl and prints what a test
compares: the frozen cell, the title block (the rows above the headings,
which are the first row with a second cell), the headings, then one line per
row with its boldness, the number format of its second cell and each cell
as type:value."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
print("sheet\t" + sheet.title)
print("freeze\t" + str(sheet.freeze_panes))
header = 1
while header <= sheet.max_row and sheet.cell(row=header, column=2).value is None:
    value = sheet.cell(row=header, column=1).value
    if value is not None:
        print("title\t" + str(value))
    header += 1
print("head\t" + "\t".join("" if c.value is None else str(c.value) for c in sheet[header]))
for r in range(header + 1, sheet.max_row + 1):
    cells = []
    for c in sheet[r]:
        v = c.value
        kind = "n" if isinstance(v, (int, float)) else ("s" if isinstance(v, str) else "e")
        cells.append(kind + ":" + ("" if v is None else repr(v) if kind == "n" else v))
    first = sheet.cell(row=r, column=1)
    second = sheet.cell(row=r, column=2)
    print("row\t%d\t%s\t%s" % (1 if first.font.bold else 0, second.number_format, "\t".join(cells)))
