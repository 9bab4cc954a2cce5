// Arbitrary bytes as the content of a .vcf file: the reader must never crash, hang or read out of
// bounds; every row it returns has exactly one cell per header, every header and cell is
// well-formed UTF-8 whatever the bytes, a preview's rows are the first rows of the table, and the
// table read in two passes holds what one pass over all the cards finds (its first pass giving the
// same names however the text is cut into parts).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_file.h"
#include "core/vcard_in/vcf_reader.h"
#include "base/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TTableData table = ReadVcfBytes(bytes);
    for (const TStringArray& row : table.Rows)
        if (row.size() != table.Headers.size()) std::abort();
    if (table.Rows.empty() && !table.Headers.empty()) std::abort();
    for (const std::string& header : table.Headers)
        if (!IsValidUtf8(header)) std::abort();
    for (const TStringArray& row : table.Rows)
        for (const std::string& cell : row)
            if (!IsValidUtf8(cell)) std::abort();
    {
        // The same table from one pass that keeps every field.
        const bool unicode = bytes.size() >= 2 && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"));
        const std::string text = DecodeByteOrderMark(bytes);
        // The names counted in parts (as a large file's are, on several threads) are those of one reading.
        bool oneUtf8 = false, partsUtf8 = true;
        const TVcfCards one = ScanVcfNames(text, unicode, 1, oneUtf8);
        const TVcfCards parts = ScanVcfNames(text, unicode, 2 + size % 5, partsUtf8);
        if (parts.Names != one.Names || parts.CardCount != one.CardCount || partsUtf8 != oneUtf8) std::abort();
        if (one.CardCount != table.Rows.size()) std::abort();
        TVcfCards cards = ParseVcfText(text, unicode);
        if (cards.CardCount != table.Rows.size()) std::abort();
        TStringArray names = cards.Names;
        OrderVcfColumns(names);
        if (cards.CardCount > 0 && names != table.Headers) std::abort();
        for (const TVcfField& field : cards.Fields) {
            const auto at = std::find(table.Headers.begin(), table.Headers.end(), cards.Names[field.Column]);
            if (at == table.Headers.end() || table.Rows[field.Card][static_cast<size_t>(at - table.Headers.begin())] !=
                                                 field.Value)
                std::abort();
        }
    }
    TTableData preview = ReadVcfBytes(bytes, kVcfMaxTableCells, 2);
    if (preview.Headers != table.Headers || preview.Rows.size() != std::min<size_t>(2, table.Rows.size()))
        std::abort();
    for (size_t i = 0; i < preview.Rows.size(); ++i)
        if (preview.Rows[i] != table.Rows[i]) std::abort();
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
