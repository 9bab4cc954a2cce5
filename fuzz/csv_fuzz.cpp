// Arbitrary bytes through the CSV loader, with every combination of options. Besides crashes, hangs
// and out-of-bounds reads it checks the loader's promises: non-blank headers, no row longer than the
// headers, every header and cell well-formed UTF-8 whatever the bytes and the encoding chosen, and
// that a loaded table written back as CSV reads back into the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/csv/csv.h"
#include "core/text_file.h"
#include "base/charset.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SingleColumnBlankCell(const TTableData& table) {
    if (table.Headers.size() != 1) return false;
    for (const TStringArray& row : table.Rows) {
        const std::string& cell = GetCell(row, 0);
        if (IsBlankText(cell) && cell.find_first_of("\r\n") == std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    static const char kDelimiters[] = {0, ';', ',', '\t'};
    static const TTextEncoding kEncodings[] = {TTextEncoding::Auto, TTextEncoding::Utf8,
                                               TTextEncoding::Cp1251};
    static const int32_t kLimits[] = {0, 1, 8};
    TConvertOptions options;
    options.Delimiter = kDelimiters[selector & 3];
    options.FirstRowIsHeader = (selector & 4) != 0;
    options.Encoding = kEncodings[((selector >> 3) & 3) % 3];
    const int32_t maxRows = kLimits[((selector >> 5) & 3) % 3];

    // The copying and the non-copying record readers agree.
    {
        const std::string text = DecodeTextBytes(bytes, options.Encoding);
        const char delimiter = options.Delimiter != 0 ? options.Delimiter : DetectCsvDelimiterInText(text);
        TCsvRecordReader copies(text, delimiter), views(text, delimiter);
        TStringArray copied;
        TFieldViews viewed;
        for (;;) {
            const bool more = copies.Next(copied);
            Check(views.Next(viewed) == more);
            if (!more) break;
            Check(copied.size() == viewed.size());
            for (size_t i = 0; i < copied.size(); ++i) Check(copied[i] == viewed[i]);
        }
    }

    // Reading the file piece by piece finds the same records.
    {
        // In memory (tmpfs): rewriting a disk file on every run would make the target crawl.
        static const std::string path = "/dev/shm/tessaro-csv-fuzz-" + std::to_string(getpid()) + ".csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        TStringMatrix whole;
        {
            const std::string text = DecodeTextBytes(bytes, options.Encoding);
            TCsvRecordReader reader(text, options.Delimiter != 0 ? options.Delimiter : DetectCsvDelimiterInText(text));
            for (TStringArray fields; reader.Next(fields);) whole.push_back(fields);
        }
        static const size_t kPieces[] = {1, 3, 16, 4096};
        TStringMatrix pieces;
        TCsvFileReader reader(path, options, kPieces[(selector >> 6) & 3]);
        for (TFieldViews fields; reader.Next(fields);) pieces.emplace_back(fields.begin(), fields.end());
        Check(pieces == whole);
    }

    TTableData table = ParseCsvTable(bytes, options, maxRows);
    if (table.Rows.empty() && table.Headers.empty()) return 0;
    if (maxRows > 0) Check(table.Rows.size() <= static_cast<size_t>(maxRows));
    for (const std::string& header : table.Headers) Check(!IsBlankText(header));
    for (const TStringArray& row : table.Rows) Check(row.size() <= table.Headers.size());
    for (const std::string& header : table.Headers) Check(IsValidUtf8(header));
    for (const TStringArray& row : table.Rows)
        for (const std::string& cell : row) Check(IsValidUtf8(cell));

    // Our own output must read back into the same table (a blank cell alone on its line would be a
    // blank line, which readers skip, so that one shape is left out).
    if (SingleColumnBlankCell(table)) return 0;
    TConvertOptions back;
    back.Delimiter = ';';
    back.FirstRowIsHeader = true;
    back.Encoding = TTextEncoding::Utf8;
    TTableData again = ParseCsvTable(FormatCsvText(table, ';'), back, 0);
    Check(again.Headers == table.Headers);
    Check(again.Rows.size() == table.Rows.size());
    for (size_t i = 0; i < table.Rows.size(); ++i) {
        TStringArray padded = table.Rows[i];
        padded.resize(table.Headers.size());
        Check(again.Rows[i] == padded);
    }
    return 0;
}
