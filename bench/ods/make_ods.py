#!/usr/bin/env python3
"""Writes the ODS input of the ODS benchmark: bench/contacts.py's rows as LibreOffice Calc lays out
an OpenDocument spreadsheet (mimetype stored first, the texts as string cells with line breaks as
text:line-break, the birthday and creation time as date cells with a yyyy-mm-dd style, an empty row
repeated to the sheet's end, settings.xml listing the sheet). content.xml is written here row by
row: Calc itself takes very long over a million rows.
Usage: make_ods.py N OUTPUT.ods [SHAPE]
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import contacts  # noqa: E402

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" '
      'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"')
STYLES = ('<office:automatic-styles>'
          '<style:style style:name="co1" style:family="table-column"/><style:style style:name="ro1" style:family="table-row"/>'
          '<number:date-style style:name="N49"><number:year number:style="long"/><number:text>-</number:text>'
          '<number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>'
          '<number:date-style style:name="N50"><number:year number:style="long"/><number:text>-</number:text>'
          '<number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>'
          '<number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text>'
          '<number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:date-style>'
          '<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N49"/>'
          '<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N50"/>'
          '</office:automatic-styles>')


def paragraph(value):
    lines = value.replace("\r\n", "\n").split("\n")
    return "<text:p>" + "<text:line-break/>".join(escape(line) for line in lines) + "</text:p>"


def cell(value, date_style):
    if not value:
        return "<table:table-cell/>"
    if date_style:
        iso = value.replace(" ", "T")
        return (f'<table:table-cell table:style-name="{date_style}" office:value-type="date" '
                f'office:date-value="{iso}" calcext:value-type="date"><text:p>{value}</text:p></table:table-cell>')
    return ('<table:table-cell office:value-type="string" calcext:value-type="string">' + paragraph(value) +
            "</table:table-cell>")


def main():
    n, path = int(sys.argv[1]), sys.argv[2]
    shape = sys.argv[3] if len(sys.argv) > 3 else "basic"
    headers = contacts.headers(shape)
    styles = {headers.index("Birthday"): "ce1"}
    if "Created" in headers:
        styles[headers.index("Created")] = "ce2"
    width = len(headers)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
                   compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/manifest.xml",
                   '<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest '
                   'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
                   '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
                   '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                   '<manifest:file-entry manifest:full-path="settings.xml" manifest:media-type="text/xml"/>'
                   '</manifest:manifest>')
        z.writestr("settings.xml",
                   f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-settings {NS}><office:settings>'
                   '<config:config-item-set config:name="ooo:view-settings"><config:config-item-map-indexed config:name="Views">'
                   '<config:config-item-map-entry><config:config-item-map-named config:name="Tables">'
                   '<config:config-item-map-entry config:name="Contacts"/></config:config-item-map-named>'
                   '</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set>'
                   '</office:settings></office:document-settings>')
        with z.open("content.xml", "w", force_zip64=True) as f:
            out = []
            out.append(f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {NS} office:version="1.3">')
            out.append(STYLES + '<office:body><office:spreadsheet><table:table table:name="Contacts">')
            out.append(f'<table:table-column table:style-name="co1" table:number-columns-repeated="{width}" '
                       'table:default-cell-style-name="Default"/>')
            out.append('<table:table-row table:style-name="ro1">' + "".join(cell(h, None) for h in headers) +
                       "</table:table-row>")
            for i, row in enumerate(contacts.rows(n, shape=shape)):
                out.append('<table:table-row table:style-name="ro1">' +
                           "".join(cell(v, styles.get(c)) for c, v in enumerate(row)) + "</table:table-row>")
                if len(out) >= 4096:
                    f.write("".join(out).encode("utf-8"))
                    out = []
            rest = 1048576 - n - 1
            if rest > 0:
                out.append(f'<table:table-row table:style-name="ro1" table:number-rows-repeated="{rest}">'
                           f'<table:table-cell table:number-columns-repeated="{width}"/></table:table-row>')
            out.append("</table:table></office:spreadsheet></office:body></office:document-content>")
            f.write("".join(out).encode("utf-8"))


main()
