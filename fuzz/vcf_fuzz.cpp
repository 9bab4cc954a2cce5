// Arbitrary bytes as the content of a .vcf file: the reader must never crash, hang or read out of
// bounds, and every row it returns has exactly one cell per header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_file.h"
#include "core/vcf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TTableData table = ReadVcfBytes(bytes);
    for (const TStringArray& row : table.Rows)
        if (row.size() != table.Headers.size()) std::abort();
    if (table.Rows.empty() && !table.Headers.empty()) std::abort();
    // Without folding and soft breaks, the logical lines are exactly the text file's lines.
    for (char& c : bytes)
        if (c == ' ' || c == '\t' || c == '=') c = 'x';
    TStringArray logical = UnfoldVcfText(bytes);
    std::vector<std::string_view> physical = SplitTextLines(bytes);
    if (logical.size() != physical.size()) std::abort();
    for (size_t i = 0; i < physical.size(); ++i)
        if (logical[i] != physical[i]) std::abort();
    return 0;
}
