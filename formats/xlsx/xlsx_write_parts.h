#pragma once
// The parts of an XLSX package as the writer makes them, one function per part, each over
// TXmlWriter. TXlsxTableStream (xlsx_table_stream.h) calls them and zips the results; the rows of
// the worksheet and the shared-string items are its own, written as the rows come.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xlsx/xml_writer.h"

class TsWorkbook;
class TZipper;
class TsWorksheet;

namespace xlsx {
inline constexpr std::string_view kSpreadsheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Number formats from this id on are the file's own; below are the built-in ones.
inline constexpr int kFirstCustomNumFormatId = 164;
}  // namespace xlsx

// [Content_Types].xml: the content type of every part the package holds.
void WriteContentTypesPart(TXmlWriter& xml, int sheetCount, bool sharedStrings);
// _rels/.rels: the workbook and the core properties.
void WritePackageRelationshipsPart(TXmlWriter& xml);
// xl/_rels/workbook.xml.rels: worksheets rId1..rIdN, then styles and the shared strings.
void WriteWorkbookRelationshipsPart(TXmlWriter& xml, int sheetCount, bool sharedStrings);
// docProps/core.xml: empty core properties.
void WriteCorePropertiesPart(TXmlWriter& xml);
// xl/workbook.xml: the sheets in order, hidden ones marked, and the active one.
void WriteWorkbookPart(TXmlWriter& xml, const TsWorkbook& workbook);
// The number formats a package lists, by their number: the built-in ones below
// kFirstCustomNumFormatId, then every number format of the workbook not among them (ASCII case
// ignored).
std::vector<std::string> XlsxNumFormatList(const TsWorkbook& workbook);
// xl/styles.xml: the number formats from kFirstCustomNumFormatId on, the fonts and one cell format
// (xf) per cell format of the workbook, in order.
void WriteStylesPart(TXmlWriter& xml, const TsWorkbook& workbook, const std::vector<std::string>& numFormats);

// The extent a worksheet part declares (0-based, inclusive) and the last column given a <col>.
struct TXlsxSheetExtent {
    uint32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0, LastColRecord = 0;
};
// xl/worksheets/sheetN.xml up to its first row: dimension, view, default sizes, columns, <sheetData>.
void WriteWorksheetStart(TXmlWriter& xml, const TsWorkbook& workbook, const TsWorksheet& sheet,
                         const TXlsxSheetExtent& extent);
// The spans attribute of every row ("1:5").
std::string SheetRowSpans(const TXlsxSheetExtent& extent);
// From </sheetData> to the end: merged ranges, page margins and setup.
void WriteWorksheetEnd(TXmlWriter& xml, const TsWorksheet& sheet);
// The text of a text cell as written: cut to the most a cell holds at a character boundary, the cut
// logged in the workbook.
std::string_view CellTextWithinLimit(std::string_view text, uint32_t row, uint32_t col, TsWorkbook& log);
// Logs that a cell's text held bytes that are no UTF-8 (written as characters of their own value).
void LogInvalidCharacters(uint32_t row, uint32_t col, TsWorkbook& log);

// The declaration and opening element of xl/sharedStrings.xml for `count` items; "</sst>" ends it.
void WriteSharedStringsStart(TXmlWriter& xml, uint32_t count);
// One item of plain text; false when the text held bytes that are no UTF-8.
bool AppendSharedStringItem(std::string& out, std::string_view text);

// The parts every package holds besides its worksheets and shared strings, written for a workbook
// of `sheetCount` sheets, and added to an archive in the order the package keeps: content types,
// relationships, workbook and styles first (AddLeadingTo), then the shared strings, then the core
// properties (AddCoreTo), then the worksheets.
struct TXlsxFixedParts {
    TXlsxFixedParts(const TsWorkbook& workbook, const std::vector<std::string>& numFormats, int sheetCount,
                    bool sharedStrings);
    void AddLeadingTo(TZipper& zipper) const;
    void AddCoreTo(TZipper& zipper) const;

    std::string ContentTypes, PackageRels, WorkbookRels, Workbook, Styles, Core;
};
