#pragma once
// The checks the fuzz targets of the text-markup readers (HTML, Excel 2003 XML) share: arbitrary
// bytes through the reader's content check and through the reader; a read that succeeds must
// succeed as a preview (keeping the first row only) and as a read of the first sheet alone, with
// the same sheets and, for that sheet, the same cells and texts; every cell renders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "formats/register_formats.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

inline int FuzzMarkupReader(const uint8_t* data, size_t size, TsSpreadFormatID id, bool (*check)(std::string_view)) {
    RegisterSpreadFormats();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)check(bytes);
    TsWorkbook workbook;
    try {
        workbook.ReadFromStream(bytes, id);
    } catch (const std::exception&) {
        return 0;
    }
    TsWorkbook preview;
    preview.SetRequest({.FirstRows = 1});
    try {
        preview.ReadFromStream(bytes, id);
    } catch (const std::exception&) {
        std::abort();
    }
    if (preview.GetWorksheetCount() != workbook.GetWorksheetCount()) std::abort();
    for (int i = 0; i < preview.GetWorksheetCount(); ++i)
        for (const TCell& cell : preview.GetWorksheetByIndex(i)->Cells())
            if (cell.Row != 0) std::abort();
    TsWorkbook first;
    first.SetRequest({.Sheet = 0});
    try {
        first.ReadFromStream(bytes, id);
        first.ReadAllRows();
    } catch (const std::exception&) {
        std::abort();
    }
    if (first.GetWorksheetCount() != workbook.GetWorksheetCount()) std::abort();
    if (workbook.GetWorksheetCount() > 0) {
        const TsWorksheet* a = workbook.GetWorksheetByIndex(0);
        const TsWorksheet* b = first.GetWorksheetByIndex(0);
        if (a->GetCellCount() != b->GetCellCount()) std::abort();
        for (const TCell& cell : a->Cells()) {
            const TCell* other = b->FindCell(cell.Row, cell.Col);
            if (other == nullptr || a->ReadAsText(&cell) != b->ReadAsText(other)) std::abort();
        }
    }
    for (int i = 0; i < workbook.GetWorksheetCount(); ++i) {
        const TsWorksheet* sheet = workbook.GetWorksheetByIndex(i);
        for (const TCell& cell : sheet->Cells()) (void)sheet->ReadAsText(&cell);
    }
    return 0;
}
