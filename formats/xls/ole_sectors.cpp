#include "formats/xls/ole_sectors.h"

#include <algorithm>
#include <cstring>

#include "formats/xls/stream_error.h"

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Sector sizes from 128 bytes to 64 KiB; mini sectors from 4 bytes up to the same limit.
constexpr uint16_t kMinSectorShift = 7, kMaxSectorShift = 16;
constexpr uint16_t kMinMiniSectorShift = 2, kMaxMiniSectorShift = 16;
constexpr uint64_t kHeaderDifatEntries = 109;

}  // namespace

bool TFATIndirect::Initialize() {
    uint8_t head[512];
    if (source_.Size() < sizeof head) return false;
    if (source_.ReadAt(0, head, sizeof head) != sizeof head) return false;
    if (std::memcmp(head, kOleSignature, sizeof kOleSignature) != 0) return false;

    header_.MajorVersion = Le16(head + 26);
    if (header_.MajorVersion != 3 && header_.MajorVersion != 4)
        throw Exception("OLE file version " + std::to_string(header_.MajorVersion) + " not supported.");
    header_.SectorShift = Le16(head + 30);
    header_.MiniSectorShift = Le16(head + 32);
    if (header_.SectorShift < kMinSectorShift || header_.SectorShift > kMaxSectorShift) return false;
    if (header_.MiniSectorShift < kMinMiniSectorShift || header_.MiniSectorShift > kMaxMiniSectorShift)
        return false;
    header_.FirstDirectorySector = Le32(head + 48);
    header_.MiniStreamCutoff = Le32(head + 56);
    header_.FirstMiniFatSector = Le32(head + 60);
    header_.FirstDifatSector = Le32(head + 68);
    for (size_t i = 0; i < header_.Difat.size(); ++i) header_.Difat[i] = Le32(head + 76 + 4 * i);

    sectorSize_ = 1u << header_.SectorShift;
    miniSectorSize_ = 1u << header_.MiniSectorShift;
    entriesPerSector_ = sectorSize_ / 4;
    dataOffset_ = std::max<uint64_t>(sectorSize_, 512);
    uint64_t size = source_.Size();
    fileSectors_ = size > dataOffset_ ? (size - dataOffset_ + sectorSize_ - 1) / sectorSize_ : 0;
    fatCache_.assign(sectorSize_, 0);
    cacheValid_ = false;

    // DIFAT: the header's 109 entries, then the extension chain (last entry of each sector links on).
    difat_.clear();
    difat_.emplace_back(header_.Difat.begin(), header_.Difat.end());
    std::vector<bool> seen(fileSectors_, false);
    std::vector<uint8_t> buffer(sectorSize_);
    for (uint32_t s = header_.FirstDifatSector; IsOrdinarySector(s);) {
        if (s >= fileSectors_) throw EStreamError(kStreamReadError);
        if (seen[s]) throw EStreamError(kDamagedStream);
        seen[s] = true;
        if (source_.ReadAt(SectorOffset(s), buffer.data(), sectorSize_) != sectorSize_)
            throw EStreamError(kStreamReadError);
        std::vector<uint32_t> entries(entriesPerSector_);
        for (uint32_t i = 0; i < entriesPerSector_; ++i) entries[i] = Le32(buffer.data() + 4 * i);
        s = entries.back();
        difat_.push_back(std::move(entries));
    }

    directory_ = ChainContext(header_.FirstDirectorySector,
                              ChainLength(header_.FirstDirectorySector) * sectorSize_);
    miniFat_ = ChainContext(header_.FirstMiniFatSector,
                            ChainLength(header_.FirstMiniFatSector) * sectorSize_);

    // The root entry (the first directory entry) describes the mini stream.
    uint8_t root[128];
    if (ReadData(directory_, root, sizeof root) == sizeof root)
        miniStream_ = ChainContext(Le32(root + 116), Le32(root + 120));
    else
        miniStream_ = ChainContext(kSectEndOfChain, 0);
    directory_.Position = 0;
    return true;
}

uint32_t TFATIndirect::NextSector(uint32_t s) {
    const uint64_t e = entriesPerSector_;
    uint32_t fatSector;
    uint64_t entry;
    if (s < kHeaderDifatEntries * e) {
        fatSector = difat_[0][s / e];
        entry = s % e;
    } else {
        // Each extension sector lists E - 1 FAT sectors; its last entry is the chain link.
        uint64_t t = s - kHeaderDifatEntries * e;
        uint64_t perExtension = (e - 1) * e;
        uint64_t k = t / perExtension;
        uint64_t u = t - k * perExtension;
        if (k + 1 >= difat_.size()) return kSectEndOfChain;
        fatSector = difat_[k + 1][u / e];
        entry = u % e;
    }
    if (!IsOrdinarySector(fatSector)) return kSectEndOfChain;
    if (!cacheValid_ || cachedFatSector_ != fatSector) {
        cacheValid_ = false;
        if (source_.ReadAt(SectorOffset(fatSector), fatCache_.data(), sectorSize_) != sectorSize_)
            throw EStreamError(kStreamReadError);
        cachedFatSector_ = fatSector;
        cacheValid_ = true;
    }
    return Le32(fatCache_.data() + 4 * entry);
}

uint64_t TFATIndirect::ChainLength(uint32_t firstSector) {
    uint64_t count = 0;
    std::vector<bool> seen(fileSectors_, false);
    for (uint32_t s = firstSector; IsOrdinarySector(s); s = NextSector(s)) {
        ++count;
        if (s >= fileSectors_) break;  // reading it will deliver nothing; the chain cannot go on
        if (seen[s]) throw EStreamError(kDamagedStream);
        seen[s] = true;
    }
    return count;
}

