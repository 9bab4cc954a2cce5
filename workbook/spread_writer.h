#pragma once
// Base of every spreadsheet writer. A writer lives for one file operation and builds the whole
// file in a memory buffer (WriteToStream); the caller saves that buffer in one step, so a failure
// while writing never leaves a partial file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell.h"
#include "workbook/spread_reader.h"
#include "workbook/spread_registry.h"

class TsWorkbook;
class TsWorksheet;
class TsCells;

class TsCustomSpreadWriter {
public:
    explicit TsCustomSpreadWriter(TsWorkbook& workbook);
    virtual ~TsCustomSpreadWriter();
    TsCustomSpreadWriter(const TsCustomSpreadWriter&) = delete;
    TsCustomSpreadWriter& operator=(const TsCustomSpreadWriter&) = delete;

    // Logs too many rows/columns to the workbook's ErrorLog; raises Exception
    // "File cannot be written because the name of worksheet "%s" is too long (max %d characters)."
    virtual void CheckLimitations();
    // Builds the whole file into `out` (the caller saves it in one step).
    virtual void WriteToStream(std::string& out) = 0;
    virtual void AddBuiltinNumFormats();  // base: empties the list
    // First and last used row and column; first values 0 instead of unassigned; every value at or
    // beyond the format's maximum becomes the maximum - 1.
    virtual void GetSheetDimensions(TsWorksheet& sheet, uint32_t& firstRow, uint32_t& lastRow, uint32_t& firstCol,
                                    uint32_t& lastCol);
    // Appends each number format's rebuilt string unless an equal one (ignoring case) is listed.
    virtual void ListAllNumFormats();

    // Visits the worksheet's cells row by row, left to right.
    void WriteCellsToStream(std::string& out, const TsWorksheet& sheet);
    // Dispatches one cell by its kind (formula cells to WriteFormula), then its comment.
    virtual void WriteCellToStream(std::string& out, const TsWorksheet& sheet, const TCell& cell);
    // Cell writers; the base versions write nothing.
    virtual void WriteBlank(std::string& out, uint32_t row, uint32_t col, const TCell& cell);
    virtual void WriteBool(std::string& out, uint32_t row, uint32_t col, bool value, const TCell& cell);
    virtual void WriteDateTime(std::string& out, uint32_t row, uint32_t col, double value, const TCell& cell);
    virtual void WriteError(std::string& out, uint32_t row, uint32_t col, TsErrorValue value, const TCell& cell);
    virtual void WriteFormula(std::string& out, uint32_t row, uint32_t col, const TCell& cell);
    virtual void WriteLabel(std::string& out, uint32_t row, uint32_t col, std::string_view value, const TCell& cell);
    virtual void WriteNumber(std::string& out, uint32_t row, uint32_t col, double value, const TCell& cell);

    TsWorkbook& Workbook() const { return FWorkbook; }
    const TsSpreadsheetFormatLimitations& Limitations() const { return FLimitations; }
    const std::vector<std::string>& NumFormatList() const { return FNumFormatList; }

protected:
    TsWorkbook& FWorkbook;
    TsSpreadsheetFormatLimitations FLimitations;
    std::vector<std::string> FNumFormatList;
};
