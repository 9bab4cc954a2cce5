#include "base/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw Exception(what + " \"" + path + "\": " + std::strerror(error), TErrorKind::NotWritable);
}

// A symbolic link at the target is followed, so the file it points to is replaced, not the link.
std::string ResolveTarget(const std::string& path) {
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

std::string BaseNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Permissions a newly created file would get: 0666 less the process umask.
mode_t DefaultFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

TOutputFile::TOutputFile(const std::string& path) : path_(path) {
    if (path.empty()) throw Exception("Cannot write file \"\": empty file name", TErrorKind::NotWritable);
    target_ = ResolveTarget(path);

    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) Fail("Cannot write file", path_, EISDIR);

    const std::string folder = FolderOf(target_);
    tempName_ = (folder == "/" ? std::string("/") : folder + "/") + "." + BaseNameOf(target_) + ".tmp-XXXXXX";
    fd_ = mkstemp(tempName_.data());
    if (fd_ < 0) Fail("Cannot create a temporary file in", folder, errno);
    // An existing file keeps its permissions; a new one gets the usual ones.
    const mode_t mode = exists ? static_cast<mode_t>(existing.st_mode & 07777) : DefaultFileMode();
    if (fchmod(fd_, mode) != 0) {
        int error = errno;
        close(fd_);
        fd_ = -1;
        unlink(tempName_.c_str());
        Fail("Cannot write file", path_, error);
    }
}

TOutputFile::~TOutputFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(tempName_.c_str());
}

void TOutputFile::Write(std::string_view bytes) {
    if (fd_ < 0)
        throw Exception("Cannot write file \"" + path_ + "\": already closed", TErrorKind::NotWritable);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = write(fd_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write file", path_, errno);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

void TOutputFile::Commit() {
    if (fd_ < 0)
        throw Exception("Cannot write file \"" + path_ + "\": already closed", TErrorKind::NotWritable);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail("Cannot write file", path_, errno);
    if (rename(tempName_.c_str(), target_.c_str()) != 0) Fail("Cannot write file", path_, errno);
    committed_ = true;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    TOutputFile file(path);
    file.Write(bytes);
    file.Commit();
}

bool IsSameExistingFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
