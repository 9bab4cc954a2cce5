#include "base/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.h"
#include "base/job_progress.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw Exception(what + " \"" + path + "\": " + std::strerror(error), TErrorKind::NotReadable);
}


}  // namespace

TFileReader::TFileReader(const std::string& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail("Cannot open file", path, errno);
    struct stat st {};
    if (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd_);
        Fail("Cannot read file", path, error);
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) sizeHint_ = static_cast<size_t>(st.st_size);
}

TFileReader::~TFileReader() { close(fd_); }

TMappedFile::TMappedFile(const std::string& path) : file_(std::make_unique<TFileReader>(path)) {
    TFileReader& file = *file_;
    const size_t size = file.SizeHint();
    if (size > 0) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Descriptor(), 0);
        if (map != MAP_FAILED) {
            madvise(map, size, MADV_SEQUENTIAL);  // parts are read from start to end: read well ahead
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

int TMappedFile::Descriptor() const { return map_ != nullptr ? file_->Descriptor() : -1; }

TMappedFile::~TMappedFile() {
    if (map_ != nullptr) munmap(map_, mapSize_);
}

size_t TFileReader::Read(char* into, size_t count) {
    size_t have = 0;
    while (have < count) {
        const ssize_t got = read(fd_, into + have, count - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read file", path_, errno);
        }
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
    if (lseek(fd_, 0, SEEK_SET) < 0) Fail("Cannot read file", path_, errno);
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
