// Fuzz target: the BIFF2 reader on arbitrary bytes (a BIFF2 file is a bare record stream), through
// the workbook's read with that format, then every cell rendered as text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "formats/register_formats.h"
#include "workbook/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterSpreadFormats();
    TsWorkbook wb;
    try {
        wb.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidBIFF2);
    } catch (const std::exception&) {
    }
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) {
        TsWorksheet* sheet = wb.GetWorksheetByIndex(i);
        for (const TCell& cell : sheet->Cells()) {
            try {
                sheet->ReadAsText(&cell);
            } catch (const std::exception&) {
            }
        }
    }
    return 0;
}
