// Fuzz target: the BIFF3 and BIFF4 readers on arbitrary bytes (a bare record stream; the first
// byte chooses the version and the BOF record that the stream starts with, so that the input
// reaches the records behind it), through the workbook's read with that format, then every cell
// rendered as text.
#include "formats/register_formats.h"
#include "fuzz/biff_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterSpreadFormats();
    if (size < 1) return 0;
    const bool biff4 = (data[0] & 1) != 0;
    const bool workbook = (data[0] & 2) != 0;
    // BOF: id, size 6, version, substream type (worksheet or BIFF4 workbook globals), unused.
    std::string stream = {static_cast<char>(0x09), static_cast<char>(biff4 ? 0x04 : 0x02), 6, 0, 0, 0,
                          0, static_cast<char>(workbook ? 0x01 : 0x00), 0, 0};
    if (!workbook) stream[6] = 0x10;
    stream.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    TsWorkbook wb;
    try {
        wb.ReadFromStream(stream, biff4 ? sfidBIFF4 : sfidBIFF3);
    } catch (const std::exception&) {
    }
    RenderEveryCell(wb);
    return 0;
}
