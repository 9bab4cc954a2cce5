// Arbitrary bytes as the content of a .vcf file read into the full table: the reader must never
// crash, hang or read out of bounds; it finds the same cards as the property table (one row each),
// no row is wider than the headers, every header and cell is well-formed UTF-8, a preview's rows are
// the first rows of the table, the rows streamed in two passes over a file are the table's rows, and
// every header the layout reads back is written again as it stands, but for case.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "contacts/vocabulary.h"
#include "core/vcard_in/vcf_full_column.h"
#include "core/vcard_in/vcf_full_table.h"
#include "core/vcard_in/vcf_reader.h"
#include "base/charset.h"

namespace {

class TCollectingSink : public TVcfRowSink {
public:
    void Headers(const TStringArray& headers, size_t) override { table.Headers = headers; }
    void Row(TStringArray& row) override { table.Rows.push_back(row); }
    TTableData table;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as a file in memory.
    const int fd = memfd_create("vcf", 0);
    if (fd < 0) std::abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const TTableData table = ReadVcfFullFile(path);
    const TTableData preview = ReadVcfFullFile(path, kVcfMaxTableCells, 2);
    TCollectingSink sink;
    StreamVcfFullFile(path, sink);
    const TTableData& streamed = sink.table;
    if (table.Rows.size() != ReadVcfTable(path).Rows.size()) std::abort();
    close(fd);
    for (const TStringArray& row : table.Rows) {
        if (row.size() > table.Headers.size()) std::abort();
        for (const std::string& cell : row)
            if (!IsValidUtf8(cell)) std::abort();
    }
    for (const std::string& header : table.Headers) {
        if (!IsValidUtf8(header)) std::abort();
        TVcfFullColumn column;
        bool marked = false;
        // Headers are read without regard to case ("фамилия" is the surname column), so a card's
        // property of such a name reads back as the column of that word.
        if (ParseFullColumnHeader(header, column, marked) &&
            FoldContactCase(FullColumnHeader(column)) != FoldContactCase(header) &&
            FoldContactCase(FullColumnHeader(column, true)) != FoldContactCase(header))
            std::abort();
    }
    if (streamed.Headers != table.Headers || streamed.Rows.size() != table.Rows.size()) std::abort();
    for (size_t i = 0; i < table.Rows.size(); ++i) {
        if (streamed.Rows[i].size() != table.Headers.size()) std::abort();
        for (size_t j = 0; j < table.Headers.size(); ++j)
            if (streamed.Rows[i][j] != GetCell(table.Rows[i], static_cast<int64_t>(j))) std::abort();
    }
    if (preview.Headers != table.Headers || preview.Rows.size() != std::min<size_t>(2, table.Rows.size()))
        std::abort();
    for (size_t i = 0; i < preview.Rows.size(); ++i)
        if (preview.Rows[i] != table.Rows[i]) std::abort();
    return 0;
}
