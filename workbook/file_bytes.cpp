#include "workbook/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "workbook/errors.h"

TFileBytes LoadFileBytes(const std::string& fileName) {
    std::error_code ec;
    const std::filesystem::path path(fileName);
    if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
        throw EWorkbookReadError("File \"" + fileName + "\" not found.");
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EWorkbookReadError("Cannot open file \"" + fileName + "\".");
    struct TCloser {
        int fd;
        ~TCloser() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) throw EWorkbookReadError("Cannot open file \"" + fileName + "\".");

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
            throw EWorkbookReadError("Cannot open file \"" + fileName + "\".");
        }
        if (got == 0) break;
        bytes.FSize += static_cast<size_t>(got);
    }
    return bytes;
}

void SaveBytesToFile(const std::string& fileName, std::string_view data) {
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    fs::path dir = target.parent_path();
    std::random_device rd;
    const fs::path temp = (dir.empty() ? fs::path(".") : dir) /
                          (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000u));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw EWorkbookWriteError("Cannot create file \"" + fileName + "\".");
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            throw EWorkbookWriteError("Cannot write file \"" + fileName + "\".");
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw EWorkbookWriteError("Cannot create file \"" + fileName + "\".");
    }
}
