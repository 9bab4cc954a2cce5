#pragma once
// The sector engine of a compound document (OLE2 structured storage): header, DIFAT, FAT, mini FAT
// and mini stream, and the reading of a stream's bytes through its sector chain. Read-only.
//
// Every chain is walked with a visit record, so a cyclic FAT, DIFAT or mini FAT chain ends in
// "Damaged stream" instead of a loop; a sector outside the file ends a read short; a FAT lookup that
// needs a FAT sector the DIFAT does not provide ends the chain.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/xls/byte_source.h"

inline constexpr uint32_t kSectEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kSectFree = 0xFFFFFFFF;
inline constexpr uint32_t kSectFirstSpecial = 0xFFFFFFF0;
inline bool IsOrdinarySector(uint32_t s) { return s < kSectFirstSpecial; }

inline constexpr uint8_t kOleSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// True when data starts with the compound-document signature.
inline bool HasOleSignature(std::string_view data) {
    return data.size() >= sizeof kOleSignature &&
           data.substr(0, sizeof kOleSignature) == std::string_view(reinterpret_cast<const char*>(kOleSignature), sizeof kOleSignature);
}

// The fields of the 512-byte header that the reader uses.
struct TWCBFStructuredStorageHeader {
    uint16_t MajorVersion = 0;
    uint16_t SectorShift = 0;
    uint16_t MiniSectorShift = 0;
    uint32_t FirstDirectorySector = kSectEndOfChain;
    uint32_t MiniStreamCutoff = 0;
    uint32_t FirstMiniFatSector = kSectEndOfChain;
    uint32_t FirstDifatSector = kSectEndOfChain;
    std::array<uint32_t, 109> Difat{};
};

// State of one stream read through the sector engine: either a chain of sectors (followed lazily,
// each sector visited once) or, for a small stream, a complete in-memory copy.
struct TFATStreamContext {
    uint32_t FirstSector = kSectEndOfChain;
    uint64_t Position = 0;
    uint64_t Size = 0;
    bool InMemory = false;
    std::string Memory;                // the whole content of a small stream
    std::vector<uint32_t> Chain;       // sectors of the chain found so far, in order
    bool ChainEnded = false;           // the chain reached its end-of-chain mark
    std::vector<bool> Visited;         // sectors already in Chain (cycle guard)
};

class TFATIndirect {
public:
    explicit TFATIndirect(const TByteSource& source) : source_(source) {}

    // Reads the header, the DIFAT and sets up the directory, mini FAT and mini stream. False when
    // the source is not a compound document this reader can read (too short, wrong signature,
    // sector sizes outside 128 bytes..64 KiB). An unsupported major version raises
    // "OLE file version %d not supported.".
    bool Initialize();

    // A context for a stream with its first sector and size, positioned at 0; a small stream (size
    // below the cutoff) is assembled from the mini stream at once, or opened empty when it cannot be.
    TFATStreamContext OpenStream(uint32_t firstSector, uint64_t size);
    TFATStreamContext& DirectoryStream() { return directory_; }

    // Reads up to `count` bytes at the context's position and advances it; returns the number read
    // (fewer at the end of the stream or when the chain or the file ends early).
    size_t ReadData(TFATStreamContext& ctx, void* buffer, size_t count);

    // The file ranges (offset, length) that hold the stream's bytes in order, one per run of
    // consecutive sectors. False for a stream held in memory (small streams) and for a chain
    // that ends before the stream's size (reading it would fail).
    bool FileRanges(TFATStreamContext& ctx, std::vector<std::pair<uint64_t, uint64_t>>& ranges);

    // The FAT entry of sector `s` (the next sector of its chain).
    uint32_t NextSector(uint32_t s);

private:
    TFATStreamContext ChainContext(uint32_t firstSector, uint64_t size) const;
    uint64_t ChainLength(uint32_t firstSector);
    bool ExtendChain(TFATStreamContext& ctx, size_t index);
    void AssembleSmallStream(TFATStreamContext& ctx, uint32_t startMiniSector);
    uint64_t SectorOffset(uint32_t s) const {
        return static_cast<uint64_t>(s) * sectorSize_ + dataOffset_;
    }

    const TByteSource& source_;
    TWCBFStructuredStorageHeader header_;
    uint32_t sectorSize_ = 512;
    uint32_t miniSectorSize_ = 64;
    uint32_t entriesPerSector_ = 128;
    uint64_t dataOffset_ = 512;
    uint64_t fileSectors_ = 0;         // sectors that start inside the file
    std::vector<std::vector<uint32_t>> difat_;
    uint32_t cachedFatSector_ = kSectFree;
    bool cacheValid_ = false;
    std::vector<uint8_t> fatCache_;
    TFATStreamContext directory_;
    TFATStreamContext miniFat_;
    TFATStreamContext miniStream_;
};
