#include "formats/xlsx/zip_format.h"
#include "formats/xlsx/zip_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include <libdeflate.h>
#include <zlib.h>

#include "base/ascii_case.h"
#include "base/file_bytes.h"

namespace {

constexpr size_t kEndSearchWindow = 65536 + kZipEndSize + 128;
constexpr uint64_t kMaxOffset = 0x7FFFFFFFFFFFFFFFull;
constexpr uint64_t kMaxEntries = 2147483647;
// Entries that claim to inflate beyond both of these are refused unread.
constexpr uint64_t kLargeEntry = uint64_t(256) << 20;
constexpr uint64_t kSuspectRatio = 100;
// Deflate cannot expand by more than this factor (a 258-byte match per 2 bits, plus block overhead).
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr const char* kBadDeflateData = "invalid or incomplete deflate data";

uint16_t Get16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
uint32_t Get32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
uint64_t Get64(const char* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

void CheckOffset(uint64_t offset) {
    if (offset > kMaxOffset)
        throw EZipError("Position/offset " + std::to_string(offset) + " is larger than maximum supported " +
                        std::to_string(kMaxOffset) + ".");
}

// Applies a ZIP64 extended-information block. A block of 28 bytes or more holds all fields at fixed
// places and only its non-zero values count; a shorter block holds, in order, just the fields whose
// 32-bit counterparts are 0xFFFFFFFF.
void ApplyZip64Block(const char* data, size_t size, uint64_t& uncompressed, uint64_t& compressed,
                     uint64_t* offset) {
    if (size >= 28) {
        if (uint64_t v = Get64(data)) uncompressed = v;
        if (uint64_t v = Get64(data + 8)) compressed = v;
        if (uint64_t v = Get64(data + 16); v && offset) {
            CheckOffset(v);
            *offset = v;
        }
        return;
    }
    size_t pos = 0;
    auto take = [&](uint64_t& field) {
        if (field != 0xFFFFFFFFu || pos + 8 > size) return;
        field = Get64(data + pos);
        pos += 8;
    };
    take(uncompressed);
    take(compressed);
    if (offset) {
        uint64_t before = *offset;
        take(*offset);
        if (*offset != before) CheckOffset(*offset);
    }
}

class TArchiveWalker {
public:
    TArchiveWalker(std::string_view archive, const std::string& name) : FData(archive), FName(name) {}

    // Calls visit for every central directory entry, in order, once the whole directory has been
    // read and found sound.
    void ForEachEntry(const std::function<void(TFullZipFileEntry&)>& visit) {
        uint64_t start = 0, count = 0;
        LocateDirectory(start, count);
        // Every central header takes 46 bytes, so a count the directory cannot hold is corrupt.
        if (count > (FData.size() - std::min<uint64_t>(start, FData.size())) / kZipCentralSize) Corrupt();
        std::vector<TFullZipFileEntry> entries(static_cast<size_t>(count));
        uint64_t pos = start;
        for (TFullZipFileEntry& entry : entries) pos = ReadCentralHeader(pos, entry);
        CheckNoOverlap(entries);
        for (TFullZipFileEntry& entry : entries) visit(entry);
    }

    // Where an entry's data is and how it is stored, after the checks of its local header.
    struct TEntryData {
        uint16_t Method = 0;
        uint64_t Start = 0;
        uint64_t Compressed = 0;
        uint64_t Uncompressed = 0;
        uint32_t ExpectedCrc = 0;
    };

    TEntryData Locate(const TFullZipFileEntry& entry, const std::string& name) const {
        TEntryData d;
        uint64_t at = entry.LocalHeaderOffset;
        if (at > FData.size() || FData.size() - at < kZipLocalSize) Corrupt();
        const char* h = FData.data() + at;
        if (Get32(h) != kZipLocalSig) Corrupt();
        uint16_t flags = Get16(h + 6);
        d.Method = Get16(h + 8);
        uint32_t crc = Get32(h + 14);
        d.Compressed = Get32(h + 18);
        d.Uncompressed = Get32(h + 22);
        uint16_t nameLen = Get16(h + 26);
        uint16_t extraLen = Get16(h + 28);
        if ((flags & 0x0008) != 0) {
            crc = entry.CRC32;
            d.Compressed = entry.CompressedSize;
            d.Uncompressed = entry.Size;
        }
        uint64_t extraStart = at + kZipLocalSize + nameLen;
        if (extraStart + extraLen > FData.size()) Corrupt();
        WalkExtra(FData.data() + extraStart, extraLen, [&](uint16_t id, const char* data, size_t size) {
            if (id == 0x0001) ApplyZip64Block(data, size, d.Uncompressed, d.Compressed, nullptr);
        });
        d.ExpectedCrc = crc != 0 ? crc : entry.CRC32;
        if ((flags & 0x0001) != 0)
            throw EZipError("Cannot unzip item \"" + name + "\" : encryption is not supported.");
        if ((flags & 0x0020) != 0)
            throw EZipError("Cannot unzip item \"" + name + "\" : Patch sets are not supported.");
        d.Start = extraStart + extraLen;
        if (d.Method != 0 && d.Method != 8) throw EZipError("Unsupported compression format " + std::to_string(d.Method));
        if (d.Start > FData.size() || d.Compressed > FData.size() - d.Start) Corrupt();
        if (d.Method == 8) {
            // A size deflate cannot reach from these bytes is a lie; a huge size at a ratio that only
            // crafted data reaches is refused before anything is inflated.
            if (d.Uncompressed > kMaxDeflateRatio * d.Compressed) Corrupt();
            if (d.Uncompressed > kLargeEntry && d.Uncompressed > kSuspectRatio * d.Compressed) Corrupt();
        }
        return d;
    }

    // Appends the entry's bytes to dest.
    void Extract(const TFullZipFileEntry& entry, std::string& dest) {
        if (entry.IsDirectory() || entry.IsLink()) return;
        const std::string name = entry.ArchiveFileName();
        const TEntryData d = Locate(entry, name);
        if (d.Method == 0) {
            if (d.Compressed == 0) return;
            dest.append(FData.data() + d.Start, static_cast<size_t>(d.Compressed));
        } else {
            Inflate(FData.substr(static_cast<size_t>(d.Start), static_cast<size_t>(d.Compressed)),
                    static_cast<size_t>(d.Uncompressed), d.ExpectedCrc, name, dest);
        }
    }

public:
    [[noreturn]] void Corrupt() const { throw EZipError(FName.empty() ? "Corrupt ZIP file." : "Corrupt ZIP file " + FName + "."); }

private:
    // Entries whose bytes overlap (several directory entries sharing one piece of data, the layout of
    // a zip bomb) make the archive corrupt. An entry spans at least its 30-byte local header and its
    // compressed data, which is never more than it really occupies.
    void CheckNoOverlap(const std::vector<TFullZipFileEntry>& entries) const {
        std::vector<std::pair<uint64_t, uint64_t>> spans;
        spans.reserve(entries.size());
        for (const TFullZipFileEntry& e : entries)
            spans.emplace_back(e.LocalHeaderOffset, SaturatingAdd(e.LocalHeaderOffset + kZipLocalSize, e.CompressedSize));
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            if (spans[i].first < spans[i - 1].second) Corrupt();
    }

    // Offset of the end record, or npos when there is none.
    size_t FindEndRecord() const {
        const size_t size = FData.size();
        if (size < kZipEndSize) return std::string_view::npos;
        size_t last = size - kZipEndSize;
        if (Get32(FData.data() + last) == kZipEndSig && Get16(FData.data() + last + 20) == 0) return last;
        size_t windowStart = size - std::min(kEndSearchWindow, size);
        for (size_t p = last + 1; p-- > windowStart;) {
            if (Get32(FData.data() + p) != kZipEndSig) continue;
            if (p + kZipEndSize + Get16(FData.data() + p + 20) <= size) return p;
        }
        return std::string_view::npos;
    }

    void LocateDirectory(uint64_t& start, uint64_t& count) {
        size_t end = FindEndRecord();
        if (end == std::string_view::npos || end == 0) Corrupt();
        const char* e = FData.data() + end;
        uint64_t onDisk = Get16(e + 8);
        uint64_t total = Get16(e + 10);
        start = Get32(e + 16);
        if (end >= kZip64LocatorSize && Get32(e - kZip64LocatorSize) == kZip64LocatorSig) {
            uint64_t at = Get64(e - kZip64LocatorSize + 8);
            CheckOffset(at);
            if (at > FData.size() || FData.size() - at < kZip64EndSize) Corrupt();
            const char* z = FData.data() + at;
            if (Get32(z) != kZip64EndSig) Corrupt();
            uint64_t zOnDisk = Get64(z + 24);
            uint64_t zTotal = Get64(z + 32);
            uint64_t zStart = Get64(z + 48);
            if (zStart != 0) start = zStart;
            if (zTotal != 0) {
                onDisk = zOnDisk;
                total = zTotal;
            }
        }
        if (onDisk != total) throw EZipError("A central directory split over multiple disks is unsupported.");
        if (total > kMaxEntries)
            throw EZipError("Encountered " + std::to_string(total) + " file entries; maximum supported is " +
                            std::to_string(kMaxEntries) + ".");
        CheckOffset(start);
        count = total;
    }

    template <typename F>
    void WalkExtra(const char* extra, size_t size, F&& onBlock) const {
        size_t pos = 0;
        while (pos + 4 <= size) {
            uint16_t id = Get16(extra + pos);
            uint16_t len = Get16(extra + pos + 2);
            if (pos + 4 + len > size) break;  // a block running past the field ends the walk
            onBlock(id, extra + pos + 4, len);
            pos += 4 + len;
        }
    }

    uint64_t ReadCentralHeader(uint64_t pos, TFullZipFileEntry& entry) {
        if (pos > FData.size() || FData.size() - pos < kZipCentralSize) Corrupt();
        const char* h = FData.data() + pos;
        if (Get32(h) != kZipCentralSig) Corrupt();
        uint16_t madeBy = Get16(h + 4);
        entry.BitFlags = Get16(h + 8);
        entry.CompressMethod = Get16(h + 10);
        uint16_t dosTime = Get16(h + 12);
        uint16_t dosDate = Get16(h + 14);
        entry.CRC32 = Get32(h + 16);
        entry.CompressedSize = Get32(h + 20);
        entry.Size = Get32(h + 24);
        uint16_t nameLen = Get16(h + 28);
        uint16_t extraLen = Get16(h + 30);
        uint16_t commentLen = Get16(h + 32);
        uint32_t external = Get32(h + 38);
        entry.LocalHeaderOffset = Get32(h + 42);
        uint64_t next = pos + kZipCentralSize + nameLen + extraLen + commentLen;
        if (next > FData.size()) Corrupt();
        std::string_view name = FData.substr(static_cast<size_t>(pos + kZipCentralSize), nameLen);
        entry.SetArchiveFileName(std::string(name));
        if ((entry.BitFlags & 0x0800) != 0) entry.SetUTF8ArchiveFileName(std::string(name));
        entry.OS = static_cast<uint8_t>(madeBy >> 8);
        entry.Attributes = entry.OS == kZipHostUnix ? (external >> 16) : external;
        entry.DateTime = DosToZipDateTime(dosDate, dosTime);
        WalkExtra(h + kZipCentralSize + nameLen, extraLen, [&](uint16_t id, const char* data, size_t size) {
            if (id == 0x0001) {
                ApplyZip64Block(data, size, entry.Size, entry.CompressedSize, &entry.LocalHeaderOffset);
            } else if (id == 0x7075 && size >= 5 && static_cast<unsigned char>(data[0]) == 1 &&
                       Get32(data + 1) == ZipCrc32(0, name.data(), name.size())) {
                entry.SetUTF8ArchiveFileName(std::string(data + 5, size - 5));
            }
        });
        return next;
    }

    // Inflates a whole entry into exactly `size` bytes appended to dest: a stream that gives more or
    // fewer bytes than the entry declares is a corrupt archive.
    void Inflate(std::string_view input, size_t size, uint32_t expectedCrc, const std::string& name,
                 std::string& dest) {
        struct TDecompressor {
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            ~TDecompressor() { libdeflate_free_decompressor(d); }
        } decompressor;
        if (decompressor.d == nullptr) throw std::bad_alloc();
        const size_t base = dest.size();
        if (dest.capacity() < base + size) {
            dest.reserve(base + size);
            AdviseLargeBuffer(dest.data() + base, size);
        }
        dest.resize(base + size);
        size_t produced = 0;
        const libdeflate_result rc = libdeflate_deflate_decompress_ex(
            decompressor.d, input.data(), input.size(), dest.data() + base, size, nullptr, &produced);
        if (rc != LIBDEFLATE_SUCCESS || produced != size) {
            dest.resize(base);
            if (rc == LIBDEFLATE_BAD_DATA) throw EDecompressionError(kBadDeflateData);
            Corrupt();
        }
        if (ZipCrc32(0, dest.data() + base, size) != expectedCrc) {
            dest.resize(base);
            throw EZipError("Invalid CRC checksum while unzipping " + name + ".");
        }
    }

    std::string_view FData;
    std::string FName;
};

}  // namespace

bool ZipEntryNamesMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '\\' ? '/' : AsciiLower(a[i]);
        const char y = b[i] == '\\' ? '/' : AsciiLower(b[i]);
        if (x != y) return false;
    }
    return true;
}

