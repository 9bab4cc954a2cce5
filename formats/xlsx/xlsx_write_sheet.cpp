// xl/worksheets/sheetN.xml: the sheet's structure through TXmlWriter, its cells (the bulk of any
// package) each assembled on the stack and appended in one piece. The parts before and after the
// rows are shared with the table stream (xlsx_table_stream.h).
#include <algorithm>
#include <charconv>

#include "formats/xlsx/xlsx_cell_element.h"
#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_writer.h"
#include "formats/xlsx/xlsx_xml_text.h"
#include "formats/xlsx/zip_entry.h"
#include "workbook/cell_text.h"
#include "workbook/serial_date.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

constexpr size_t kMaxTextBytes = kXlsxMaxCharsInTextCell;

size_t DecimalDigits(uint64_t v) {
    size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

void AppendNumber15(std::string& out, double value) {
    char buf[64];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr);
}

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

// What a worksheet part of these dimensions takes at most when its cells hold no formulas (whose
// texts are unbounded), so that its buffer is sized once. Only what is written is touched.
size_t TsSpreadOOXMLWriter::WorksheetSizeBound(const TsWorksheet& sheet, uint32_t firstRow, uint32_t lastRow,
                                               uint32_t lastCol) const {
    const size_t rowDigits = DecimalDigits(uint64_t(lastRow) + 1);
    const size_t reference = 3 + rowDigits;  // at most three column letters
    const size_t formatDigits = DecimalDigits(static_cast<uint64_t>(std::max(1, FWorkbook.GetNumCellFormats())));
    // <c r="" s="" t="x"><v></v></c> around a value of at most 24 characters (a number, an error
    // text or a shared-string index).
    const size_t perCell = 32 + reference + formatDigits + 24;
    // <row r="" spans=":"></row> and its optional attributes.
    const size_t perRow = 96 + 3 * rowDigits + 2 * 5 + formatDigits;
    const size_t perCol = 80 + formatDigits;
    const uint64_t rows = uint64_t(lastRow) - firstRow + 1;
    return 4096 + static_cast<size_t>(sheet.GetCellCount()) * perCell + static_cast<size_t>(rows) * perRow +
           (size_t(lastCol) + 1) * perCol + sheet.MergedRanges().size() * 48;
}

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

void TsSpreadOOXMLWriter::WriteWorksheet(std::string& out, TsWorksheet& sheet) {
    FCurrentSheet = &sheet;
    TXlsxSheetExtent extent;
    GetSheetDimensions(sheet, extent.FirstRow, extent.LastRow, extent.FirstCol, extent.LastCol);
    extent.LastColRecord = std::min(sheet.GetLastColIndex(), FLimitations.MaxColCount - 1);
    const uint32_t firstRow = extent.FirstRow, lastRow = extent.LastRow, lastCol = extent.LastCol;
    out.reserve(WorksheetSizeBound(sheet, firstRow, lastRow, lastCol));
    AdviseLargeBuffer(out.data(), out.capacity());

    TXmlWriter xml(out);
    WriteWorksheetStart(xml, FWorkbook, sheet, extent);
    const TsCells& cells = sheet.Cells();
    auto it = cells.begin();
    const auto end = cells.end();
    while (it != end && it->Row < firstRow) ++it;
    const std::string spans = SheetRowSpans(extent);
    for (uint32_t r = firstRow;; ++r) {
        xml.Start("row").Attr("r", int64_t(r) + 1).Attr("spans", spans);
        if (const TRow* row = sheet.FindRow(r)) {
            xml.AttrFixed2("ht", row->SizeType == rhtCustom ? FWorkbook.ConvertUnits(row->Height, FWorkbook.Units, suPoints)
                                                            : sheet.ReadDefaultRowHeight(suPoints));
            if (row->SizeType == rhtCustom) xml.Attr("customHeight", 1);
            if (row->FormatIndex > 0) xml.Attr("s", row->FormatIndex).Attr("customFormat", 1);
            if ((row->RowColOptions & croHidden) != 0) xml.Attr("hidden", 1);
        }
        xml.End();
        for (; it != end && it->Row == r; ++it)
            if (it->Col <= lastCol) WriteCellToStream(out, sheet, *it);
        xml.Close("row");
        if (r >= lastRow) break;
    }
    WriteWorksheetEnd(xml, sheet);
    FCurrentSheet = nullptr;
}

