// Arbitrary bytes as the content of a .vcf file read into the full table: the reader must never
// crash, hang or read out of bounds; it finds the same cards as the property table (one row each),
// no row is wider than the headers, every header and cell is well-formed UTF-8, a preview's rows are
// the first rows of the table, and every header the layout reads back is written again as it stands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/vcf_full_column.h"
#include "core/vcf_full_table.h"
#include "core/vcf_reader.h"
#include "workbook/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const TTableData table = ReadVcfFullBytes(bytes);
    if (table.Rows.size() != ReadVcfBytes(bytes).Rows.size()) std::abort();
    for (const TStringArray& row : table.Rows) {
        if (row.size() > table.Headers.size()) std::abort();
        for (const std::string& cell : row)
            if (!IsValidUtf8(cell)) std::abort();
    }
    for (const std::string& header : table.Headers) {
        if (!IsValidUtf8(header)) std::abort();
        TVcfFullColumn column;
        bool marked = false;
        if (ParseFullColumnHeader(header, column, marked) && FullColumnHeader(column) != header &&
            FullColumnHeader(column, true) != header)
            std::abort();
    }
    const TTableData preview = ReadVcfFullBytes(bytes, kVcfMaxTableCells, 2);
    if (preview.Headers != table.Headers || preview.Rows.size() != std::min<size_t>(2, table.Rows.size()))
        std::abort();
    for (size_t i = 0; i < preview.Rows.size(); ++i)
        if (preview.Rows[i] != table.Rows[i]) std::abort();
    return 0;
}
