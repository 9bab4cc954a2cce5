// xl/worksheets/sheetN.xml around its rows, and what a text cell's text becomes: the parts before and
// after the rows that the table stream (xlsx_table_stream.h) writes between them.
#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_write_parts.h"
#include "formats/xlsx/xlsx_xml_text.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

constexpr size_t kMaxTextBytes = kXlsxMaxCharsInTextCell;

std::string RangeRef(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2) {
    std::string ref;
    AppendCellString(ref, row1, col1);
    if (row1 != row2 || col1 != col2) {
        ref += ':';
        AppendCellString(ref, row2, col2);
    }
    return ref;
}

}  // namespace

void WriteWorksheetStart(TXmlWriter& xml, const TsWorkbook& workbook, const TsWorksheet& sheet,
                         const TXlsxSheetExtent& extent) {
    xml.Declaration();
    xml.Start("worksheet").Attr("xmlns", xlsx::kSpreadsheetNs).Attr("xmlns:r", xlsx::kRelationshipsNs).End();
    xml.Start("dimension").Attr("ref", RangeRef(extent.FirstRow, extent.FirstCol, extent.LastRow, extent.LastCol)).Empty();

    const std::string activeCell = sheet.ActiveCellRow >= 0 && sheet.ActiveCellCol >= 0
                                       ? GetCellString(static_cast<uint32_t>(sheet.ActiveCellRow),
                                                       static_cast<uint32_t>(sheet.ActiveCellCol))
                                       : std::string("A1");
    xml.Start("sheetViews").End();
    xml.Start("sheetView").Attr("workbookViewId", 0);
    if (workbook.GetActiveWorksheet() == &sheet) xml.Attr("tabSelected", 1);
    xml.End();
    xml.Start("selection").Attr("activeCell", activeCell).Attr("sqref", activeCell).Empty();
    xml.Close("sheetView");
    xml.Close("sheetViews");

    const double defaultColWidth = sheet.ReadDefaultColWidth(suChars);
    xml.Start("sheetFormatPr")
        .Attr("baseColWidth", 10)
        .AttrFixed2("defaultColWidth", defaultColWidth)
        .AttrFixed2("defaultRowHeight", sheet.ReadDefaultRowHeight(suPoints))
        .Attr("customHeight", "true")
        .Empty();

    xml.Start("cols").End();
    for (uint32_t c = 0; c <= extent.LastColRecord; ++c) {
        const TCol* col = sheet.FindCol(c);
        const bool custom = col != nullptr && col->SizeType == cwtCustom;
        xml.Start("col").Attr("min", int64_t(c) + 1).Attr("max", int64_t(c) + 1);
        xml.AttrFixed2("width", custom ? workbook.ConvertUnits(col->Width, workbook.Units, suChars) : defaultColWidth);
        if (custom) xml.Attr("customWidth", 1);
        if (col != nullptr && col->FormatIndex > 0) xml.Attr("style", col->FormatIndex);
        if (col != nullptr && (col->RowColOptions & croHidden) != 0) xml.Attr("hidden", 1);
        xml.Empty();
    }
    xml.Close("cols");
    xml.Start("sheetData").End();
}

std::string SheetRowSpans(const TXlsxSheetExtent& extent) {
    return std::to_string(int64_t(extent.FirstCol) + 1) + ":" + std::to_string(int64_t(extent.LastCol) + 1);
}

void WriteWorksheetEnd(TXmlWriter& xml, const TsWorksheet& sheet) {
    xml.Close("sheetData");
    const auto& merged = sheet.MergedRanges();
    if (!merged.empty()) {
        xml.Start("mergeCells").Attr("count", static_cast<int64_t>(merged.size())).End();
        for (const TsCellRange& range : merged)
            xml.Start("mergeCell").Attr("ref", RangeRef(range.Row1, range.Col1, range.Row2, range.Col2)).Empty();
        xml.Close("mergeCells");
    }
    xml.Raw("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.787401575\" bottom=\"0.787401575\" header=\"0.3\" "
            "footer=\"0.3\"/>"
            "<pageSetup paperSize=\"9\" scale=\"100\" orientation=\"portrait\" firstPageNumber=\"1\"/>");
    xml.Close("worksheet");
}

std::string_view CellTextWithinLimit(std::string_view text, uint32_t row, uint32_t col, TsWorkbook& log) {
    if (text.size() <= kMaxTextBytes) return text;
    // Cut at a character boundary, so no half character is left at the end.
    size_t cut = kMaxTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    log.AddErrorMsg("Text value exceeds the " + std::to_string(kMaxTextBytes) + " character limit in cell " +
                    GetCellString(row, col) + " and has been truncated.");
    return text.substr(0, cut);
}

void LogInvalidCharacters(uint32_t row, uint32_t col, TsWorkbook& log) {
    log.AddErrorMsg("Invalid character(s) in cell " + GetCellString(row, col) + ".");
}