TFATStreamContext TFATIndirect::ChainContext(uint32_t firstSector, uint64_t size) const {
    TFATStreamContext ctx;
    ctx.FirstSector = firstSector;
    ctx.Size = size;
    return ctx;
}

bool TFATIndirect::ExtendChain(TFATStreamContext& ctx, size_t index) {
    while (ctx.Chain.size() <= index) {
        if (ctx.ChainEnded) return false;
        uint32_t next = ctx.Chain.empty() ? ctx.FirstSector : NextSector(ctx.Chain.back());
        if (next == kSectEndOfChain) {
            ctx.ChainEnded = true;
            return false;
        }
        if (!IsOrdinarySector(next)) throw EStreamError(kDamagedStream);
        if (next < fileSectors_) {
            if (ctx.Visited.empty()) ctx.Visited.assign(fileSectors_, false);
            if (ctx.Visited[next]) throw EStreamError(kDamagedStream);
            ctx.Visited[next] = true;
        }
        // A sector beyond the file stays in the chain: reading it delivers nothing, which ends
        // every read there, so the chain never grows past it.
        ctx.Chain.push_back(next);
    }
    return true;
}

size_t TFATIndirect::ReadData(TFATStreamContext& ctx, void* buffer, size_t count) {
    if (count == 0 || ctx.Position >= ctx.Size) return 0;
    uint64_t want = std::min<uint64_t>(count, ctx.Size - ctx.Position);
    auto* out = static_cast<uint8_t*>(buffer);
    if (ctx.InMemory) {
        std::memcpy(out, ctx.Memory.data() + ctx.Position, static_cast<size_t>(want));
        ctx.Position += want;
        return static_cast<size_t>(want);
    }
    size_t delivered = 0;
    while (want > 0) {
        size_t index = static_cast<size_t>(ctx.Position / sectorSize_);
        uint32_t offset = static_cast<uint32_t>(ctx.Position % sectorSize_);
        if (!ExtendChain(ctx, index)) break;
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(want, sectorSize_ - offset));
        size_t got = source_.ReadAt(SectorOffset(ctx.Chain[index]) + offset, out + delivered, chunk);
        ctx.Position += got;
        delivered += got;
        want -= got;
        if (got < chunk) break;
    }
    return delivered;
}

bool TFATIndirect::FileRanges(TFATStreamContext& ctx, std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
    ranges.clear();
    if (ctx.InMemory) return false;
    if (ctx.Size == 0) return true;
    const size_t last = static_cast<size_t>((ctx.Size - 1) / sectorSize_);
    if (!ExtendChain(ctx, last)) return false;
    uint64_t remaining = ctx.Size;
    for (size_t i = 0; i <= last; ++i) {
        const uint64_t length = std::min<uint64_t>(sectorSize_, remaining);
        const uint64_t offset = SectorOffset(ctx.Chain[i]);
        if (offset > source_.Size() || length > source_.Size() - offset) return false;
        if (!ranges.empty() && ranges.back().first + ranges.back().second == offset)
            ranges.back().second += length;
        else
            ranges.emplace_back(offset, length);
        remaining -= length;
    }
    return true;
}

TFATStreamContext TFATIndirect::OpenStream(uint32_t firstSector, uint64_t size) {
    if (size >= header_.MiniStreamCutoff) return ChainContext(firstSector, size);
    TFATStreamContext ctx;
    ctx.InMemory = true;
    ctx.FirstSector = firstSector;
    ctx.Size = size;
    AssembleSmallStream(ctx, firstSector);
    return ctx;
}

void TFATIndirect::AssembleSmallStream(TFATStreamContext& ctx, uint32_t startMiniSector) {
    std::string copy;
    uint64_t remaining = ctx.Size;
    // A small stream lives in distinct mini sectors of the mini stream, whose bytes all lie in
    // the file, so it can be larger than neither.
    const uint64_t miniSize = std::min<uint64_t>(miniStream_.Size, source_.Size());
    if (remaining <= miniSize) {
        uint64_t miniSectors = (miniSize + miniSectorSize_ - 1) / miniSectorSize_;
        std::vector<bool> seen(static_cast<size_t>(miniSectors), false);
        copy.reserve(static_cast<size_t>(remaining));
        uint32_t ms = startMiniSector;
        while (IsOrdinarySector(ms) && remaining > 0) {
            if (ms >= miniSectors || seen[ms]) break;
            seen[ms] = true;
            size_t want = static_cast<size_t>(std::min<uint64_t>(miniSectorSize_, remaining));
            size_t old = copy.size();
            copy.resize(old + want);
            miniStream_.Position = static_cast<uint64_t>(ms) * miniSectorSize_;
            size_t got = ReadData(miniStream_, copy.data() + old, want);
            copy.resize(old + got);
            uint8_t link[4];
            miniFat_.Position = static_cast<uint64_t>(ms) * 4;
            ms = ReadData(miniFat_, link, 4) == 4 ? Le32(link) : kSectEndOfChain;
            remaining -= got;
            if (got < want) break;
        }
    }
    if (copy.size() != ctx.Size) {
        ctx.FirstSector = kSectEndOfChain;
        ctx.Size = 0;
        ctx.Memory.clear();
        return;
    }
    ctx.Memory = std::move(copy);
}
