#include "formats/xlsx/zip_format.h"
#include "formats/xlsx/zip_writer.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>

namespace {

constexpr uint64_t kLimit32 = 0xFFFFFFFFu;
constexpr uint16_t kZip64BlockLen = 32;   // id, length and 28 bytes of data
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
void Set16(std::string& out, size_t at, uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}
void Set32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Set64(std::string& out, size_t at, uint64_t v) {
    Set32(out, at, static_cast<uint32_t>(v));
    Set32(out, at + 4, static_cast<uint32_t>(v >> 32));
}
uint16_t Get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
uint32_t Get32(const std::string& s, size_t at) {
    return Get16(s, at) | (static_cast<uint32_t>(Get16(s, at + 2)) << 16);
}
uint64_t Get64(const std::string& s, size_t at) {
    return Get32(s, at) | (static_cast<uint64_t>(Get32(s, at + 4)) << 32);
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

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Exception("Unable to open file \"" + path + "\"");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TZipFileEntry& TZipFileEntries::AddFileEntry(std::string_view source, std::string archiveName) {
    TZipFileEntry& entry = FItems.emplace_back();
    entry.HasStream = true;
    entry.Stream = source;
    entry.SetArchiveFileName(std::move(archiveName));
    return entry;
}

TZipFileEntry& TZipFileEntries::AddDiskFileEntry(std::string diskFileName, std::string archiveName) {
    TZipFileEntry& entry = FItems.emplace_back();
    entry.DiskFileName = std::move(diskFileName);
    entry.SetArchiveFileName(std::move(archiveName));
    return entry;
}

void TZipper::SetFileName(std::string fileName) {
    if (FWorking) throw EZipError("Changing output file name is not allowed while (un)zipping.");
    FFileName = std::move(fileName);
}

void TZipper::SaveToStream(std::string& out) {
    out.clear();
    const size_t count = Entries.Count();
    if (count == 0) return;
    FWorking = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{FWorking};

    bool archiveZip64 = count >= 65535;
    // Entry information: names, sizes, attributes; disk files are loaded here.
    std::vector<std::string> diskData(count);
    std::vector<std::string_view> sources(count);
    for (size_t i = 0; i < count; ++i) {
        TZipFileEntry& entry = Entries[i];
        if (entry.HasStream) {
            if (entry.ArchiveFileName().empty())
                throw EZipError("Missing archive filename in streamed entry " + std::to_string(i) + ".");
            sources[i] = entry.Stream;
        } else {
            if (entry.DiskFileName.empty()) throw EZipError("Missing filename in entry " + std::to_string(i) + ".");
            std::error_code ec;
            if (!std::filesystem::exists(entry.DiskFileName, ec))
                throw EZipError("File \"" + entry.DiskFileName + "\" does not exist.");
            diskData[i] = ReadWholeFile(entry.DiskFileName);
            sources[i] = diskData[i];
        }
        entry.Size = sources[i].size();
        if (entry.Attributes == 0) entry.Attributes = kDefaultAttributes;
    }

    // The archive is written into `out` sized once from what every record can take at most, and each
    // entry is compressed in one call into one scratch buffer that serves every entry.
    TCompressors compressors;
    std::vector<std::string> names(count);
    size_t reserve = kZipEndSize + kZip64EndSize + kZip64LocatorSize;
    size_t scratchSize = 0;
    for (size_t i = 0; i < count; ++i) {
        TZipFileEntry& entry = Entries[i];
        names[i] = UseLanguageEncoding ? entry.UTF8ArchiveFileName() : entry.ArchiveFileName();
        size_t data = sources[i].size();
        if (entry.CompressionLevel != TZipCompressionLevel::clNone && !sources[i].empty()) {
            const size_t bound = libdeflate_deflate_compress_bound(compressors.Get(entry.CompressionLevel), data);
            scratchSize = std::max(scratchSize, bound);
        }
        reserve += 2 * (names[i].size() + kZip64BlockLen) + kZipLocalSize + kZipCentralSize + data;
    }
    std::unique_ptr<char[]> scratch(scratchSize > 0 ? new char[scratchSize] : nullptr);
    out.reserve(reserve);
    AdviseLargeBuffer(out.data(), out.capacity());
    AdviseLargeBuffer(scratch.get(), scratchSize);

    // Local headers, names and data.
    uint16_t highestNeeded = 45;
    for (size_t i = 0; i < count; ++i) {
        TZipFileEntry& entry = Entries[i];
        std::string_view source = sources[i];
        const std::string& name = names[i];
        const bool zip64 = entry.Size >= kLimit32;
        entry.NeedsZip64 = zip64;
        uint16_t dosDate = 0, dosTime = 0;
        ZipDateTimeToDos(entry.DateTime, dosDate, dosTime);
        uint16_t flags = UseLanguageEncoding ? 0x0800 : 0;
        uint16_t needed = zip64 ? 45 : 20;
        const size_t at = out.size();
        Put32(out, kZipLocalSig);
        Put16(out, needed);
        Put16(out, flags);
        Put16(out, 8);
        Put16(out, dosTime);
        Put16(out, dosDate);
        Put32(out, 0);  // CRC, set below
        Put32(out, 0);  // compressed size, set below
        Put32(out, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(entry.Size));
        Put16(out, static_cast<uint16_t>(name.size()));
        Put16(out, zip64 ? kZip64BlockLen : 0);
        out += name;
        size_t zip64At = out.size();
        if (zip64) {
            Put16(out, 0x0001);
            Put16(out, 28);
            Put64(out, entry.Size);
            Put64(out, 0);
            Put64(out, 0);
            Put32(out, 0);
        }
        const uint32_t crc = ZipCrc32(0, source.data(), source.size());
        uint64_t compressed = 0;
        uint16_t method = 0;
        if (entry.CompressionLevel != TZipCompressionLevel::clNone && !source.empty()) {
            compressed = libdeflate_deflate_compress(compressors.Get(entry.CompressionLevel), source.data(),
                                                     source.size(), scratch.get(), scratchSize);
            if (compressed == 0) throw ECompressionError("deflate output exceeded its bound");
            if (compressed < entry.Size) {
                method = 8;
                flags |= LevelFlags(entry.CompressionLevel);
                out.append(scratch.get(), static_cast<size_t>(compressed));
            }
        }
        if (method == 0) {
            out.append(source.data(), source.size());
            compressed = entry.Size;
        }
        highestNeeded = std::max(highestNeeded, needed);
        Set16(out, at + 6, flags);
        Set16(out, at + 8, method);
        Set32(out, at + 14, crc);
        Set32(out, at + 18, compressed >= kLimit32 ? 0xFFFFFFFFu : static_cast<uint32_t>(compressed));
        if (zip64 && compressed >= kLimit32) Set64(out, zip64At + 12, compressed);
    }
    scratch.reset();

    // Central directory, built by walking the local headers written above.
    const uint64_t directoryStart = out.size();
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        const TZipFileEntry& entry = Entries[i];
        uint16_t needed = Get16(out, pos + 4);
        uint32_t compressed32 = Get32(out, pos + 18);
        uint32_t size32 = Get32(out, pos + 22);
        uint16_t nameLen = Get16(out, pos + 26);
        uint16_t extraLen = Get16(out, pos + 28);
        uint64_t size64 = 0, compressed64 = 0;
        bool localZip64 = size32 == 0xFFFFFFFFu;
        if (localZip64 && extraLen >= kZip64BlockLen) {
            size64 = Get64(out, pos + kZipLocalSize + nameLen + 4);
            compressed64 = Get64(out, pos + kZipLocalSize + nameLen + 12);
        }
        uint64_t offset = pos;
        bool offsetZip64 = offset >= kLimit32;
        if (offsetZip64) archiveZip64 = true;
        bool zip64 = localZip64 || offsetZip64;
        uint16_t madeBy = zip64 ? std::max<uint16_t>(needed, 45) : needed;
        Put32(out, kZipCentralSig);
        Put16(out, static_cast<uint16_t>((kMadeByHost << 8) | (madeBy & 0xFF)));
        out.append(out, pos + 4, 24);  // version needed .. name length, as in the local header
        Put16(out, zip64 ? kZip64BlockLen : 0);
        Put16(out, 0);  // comment length
        Put16(out, 0);  // disk number start
        Put16(out, 0);  // internal attributes
        Put32(out, entry.Attributes << 16);
        Put32(out, offsetZip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(offset));
        out.append(out, pos + kZipLocalSize, nameLen);
        if (zip64) {
            Put16(out, 0x0001);
            Put16(out, 28);
            Put64(out, size64);
            Put64(out, compressed64);
            Put64(out, offsetZip64 ? offset : 0);
            Put32(out, 0);
        }
        uint64_t dataSize = localZip64 && compressed32 == 0xFFFFFFFFu ? compressed64 : compressed32;
        pos += kZipLocalSize + nameLen + extraLen + dataSize;
    }

    // End records.
    const uint64_t directorySize = out.size() - directoryStart;
    if (count > 65535 || directorySize > kLimit32 || directoryStart > kLimit32) archiveZip64 = true;
    if (archiveZip64) {
        const uint64_t zip64At = out.size();
        Put32(out, kZip64EndSig);
        Put64(out, 44);
        Put16(out, highestNeeded);
        Put16(out, highestNeeded);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, count);
        Put64(out, count);
        Put64(out, directorySize);
        Put64(out, directoryStart);
        Put32(out, kZip64LocatorSig);
        Put32(out, 0);
        Put64(out, zip64At);
        Put32(out, 1);
    }
    const uint16_t count16 = count > 65535 ? 0xFFFF : static_cast<uint16_t>(count);
    Put32(out, kZipEndSig);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count16);
    Put16(out, count16);
    Put32(out, directorySize > kLimit32 ? 0xFFFFFFFFu : static_cast<uint32_t>(directorySize));
    Put32(out, directoryStart > kLimit32 ? 0xFFFFFFFFu : static_cast<uint32_t>(directoryStart));
    Put16(out, 0);
}

void TZipper::SaveToFile(const std::string& fileName) {
    std::string archive;
    SaveToStream(archive);
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) throw Exception("Unable to create file \"" + fileName + "\"");
    file.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    file.close();
    if (!file) throw Exception("Unable to write file \"" + fileName + "\"");
}
