#pragma once
// Safe replacement of output files: nothing half-written ever sits at the target path.
#include <string>
#include <string_view>

#include "base/noncopyable.h"
#include "base/platform.h"

// An output file under construction. The bytes go to a uniquely named temporary file in the
// target's folder; Commit renames it over the target. Until then the target is untouched, and a
// file that is never committed (an error, an exception) has its temporary file removed.
class TOutputFile : private TNonCopyable {
public:
    explicit TOutputFile(const std::string& path);
    ~TOutputFile();

    void Write(std::string_view bytes);
    void Commit();

private:
    std::string path_;    // as given, for messages
    std::string target_;  // the file really replaced (a symbolic link is followed)
    std::string tempName_;
    TFileHandle file_ = kNoFile;
    bool committed_ = false;
};

// Writes `bytes` as a whole through TOutputFile. On any failure the temporary file is removed, an
// existing file at `path` is left untouched, and Exception is raised naming the path and the cause.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The folder a path lies in ("." for a bare name).
std::string FolderOfPath(const std::string& path);
// A name for a temporary file or folder beside `path`: "<folder>/.<name>.tmp-XXXXXX", the XXXXXX to
// be replaced with a unique part.
std::string TemporaryNameBeside(const std::string& path);

// True when both paths name one existing file: the same device and inode, however the paths are
// written (relative, through "..", a symbolic link or a hard link). False when either is missing.
bool IsSameExistingFile(const std::string& first, const std::string& second);
