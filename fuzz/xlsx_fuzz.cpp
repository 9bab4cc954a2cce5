// Arbitrary bytes through the XLSX reader (the stream entry the format registry uses), then every
// cell of every sheet rendered as the converter would. A read of the first sheet's cells only must
// succeed whenever the complete read does, with the same cells in that sheet; so must a preview's,
// and a read of that sheet in batches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "formats/register_formats.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterSpreadFormats();
    TsWorkbook workbook;
    try {
        workbook.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidOOXML);
    } catch (const std::exception&) {
        return 0;
    }
    // A preview keeps the first row and reads an XLSX sheet no further than the first row past it,
    // so its extents and the errors later in the part are not those of a complete read (the rows
    // target compares the cells); it must succeed whenever the complete read does, keeping no more.
    {
        TsWorkbook preview;
        preview.SetRequest({.FirstRows = 1});
        try {
            preview.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidOOXML);
        } catch (const std::exception&) {
            std::abort();
        }
        if (preview.GetWorksheetCount() != workbook.GetWorksheetCount()) std::abort();
        for (int i = 0; i < preview.GetWorksheetCount(); ++i)
            for (const TCell& cell : preview.GetWorksheetByIndex(i)->Cells())
                if (cell.Row != 0) std::abort();
    }
    TsWorkbook first;
    first.SetRequest({.Sheet = 0});
    try {
        first.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidOOXML);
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
            if (other == nullptr || other->ContentKind != cell.ContentKind || other->FormatIndex != cell.FormatIndex)
                std::abort();
        }
    }
    // The first sheet's rows handed out batch by batch, as a conversion reads them: the cells and
    // texts of the whole read, and (a workbook of one sheet) the same log at the end.
    if (workbook.GetWorksheetCount() > 0) {
        TsWorkbook batches;
        batches.SetRequest({.Sheet = 0});
        const TsWorksheet* a = workbook.GetWorksheetByIndex(0);
        uint64_t cells = 0;
        try {
            batches.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidOOXML);
            const TsWorksheet* b = batches.GetWorksheetByIndex(0);
            auto compare = [&] {
                for (const TCell& cell : b->Cells()) {
                    ++cells;
                    const TCell* other = a->FindCell(cell.Row, cell.Col);
                    if (other == nullptr || b->ReadAsText(&cell) != a->ReadAsText(other)) std::abort();
                }
            };
            compare();  // the whole sheet, when its shape has it read whole
            while (batches.ReadMoreRows(true)) compare();
        } catch (const std::exception&) {
            std::abort();
        }
        if (cells != a->GetCellCount()) std::abort();
        if (workbook.GetWorksheetCount() == 1 && batches.ErrorLog() != workbook.ErrorLog()) std::abort();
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
