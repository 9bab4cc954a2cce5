#pragma once
// Writing ZIP archives: an ordered list of named entries becomes a complete archive, handed to a
// sink piece by piece or collected in memory. Each entry is deflated (raw deflate) and kept deflated
// only when that is shorter, unless it comes deflated already; ZIP64 records are written when sizes,
// offsets or the entry count need them.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xlsx/zip_entry.h"

class TZipFileEntries {
public:
    // Appends an entry whose bytes are `source` (not copied: it must live until the archive is saved).
    TZipFileEntry& AddFileEntry(std::string_view source, std::string archiveName);
    // Appends an entry deflated already (raw deflate in pieces, in order; not copied either): `size`
    // bytes whose CRC-32 is `crc32` once inflated.
    TZipFileEntry& AddDeflatedEntry(std::vector<std::string_view> pieces, uint32_t crc32, uint64_t size,
                                    std::string archiveName);

    size_t Count() const { return FItems.size(); }
    TZipFileEntry& operator[](size_t i) { return FItems[i]; }
    const TZipFileEntry& operator[](size_t i) const { return FItems[i]; }

private:
    std::deque<TZipFileEntry> FItems;
};

// Receives the bytes of an archive in order.
using TZipSink = std::function<void(std::string_view)>;

class TZipper {
public:
    TZipFileEntries Entries;
    // Names are written as UTF-8 with the language-encoding flag (bit 11) when set.
    bool UseLanguageEncoding = false;

    // Hands the whole archive to the sink, record by record. No entries: nothing.
    void SaveToSink(const TZipSink& sink);
    // Replaces out's content with the whole archive. No entries: out stays empty.
    void SaveToStream(std::string& out);
};
