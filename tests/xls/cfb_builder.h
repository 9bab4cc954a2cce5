#pragma once
// Builds small compound documents in memory for the tests: streams of any size (large ones through
// the FAT, small ones in the mini stream), any sector size, optional unused sectors in front of the
// data (to push sector numbers past the header's DIFAT), and helpers to damage the result.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cfbtest {

constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;

struct Entry {
    std::string Name;        // ASCII
    std::string Data;
    uint8_t Type = 2;        // 1 storage, 2 stream, 0 unused
    bool Zeroed = false;     // an all-zero (deleted) entry
    // Links; kAuto chains the root's members through their right siblings in list order.
    static constexpr uint32_t kAuto = 0xFFFFFFF0;
    uint32_t Left = kAuto, Right = kAuto, Child = kFree;
};

struct Options {
    int SectorShift = 9;
    int MajorVersion = 3;
    uint32_t MiniCutoff = 4096;
    uint32_t PadSectors = 0;  // unused sectors placed before every stream
    bool Fragment = false;    // leave an unused sector after every sector of a chain
};

inline void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

struct Built {
    std::string File;
    uint32_t SectorSize = 512;
    std::vector<uint32_t> StartSector;  // per entry (index 0 = root), as written
    uint32_t DirectorySector = 0;
    uint32_t MiniFatSector = kEnd;
    uint64_t DataOffset() const { return SectorSize < 512 ? 512 : SectorSize; }
    uint64_t SectorOffset(uint32_t s) const { return uint64_t(s) * SectorSize + DataOffset(); }
};

