#pragma once
// Reading files: whole, mapped read-only, or piece by piece from the start.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/noncopyable.h"
#include "base/platform.h"

// Reads the whole file as raw bytes. A file that cannot be opened or read raises Exception.
std::string ReadFileBytes(const std::string& path);

// The bytes of a whole file, mapped read-only where that is possible: nothing is cleared or copied,
// and only the pages looked at are ever read (a preview of a large file touches a few). What cannot
// be mapped (an empty file, a pipe) is read into memory instead. Errors as ReadFileBytes. The file
// must not shrink while it is mapped.
class TFileReader;
class TMappedFile : private TNonCopyable {
public:
    explicit TMappedFile(const std::string& path);
    ~TMappedFile();

    std::string_view View() const { return view_; }
    // Whether View() is the mapping itself (its pages may be given back with GiveBackPages).
    bool Mapped() const { return map_ != nullptr; }
    // The open file behind a mapping, for reading a part of it into a buffer of the reader's own
    // (FileReadAt); kNoFile when not mapped.
    TFileHandle Handle() const;

private:
    std::unique_ptr<TFileReader> file_;
    const void* map_ = nullptr;
    size_t mapSize_ = 0;
    std::string read_;  // the bytes of a file that could not be mapped
    std::string_view view_;
};

// A file read piece by piece from its start; errors as ReadFileBytes.
class TFileReader : private TNonCopyable {
public:
    explicit TFileReader(const std::string& path);
    ~TFileReader();

    // Reads up to `count` bytes into `into`; fewer only at the end of the file (0 there). Each
    // read reports how far into the file it got to the current job (JobAdvance), so a cancelled
    // job stops here.
    size_t Read(char* into, size_t count);
    // Appends up to `count` bytes to `out`; returns how many (0 at the end of the file).
    size_t Append(std::string& out, size_t count);
    // Back to the first byte.
    void Rewind();
    // The file's size when it was opened (0 for what is not a regular file).
    size_t SizeHint() const { return sizeHint_; }
    TFileHandle Handle() const { return file_; }

private:
    std::string path_;
    TFileHandle file_ = kNoFile;
    size_t sizeHint_ = 0;
    size_t read_ = 0;  // bytes read so far (the progress of a job reading the file)
};

// The first bytes of a file, for a preview that needs only the start of a large file.
struct TFileHead {
    std::string Bytes;      // at most `limit` bytes from the start
    bool Complete = false;  // Bytes is the whole file
};
// Reads the head of the file. Errors as ReadFileBytes.
TFileHead ReadFileHead(const std::string& path, size_t limit);
