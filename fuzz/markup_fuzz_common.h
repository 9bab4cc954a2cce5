#pragma once
// The checks the fuzz targets of the text-markup readers (HTML, Excel 2003 XML) share: arbitrary
// bytes through the reader's content check and through the reader; a read that succeeds must
// succeed as a preview (keeping the first row only) and as a read of the first sheet alone, with
// the same sheets and, for that sheet, the same cells and texts; every cell renders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "formats/register_formats.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

// Every cell of a sheet with its place and text, in the store's order; rows from `from` on only.
inline std::string SheetCellsText(const TsWorksheet& sheet, uint32_t from = 0) {
    std::string out;
    for (const TCell& cell : sheet.Cells())
        if (cell.Row >= from) out += std::to_string(cell.Row) + ':' + std::to_string(cell.Col) + '=' + sheet.ReadAsText(&cell) + '\n';
    return out;
}

// Reads the bytes as the request asks; a failure ends the run as a finding.
inline void ReadOrAbort(TsWorkbook& workbook, std::string_view bytes, TsSpreadFormatID id, const TsReadRequest& request) {
    try {
        workbook.ReadFromStream(bytes, id, request);
        workbook.ReadAllRows();
    } catch (const std::exception&) {
        std::abort();
    }
}

inline int FuzzMarkupReader(const uint8_t* data, size_t size, TsSpreadFormatID id, bool (*check)(std::string_view)) {
    RegisterSpreadFormats();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)check(bytes);
    TsWorkbook whole;
    try {
        whole.ReadFromStream(bytes, id);
    } catch (const std::exception&) {
        return 0;
    }
    const int sheets = whole.GetWorksheetCount();
    TsWorkbook preview, first;
    ReadOrAbort(preview, bytes, id, {.FirstRows = 1});
    ReadOrAbort(first, bytes, id, {.Sheet = 0});
    if (preview.GetWorksheetCount() != sheets || first.GetWorksheetCount() != sheets) std::abort();
    for (int i = 0; i < sheets; ++i) {
        const std::string cells = SheetCellsText(*whole.GetWorksheetByIndex(i));
        if (!SheetCellsText(*preview.GetWorksheetByIndex(i), 1).empty()) std::abort();
        if (i == 0 && SheetCellsText(*first.GetWorksheetByIndex(0)) != cells) std::abort();
    }
    return 0;
}
