// The platform calls on Linux (and other POSIX systems): the file handle is the descriptor.
#if !defined(_WIN32)
#include "base/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Fd(TFileHandle file) { return static_cast<int>(file); }

TPathStatus StatusOf(const struct stat& st) {
    TPathStatus status;
    status.Exists = true;
    status.Directory = S_ISDIR(st.st_mode);
    status.Regular = S_ISREG(st.st_mode);
    status.Size = status.Regular && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return status;
}

mode_t ModeMask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

TFileHandle OpenForReading(const std::string& path, int& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) error = errno;
    return fd < 0 ? kNoFile : fd;
}

TFileHandle CreateNewFile(const std::string& path, int& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) error = errno;
    return fd < 0 ? kNoFile : fd;
}

void CloseFile(TFileHandle file) {
    if (file != kNoFile) close(Fd(file));
}

int CloseFileChecked(TFileHandle file) { return close(Fd(file)) == 0 ? 0 : errno; }

bool StatusOfFile(TFileHandle file, TPathStatus& status, int& error) {
    struct stat st {};
    if (fstat(Fd(file), &st) != 0) {
        error = errno;
        return false;
    }
    status = StatusOf(st);
    return true;
}

TPathStatus StatusOfPath(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? StatusOf(st) : TPathStatus{};
}

int64_t FileRead(TFileHandle file, char* into, size_t count, int& error) {
    for (;;) {
        const ssize_t got = read(Fd(file), into, count);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error = errno;
        return -1;
    }
}

int64_t FileReadAt(TFileHandle file, char* into, size_t count, uint64_t offset) {
    for (;;) {
        const ssize_t got = pread(Fd(file), into, count, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool FileRewind(TFileHandle file, int& error) {
    if (lseek(Fd(file), 0, SEEK_SET) >= 0) return true;
    error = errno;
    return false;
}

bool FileWrite(TFileHandle file, const char* data, size_t count, int& error) {
    while (count > 0) {
        const ssize_t written = write(Fd(file), data, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

const void* MapForReading(TFileHandle file, size_t size) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, Fd(file), 0);
    if (map == MAP_FAILED) return nullptr;
    madvise(map, size, MADV_SEQUENTIAL);  // parts are read from start to end: read well ahead
    return map;
}

void Unmap(const void* data, size_t size) { munmap(const_cast<void*>(data), size); }

void GiveBackPages(const void* data, size_t size) {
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

void AdviseHugePages(const void* data, size_t size, size_t alignment) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + alignment - 1) & ~(alignment - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(alignment - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
#else
    (void)data;
    (void)size;
    (void)alignment;
#endif
}

TFileHandle CreateTemporaryFile(std::string& nameTemplate, int& error) {
    const int fd = mkstemp(nameTemplate.data());
    if (fd < 0) error = errno;
    return fd < 0 ? kNoFile : fd;
}

bool CreateTemporaryFolder(std::string& nameTemplate, int& error) {
    if (mkdtemp(nameTemplate.data()) != nullptr) return true;
    error = errno;
    return false;
}

int SetNewFilePermissions(TFileHandle file, const std::string& replaced) {
    struct stat existing {};
    const bool exists = !replaced.empty() && stat(replaced.c_str(), &existing) == 0;
    const mode_t mode = exists ? static_cast<mode_t>(existing.st_mode & 07777) : static_cast<mode_t>(0666 & ~ModeMask());
    return fchmod(Fd(file), mode) == 0 ? 0 : errno;
}

int SetNewFolderPermissions(const std::string& path) {
    return chmod(path.c_str(), static_cast<mode_t>(0777 & ~ModeMask())) == 0 ? 0 : errno;
}

int ReplacePath(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

void RemoveFolder(const std::string& path) { rmdir(path.c_str()); }

bool IsEmptyFolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

std::string ResolveSymbolicLink(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved != nullptr) {
            std::string result(resolved);
            std::free(resolved);
            return result;
        }
    }
    return path;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ErrorText(int error) { return std::strerror(error); }

#endif
