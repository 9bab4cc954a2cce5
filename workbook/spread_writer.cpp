#include "workbook/spread_writer.h"

#include "workbook/ascii_case.h"
#include "workbook/charset.h"
#include "workbook/errors.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

TsCustomSpreadWriter::TsCustomSpreadWriter(TsWorkbook& workbook) : FWorkbook(workbook) {}

TsCustomSpreadWriter::~TsCustomSpreadWriter() = default;

void TsCustomSpreadWriter::CheckLimitations() {
    uint32_t lastRow = 0, lastCol = 0;
    FWorkbook.GetLastRowColIndex(lastRow, lastCol);
    if (lastRow >= FLimitations.MaxRowCount)
        FWorkbook.AddErrorMsg("This workbook contains " + std::to_string(static_cast<uint64_t>(lastRow) + 1) +
                              " rows, but the selected file format does not support more than " +
                              std::to_string(FLimitations.MaxRowCount) + " rows.");
    if (lastCol >= FLimitations.MaxColCount)
        FWorkbook.AddErrorMsg("This workbook contains " + std::to_string(static_cast<uint64_t>(lastCol) + 1) +
                              " columns, but the selected file format does not support more than " +
                              std::to_string(FLimitations.MaxColCount) + " columns.");
    for (int i = 0; i < FWorkbook.GetWorksheetCount(); ++i) {
        const std::string& name = FWorkbook.GetWorksheetByIndex(i)->Name();
        if (FLimitations.MaxSheetNameLength >= 0 &&
            Utf8CharCount(name) > static_cast<size_t>(FLimitations.MaxSheetNameLength))
            throw Exception("File cannot be written because the name of worksheet \"" + name +
                            "\" is too long (max " + std::to_string(FLimitations.MaxSheetNameLength) +
                            " characters).");
    }
}

void TsCustomSpreadWriter::AddBuiltinNumFormats() { FNumFormatList.clear(); }

void TsCustomSpreadWriter::GetSheetDimensions(TsWorksheet& sheet, uint32_t& firstRow, uint32_t& lastRow,
                                              uint32_t& firstCol, uint32_t& lastCol) {
    FWorkbook.UpdateCaches();
    firstRow = sheet.GetFirstRowIndex();
    if (firstRow == UNASSIGNED_INDEX) firstRow = 0;
    firstCol = sheet.GetFirstColIndex();
    if (firstCol == UNASSIGNED_INDEX) firstCol = 0;
    lastRow = sheet.GetLastRowIndex();
    lastCol = sheet.GetLastColIndex();
    const uint32_t maxRow = FLimitations.MaxRowCount > 0 ? FLimitations.MaxRowCount - 1 : 0;
    const uint32_t maxCol = FLimitations.MaxColCount > 0 ? FLimitations.MaxColCount - 1 : 0;
    if (firstRow > maxRow) firstRow = maxRow;
    if (lastRow > maxRow) lastRow = maxRow;
    if (firstCol > maxCol) firstCol = maxCol;
    if (lastCol > maxCol) lastCol = maxCol;
}

void TsCustomSpreadWriter::ListAllNumFormats() {
    for (int i = 0; i < FWorkbook.GetNumberFormatCount(); ++i) {
        const TsNumFormatParams* params = FWorkbook.GetNumberFormat(i);
        if (params == nullptr) continue;
        const std::string s = params->NumFormatStr();
        bool listed = false;
        for (const auto& existing : FNumFormatList)
            if (AsciiEqualsIgnoreCase(existing, s)) {
                listed = true;
                break;
            }
        if (!listed) FNumFormatList.push_back(s);
    }
}

void TsCustomSpreadWriter::WriteCellsToStream(std::string& out, const TsWorksheet& sheet) {
    for (const TCell& cell : sheet.Cells()) WriteCellToStream(out, sheet, cell);
}

void TsCustomSpreadWriter::WriteCellToStream(std::string& out, const TsWorksheet& sheet, const TCell& cell) {
    if (cell.Flags & cflFormula) {
        WriteFormula(out, cell.Row, cell.Col, cell);
    } else {
        switch (cell.ContentKind) {
            case ckEmpty: WriteBlank(out, cell.Row, cell.Col, cell); break;
            case ckNumber: WriteNumber(out, cell.Row, cell.Col, cell.NumberValue, cell); break;
            case ckText: WriteLabel(out, cell.Row, cell.Col, cell.TextValue(), cell); break;
            case ckDateTime: WriteDateTime(out, cell.Row, cell.Col, cell.DateTimeValue, cell); break;
            case ckBool: WriteBool(out, cell.Row, cell.Col, cell.BoolValue, cell); break;
            case ckError: WriteError(out, cell.Row, cell.Col, cell.ErrorValue, cell); break;
            case ckFormula: break;
        }
    }
}

void TsCustomSpreadWriter::WriteBlank(std::string&, uint32_t, uint32_t, const TCell&) {}
void TsCustomSpreadWriter::WriteBool(std::string&, uint32_t, uint32_t, bool, const TCell&) {}
void TsCustomSpreadWriter::WriteDateTime(std::string&, uint32_t, uint32_t, double, const TCell&) {}
void TsCustomSpreadWriter::WriteError(std::string&, uint32_t, uint32_t, TsErrorValue, const TCell&) {}
void TsCustomSpreadWriter::WriteFormula(std::string&, uint32_t, uint32_t, const TCell&) {}
void TsCustomSpreadWriter::WriteLabel(std::string&, uint32_t, uint32_t, std::string_view, const TCell&) {}
void TsCustomSpreadWriter::WriteNumber(std::string&, uint32_t, uint32_t, double, const TCell&) {}
