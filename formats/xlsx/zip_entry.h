#pragma once
// Entries of a ZIP archive: what the writer is told to store and what the reader finds in the
// central directory, plus the small helpers both sides share (CRC-32, DOS times, errors of the
// compression library).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

// The compression library failed while compressing.
class ECompressionError : public Exception {
public:
    using Exception::Exception;
    ~ECompressionError() override;
};

// A damaged deflate stream.
class EDecompressionError : public Exception {
public:
    using Exception::Exception;
    ~EDecompressionError() override;
};

enum class TZipCompressionLevel { clNone, clFastest, clDefault, clMax };

// A local date and time, as kept for an entry.
struct TZipDateTime {
    int Year = 1980;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

TZipDateTime ZipDateTimeNow();  // the local clock
// DOS date and time words; a year before 1980 gives 1980-01-01 00:00:00.
void ZipDateTimeToDos(const TZipDateTime& dt, uint16_t& dosDate, uint16_t& dosTime);
TZipDateTime DosToZipDateTime(uint16_t dosDate, uint16_t dosTime);

uint32_t ZipCrc32(uint32_t crc, const void* data, size_t size);  // start with crc = 0

// Asks for a large buffer that is about to be filled (parts, archives) to be backed by huge pages,
// so that filling it costs a few page faults instead of one per 4 KB. Call it before the buffer is
// written; small buffers and systems without the advice are left as they are.
void AdviseLargeBuffer(const void* data, size_t size);

// Host systems named in the "version made by" field.
constexpr uint8_t kZipHostFat = 0;
constexpr uint8_t kZipHostUnix = 3;

// The description of one entry to write, or of one entry found.
class TZipFileEntry {
public:
    TZipFileEntry();
    virtual ~TZipFileEntry() = default;

    const std::string& ArchiveFileName() const { return FArchiveFileName; }  // the stored name
    std::string UTF8ArchiveFileName() const;  // the name as UTF-8; ArchiveFileName when empty
    void SetArchiveFileName(std::string name) { FArchiveFileName = std::move(name); }
    void SetUTF8ArchiveFileName(std::string name) { FUTF8ArchiveFileName = std::move(name); }

    bool IsDirectory() const;
    bool IsLink() const;

    // The bytes of an entry to write, not owned.
    std::string_view Stream;
    // Set when the entry comes deflated already (raw deflate), in pieces written as they are, in
    // order: Size is then the inflated size and StreamCrc32 the CRC-32 of the inflated bytes.
    bool StreamDeflated = false;
    std::vector<std::string_view> DeflatedPieces;
    uint32_t StreamCrc32 = 0;
    uint64_t Size = 0;
    TZipDateTime DateTime;
    uint32_t Attributes = 0;
    TZipCompressionLevel CompressionLevel = TZipCompressionLevel::clDefault;
    uint8_t OS = kZipHostUnix;
    bool NeedsZip64 = false;

private:
    std::string FArchiveFileName;
    std::string FUTF8ArchiveFileName;
};

// An entry found in a central directory.
class TFullZipFileEntry : public TZipFileEntry {
public:
    uint64_t LocalHeaderOffset = 0;
    uint16_t BitFlags = 0;
    uint16_t CompressMethod = 0;
    uint64_t CompressedSize = 0;
    uint32_t CRC32 = 0;
};

using TFullZipFileEntries = std::vector<TFullZipFileEntry>;
