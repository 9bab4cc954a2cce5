#include "base/output_file.h"

#include <cerrno>

#include "base/errors.h"
#include "base/platform.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw Exception(what + " \"" + path + "\": " + ErrorText(error), TErrorKind::NotWritable);
}

}  // namespace

TOutputFile::TOutputFile(const std::string& path) : path_(path) {
    if (path.empty()) throw Exception("Cannot write file \"\": empty file name", TErrorKind::NotWritable);
    // A symbolic link at the target is followed, so the file it points to is replaced, not the link.
    target_ = ResolveSymbolicLink(path);

    const TPathStatus existing = StatusOfPath(target_);
    if (existing.Directory) Fail("Cannot write file", path_, EISDIR);

    tempName_ = TemporaryNameBeside(target_);
    int error = 0;
    file_ = CreateTemporaryFile(tempName_, error);
    if (file_ == kNoFile) Fail("Cannot create a temporary file in", FolderOfPath(target_), error);
    // An existing file keeps its permissions; a new one gets the usual ones.
    error = SetNewFilePermissions(file_, existing.Exists ? target_ : std::string());
    if (error != 0) {
        CloseFile(file_);
        file_ = kNoFile;
        RemoveFile(tempName_);
        Fail("Cannot write file", path_, error);
    }
}

TOutputFile::~TOutputFile() {
    CloseFile(file_);
    if (!committed_) RemoveFile(tempName_);
}

void TOutputFile::Write(std::string_view bytes) {
    if (file_ == kNoFile)
        throw Exception("Cannot write file \"" + path_ + "\": already closed", TErrorKind::NotWritable);
    int error = 0;
    if (!FileWrite(file_, bytes.data(), bytes.size(), error)) Fail("Cannot write file", path_, error);
}

void TOutputFile::Commit() {
    if (file_ == kNoFile)
        throw Exception("Cannot write file \"" + path_ + "\": already closed", TErrorKind::NotWritable);
    const TFileHandle file = file_;
    file_ = kNoFile;
    int error = CloseFileChecked(file);
    if (error != 0) Fail("Cannot write file", path_, error);
    error = ReplacePath(tempName_, target_);
    if (error != 0) Fail("Cannot write file", path_, error);
    committed_ = true;
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string TemporaryNameBeside(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    const std::string folder = FolderOfPath(path);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return (folder == "/" ? std::string("/") : folder + "/") + "." + base + ".tmp-XXXXXX";
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    TOutputFile file(path);
    file.Write(bytes);
    file.Commit();
}

bool IsSameExistingFile(const std::string& first, const std::string& second) { return IsSameFile(first, second); }
