#pragma once
// Text files of the conversion core: whole-file reading with byte-order-mark handling and line
// splitting, and writing as UTF-8 without byte order mark with an LF after every line.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "workbook/ascii_case.h"

// Reads the whole file as raw bytes. A file that cannot be opened or read raises Exception.
std::string ReadFileBytes(const std::string& path);

// The bytes of a whole file, mapped read-only where that is possible: nothing is cleared or copied,
// and only the pages looked at are ever read (a preview of a large file touches a few). What cannot
// be mapped (an empty file, a pipe) is read into memory instead. Errors as ReadFileBytes. The file
// must not shrink while it is mapped.
class TFileReader;
class TMappedFile {
public:
    explicit TMappedFile(const std::string& path);
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    std::string_view View() const { return view_; }
    // Whether View() is the mapping itself (its pages may be given back with madvise).
    bool Mapped() const { return map_ != nullptr; }
    // The open file behind a mapping, for reading a part of it into a buffer of the reader's own
    // (pread); -1 when not mapped.
    int Descriptor() const;

private:
    std::unique_ptr<TFileReader> file_;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    std::string read_;  // the bytes of a file that could not be mapped
    std::string_view view_;
};

// A file read piece by piece from its start; errors as ReadFileBytes.
class TFileReader {
public:
    explicit TFileReader(const std::string& path);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // The file's size when it was opened (0 for what is not a regular file).
    size_t SizeHint() const { return sizeHint_; }
    int Descriptor() const { return fd_; }
    // Reads up to `count` bytes into `into`; fewer only at the end of the file (0 there). Each
    // read reports how far into the file it got to the current job (JobAdvance), so a cancelled
    // job stops here.
    size_t Read(char* into, size_t count);
    // Appends up to `count` bytes to `out`; returns how many (0 at the end of the file).
    size_t Append(std::string& out, size_t count);
    // Back to the first byte.
    void Rewind();

private:
    std::string path_;
    int fd_ = -1;
    size_t sizeHint_ = 0;
    size_t read_ = 0;  // bytes read so far (the progress of a job reading the file)
};

// The length of the start of `data` that does not end inside a multi-byte UTF-8 sequence (what
// follows is at most three bytes that may be completed by more text).
size_t CompleteUtf8Length(std::string_view data);

// Checks UTF-8 piece by piece; a character split between pieces is carried over.
class TUtf8Checker {
public:
    void Add(std::string_view piece);
    // Whether everything added is well-formed UTF-8, with no character left unfinished.
    bool Finish() const { return valid_ && pending_.empty(); }
    bool StillValid() const { return valid_; }

private:
    std::string pending_;
    bool valid_ = true;
};

// The encoding a user names for a text file: "utf8", "cp1251" (either spelling, any case), else auto.
enum class TTextEncoding { Auto, Utf8, Cp1251 };
TTextEncoding TextEncodingNamed(std::string_view encodingName);

// Turns the raw bytes of a text file into well-formed UTF-8 text. A byte order mark always decides
// and is removed: FF FE = UTF-16LE, FE FF = UTF-16BE, EF BB BF = UTF-8. Without one, encodingName
// decides: "utf8" takes the bytes as UTF-8, "cp1251" decodes Windows-1251, anything else ("auto")
// decides line by line (see AppendAutoDecodedLines). Bytes taken as UTF-8 that are not keep their
// valid characters; each maximal ill-formed subpart becomes one U+FFFD (see AppendRepairedUtf8).
std::string DecodeTextBytes(std::string bytes, const std::string& encodingName);

// "auto" without a byte order mark: a line that is well-formed UTF-8 is kept as it is, any other
// line is decoded as Windows-1251. Lines end at CR or LF, which both encodings read alike, so each
// line is told by its own bytes: a file that someone added Windows-1251 lines to in another editor
// loses nothing, and the first lines of a large file (a preview) read as the whole file reads them,
// without reading the rest. Appends the decoded `text` to `out`.
void AppendAutoDecodedLines(std::string& out, std::string_view text);

// Only what a byte order mark says: UTF-16 text is converted to UTF-8 and a UTF-8 mark removed;
// without a mark the bytes are returned as they are, for a reader that decides their encoding
// piece by piece.
std::string DecodeByteOrderMark(std::string bytes);

// The first bytes of a file, for a preview that needs only the start of a large file.
struct TFileHead {
    std::string Bytes;      // at most `limit` bytes from the start
    bool Complete = false;  // Bytes is the whole file
};
// Reads the head of the file. Errors as ReadFileBytes.
TFileHead ReadFileHead(const std::string& path, size_t limit);

// ReadFileBytes followed by DecodeTextBytes.
std::string ReadTextFile(const std::string& path, const std::string& encodingName = "utf8");

// Splits text at CR LF, LF and CR; the break characters belong to no line. A last line without a
// break is a line; a break at the very end adds no empty line; empty text gives no lines.
// The views point into `text`.
std::vector<std::string_view> SplitTextLines(std::string_view text);

// Whole-file reading split into lines (copies).
TStringArray ReadTextFileLines(const std::string& path, const std::string& encodingName = "utf8");

// Appends one line followed by LF: the building block of every text file the core writes.
inline void AppendTextLine(std::string& out, std::string_view line) {
    out.append(line);
    out.push_back('\n');
}

// Writes the lines, each followed by LF, as UTF-8 without byte order mark, replacing the file
// atomically (see WriteFileAtomically).
void WriteTextFile(const std::string& path, const TStringArray& lines);

// True when every character of the text has a code up to 32 (the core's notion of "blank").
bool IsBlankText(std::string_view text);
// Removes characters with codes up to 32 from both ends.
std::string_view TrimView(std::string_view text);