void TsSpreadOOXMLWriter::WriteBlank(std::string& out, uint32_t row, uint32_t col, const TCell& cell) {
    TXlsxCellElement element(row, col, cell.FormatIndex);
    element.Add("/>");
    element.AppendTo(out);
}

void TsSpreadOOXMLWriter::WriteBool(std::string& out, uint32_t row, uint32_t col, bool value, const TCell& cell) {
    TXlsxCellElement element(row, col, cell.FormatIndex);
    if (value)
        element.Add(" t=\"b\"><v>1</v></c>");
    else
        element.Add(" t=\"b\"><v>0</v></c>");
    element.AppendTo(out);
}

void TsSpreadOOXMLWriter::WriteDateTime(std::string& out, uint32_t row, uint32_t col, double value, const TCell& cell) {
    const TsCellFormat* fmt = FWorkbook.GetPointerToCellFormat(cell.FormatIndex);
    const TsNumFormatParams* params = fmt->IsUsed(uffNumberFormat) ? FWorkbook.GetNumberFormat(fmt->NumberFormatIndex) : nullptr;
    const double serial = IsTimeIntervalFormat(params) ? value : ConvertDateTimeToExcelDateTime(value, dm1900);
    WriteNumber(out, row, col, serial, cell);
}

void TsSpreadOOXMLWriter::WriteError(std::string& out, uint32_t row, uint32_t col, TsErrorValue value, const TCell& cell) {
    TXlsxCellElement(row, col, cell.FormatIndex).AppendTo(out);
    TXmlWriter xml(out);
    xml.Raw(" t=\"e\">");
    xml.Element("v", GetErrorValueStr(value));
    xml.Close("c");
}

void TsSpreadOOXMLWriter::WriteFormula(std::string& out, uint32_t row, uint32_t col, const TCell& cell) {
    TXlsxCellElement(row, col, cell.FormatIndex).AppendTo(out);
    TXmlWriter xml(out);
    std::string value;
    switch (cell.ContentKind) {
        case ckNumber: AppendNumber15(value, cell.NumberValue); break;
        case ckDateTime: AppendNumber15(value, ConvertDateTimeToExcelDateTime(cell.DateTimeValue, dm1900)); break;
        case ckBool:
            xml.Raw(" t=\"b\"");
            value = cell.BoolValue ? "1" : "0";
            break;
        case ckError:
            xml.Raw(" t=\"e\"");
            AppendXMLText(value, GetErrorValueStr(cell.ErrorValue), false);
            break;
        case ckText:
            xml.Raw(" t=\"str\"");
            AppendXStringText(value, cell.TextValue());
            break;
        default: break;
    }
    xml.End();
    const std::string* formula = FCurrentSheet != nullptr ? FCurrentSheet->FindFormula(&cell) : nullptr;
    xml.Element("f", formula != nullptr ? std::string_view(*formula) : std::string_view());
    if (!value.empty()) {
        xml.Start("v").End();
        xml.Raw(value);  // escaped above
        xml.Close("v");
    }
    xml.Close("c");
}

void TsSpreadOOXMLWriter::WriteLabel(std::string& out, uint32_t row, uint32_t col, std::string_view value,
                                     const TCell& cell) {
    const std::string_view text = CellTextWithinLimit(value, row, col, FWorkbook);
    bool exact = true;
    const TsRichTextParams* runs = FCurrentSheet != nullptr ? FCurrentSheet->GetRichTextParams(&cell) : nullptr;
    const uint32_t index = FSharedStrings.Add(text, runs, FWorkbook, exact);
    // Bytes that are no UTF-8 are written as characters of their own value: the text changes.
    if (!exact) LogInvalidCharacters(row, col, FWorkbook);
    TXlsxCellElement element(row, col, cell.FormatIndex);
    element.Add(" t=\"s\"><v>");
    element.AddInt(index);
    element.Add("</v></c>");
    element.AppendTo(out);
}

void TsSpreadOOXMLWriter::WriteNumber(std::string& out, uint32_t row, uint32_t col, double value, const TCell& cell) {
    TXlsxCellElement element(row, col, cell.FormatIndex);
    element.Add(" t=\"n\"><v>");
    element.AddNumber(value);
    element.Add("</v></c>");
    element.AppendTo(out);
}
