#include "base/file_read.h"

#include <algorithm>
#include <cerrno>

#include "base/errors.h"
#include "base/job_progress.h"
#include "base/platform.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw Exception(what + " \"" + path + "\": " + ErrorText(error), TErrorKind::NotReadable);
}


}  // namespace

TFileReader::TFileReader(const std::string& path) : path_(path) {
    int error = 0;
    file_ = OpenForReading(path, error);
    if (file_ == kNoFile) Fail("Cannot open file", path, error);
    TPathStatus status;
    if (!StatusOfFile(file_, status, error) || status.Directory) {
        if (status.Directory) error = EISDIR;
        CloseFile(file_);
        Fail("Cannot read file", path, error);
    }
    sizeHint_ = static_cast<size_t>(status.Size);
}

TFileReader::~TFileReader() { CloseFile(file_); }

TMappedFile::TMappedFile(const std::string& path) : file_(std::make_unique<TFileReader>(path)) {
    TFileReader& file = *file_;
    const size_t size = file.SizeHint();
    if (size > 0) {
        const void* map = MapForReading(file.Handle(), size);
        if (map != nullptr) {
            map_ = map;
            mapSize_ = size;
            view_ = std::string_view(static_cast<const char*>(map), size);
            return;
        }
    }
    size_t want = size + 1;
    while (file.Append(read_, want) == want) want = std::max<size_t>(read_.size(), 65536);
    view_ = read_;
    file_.reset();
}

TFileHandle TMappedFile::Handle() const { return map_ != nullptr ? file_->Handle() : kNoFile; }

TMappedFile::~TMappedFile() {
    if (map_ != nullptr) Unmap(map_, mapSize_);
}

size_t TFileReader::Read(char* into, size_t count) {
    size_t have = 0;
    while (have < count) {
        int error = 0;
        const int64_t got = FileRead(file_, into + have, count - have, error);
        if (got < 0) Fail("Cannot read file", path_, error);
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    read_ += have;
    JobAdvance(read_, sizeHint_);
    return have;
}

size_t TFileReader::Append(std::string& out, size_t count) {
    const size_t old = out.size();
    out.resize(old + count);
    size_t got = 0;
    try {
        got = Read(out.data() + old, count);
    } catch (...) {
        out.resize(old);
        throw;
    }
    out.resize(old + got);
    return got;
}

void TFileReader::Rewind() {
    int error = 0;
    if (!FileRewind(file_, error)) Fail("Cannot read file", path_, error);
    read_ = 0;
}

std::string ReadFileBytes(const std::string& path) {
    TFileReader file(path);
    std::string bytes;
    // One byte more than the size tells whether the file goes on (it may have grown meanwhile).
    size_t want = file.SizeHint() + 1;
    while (file.Append(bytes, want) == want) want = std::max<size_t>(bytes.size(), 65536);
    return bytes;
}

TFileHead ReadFileHead(const std::string& path, size_t limit) {
    TFileReader file(path);
    TFileHead head;
    file.Append(head.Bytes, limit);
    // One byte more tells whether the file goes on.
    char probe;
    head.Complete = head.Bytes.size() < limit || file.Read(&probe, 1) == 0;
    return head;
}
