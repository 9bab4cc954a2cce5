// The rows of a worksheet (arbitrary bytes as the content of sheetData): the package is read as the
// converter reads it and as a preview reads it (the first rows must agree), and the worksheet's text
// goes through the pull parser whole, a few bytes at a time through its smallest window, and cut
// once where the input says. All must give the same events (or the same error); any difference
// aborts.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "formats/register_formats.h"
#include "formats/xlsx/xlsx_xml_pull.h"
#include "formats/xlsx/zip_writer.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

const std::string kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

std::string SheetXml(std::string_view rows) {
    return "<worksheet " + kNs + "><cols><col min=\"3\" max=\"3\" width=\"20\" style=\"2\"/></cols><sheetData>" +
           std::string(rows) + "</sheetData><mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>";
}

std::string Events(TXmlPullParser& xml) {
    std::string out;
    bool inText = false;
    try {
        for (;;) {
            const TXmlPullParser::TEvent e = xml.Next();
            if (e == TXmlPullParser::xeEof) break;
            if (e == TXmlPullParser::xeText) {
                // A text longer than the window comes in pieces: one node all the same.
                if (!inText) out += "text:";
                out += xml.Text();
                inText = xml.TextGoesOn();
                if (!inText) out += "\n";
                continue;
            }
            out += std::to_string(e) + ":" + std::string(xml.Name());
            if (e == TXmlPullParser::xeStart)
                for (size_t i = 0; i < xml.AttrCount(); ++i)
                    out += " " + std::string(xml.AttrName(i)) + "=" + std::string(xml.AttrValue(i));
            out += "\n";
        }
    } catch (const std::exception& e) {
        out += std::string("error: ") + e.what();
    }
    return out;
}

std::string Package(std::string_view rows) {
    TZipper zipper;
    std::string workbook = "<workbook " + kNs + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    std::string styles = "<styleSheet " + kNs + "><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
                         "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
                         "<xf numFmtId=\"49\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    std::string sst = "<sst " + kNs + "><si><t>shared</t></si><si><r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r></si></sst>";
    std::string sheet = SheetXml(rows);
    zipper.Entries.AddFileEntry(workbook, "xl/workbook.xml");
    zipper.Entries.AddFileEntry(rels, "xl/_rels/workbook.xml.rels");
    zipper.Entries.AddFileEntry(styles, "xl/styles.xml");
    zipper.Entries.AddFileEntry(sst, "xl/sharedStrings.xml");
    zipper.Entries.AddFileEntry(sheet, "xl/worksheets/sheet1.xml");
    std::string out;
    zipper.SaveToStream(out);
    return out;
}

std::string Dump(const std::string& package) {
    TsWorkbook wb;
    try {
        wb.ReadFromStream(package, sfidOOXML);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    std::string out;
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) {
        TsWorksheet& ws = *wb.GetWorksheetByIndex(i);
        out += std::to_string(ws.GetLastRowIndex()) + " " + std::to_string(ws.GetLastColIndex()) + "\n";
        for (const TCell& c : ws.Cells()) {
            out += std::to_string(c.Row) + "," + std::to_string(c.Col) + " " + std::to_string(c.ContentKind) + " " +
                   std::to_string(c.FormatIndex) + " " + std::to_string(c.Flags) + " [" + ws.ReadAsText(&c) + "]";
            if (const TsRichTextParams* runs = ws.GetRichTextParams(&c)) out += " runs" + std::to_string(runs->size());
            out += "\n";
        }
        for (const TRow& row : ws.Rows())
            out += "row " + std::to_string(row.Row) + " " + std::to_string(row.Height) + " " + std::to_string(row.SizeType) +
                   " " + std::to_string(row.FormatIndex) + " " + std::to_string(row.RowColOptions) + "\n";
    }
    for (const std::string& message : wb.ErrorLog()) out += "log " + message + "\n";
    return out;
}

// The valued cells of the first rows, as "row,col kind [text]" lines (a cell a hyperlink made, or
// a merged range's flags, belong to parts of the sheet a preview does not read).
std::string FirstRowsCells(TsWorkbook& wb, uint32_t rows) {
    std::string out;
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) {
        TsWorksheet& ws = *wb.GetWorksheetByIndex(i);
        for (const TCell& c : ws.Cells()) {
            if (c.Row >= rows || c.ContentKind == ckEmpty) continue;
            out += std::to_string(c.Row) + "," + std::to_string(c.Col) + " " + std::to_string(c.ContentKind) + " " +
                   std::to_string(c.FormatIndex) + " [" + ws.ReadAsText(&c) + "]\n";
        }
    }
    return out;
}

// Whether the text may hold an attribute named r (an "r" before blanks and "=").
bool MayHoldReferences(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 'r') continue;
        size_t j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) ++j;
        if (j < text.size() && text[j] == '=') return true;
    }
    return false;
}

// A preview keeps the first rows and reads the worksheet and the shared strings only that far, each
// inflated as it goes: when the whole read succeeds, so must the preview, with the same first rows
// when the rows come in order (without references they follow their counters; a row referenced
// back after later ones is not looked for by a preview).
void CheckPreview(const std::string& package, bool rowsInOrder) {
    constexpr uint32_t kKept = 2;
    TsWorkbook full;
    try {
        full.ReadFromStream(package, sfidOOXML);
    } catch (const std::exception&) {
        return;
    }
    TsWorkbook preview;
    preview.SetRequest({.FirstRows = kKept});
    try {
        preview.ReadFromStream(package, sfidOOXML);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the whole read succeeds, the preview fails: %s\n", e.what());
        std::abort();
    }
    if (!rowsInOrder) return;
    const std::string expected = FirstRowsCells(full, kKept), got = FirstRowsCells(preview, kKept);
    if (got != expected) {
        std::fprintf(stderr, "whole read's first rows:\n%s\npreview:\n%s\n", expected.c_str(), got.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterSpreadFormats();
    const std::string_view rows(reinterpret_cast<const char*>(data), size);
    const std::string package = Package(rows);
    (void)Dump(package);
    CheckPreview(package, !MayHoldReferences(rows));
    const std::string sheet = SheetXml(rows);
    TXmlPullParser whole = TXmlPullParser::OfText(sheet);
    const std::string expected = Events(whole);
    size_t pos = 0;
    const size_t step = 1 + size % 7;
    TXmlPullParser dribbled(
        [&](char* out, size_t room) {
            const size_t n = std::min({step, room, sheet.size() - pos});
            std::memcpy(out, sheet.data() + pos, n);
            pos += n;
            return n;
        },
        64);
    const std::string got = Events(dribbled);
    if (got != expected) {
        std::fprintf(stderr, "whole:\n%s\ndribbled:\n%s\n", expected.c_str(), got.c_str());
        std::abort();
    }
    // And cut once, at a place the input picks, then read as the window has room.
    const size_t cut = sheet.size() - (size * 131 + (size > 0 ? data[0] : 0)) % (sheet.size() / 2 + 1);
    pos = 0;
    TXmlPullParser cutOnce(
        [&](char* out, size_t room) {
            const size_t n = std::min({room, (pos < cut ? cut : sheet.size()) - pos});
            std::memcpy(out, sheet.data() + pos, n);
            pos += n;
            return n;
        },
        64);
    const std::string cutGot = Events(cutOnce);
    if (cutGot != expected) {
        std::fprintf(stderr, "whole:\n%s\ncut at %zu:\n%s\n", expected.c_str(), cut, cutGot.c_str());
        std::abort();
    }
    return 0;
}
