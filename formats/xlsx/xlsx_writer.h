#pragma once
// Writes a workbook as an Office Open XML package (XLSX): every part is generated into memory (one
// writer per part, xlsx_write_parts.h; the worksheets with one streaming pass over their cells),
// then the parts are zipped in a fixed order.
#include <string>
#include <string_view>
#include <vector>

#include "formats/xlsx/xlsx_write_parts.h"
#include "workbook/spread_writer.h"

class TsWorksheet;

class TsSpreadOOXMLWriter : public TsCustomSpreadWriter {
public:
    explicit TsSpreadOOXMLWriter(TsWorkbook& workbook);

    void WriteToStream(std::string& out) override;
    void AddBuiltinNumFormats() override;

    void WriteBlank(std::string& out, uint32_t row, uint32_t col, const TCell& cell) override;
    void WriteBool(std::string& out, uint32_t row, uint32_t col, bool value, const TCell& cell) override;
    void WriteDateTime(std::string& out, uint32_t row, uint32_t col, double value, const TCell& cell) override;
    void WriteError(std::string& out, uint32_t row, uint32_t col, TsErrorValue value, const TCell& cell) override;
    void WriteFormula(std::string& out, uint32_t row, uint32_t col, const TCell& cell) override;
    void WriteLabel(std::string& out, uint32_t row, uint32_t col, std::string_view value, const TCell& cell) override;
    void WriteNumber(std::string& out, uint32_t row, uint32_t col, double value, const TCell& cell) override;

    // xl/worksheets/sheetN.xml (xlsx_write_sheet.cpp); text cells go to the shared strings.
    void WriteWorksheet(std::string& out, TsWorksheet& sheet);

private:
    size_t WorksheetSizeBound(const TsWorksheet& sheet, uint32_t firstRow, uint32_t lastRow, uint32_t lastCol) const;

    const TsWorksheet* FCurrentSheet = nullptr;
    TXlsxSharedStringsPart FSharedStrings;
};