TStreamUnzipper::TStreamUnzipper(std::string_view archive, std::string archiveName)
    : FArchive(archive), FArchiveName(std::move(archiveName)) {}

bool TStreamUnzipper::UnzipFile(std::string_view entryName, std::string& dest) {
    TArchiveWalker walker(FArchive, FArchiveName);
    std::vector<TFullZipFileEntry> matches;
    walker.ForEachEntry([&](TFullZipFileEntry& entry) {
        if (ZipEntryNamesMatch(entry.ArchiveFileName(), entryName)) matches.push_back(std::move(entry));
    });
    if (matches.empty()) return false;
    const size_t before = dest.size();
    try {
        for (const TFullZipFileEntry& entry : matches) walker.Extract(entry, dest);
    } catch (...) {
        dest.resize(before);
        throw;
    }
    return true;
}

void TStreamUnzipper::Examine() {
    Entries.clear();
    TArchiveWalker walker(FArchive, FArchiveName);
    walker.ForEachEntry([&](TFullZipFileEntry& entry) { Entries.push_back(std::move(entry)); });
}

void TStreamUnzipper::ExtractEach(const std::function<bool(const TFullZipFileEntry&)>& want,
                                  const std::function<void(const TFullZipFileEntry&, std::string&)>& take) {
    TArchiveWalker walker(FArchive, FArchiveName);
    std::vector<TFullZipFileEntry> matches;
    walker.ForEachEntry([&](TFullZipFileEntry& entry) {
        if (want(entry)) matches.push_back(std::move(entry));
    });
    std::string bytes;
    for (const TFullZipFileEntry& entry : matches) {
        bytes.clear();
        walker.Extract(entry, bytes);
        take(entry, bytes);
    }
}

