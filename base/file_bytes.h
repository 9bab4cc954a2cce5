#pragma once
// Whole-file reading: a workbook file is read into memory in one piece before it is parsed.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The bytes of a whole file. Unlike a string, the memory is not cleared before the file is read
// into it (for a large workbook that clearing costs about as much as the reading).
class TFileBytes {
public:
    TFileBytes() = default;
    std::string_view View() const { return {FData.get(), FSize}; }
    operator std::string_view() const { return View(); }
    size_t size() const { return FSize; }

private:
    friend TFileBytes LoadFileBytes(const std::string& fileName);
    std::unique_ptr<char[]> FData;
    size_t FSize = 0;
};

// Reads a whole file. Raises EWorkbookReadError "File "%s" not found." when it does not exist and
// EWorkbookReadError "Cannot open file "%s"." when it cannot be read.
TFileBytes LoadFileBytes(const std::string& fileName);

// Gives the whole pages of [data, data + size) of a read-only file mapping back to the system:
// they stay in the page cache, and a later read maps them again. Never for memory of the process's
// own, whose content would be lost.
void GiveBackMappedPages(const void* data, size_t size);
