#pragma once
// Base of every spreadsheet reader. A reader lives for one file operation: the workbook creates it
// through the registry, calls ReadFromStream with the file's bytes (files are read whole), and
// frees it, also after an exception.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/noncopyable.h"
#include "workbook/cell_format.h"
#include "workbook/spread_registry.h"

class TsWorkbook;
class TsWorksheet;

// What a file format can hold. Readers set their own values.
struct TsSpreadsheetFormatLimitations {
    uint32_t MaxRowCount = 65536;
    uint32_t MaxColCount = 256;
    int32_t MaxPaletteSize = 2147483647;
    int32_t MaxSheetNameLength = 2147483647;
    int32_t MaxCharsInTextCell = 2147483647;
};

class TsCustomSpreadReader : private TNonCopyable {
public:
    explicit TsCustomSpreadReader(TsWorkbook& workbook);
    virtual ~TsCustomSpreadReader();

    // Reads the whole file's bytes into the workbook.
    virtual void ReadFromStream(std::string_view data) = 0;
    // Fills the number-format string list with the format's built-in strings (base: empties it).
    virtual void AddBuiltinNumFormats();

    // Row and column clean-up, called by readers at the end of each worksheet.
    void FixCols(TsWorksheet& sheet);
    void FixRows(TsWorksheet& sheet);

    TsWorkbook& Workbook() const { return FWorkbook; }
    const TsSpreadsheetFormatLimitations& Limitations() const { return FLimitations; }

protected:
    TsWorkbook& FWorkbook;
    TsSpreadsheetFormatLimitations FLimitations;
    // Number-format strings indexed by the file's number-format numbers.
    std::vector<std::string> FNumFormatList;
    // The file's cell formats, when the concrete reader keeps its own list (it creates it).
    std::unique_ptr<TsCellFormatList> FCellFormatList;
};