bool UnzipToStream(std::string_view archive, std::string_view entryName, std::string& dest) {
    TStreamUnzipper unzipper(archive);
    return unzipper.UnzipFile(entryName, dest);
}

bool ZipHasEntry(std::string_view archive, std::string_view entryName) {
    TArchiveWalker walker(archive, std::string());
    bool found = false;
    walker.ForEachEntry([&](TFullZipFileEntry& entry) {
        if (ZipEntryNamesMatch(entry.ArchiveFileName(), entryName)) found = true;
    });
    return found;
}

TZipEntryReader::TZipEntryReader(std::string_view archive, std::string_view entryName) : FArchive(archive) {
    TArchiveWalker walker(archive, std::string());
    walker.ForEachEntry([&](TFullZipFileEntry& entry) {
        if (ZipEntryNamesMatch(entry.ArchiveFileName(), entryName)) FEntries.push_back(std::move(entry));
    });
}

TZipEntryReader::~TZipEntryReader() { CloseEntry(); }

uint64_t TZipEntryReader::DeclaredSize() const {
    uint64_t total = 0;
    for (const TFullZipFileEntry& entry : FEntries)
        if (!entry.IsDirectory() && !entry.IsLink()) total += entry.Size;
    return total;
}

void TZipEntryReader::CloseEntry() {
    if (FStream != nullptr) {
        auto* zs = static_cast<z_stream*>(FStream);
        inflateEnd(zs);
        delete zs;
        FStream = nullptr;
    }
    FOpen = false;
}

