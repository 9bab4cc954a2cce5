// Arbitrary bytes as the content of a .vcf file written in the layouts Google, Outlook and
// Thunderbird import: the writer must never crash, hang or read out of bounds; every table has the
// layout's header row, each row one cell per header, every cell well-formed UTF-8, and a preview's
// rows are the first rows of the table.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "base/charset.h"
#include "core/tables/import_layouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("vcf", 0);
    if (fd < 0) std::abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (const TVcfTableLayout layout : {TVcfTableLayout::Google, TVcfTableLayout::Outlook, TVcfTableLayout::Thunderbird}) {
        const TTableData table = ReadImportLayoutFile(path, layout);
        const TTableData preview = ReadImportLayoutFile(path, layout, 2);
        if (table.Rows.empty()) {
            if (!table.Headers.empty() || !preview.Rows.empty()) std::abort();
            continue;
        }
        if (table.Headers != ImportLayoutHeaders(layout)) std::abort();
        for (const TStringArray& row : table.Rows) {
            if (row.size() != table.Headers.size()) std::abort();
            for (const std::string& cell : row)
                if (!IsValidUtf8(cell)) std::abort();
        }
        if (preview.Rows.size() != std::min<size_t>(2, table.Rows.size())) std::abort();
        for (size_t i = 0; i < preview.Rows.size(); ++i)
            if (preview.Rows[i] != table.Rows[i]) std::abort();
    }
    close(fd);
    return 0;
}
