// Arbitrary bytes as the content of a .vcf file: the reader must never crash, hang or read out of
// bounds, and every row it returns has exactly one cell per header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/vcf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TTableData table = ReadVcfBytes(bytes);
    for (const TStringArray& row : table.Rows)
        if (row.size() != table.Headers.size()) std::abort();
    if (table.Rows.empty() && !table.Headers.empty()) std::abort();
    UnfoldVcfText(bytes);
    return 0;
}
