#include "formats/xlsx/zip_format.h"
#include "formats/xlsx/zip_writer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>

namespace {

constexpr uint64_t kLimit32 = 0xFFFFFFFFu;
constexpr uint32_t kDefaultAttributes = 33252;  // octal 100744: regular file, rwxr--r--
constexpr uint16_t kMadeByHost = 19;

void Put16(std::string& out, uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.append(b, 2);
}
void Put32(std::string& out, uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, 4);
}
void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

// The default level. On a sheet and shared strings of 100,000 contacts (52 MB of XML) level 1 gave
// 5.30 MB in 87 ms, level 3 5.08 MB in 130 ms, level 6 4.41 MB in 311 ms and level 9 4.22 MB in
// 2 s: level 3 keeps most of the size for well under half the time of level 6.
constexpr int kDefaultDeflateLevel = 3;

int DeflateLevel(TZipCompressionLevel level) {
    switch (level) {
        case TZipCompressionLevel::clNone: return 0;
        case TZipCompressionLevel::clFastest: return 1;
        case TZipCompressionLevel::clMax: return 12;
        case TZipCompressionLevel::clDefault: break;
    }
    return kDefaultDeflateLevel;
}

// One compressor per level, made on first use and kept for the whole archive.
class TCompressors {
public:
    TCompressors() = default;
    TCompressors(const TCompressors&) = delete;
    TCompressors& operator=(const TCompressors&) = delete;
    ~TCompressors() {
        for (libdeflate_compressor* c : FItems) libdeflate_free_compressor(c);
    }
    libdeflate_compressor* Get(TZipCompressionLevel level) {
        libdeflate_compressor*& c = FItems[static_cast<size_t>(level)];
        if (c == nullptr) c = libdeflate_alloc_compressor(DeflateLevel(level));
        if (c == nullptr) throw std::bad_alloc();
        return c;
    }

private:
    std::array<libdeflate_compressor*, 4> FItems{};
};

uint16_t LevelFlags(TZipCompressionLevel level) {
    switch (level) {
        case TZipCompressionLevel::clNone: return 6;
        case TZipCompressionLevel::clFastest: return 4;
        case TZipCompressionLevel::clMax: return 2;
        case TZipCompressionLevel::clDefault: break;
    }
    return 0;
}

}  // namespace

TZipFileEntry& TZipFileEntries::AddFileEntry(std::string_view source, std::string archiveName) {
    TZipFileEntry& entry = FItems.emplace_back();
    entry.Stream = source;
    entry.SetArchiveFileName(std::move(archiveName));
    return entry;
}

TZipFileEntry& TZipFileEntries::AddDeflatedEntry(std::vector<std::string_view> pieces, uint32_t crc32, uint64_t size,
                                                 std::string archiveName) {
    TZipFileEntry& entry = AddFileEntry(std::string_view(), std::move(archiveName));
    entry.StreamDeflated = true;
    entry.DeflatedPieces = std::move(pieces);
    entry.StreamCrc32 = crc32;
    entry.Size = size;
    return entry;
}

namespace {

// What the central directory repeats of an entry already written.
struct TWrittenEntry {
    std::string Name;
    uint16_t Flags = 0, Method = 0, DosDate = 0, DosTime = 0;
    uint32_t Crc = 0, Attributes = 0;
    uint64_t Size = 0, Compressed = 0, Offset = 0;
};

// The fields a local header and a central header share, from the flags to the name length; sizes
// too large for 32 bits are written as 0xFFFFFFFF.
void PutSharedHeaderFields(std::string& out, const TWrittenEntry& w, bool compressedBig, bool sizeBig) {
    Put16(out, w.Flags);
    Put16(out, w.Method);
    Put16(out, w.DosTime);
    Put16(out, w.DosDate);
    Put32(out, w.Crc);
    Put32(out, compressedBig ? 0xFFFFFFFFu : static_cast<uint32_t>(w.Compressed));
    Put32(out, sizeBig ? 0xFFFFFFFFu : static_cast<uint32_t>(w.Size));
    Put16(out, static_cast<uint16_t>(w.Name.size()));
}

}  // namespace

