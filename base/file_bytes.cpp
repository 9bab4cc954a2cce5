#include "base/file_bytes.h"

#include <cstring>

#include "base/errors.h"
#include "base/platform.h"

TFileBytes LoadFileBytes(const std::string& fileName) {
    const TPathStatus found = StatusOfPath(fileName);
    if (!found.Exists || found.Directory)
        throw EWorkbookReadError("File \"" + fileName + "\" not found.", TErrorKind::NotReadable);
    int error = 0;
    const TFileHandle file = OpenForReading(fileName, error);
    if (file == kNoFile) throw EWorkbookReadError("Cannot open file \"" + fileName + "\".", TErrorKind::NotReadable);
    struct TCloser {
        TFileHandle file;
        ~TCloser() { CloseFile(file); }
    } closer{file};
    TPathStatus st;
    if (!StatusOfFile(file, st, error))
        throw EWorkbookReadError("Cannot open file \"" + fileName + "\".", TErrorKind::NotReadable);

    // The size found now is a first guess (one byte more shows the end): a file that grows
    // meanwhile is read to its end.
    TFileBytes bytes;
    size_t capacity = st.Size > 0 ? static_cast<size_t>(st.Size) + 1 : 65536;
    bytes.FData.reset(new char[capacity]);
    for (;;) {
        if (bytes.FSize == capacity) {
            std::unique_ptr<char[]> grown(new char[capacity * 2]);
            std::memcpy(grown.get(), bytes.FData.get(), bytes.FSize);
            bytes.FData = std::move(grown);
            capacity *= 2;
        }
        const int64_t got = FileRead(file, bytes.FData.get() + bytes.FSize, capacity - bytes.FSize, error);
        if (got < 0) throw EWorkbookReadError("Cannot open file \"" + fileName + "\".", TErrorKind::NotReadable);
        if (got == 0) break;
        bytes.FSize += static_cast<size_t>(got);
    }
    return bytes;
}

void GiveBackMappedPages(const void* data, size_t size) { GiveBackPages(data, size); }
