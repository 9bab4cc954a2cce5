#pragma once
// The calls to the operating system that differ between Linux and Windows, behind one set of
// functions: the rest of the program names files by UTF-8 paths and holds open files as numbers.
// platform_posix.cpp implements them with POSIX calls; platform_windows.cpp with the Windows API,
// turning every UTF-8 path into UTF-16 at the call, so paths with any letters work. Failures return
// an errno value (ENOENT, EACCES, ...; Windows' own codes are translated), so messages read the same
// on both systems.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The characters that end a folder's name in a path.
#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

// A UTF-8 path as a std::filesystem::path (whose constructor from a plain string takes another
// encoding on Windows); its string() is UTF-8 again.
inline std::filesystem::path PathFromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// An open file; kNoFile when there is none.
using TFileHandle = intptr_t;
constexpr TFileHandle kNoFile = -1;

struct TPathStatus {
    bool Exists = false;
    bool Directory = false;
    bool Regular = false;
    uint64_t Size = 0;  // of a regular file
};

// Opens a file for reading; kNoFile with `error` set when it cannot be opened.
TFileHandle OpenForReading(const std::string& path, int& error);
// Creates the file `path` for writing; it must not exist yet.
TFileHandle CreateNewFile(const std::string& path, int& error);
void CloseFile(TFileHandle file);
// 0, or the error of the last write that the system reports only when the file is closed.
int CloseFileChecked(TFileHandle file);
// What an open file is; false with `error` set when the system cannot tell.
bool StatusOfFile(TFileHandle file, TPathStatus& status, int& error);
// What a path names (a symbolic link is followed); Exists is false for a missing path.
TPathStatus StatusOfPath(const std::string& path);

// Reads up to `count` bytes from the current position; the number read, 0 at the end, or -1 with
// `error` set. An interrupted read is repeated.
int64_t FileRead(TFileHandle file, char* into, size_t count, int& error);
// Reads up to `count` bytes at `offset` without moving the current position; -1 on failure.
int64_t FileReadAt(TFileHandle file, char* into, size_t count, uint64_t offset);
// Moves the current position back to the first byte.
bool FileRewind(TFileHandle file, int& error);
// Writes all of `count` bytes; false with `error` set on failure.
bool FileWrite(TFileHandle file, const char* data, size_t count, int& error);

// Maps `size` bytes of an open regular file read-only; nullptr when it cannot be mapped. Access to
// the pages is advised as sequential where the system takes such advice.
const void* MapForReading(TFileHandle file, size_t size);
void Unmap(const void* data, size_t size);
// Gives the whole pages of a read-only file mapping back to the system (they stay in the page
// cache); nothing on systems that have no such call.
void GiveBackPages(const void* data, size_t size);
// Asks for huge pages for the whole `alignment`-aligned stretches of [data, data + size); advice
// only, ignored where the system has none for memory already taken (Windows).
void AdviseHugePages(const void* data, size_t size, size_t alignment);

// Creates a uniquely named new file from `nameTemplate`, whose last six characters are XXXXXX and
// are replaced; the file is readable and writable by its owner. kNoFile with `error` on failure.
TFileHandle CreateTemporaryFile(std::string& nameTemplate, int& error);
// Creates a uniquely named new folder the same way; false with `error` on failure.
bool CreateTemporaryFolder(std::string& nameTemplate, int& error);
// Gives a file just written the permissions a new file would get, or keeps those of the file it
// replaces (`replaced`, when one exists). Windows files have no such permissions: always 0 there.
int SetNewFilePermissions(TFileHandle file, const std::string& replaced);
// Gives a finished folder the permissions a new folder would get (0, or an errno value).
int SetNewFolderPermissions(const std::string& path);
// Renames `from` over `to` in one step, replacing an existing file `to` (the new name is written
// through to the disk on Windows before it returns). 0, or an errno value.
int ReplacePath(const std::string& from, const std::string& to);
// Removes a file or an empty folder; failures are ignored (used in clean-up).
void RemoveFile(const std::string& path);
void RemoveFolder(const std::string& path);
// Whether the folder exists and holds nothing.
bool IsEmptyFolder(const std::string& path);
// The file a symbolic link at `path` points to, or `path` itself when it is no link.
std::string ResolveSymbolicLink(const std::string& path);
// True when both paths name one existing file, however they are written.
bool IsSameFile(const std::string& first, const std::string& second);
// The system's text for an errno value (English, the same on Linux and Windows).
std::string ErrorText(int error);

#if defined(_WIN32)
#include <string_view>
// UTF-8 and UTF-16 (the Windows API's own form) into each other; what is not well-formed becomes
// U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
#endif
