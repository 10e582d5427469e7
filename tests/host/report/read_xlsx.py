#!/usr/bin/env python3
"""Reads a workbook with openpyxl and prints what a test compares: the
frozen cell, the title block, then one line per row below the header with
each cell as type:value and the row's outline level, indent and font."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
header = int(sys.argv[2])  # the 1-based row of the headings
print("freeze\t" + str(sheet.freeze_panes))
for r in range(1, header):
    value = sheet.cell(row=r, column=1).value
    if value is not None:
        print("title\t" + str(value))
print("head\t" + "\t".join(str(c.value) for c in sheet[header]))
for r in range(header + 1, sheet.max_row + 1):
    cells = []
    for c in sheet[r][:len(sheet[header])]:
        v = c.value
        kind = "n" if isinstance(v, (int, float)) else ("s" if isinstance(v, str) else "e")
        cells.append(kind + ":" + ("" if v is None else repr(v) if kind == "n" else v))
    first = sheet.cell(row=r, column=1)
    actual = sheet.cell(row=r, column=4)
    color = actual.font.color.rgb if actual.font and actual.font.color is not None else ""
    print("row\t%d\t%d\t%d\t%s\t%s\t%s" % (
        sheet.row_dimensions[r].outline_level, first.alignment.indent or 0, 1 if first.font.bold else 0,
        color, actual.number_format, "\t".join(cells)))
