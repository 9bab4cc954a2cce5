#include "formats/xlsx/zip_entry.h"

#include <cstdint>
#include <ctime>

#include <libdeflate.h>

#include "base/charset.h"
#include "base/platform.h"

ECompressionError::~ECompressionError() = default;
EDecompressionError::~EDecompressionError() = default;

TZipDateTime ZipDateTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    TZipDateTime dt;
    dt.Year = local.tm_year + 1900;
    dt.Month = local.tm_mon + 1;
    dt.Day = local.tm_mday;
    dt.Hour = local.tm_hour;
    dt.Minute = local.tm_min;
    dt.Second = local.tm_sec;
    return dt;
}

void ZipDateTimeToDos(const TZipDateTime& dt, uint16_t& dosDate, uint16_t& dosTime) {
    if (dt.Year < 1980) {
        dosDate = 0x0021;  // 1980-01-01
        dosTime = 0;
        return;
    }
    dosDate = static_cast<uint16_t>(dt.Day + dt.Month * 32 + (dt.Year - 1980) * 512);
    dosTime = static_cast<uint16_t>(dt.Second / 2 + dt.Minute * 32 + dt.Hour * 2048);
}

TZipDateTime DosToZipDateTime(uint16_t dosDate, uint16_t dosTime) {
    TZipDateTime dt;
    dt.Year = 1980 + (dosDate >> 9);
    dt.Month = (dosDate >> 5) & 0x0F;
    dt.Day = dosDate & 0x1F;
    dt.Hour = dosTime >> 11;
    dt.Minute = (dosTime >> 5) & 0x3F;
    dt.Second = (dosTime & 0x1F) * 2;
    return dt;
}

uint32_t ZipCrc32(uint32_t crc, const void* data, size_t size) {
    return size == 0 ? crc : libdeflate_crc32(crc, data, size);
}

void AdviseLargeBuffer(const void* data, size_t size) {
    constexpr size_t kHugePage = size_t{2} << 20;
    if (size >= 2 * kHugePage) AdviseHugePages(data, size, kHugePage);
}

TZipFileEntry::TZipFileEntry() : DateTime(ZipDateTimeNow()) {}

std::string TZipFileEntry::UTF8ArchiveFileName() const {
    if (!FUTF8ArchiveFileName.empty()) return FUTF8ArchiveFileName;
    std::string name = ArchiveFileName();
    // Names without the UTF-8 flag are in the DOS code page unless they already are valid UTF-8.
    if (IsValidUtf8(name)) return name;
    return ConvertToUtf8(name, "CP437");
}

bool TZipFileEntry::IsDirectory() const {
    if (Attributes != 0) {
        if (OS == kZipHostFat) return (Attributes & 0x10) != 0;
        if (OS == kZipHostUnix) return (Attributes & 0xF000) == 0x4000;
    }
    return !FArchiveFileName.empty() && FArchiveFileName.back() == '/';
}

bool TZipFileEntry::IsLink() const {
    if (Attributes == 0) return false;
    if (OS == kZipHostFat) return (Attributes & 0x400) != 0;
    if (OS == kZipHostUnix) return (Attributes & 0xF000) == 0xA000;
    return false;
}
