#pragma once
// Shared by the BIFF fuzz targets: read a bare workbook stream with one reader, then render every
// cell of every sheet as text. Bad input must end in an exception, never a crash, hang or
// out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "fuzz/kept_rows_check.h"
#include "workbook/workbook.h"

inline void RenderEveryCell(TsWorkbook& wb) {
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) {
        TsWorksheet* sheet = wb.GetWorksheetByIndex(i);
        for (const TCell& cell : sheet->Cells()) {
            try {
                sheet->ReadAsText(&cell);
            } catch (const std::exception&) {
            }
        }
    }
}

// Feeds the bytes to Reader as the content of the compound document's workbook stream.
template <class Reader>
int FuzzBiffStream(const uint8_t* data, size_t size) {
    struct TStreamReader : Reader {
        using Reader::Reader;
        void ReadStream(std::string_view stream) { this->InternalReadFromStream(stream); }
    };
    auto read = [&](TsWorkbook& wb) -> std::string {
        try {
            TStreamReader reader(wb);
            reader.ReadStream(std::string_view(reinterpret_cast<const char*>(data), size));
        } catch (const std::exception& e) {
            wb.UpdateCaches();
            return e.what();
        }
        wb.UpdateCaches();
        return "";
    };
    CheckKeptRowsReadAlike(read);
    TsWorkbook wb;
    read(wb);
    RenderEveryCell(wb);
    return 0;
}
