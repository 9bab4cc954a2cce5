#pragma once
// Writes a workbook as an Office Open XML package (XLSX): every part is generated into memory with
// one streaming pass over each worksheet's cells, then the parts are zipped in a fixed order.
#include <string>
#include <string_view>
#include <vector>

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

private:
    void WriteContentTypes(std::string& out) const;
    void WritePackageRelationships(std::string& out) const;
    void WriteWorkbookRelationships(std::string& out) const;
    void WriteWorkbook(std::string& out) const;
    void WriteStyles(std::string& out) const;
    void WriteCoreProperties(std::string& out) const;
    void WriteWorksheet(std::string& out, TsWorksheet& sheet);
    size_t WorksheetSizeBound(const TsWorksheet& sheet, uint32_t firstRow, uint32_t lastRow, uint32_t lastCol) const;
    void StartSharedStrings();
    std::string_view FinishSharedStrings();
    void AppendFontBody(std::string& out, int fontIndex, bool runFont) const;
    void AppendCellStart(std::string& out, uint32_t row, uint32_t col, const TCell& cell) const;
    void AppendNumberValue(std::string& out, double value) const;
    int NumFormatIdOf(int numberFormatIndex) const;

    const TsWorksheet* FCurrentSheet = nullptr;
    std::string FSharedStrings;  // room for the opening element, then the <si> items in cell-writing order
    uint32_t FSharedStringCount = 0;
};
