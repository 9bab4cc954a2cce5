// Fuzz target: the BIFF5 reader on an arbitrary workbook stream (the content of the compound
// document's stream), then every cell of every sheet rendered as text. Bad input must end in an
// exception, never a crash, hang or out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "formats/xls/biff5_reader.h"
#include "workbook/workbook.h"

namespace {
class TFuzzReader : public TsSpreadBIFF5Reader {
public:
    using TsSpreadBIFF5Reader::TsSpreadBIFF5Reader;
    void ReadStream(std::string_view stream) { InternalReadFromStream(stream); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TsWorkbook wb;
    try {
        TFuzzReader reader(wb);
        reader.ReadStream(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
    }
    wb.UpdateCaches();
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