bool TZipEntryReader::OpenNext() {
    TArchiveWalker walker(FArchive, std::string());
    while (FNext < FEntries.size()) {
        const TFullZipFileEntry& entry = FEntries[FNext++];
        if (entry.IsDirectory() || entry.IsLink()) continue;
        FName = entry.ArchiveFileName();
        const auto d = walker.Locate(entry, FName);
        FDeflated = d.Method == 8;
        FExpectedCrc = d.ExpectedCrc;
        FCrc = 0;
        FInputPos = 0;
        FGivenBack = 0;
        if (!FDeflated) {
            if (d.Compressed == 0) continue;
            FInput = FArchive.substr(static_cast<size_t>(d.Start), static_cast<size_t>(d.Compressed));
        } else {
            FInput = FArchive.substr(static_cast<size_t>(d.Start), static_cast<size_t>(d.Compressed));
            FRemaining = d.Uncompressed;
            auto* zs = new z_stream{};
            if (inflateInit2(zs, -15) != Z_OK) {
                std::string message = zs->msg ? zs->msg : zError(Z_MEM_ERROR);
                delete zs;
                throw EDecompressionError(message);
            }
            FStream = zs;
        }
        FOpen = true;
        return true;
    }
    return false;
}

bool TZipEntryReader::ReadMore(std::string& dest, size_t maxBytes) {
    maxBytes = std::max<size_t>(maxBytes, 1);
    const size_t base = dest.size();
    dest.resize(base + maxBytes);
    const size_t n = Read(dest.data() + base, maxBytes);
    dest.resize(base + n);
    return n > 0;
}

