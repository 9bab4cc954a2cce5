// Arbitrary bytes as the content of a .vcf file: the reader must never crash, hang or read out of
// bounds; every row it returns has exactly one cell per header, every header and cell is
// well-formed UTF-8 whatever the bytes, a preview's rows are the first rows of the table, and the
// table read in two passes holds what one pass over all the cards finds (its first pass giving the
// same names however the text is cut into parts and pieces).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "base/charset.h"
#include "base/file_pieces.h"
#include "core/text_file.h"
#include "core/vcard_in/vcf_card_fields.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/vcard_in/vcf_names_pass.h"
#include "core/vcard_in/vcf_reader.h"

namespace {

// The text's lines split at CR LF, LF and CR one byte at a time: the plain reference for the line
// reader, which finds breaks a block at a time.
std::vector<std::string_view> PhysicalLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TStringArray LogicalLines(std::string_view text) {
    TStringArray lines;
    TVcfLineReader reader(text);
    for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const int fd = memfd_create("vcf", 0);
    if (fd < 0) std::abort();
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const TTableData table = ReadVcfTable(path);
    const TTableData preview = ReadVcfTable(path, kVcfMaxTableCells, 2);
    close(fd);
    for (const TStringArray& row : table.Rows)
        if (row.size() != table.Headers.size()) std::abort();
    if (table.Rows.empty() && !table.Headers.empty()) std::abort();
    for (const std::string& header : table.Headers)
        if (!IsValidUtf8(header)) std::abort();
    for (const TStringArray& row : table.Rows)
        for (const std::string& cell : row)
            if (!IsValidUtf8(cell)) std::abort();
    if (preview.Headers != table.Headers || preview.Rows.size() != std::min<size_t>(2, table.Rows.size()))
        std::abort();
    for (size_t i = 0; i < preview.Rows.size(); ++i)
        if (preview.Rows[i] != table.Rows[i]) std::abort();
    {
        const bool unicode = bytes.size() >= 2 && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"));
        const std::string text = DecodeByteOrderMark(bytes);
        // The names counted in parts (as a large file's are, on several threads), in small pieces,
        // are those of one reading.
        bool oneUtf8 = false, partsUtf8 = true;
        const TVcfCards one = ScanVcfNames(TPieceSource{text}, unicode, 1, oneUtf8);
        const TVcfCards parts = ScanVcfNames(TPieceSource{text, nullptr, 1 + size % 61}, unicode, 2 + size % 5, partsUtf8);
        if (parts.Names != one.Names || parts.CardCount != one.CardCount || partsUtf8 != oneUtf8) std::abort();
        if (one.CardCount != table.Rows.size()) std::abort();
        // The same table from one pass that keeps every field.
        TVcfCardReader reader(unicode, unicode || IsValidUtf8(text));
        for (const std::string& line : LogicalLines(text)) reader.Line(line);
        const TVcfCards cards = reader.Finish();
        if (cards.CardCount != table.Rows.size()) std::abort();
        TStringArray names = cards.Names, headers = table.Headers;
        std::sort(names.begin(), names.end());
        std::sort(headers.begin(), headers.end());
        if (cards.CardCount > 0 && names != headers) std::abort();
        for (const TVcfField& field : cards.Fields) {
            const auto at = std::find(table.Headers.begin(), table.Headers.end(), cards.Names[field.Column]);
            if (at == table.Headers.end() || table.Rows[field.Card][static_cast<size_t>(at - table.Headers.begin())] !=
                                                 field.Value)
                std::abort();
        }
    }
    // Without folding and soft breaks, the logical lines are exactly the text file's lines.
    for (char& c : bytes)
        if (c == ' ' || c == '\t' || c == '=') c = 'x';
    TStringArray logical = LogicalLines(bytes);
    std::vector<std::string_view> physical = PhysicalLines(bytes);
    if (logical.size() != physical.size()) std::abort();
    for (size_t i = 0; i < physical.size(); ++i)
        if (logical[i] != physical[i]) std::abort();
    return 0;
}