inline Built Build(const std::vector<Entry>& entries, const Options& o = {}) {
    const uint32_t S = 1u << o.SectorShift, E = S / 4, mini = 64;
    Built b;
    b.SectorSize = S;
    std::vector<std::string> sectors;  // contents of data sectors
    std::vector<uint32_t> fat;         // FAT entries of data sectors
    auto allocChain = [&](const std::string& bytes) -> uint32_t {
        if (bytes.empty()) return kEnd;
        uint32_t first = static_cast<uint32_t>(sectors.size());
        size_t previous = SIZE_MAX;
        for (size_t at = 0; at < bytes.size(); at += S) {
            std::string sec = bytes.substr(at, S);
            sec.resize(S, '\0');
            if (previous != SIZE_MAX) fat[previous] = static_cast<uint32_t>(sectors.size());
            previous = sectors.size();
            sectors.push_back(sec);
            fat.push_back(kEnd);
            if (o.Fragment) {  // an unused sector after each one: no two sectors of a chain touch
                sectors.emplace_back(S, '\0');
                fat.push_back(kFree);
            }
        }
        return first;
    };
    for (uint32_t i = 0; i < o.PadSectors; ++i) {
        sectors.emplace_back(S, '\0');
        fat.push_back(kFree);
    }
    // Streams: large ones get their own chains; small ones go to the mini stream.
    std::string miniStream;
    std::vector<uint32_t> miniFat;
    b.StartSector.assign(entries.size() + 1, kEnd);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.Type != 2 || e.Data.empty()) continue;
        if (e.Data.size() >= o.MiniCutoff) {
            b.StartSector[i + 1] = allocChain(e.Data);
        } else {
            uint32_t first = static_cast<uint32_t>(miniStream.size() / mini);
            for (size_t at = 0; at < e.Data.size(); at += mini) {
                std::string part = e.Data.substr(at, mini);
                part.resize(mini, '\0');
                miniStream += part;
                miniFat.push_back(static_cast<uint32_t>(miniStream.size() / mini));
            }
            miniFat.back() = kEnd;
            b.StartSector[i + 1] = first;
        }
    }
    b.StartSector[0] = allocChain(miniStream);
    std::string miniFatBytes(miniFat.size() * 4, '\0');
    for (size_t i = 0; i < miniFat.size(); ++i) Put32(miniFatBytes, 4 * i, miniFat[i]);
    b.MiniFatSector = allocChain(miniFatBytes);

    // Directory: root, then the entries in order.
    std::string dir((entries.size() + 1) * 128, '\0');
    auto writeEntry = [&](size_t sid, const std::string& name, uint8_t type, uint32_t left,
                          uint32_t right, uint32_t child, uint32_t start, uint32_t size) {
        size_t at = sid * 128;
        for (size_t k = 0; k < name.size() && k < 31; ++k) Put16(dir, at + 2 * k, uint8_t(name[k]));
        Put16(dir, at + 64, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
        dir[at + 66] = static_cast<char>(type);
        dir[at + 67] = 1;
        Put32(dir, at + 68, left);
        Put32(dir, at + 72, right);
        Put32(dir, at + 76, child);
        Put32(dir, at + 116, start);
        Put32(dir, at + 120, size);
    };
    writeEntry(0, "Root Entry", 5, kFree, kFree, entries.empty() ? kFree : 1, b.StartSector[0],
               static_cast<uint32_t>(miniStream.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.Zeroed) continue;
        uint32_t right = e.Right == Entry::kAuto
                             ? (i + 1 < entries.size() ? static_cast<uint32_t>(i + 2) : kFree)
                             : e.Right;
        uint32_t left = e.Left == Entry::kAuto ? kFree : e.Left;
        writeEntry(i + 1, e.Name, e.Type, left, right, e.Child, b.StartSector[i + 1],
                   static_cast<uint32_t>(e.Data.size()));
    }
    b.DirectorySector = allocChain(dir);

    // FAT and DIFAT sectors follow the data.
    const uint32_t n = static_cast<uint32_t>(sectors.size());
    uint32_t f = 1, d = 0;
    for (;;) {
        d = f > 109 ? (f - 109 + E - 2) / (E - 1) : 0;
        if (uint64_t(f) * E >= n + f + d) break;
        ++f;
    }
    for (uint32_t i = 0; i < f; ++i) fat.push_back(kFatSect);
    for (uint32_t i = 0; i < d; ++i) fat.push_back(kDifSect);
    fat.resize(uint64_t(f) * E, kFree);
    std::vector<uint32_t> fatSectorIds(f), difatSectorIds(d);
    for (uint32_t i = 0; i < f; ++i) fatSectorIds[i] = n + i;
    for (uint32_t i = 0; i < d; ++i) difatSectorIds[i] = n + f + i;
    for (uint32_t i = 0; i < f; ++i) {
        std::string sec(S, '\0');
        for (uint32_t k = 0; k < E; ++k) Put32(sec, 4 * k, fat[uint64_t(i) * E + k]);
        sectors.push_back(sec);
    }
    for (uint32_t i = 0; i < d; ++i) {
        std::string sec(S, '\0');
        for (uint32_t k = 0; k + 1 < E; ++k) {
            uint64_t idx = 109 + uint64_t(i) * (E - 1) + k;
            Put32(sec, 4 * k, idx < f ? fatSectorIds[idx] : kFree);
        }
        Put32(sec, 4 * (E - 1), i + 1 < d ? difatSectorIds[i + 1] : kEnd);
        sectors.push_back(sec);
    }

    std::string head(512, '\0');
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(head.data(), sig, 8);
    Put16(head, 24, 0x3E);
    Put16(head, 26, static_cast<uint16_t>(o.MajorVersion));
    Put16(head, 28, 0xFFFE);
    Put16(head, 30, static_cast<uint16_t>(o.SectorShift));
    Put16(head, 32, 6);
    Put32(head, 44, f);
    Put32(head, 48, b.DirectorySector);
    Put32(head, 56, o.MiniCutoff);
    Put32(head, 60, b.MiniFatSector);
    Put32(head, 64, static_cast<uint32_t>((miniFatBytes.size() + S - 1) / S));
    Put32(head, 68, d ? difatSectorIds[0] : kEnd);
    Put32(head, 72, d);
    for (uint32_t i = 0; i < 109; ++i) Put32(head, 76 + 4 * i, i < f ? fatSectorIds[i] : kFree);

    head.resize(b.DataOffset(), '\0');
    b.File = head;
    b.File.reserve(head.size() + sectors.size() * S);
    for (const auto& sec : sectors) b.File += sec;
    return b;
}

// Offset of the FAT entry of sector `s` (only for sectors the header's DIFAT covers).
inline size_t FatEntryOffset(const Built& b, uint32_t s) {
    uint32_t E = b.SectorSize / 4;
    uint32_t fatSector = Get32(b.File, 76 + 4 * (s / E));
    return static_cast<size_t>(b.SectorOffset(fatSector) + 4 * (s % E));
}
inline void SetFatEntry(Built& b, uint32_t s, uint32_t value) { Put32(b.File, FatEntryOffset(b, s), value); }

// Offset of directory entry `sid` (the directory must fit in its first sector).
inline size_t DirEntryOffset(const Built& b, uint32_t sid) {
    return static_cast<size_t>(b.SectorOffset(b.DirectorySector) + 128 * sid);
}

inline std::string Pattern(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

}  // namespace cfbtest
