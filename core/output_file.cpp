#include "core/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "workbook/errors.h"

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw Exception(what + " \"" + path + "\": " + ErrorText(error));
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

class TempFile {
public:
    explicit TempFile(const std::string& target) {
        std::string folder = FolderOf(target);
        name_ = (folder == "/" ? std::string("/") : folder + "/") + "." + BaseNameOf(target) + ".tmp-XXXXXX";
        fd_ = mkstemp(name_.data());
        if (fd_ < 0) Fail("Cannot create a temporary file in", folder, errno);
    }
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        if (!committed_) unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    void CloseChecked(const std::string& target) {
        int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) Fail("Cannot write file", target, errno);
    }
    void Commit() { committed_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty()) throw Exception("Cannot write file \"\": empty file name");
    const std::string target = ResolveTarget(path);

    struct stat existing {};
    bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) Fail("Cannot write file", path, EISDIR);

    TempFile temp(target);
    mode_t mode = exists ? static_cast<mode_t>(existing.st_mode & 07777) : DefaultFileMode();
    if (fchmod(temp.fd(), mode) != 0) Fail("Cannot write file", path, errno);

    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = write(temp.fd(), data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write file", path, errno);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (fsync(temp.fd()) != 0) Fail("Cannot write file", path, errno);
    temp.CloseChecked(path);
    if (rename(temp.name().c_str(), target.c_str()) != 0) Fail("Cannot write file", path, errno);
    temp.Commit();

    // Make the rename itself durable; a folder that cannot be synced does not undo a finished write.
    int dirFd = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)fsync(dirFd);
        close(dirFd);
    }
}
