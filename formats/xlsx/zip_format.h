#pragma once
// The record signatures and fixed sizes of the ZIP format, shared by the reader and the writer.
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint32_t kZipLocalSig = 0x04034B50;        // local file header
inline constexpr uint32_t kZipCentralSig = 0x02014B50;      // central directory file header
inline constexpr uint32_t kZipEndSig = 0x06054B50;          // end of central directory record
inline constexpr uint32_t kZip64EndSig = 0x06064B50;        // ZIP64 end of central directory record
inline constexpr uint32_t kZip64LocatorSig = 0x07064B50;    // ZIP64 end of central directory locator

// Sizes of the fixed parts of the records, without names and extra fields.
inline constexpr size_t kZipLocalSize = 30;
inline constexpr size_t kZipCentralSize = 46;
inline constexpr size_t kZipEndSize = 22;
inline constexpr size_t kZip64EndSize = 56;
inline constexpr size_t kZip64LocatorSize = 20;

// A file that starts with a local file header (fewer than four bytes: false).
inline bool StartsWithZipSignature(std::string_view data) {
    return data.size() >= 4 && data.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}