void TZipper::SaveToSink(const TZipSink& sink) {
    const size_t count = Entries.Count();
    if (count == 0) return;

    // Every description is checked before the first byte goes out.
    for (size_t i = 0; i < count; ++i)
        if (Entries[i].ArchiveFileName().empty())
            throw EZipError("Missing archive filename in streamed entry " + std::to_string(i) + ".");

    // Local headers and data, an entry at a time: each is compressed in one call into one scratch
    // buffer that serves every entry (an entry deflated already goes out as it is).
    TCompressors compressors;
    std::unique_ptr<char[]> scratch;
    size_t scratchSize = 0;
    std::vector<TWrittenEntry> written(count);
    uint64_t offset = 0;
    const auto emit = [&](std::string_view bytes) {
        sink(bytes);
        offset += bytes.size();
    };
    std::string header;
    for (size_t i = 0; i < count; ++i) {
        TZipFileEntry& entry = Entries[i];
        TWrittenEntry& w = written[i];
        const std::string_view source = entry.Stream;
        if (entry.Attributes == 0) entry.Attributes = kDefaultAttributes;
        w.Name = UseLanguageEncoding ? entry.UTF8ArchiveFileName() : entry.ArchiveFileName();
        w.Attributes = entry.Attributes;
        w.Offset = offset;
        w.Flags = UseLanguageEncoding ? 0x0800 : 0;
        ZipDateTimeToDos(entry.DateTime, w.DosDate, w.DosTime);
        std::string_view data = source;
        if (entry.StreamDeflated) {
            w.Crc = entry.StreamCrc32;
            w.Method = 8;
            w.Flags |= LevelFlags(entry.CompressionLevel);
            w.Compressed = 0;
            for (std::string_view piece : entry.DeflatedPieces) w.Compressed += piece.size();
        } else {
            entry.Size = source.size();
            w.Crc = ZipCrc32(0, source.data(), source.size());
            if (entry.CompressionLevel != TZipCompressionLevel::clNone && !source.empty()) {
                libdeflate_compressor* compressor = compressors.Get(entry.CompressionLevel);
                const size_t bound = libdeflate_deflate_compress_bound(compressor, source.size());
                if (bound > scratchSize) {
                    scratch.reset();
                    scratch.reset(new char[bound]);
                    scratchSize = bound;
                    AdviseLargeBuffer(scratch.get(), scratchSize);
                }
                const size_t compressed =
                    libdeflate_deflate_compress(compressor, source.data(), source.size(), scratch.get(), scratchSize);
                if (compressed == 0) throw ECompressionError("deflate output exceeded its bound");
                if (compressed < source.size()) {
                    w.Method = 8;
                    w.Flags |= LevelFlags(entry.CompressionLevel);
                    data = std::string_view(scratch.get(), compressed);
                }
            }
        }
        w.Size = entry.Size;
        if (!entry.StreamDeflated) w.Compressed = data.size();
        // A ZIP64 local header holds both sizes in its extra field, and 0xFFFFFFFF in their places.
        const bool zip64 = w.Size >= kLimit32 || w.Compressed >= kLimit32;
        entry.NeedsZip64 = zip64;
        header.clear();
        Put32(header, kZipLocalSig);
        Put16(header, zip64 ? 45 : 20);
        PutSharedHeaderFields(header, w, zip64, zip64);
        Put16(header, zip64 ? 20 : 0);
        header += w.Name;
        if (zip64) {
            Put16(header, 0x0001);
            Put16(header, 16);
            Put64(header, w.Size);
            Put64(header, w.Compressed);
        }
        emit(header);
        if (entry.StreamDeflated)
            for (std::string_view piece : entry.DeflatedPieces) emit(piece);
        else
            emit(data);
    }
    scratch.reset();

    // Central directory. Its ZIP64 field holds, in this order, just the values too large for their
    // 32-bit places (which then hold 0xFFFFFFFF).
    const uint64_t directoryStart = offset;
    bool archiveZip64 = count >= 65535;
    uint16_t highestNeeded = 45;
    std::string directory;
    for (const TWrittenEntry& w : written) {
        const bool sizeBig = w.Size >= kLimit32, compressedBig = w.Compressed >= kLimit32, offsetBig = w.Offset >= kLimit32;
        const uint16_t extra = static_cast<uint16_t>(8 * (int(sizeBig) + int(compressedBig) + int(offsetBig)));
        const uint16_t needed = extra > 0 ? 45 : 20;
        if (offsetBig) archiveZip64 = true;
        highestNeeded = std::max(highestNeeded, needed);
        Put32(directory, kZipCentralSig);
        Put16(directory, static_cast<uint16_t>((kMadeByHost << 8) | needed));
        Put16(directory, needed);
        PutSharedHeaderFields(directory, w, compressedBig, sizeBig);
        Put16(directory, extra > 0 ? extra + 4 : 0);
        Put16(directory, 0);  // comment length
        Put16(directory, 0);  // disk number start
        Put16(directory, 0);  // internal attributes
        Put32(directory, w.Attributes << 16);
        Put32(directory, offsetBig ? 0xFFFFFFFFu : static_cast<uint32_t>(w.Offset));
        directory += w.Name;
        if (extra > 0) {
            Put16(directory, 0x0001);
            Put16(directory, extra);
            if (sizeBig) Put64(directory, w.Size);
            if (compressedBig) Put64(directory, w.Compressed);
            if (offsetBig) Put64(directory, w.Offset);
        }
    }

    // End records.
    const uint64_t directorySize = directory.size();
    if (count > 65535 || directorySize >= kLimit32 || directoryStart >= kLimit32) archiveZip64 = true;
    if (archiveZip64) {
        const uint64_t zip64At = directoryStart + directorySize;
        Put32(directory, kZip64EndSig);
        Put64(directory, 44);
        Put16(directory, highestNeeded);
        Put16(directory, highestNeeded);
        Put32(directory, 0);
        Put32(directory, 0);
        Put64(directory, count);
        Put64(directory, count);
        Put64(directory, directorySize);
        Put64(directory, directoryStart);
        Put32(directory, kZip64LocatorSig);
        Put32(directory, 0);
        Put64(directory, zip64At);
        Put32(directory, 1);
    }
    const uint16_t count16 = count > 65535 ? 0xFFFF : static_cast<uint16_t>(count);
    Put32(directory, kZipEndSig);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, count16);
    Put16(directory, count16);
    Put32(directory, directorySize >= kLimit32 ? 0xFFFFFFFFu : static_cast<uint32_t>(directorySize));
    Put32(directory, directoryStart >= kLimit32 ? 0xFFFFFFFFu : static_cast<uint32_t>(directoryStart));
    Put16(directory, 0);
    emit(directory);
}

void TZipper::SaveToStream(std::string& out) {
    out.clear();
    // Sized once from what every record can take at most (stored data, the longest headers).
    size_t reserve = kZipEndSize + kZip64EndSize + kZip64LocatorSize;
    for (size_t i = 0; i < Entries.Count(); ++i) {
        const TZipFileEntry& entry = Entries[i];
        reserve += 2 * (2 * entry.ArchiveFileName().size() + 32) + kZipLocalSize + kZipCentralSize + entry.Stream.size();
        for (std::string_view piece : entry.DeflatedPieces) reserve += piece.size();
    }
    out.reserve(reserve);
    AdviseLargeBuffer(out.data(), out.capacity());
    SaveToSink([&out](std::string_view bytes) { out.append(bytes); });
}