size_t TZipEntryReader::Read(char* out, size_t size) {
    if (size == 0) return 0;
    // Pages of the input read past go back in steps, not after every call.
    constexpr size_t kGiveBackStep = size_t(16) << 20;
    if (FArchiveMapped && FOpen && FInputPos - FGivenBack >= kGiveBackStep) {
        GiveBackMappedPages(FInput.data() + FGivenBack, FInputPos - FGivenBack);
        FGivenBack = FInputPos;
    }
    for (;;) {
        if (!FOpen && !OpenNext()) return 0;
        if (!FDeflated) {
            // Stored bytes are copied as they are; their CRC is not checked.
            const size_t n = std::min(size, FInput.size() - FInputPos);
            std::memcpy(out, FInput.data() + FInputPos, n);
            FInputPos += n;
            if (FInputPos == FInput.size()) CloseEntry();
            return n;
        }
        auto* zs = static_cast<z_stream*>(FStream);
        // At most one byte beyond the declared size is asked for: getting it proves the size a lie.
        const size_t outChunk = static_cast<size_t>(std::min<uint64_t>({size, FRemaining + 1, UINT_MAX}));
        const size_t inChunk = std::min<size_t>(FInput.size() - FInputPos, UINT_MAX);
        zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(FInput.data() + FInputPos));
        zs->avail_in = static_cast<uInt>(inChunk);
        zs->next_out = reinterpret_cast<Bytef*>(out);
        zs->avail_out = static_cast<uInt>(outChunk);
        const int rc = inflate(zs, Z_NO_FLUSH);
        const size_t n = outChunk - zs->avail_out;
        FInputPos += inChunk - zs->avail_in;
        if (n > FRemaining) {
            CloseEntry();
            throw EZipError("Corrupt ZIP file.");
        }
        FRemaining -= n;
        FCrc = ZipCrc32(FCrc, out, n);
        if (rc == Z_STREAM_END) {
            CloseEntry();
            if (FRemaining != 0) throw EZipError("Corrupt ZIP file.");
            if (FCrc != FExpectedCrc) throw EZipError("Invalid CRC checksum while unzipping " + FName + ".");
            if (n > 0) return n;
            continue;
        }
        if ((rc == Z_BUF_ERROR && zs->avail_out != 0) || (rc != Z_OK && rc != Z_BUF_ERROR)) {
            CloseEntry();
            throw EDecompressionError(kBadDeflateData);
        }
        if (n > 0) return n;
    }
}
