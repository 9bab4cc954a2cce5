#pragma once
// A compound document seen as a read-only tree of storages and streams named by '/'-separated
// paths: loads the directory, resolves names and opens streams.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/xls/byte_source.h"
#include "formats/xls/ole_sectors.h"

// One 128-byte directory entry, as far as the reader uses it; Name is the UTF-8 form of the
// UTF-16 name (the characters before the first NUL), UpperName its upper-case form, which name
// lookups compare (compound-file names are case-insensitive).
struct TWCBFStructuredStorageDirectoryEntry {
    std::string Name;
    std::string UpperName;
    uint16_t NameLength = 0;
    uint8_t ObjectType = 0;  // 0 unused, 1 storage, 2 stream, 5 root
    uint32_t LeftSibling = kSectFree;
    uint32_t RightSibling = kSectFree;
    uint32_t Child = kSectFree;
    uint32_t StartSector = kSectEndOfChain;
    uint32_t Size = 0;
};

class TVirtualLayer_OLE;

// An ordinary read-only stream over one open compound stream.
class TVirtualLayer_Stream {
public:
    TVirtualLayer_Stream(TVirtualLayer_OLE& layer, TFATStreamContext context)
        : layer_(layer), context_(std::move(context)) {}
    // Reads up to `count` bytes from the position on and advances it; fewer at the end.
    size_t Read(void* buffer, size_t count);
    uint64_t Size() const { return context_.Size; }
    // The file ranges holding the stream's bytes (see TFATIndirect::FileRanges).
    bool FileRanges(std::vector<std::pair<uint64_t, uint64_t>>& ranges);

private:
    TVirtualLayer_OLE& layer_;
    TFATStreamContext context_;
};

class TVirtualLayer_OLE {
public:
    explicit TVirtualLayer_OLE(const TByteSource& source) : engine_(source) {}

    // Reads header, DIFAT and directory; true when at least one directory entry was loaded.
    // A source that is not a compound document gives false and an empty directory.
    bool Initialize();

    // Whether the storage of `path` has a member (of any type) whose name equals the last part of
    // `path` ignoring case, e.g. FileExists("/Workbook") for a stream named "WORKBOOK".
    bool FileExists(const std::string& path) const;

    // Opens the stream found by a case-insensitive lookup of `path`; nullptr when there is none.
    std::unique_ptr<TVirtualLayer_Stream> CreateStream(const std::string& path);

    // The SID of the entry at `path` (names compared ignoring case; unused entries never match),
    // or 0xFFFFFFFF.
    uint32_t GetStreamSID(const std::string& path) const;

    TFATIndirect& Engine() { return engine_; }

private:
    uint32_t FindInSiblingTree(uint32_t sid, const std::string& upperName, bool anyType = false) const;

    TFATIndirect engine_;
    std::vector<TWCBFStructuredStorageDirectoryEntry> directory_;
};
