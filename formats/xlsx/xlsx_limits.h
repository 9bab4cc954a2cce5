#pragma once
// What an XLSX worksheet can hold, for the reader and the writer alike.
#include <cstdint>

#include "workbook/spread_reader.h"

inline constexpr uint32_t kXlsxMaxRows = 1048576;
inline constexpr uint32_t kXlsxMaxCols = 16384;
inline constexpr int32_t kXlsxMaxSheetNameLength = 31;
inline constexpr int32_t kXlsxMaxCharsInTextCell = 32767;

inline TsSpreadsheetFormatLimitations XlsxLimitations() {
    TsSpreadsheetFormatLimitations limits;
    limits.MaxRowCount = kXlsxMaxRows;
    limits.MaxColCount = kXlsxMaxCols;
    limits.MaxSheetNameLength = kXlsxMaxSheetNameLength;
    limits.MaxCharsInTextCell = kXlsxMaxCharsInTextCell;
    return limits;
}
