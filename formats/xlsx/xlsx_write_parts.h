#pragma once
// The parts of an XLSX package as the writer makes them, one function (or, for the shared strings
// collected while the worksheets are written, one small class) per part, each over TXmlWriter.
// TsSpreadOOXMLWriter (xlsx_writer.h) calls them and zips the results; the worksheet parts are
// written by the writer itself, which dispatches every cell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xlsx/xml_writer.h"
#include "workbook/cell.h"

class TsWorkbook;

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
// xl/styles.xml: the number formats from kFirstCustomNumFormatId on, the fonts and one cell format
// (xf) per cell format of the workbook, in order.
void WriteStylesPart(TXmlWriter& xml, const TsWorkbook& workbook, const std::vector<std::string>& numFormats);
// The properties of a font inside <font> (styles) or <rPr> (a rich-text run, runFont).
void WriteFontProperties(TXmlWriter& xml, const TsWorkbook& workbook, int fontIndex, bool runFont);

// xl/sharedStrings.xml, one item per text cell in the order the cells are written. The part is
// collected in one buffer whose first bytes are kept free for the opening element, which can only
// be written once the number of items is known; the finished part is the tail of that buffer.
class TXlsxSharedStringsPart {
public:
    // Sizes the buffer for the text cells of the workbook.
    void Start(const TsWorkbook& workbook);
    // Adds an item (with its rich-text runs, when there are any) and returns its index. False in
    // `exact` when the text held bytes that are no UTF-8 (written as characters of their own value).
    uint32_t Add(std::string_view text, const TsRichTextParams* runs, const TsWorkbook& workbook, bool& exact);
    uint32_t Count() const { return FCount; }
    // The whole part; valid until the next Start.
    std::string_view Finish();

private:
    std::string FBuffer;
    uint32_t FCount = 0;
};
