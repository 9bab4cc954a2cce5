// Arbitrary bytes through the XLSX reader (the stream entry the format registry uses), then every
// cell of every sheet rendered as the converter would. A read of the first sheet's cells only must
// succeed whenever the complete read does, with the same cells in that sheet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "formats/register_formats.h"
#include "fuzz/kept_rows_check.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterSpreadFormats();
    CheckKeptRowsReadAlike([&](TsWorkbook& wb) -> std::string {
        try {
            wb.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidOOXML);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    });
    TsWorkbook workbook;
    try {
        workbook.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidOOXML);
    } catch (const std::exception&) {
        return 0;
    }
    TsWorkbook first;
    first.CellsOfSheet = 0;
    try {
        first.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidOOXML);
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
            if (other == nullptr || other->ContentKind != cell.ContentKind || other->FormatIndex != cell.FormatIndex)
                std::abort();
        }
    }
    for (int i = 0; i < workbook.GetWorksheetCount(); ++i) {
        TsWorksheet* sheet = workbook.GetWorksheetByIndex(i);
        uint32_t lastRow = sheet->GetLastRowIndex(), lastCol = sheet->GetLastColIndex();
        if (uint64_t(lastRow + 1) * (uint64_t(lastCol) + 1) > 100000) continue;
        for (uint32_t r = 0; r <= lastRow; ++r)
            for (uint32_t c = 0; c <= lastCol; ++c) (void)sheet->ReadAsText(r, c);
    }
    return 0;
}
