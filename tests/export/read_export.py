#!/usr/bin/env python3
"""Reads an exported file with a reader that shares no code with the program
and prints what it found as one JSON object:
  {"sheets": [{"name": NAME, "rows": ROWS, "count": N}]}
Cells are texts, numbers, or "date:YYYY-MM-DD" / "time:HH:MM:SS" for the
spreadsheet's date and time cells. With --ends only the first two and the
last row of each sheet are listed (count still tells all rows).

  read_export.py xlsx|csv|html|rtf FILE [--ends]
  read_export.py sheets FILE      names and row counts (from each sheet's
                                  dimension) of a workbook's sheets only
"""
import csv
import datetime
import json
import subprocess
import sys
from html.parser import HTMLParser


def cell(value):
    if isinstance(value, datetime.datetime):
        if value.time() == datetime.time(0):
            return "date:" + value.date().isoformat()
        return "datetime:" + value.isoformat()
    if isinstance(value, datetime.date):
        return "date:" + value.isoformat()
    if isinstance(value, datetime.time):
        return "time:" + value.isoformat()
    return value


class TableParser(HTMLParser):
    """The cells of every <tr>, header and data cells alike."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self.text = None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.text = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.text is not None:
            self.rows[-1].append(self.text.strip())
            self.text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text += data


def table_rows(html_text):
    parser = TableParser()
    parser.feed(html_text)
    parser.close()
    return parser.rows


def read(kind, path):
    if kind == "xlsx":
        import openpyxl
        # Opened as a stream: the reader would refuse a workbook named other than .xlsx.
        book = openpyxl.load_workbook(open(path, "rb"), read_only=True)
        sheets = []
        for sheet in book.worksheets:
            rows = [[cell(v) for v in row] for row in sheet.iter_rows(values_only=True)]
            sheets.append({"name": sheet.title, "rows": rows})
        return sheets
    if kind == "csv":
        with open(path, newline="", encoding="utf-8") as f:
            return [{"name": "", "rows": [row for row in csv.reader(f, delimiter=";")]}]
    if kind == "html":
        with open(path, encoding="utf-8") as f:
            return [{"name": "", "rows": table_rows(f.read())}]
    if kind == "rtf":
        html_text = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True).stdout
        return [{"name": "", "rows": table_rows(html_text.decode("utf-8"))}]
    raise SystemExit("unknown kind " + kind)


def sheet_sizes(path):
    import openpyxl
    book = openpyxl.load_workbook(open(path, "rb"), read_only=True)
    return [{"name": sheet.title, "rows": [], "count": sheet.max_row} for sheet in book.worksheets]


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "sheets":
        json.dump({"sheets": sheet_sizes(path)}, sys.stdout)
        return
    ends = "--ends" in sys.argv[3:]
    sheets = read(kind, path)
    for sheet in sheets:
        sheet["count"] = len(sheet["rows"])
        if ends and len(sheet["rows"]) > 3:
            sheet["rows"] = sheet["rows"][:2] + sheet["rows"][-1:]
    json.dump({"sheets": sheets}, sys.stdout)


main()
