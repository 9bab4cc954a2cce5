#include "base/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <system_error>

#include "base/errors.h"

TFileBytes LoadFileBytes(const std::string& fileName) {
    std::error_code ec;
    const std::filesystem::path path(fileName);
    if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
        throw EWorkbookReadError("File \"" + fileName + "\" not found.", TErrorKind::NotReadable);
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EWorkbookReadError("Cannot open file \"" + fileName + "\".", TErrorKind::NotReadable);
    struct TCloser {
        int fd;
        ~TCloser() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw EWorkbookReadError("Cannot open file \"" + fileName + "\".", TErrorKind::NotReadable);

    // The size found now is a first guess (one byte more shows the end): a file that grows
    // meanwhile is read to its end.
    TFileBytes bytes;
    size_t capacity = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
    bytes.FData.reset(new char[capacity]);
    for (;;) {
        if (bytes.FSize == capacity) {
            std::unique_ptr<char[]> grown(new char[capacity * 2]);
            std::memcpy(grown.get(), bytes.FData.get(), bytes.FSize);
            bytes.FData = std::move(grown);
            capacity *= 2;
        }
        const ssize_t got = read(fd, bytes.FData.get() + bytes.FSize, capacity - bytes.FSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EWorkbookReadError("Cannot open file \"" + fileName + "\".", TErrorKind::NotReadable);
        }
        if (got == 0) break;
        bytes.FSize += static_cast<size_t>(got);
    }
    return bytes;
}

void GiveBackMappedPages(const void* data, size_t size) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
    (void)data;
    (void)size;
#endif
}
