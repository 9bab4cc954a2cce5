// Fuzz target: the BIFF2 reader on arbitrary bytes (a BIFF2 file is a bare record stream), through
// the workbook's read with that format, then every cell rendered as text.
#include "formats/register_formats.h"
#include "fuzz/biff_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterSpreadFormats();
    TsWorkbook wb;
    try {
        wb.ReadFromStream(std::string_view(reinterpret_cast<const char*>(data), size), sfidBIFF2);
    } catch (const std::exception&) {
    }
    RenderEveryCell(wb);
    return 0;
}
