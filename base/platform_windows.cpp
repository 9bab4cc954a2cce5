// The platform calls on Windows: the file handle is a HANDLE, every path is turned from UTF-8 into
// UTF-16 for the wide ("W") functions, and Windows' error codes become errno values.
#if defined(_WIN32)
#include "base/platform.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <windows.h>

namespace {

HANDLE Handle(TFileHandle file) { return reinterpret_cast<HANDLE>(file); }
TFileHandle FromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<TFileHandle>(handle);
}

int ErrnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_NETWORK_ACCESS_DENIED:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

int LastErrno() { return ErrnoOf(GetLastError()); }

std::wstring Wide(const std::string& text) { return WideFromUtf8(text); }

// Reads and writes go in pieces a DWORD can count.
constexpr DWORD kMostAtOnce = DWORD{1} << 30;

TPathStatus StatusOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info {};
    TPathStatus status;
    if (!GetFileInformationByHandle(handle, &info)) return status;
    status.Exists = true;
    status.Directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.Regular = !status.Directory && GetFileType(handle) == FILE_TYPE_DISK;
    if (status.Regular) status.Size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return status;
}

// A name for a temporary file or folder: the template's XXXXXX become six random letters and digits.
bool FillTemplate(std::string& nameTemplate, std::mt19937& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    if (nameTemplate.size() < 6 || nameTemplate.compare(nameTemplate.size() - 6, 6, "XXXXXX") != 0) return false;
    for (size_t i = nameTemplate.size() - 6; i < nameTemplate.size(); ++i)
        nameTemplate[i] = kLetters[random() % (sizeof kLetters - 1)];
    return true;
}

template <typename TCreate>
bool CreateUnique(std::string& nameTemplate, int& error, TCreate create) {
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string pattern = nameTemplate;
    for (int attempt = 0; attempt < 100; ++attempt) {
        nameTemplate = pattern;
        if (!FillTemplate(nameTemplate, random)) {
            error = EINVAL;
            return false;
        }
        if (create(Wide(nameTemplate))) return true;
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error = ErrnoOf(code);
            return false;
        }
    }
    error = EEXIST;
    return false;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                            nullptr);
    return utf8;
}

TFileHandle OpenForReading(const std::string& path, int& error) {
    // Backup semantics open a folder too, so a folder is told apart by its status as on Linux.
    const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = LastErrno();
    return FromHandle(handle);
}

TFileHandle CreateNewFile(const std::string& path, int& error) {
    const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = LastErrno();
    return FromHandle(handle);
}

void CloseFile(TFileHandle file) {
    if (file != kNoFile) CloseHandle(Handle(file));
}

int CloseFileChecked(TFileHandle file) { return CloseHandle(Handle(file)) ? 0 : LastErrno(); }

bool StatusOfFile(TFileHandle file, TPathStatus& status, int& error) {
    status = StatusOfHandle(Handle(file));
    if (status.Exists) return true;
    error = LastErrno();
    return false;
}

TPathStatus StatusOfPath(const std::string& path) {
    const HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    const TPathStatus status = StatusOfHandle(handle);
    CloseHandle(handle);
    return status;
}

int64_t FileRead(TFileHandle file, char* into, size_t count, int& error) {
    DWORD got = 0;
    const DWORD want = count < kMostAtOnce ? static_cast<DWORD>(count) : kMostAtOnce;
    if (ReadFile(Handle(file), into, want, &got, nullptr)) return got;
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;  // the writer of a pipe is done
    error = LastErrno();
    return -1;
}

int64_t FileReadAt(TFileHandle file, char* into, size_t count, uint64_t offset) {
    // A read at an offset moves the position of a synchronous handle: it is put back afterwards.
    LARGE_INTEGER zero {}, position {};
    if (!SetFilePointerEx(Handle(file), zero, &position, FILE_CURRENT)) return -1;
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = count < kMostAtOnce ? static_cast<DWORD>(count) : kMostAtOnce;
    const bool read = ReadFile(Handle(file), into, want, &got, &at) || GetLastError() == ERROR_HANDLE_EOF;
    SetFilePointerEx(Handle(file), position, nullptr, FILE_BEGIN);
    return read ? got : -1;
}

bool FileRewind(TFileHandle file, int& error) {
    LARGE_INTEGER zero {};
    if (SetFilePointerEx(Handle(file), zero, nullptr, FILE_BEGIN)) return true;
    error = LastErrno();
    return false;
}

bool FileWrite(TFileHandle file, const char* data, size_t count, int& error) {
    while (count > 0) {
        DWORD written = 0;
        const DWORD want = count < kMostAtOnce ? static_cast<DWORD>(count) : kMostAtOnce;
        if (!WriteFile(Handle(file), data, want, &written, nullptr)) {
            error = LastErrno();
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

const void* MapForReading(TFileHandle file, size_t size) {
    const HANDLE mapping = CreateFileMappingW(Handle(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return nullptr;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
    CloseHandle(mapping);  // the view keeps the mapping open
    return view;
}

void Unmap(const void* data, size_t) { UnmapViewOfFile(data); }

void GiveBackPages(const void* data, size_t size) {
    // Unlocking pages that were never locked takes them out of the process's working set; a file
    // mapping's pages stay in the system's cache.
    VirtualUnlock(const_cast<void*>(data), size);
}

void AdviseHugePages(const void*, size_t, size_t) {}

TFileHandle CreateTemporaryFile(std::string& nameTemplate, int& error) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    const bool created = CreateUnique(nameTemplate, error, [&](const std::wstring& name) {
        handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE;
    });
    return created ? FromHandle(handle) : kNoFile;
}

bool CreateTemporaryFolder(std::string& nameTemplate, int& error) {
    return CreateUnique(nameTemplate, error,
                        [](const std::wstring& name) { return CreateDirectoryW(name.c_str(), nullptr) != 0; });
}

int SetNewFilePermissions(TFileHandle, const std::string&) { return 0; }

int SetNewFolderPermissions(const std::string&) { return 0; }

int ReplacePath(const std::string& from, const std::string& to) {
    const std::wstring target = Wide(to);
    // An empty folder at the target is replaced, as rename does on Linux.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        !RemoveDirectoryW(target.c_str()))
        return LastErrno();
    if (MoveFileExW(Wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    return LastErrno();
}

void RemoveFile(const std::string& path) { DeleteFileW(Wide(path).c_str()); }

void RemoveFolder(const std::string& path) { RemoveDirectoryW(Wide(path).c_str()); }

bool IsEmptyFolder(const std::string& path) {
    WIN32_FIND_DATAW entry {};
    const HANDLE find = FindFirstFileW((Wide(path) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool empty = true;
    do {
        if (std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0) {
            empty = false;
            break;
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return empty;
}

// Files are replaced where their name stands: a Windows shortcut is a file of its own.
std::string ResolveSymbolicLink(const std::string& path) { return path; }

bool IsSameFile(const std::string& first, const std::string& second) {
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(handle, &info) != 0;
        CloseHandle(handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION a {}, b {};
    if (!identity(first, a) || !identity(second, b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

std::string ErrorText(int error) { return std::strerror(error); }

#endif
