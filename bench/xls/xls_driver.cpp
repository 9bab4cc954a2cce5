// Stand-in for tessaro-convert while XLS input is not wired into the converter: reads a workbook
// through the format registry (detection, the BIFF readers) and writes the text of every cell of
// the first sheet as ';'-separated CSV, quoting like the converter's CSV writer.
// Usage: xls_driver INPUT.xls OUTPUT.csv
#include <cstdio>
#include <fstream>
#include <exception>
#include <string>

#include "formats/register_formats.h"
#include "base/file_bytes.h"
#include "workbook/workbook.h"

namespace {
void AppendField(std::string& out, const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xls_driver INPUT OUTPUT\n");
        return 2;
    }
    try {
        RegisterSpreadFormats();
        TsWorkbook wb;
        wb.ReadFromStream(LoadFileBytes(argv[1]), argv[1]);
        TsWorksheet* sheet = wb.GetWorksheetByIndex(0);
        std::string out;
        if (sheet != nullptr) {
            const uint32_t lastRow = sheet->GetLastRowIndex();
            const uint32_t lastCol = sheet->GetLastColIndex();
            out.reserve(static_cast<size_t>(lastRow + 1) * 128);
            for (uint32_t r = 0; r <= lastRow; ++r) {
                for (uint32_t c = 0; c <= lastCol; ++c) {
                    if (c > 0) out += ';';
                    AppendField(out, sheet->ReadAsText(r, c));
                }
                out += '\n';
            }
        }
        std::ofstream(argv[2], std::ios::binary | std::ios::trunc) << out;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
