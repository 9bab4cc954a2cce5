#pragma once
// Workbooks for tests that need more than the converter writes (tests/xlsx_table_file.h writes
// that): several sheets, cells left out, number cells. The package holds what a reader looks for
// and nothing more: the workbook and its relationships, the shared strings (one item per text cell,
// in the order the cells come) and a part per sheet, each cell with its reference.
#include <string>
#include <utility>
#include <vector>

#include "formats/xlsx/xlsx_xml_text.h"
#include "formats/xlsx/zip_writer.h"
#include "tests/scratch_dir.h"

struct TTestSheet {
    std::string Name;
    std::vector<std::vector<std::string>> Rows;  // "" leaves no cell
    bool Numbers = false;                        // the texts are numbers, written as number cells
};

// Text escaped for XML, as the writers escape it.
inline std::string XmlText(std::string_view text, bool escapeLineEndings = false) {
    std::string out;
    AppendXMLText(out, text, escapeLineEndings);
    return out;
}

// A ZIP archive of the (name, bytes) entries, in their order.
inline std::string TestZipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    TZipper zipper;
    for (const auto& [name, bytes] : entries) zipper.Entries.AddFileEntry(bytes, name);
    std::string archive;
    zipper.SaveToStream(archive);
    return archive;
}

inline std::string TestXlsxPackage(const std::vector<TTestSheet>& sheets) {
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string workbook = "<workbook " + ns + " xmlns:r=\"" + rel + "\"><sheets>";
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string strings;
    size_t items = 0;
    std::vector<std::pair<std::string, std::string>> parts;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        workbook += "<sheet name=\"" + XmlText(sheets[i].Name) + "\" sheetId=\"" + id + "\" r:id=\"rId" + id + "\"/>";
        rels += "<Relationship Id=\"rId" + id + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + id + ".xml\"/>";
        std::string sheet = "<worksheet " + ns + "><sheetData>";
        for (size_t r = 0; r < sheets[i].Rows.size(); ++r) {
            sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
            for (size_t c = 0; c < sheets[i].Rows[r].size(); ++c) {
                const std::string& text = sheets[i].Rows[r][c];
                if (text.empty()) continue;
                sheet += "<c r=\"" + GetCellString(uint32_t(r), uint32_t(c)) + "\"";
                if (sheets[i].Numbers) {
                    sheet += "><v>" + text + "</v></c>";
                } else {
                    sheet += " t=\"s\"><v>" + std::to_string(items++) + "</v></c>";
                    strings += "<si><t xml:space=\"preserve\">" + XmlText(text, true) + "</t></si>";
                }
            }
            sheet += "</row>";
        }
        parts.emplace_back("xl/worksheets/sheet" + id + ".xml", sheet + "</sheetData></worksheet>");
    }
    const std::string count = std::to_string(items);
    rels += "<Relationship Id=\"rId0\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    parts.emplace_back("xl/workbook.xml", workbook + "</sheets></workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
    parts.emplace_back("xl/sharedStrings.xml",
                       "<sst " + ns + " count=\"" + count + "\" uniqueCount=\"" + count + "\">" + strings + "</sst>");
    return TestZipArchive(parts);
}

// The package saved as `name` in the folder; returns its path.
inline std::string WriteTestXlsxFile(const ScratchDir& dir, const std::string& name, const std::vector<TTestSheet>& sheets) {
    return dir.Write(name, TestXlsxPackage(sheets));
}
