#include "core/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/output_file.h"
#include "workbook/charset.h"
#include "workbook/errors.h"
#include "workbook/job_progress.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw Exception(what + " \"" + path + "\": " + std::strerror(error));
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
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

size_t CompleteUtf8Length(std::string_view data) {
    const size_t n = data.size();
    for (size_t back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(data[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    return n;
}

void TUtf8Checker::Add(std::string_view piece) {
    if (!valid_ || piece.empty()) return;
    // First finish a character begun at the end of the previous piece.
    while (!pending_.empty() && !piece.empty()) {
        pending_.push_back(piece.front());
        piece.remove_prefix(1);
        if (CompleteUtf8Length(pending_) == pending_.size() || pending_.size() >= 4) {
            valid_ = IsValidUtf8(pending_);
            pending_.clear();
            if (!valid_) return;
        }
    }
    if (piece.empty()) return;  // all of it went to the unfinished character
    const size_t complete = CompleteUtf8Length(piece);
    valid_ = IsValidUtf8(piece.substr(0, complete));
    pending_.assign(piece.substr(complete));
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

std::string DecodeByteOrderMark(std::string bytes) {
    if (StartsWith(bytes, "\xFF\xFE")) return ConvertToUtf8(std::string_view(bytes).substr(2), "UTF-16LE");
    if (StartsWith(bytes, "\xFE\xFF")) return ConvertToUtf8(std::string_view(bytes).substr(2), "UTF-16BE");
    if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.erase(0, 3);
    return bytes;
}

std::string DecodeTextBytes(std::string bytes, const std::string& encodingName) {
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) return DecodeByteOrderMark(std::move(bytes));
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return RepairUtf8(DecodeByteOrderMark(std::move(bytes)));
    switch (TextEncodingNamed(encodingName)) {
        case TTextEncoding::Utf8: return RepairUtf8(std::move(bytes));
        case TTextEncoding::Cp1251: return ConvertToUtf8(bytes, "CP1251");
        case TTextEncoding::Auto: break;
    }
    if (IsValidUtf8(bytes)) return bytes;
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    AppendAutoDecodedLines(text, bytes);
    return text;
}

void AppendAutoDecodedLines(std::string& out, std::string_view text) {
    std::optional<TUtf8Converter> cp1251;  // opened for the first line that needs it
    while (!text.empty()) {
        const size_t valid = ValidUtf8Length(text);
        if (valid == text.size()) {
            out.append(text);
            return;
        }
        // The line holding the first ill-formed byte (a byte above 127, never a break).
        const size_t before = text.find_last_of("\r\n", valid);
        const size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
        const size_t lineEnd = std::min(text.find_first_of("\r\n", valid), text.size());
        out.append(text.substr(0, lineStart));
        if (!cp1251) cp1251.emplace("CP1251");
        cp1251->Append(out, text.substr(lineStart, lineEnd - lineStart));
        text.remove_prefix(lineEnd);
    }
}

TTextEncoding TextEncodingNamed(std::string_view encodingName) {
    const std::string encoding = AsciiLower(TrimView(encodingName));
    if (encoding == "utf8" || encoding == "utf-8") return TTextEncoding::Utf8;
    if (encoding == "cp1251" || encoding == "windows-1251") return TTextEncoding::Cp1251;
    return TTextEncoding::Auto;
}

std::string ReadTextFile(const std::string& path, const std::string& encodingName) {
    return DecodeTextBytes(ReadFileBytes(path), encodingName);
}

std::vector<std::string_view> SplitTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* p = text.data();
    const char* end = p + text.size();
    const char* start = p;
    while (p < end) {
        char c = *p;
        if (c != '\n' && c != '\r') {
            ++p;
            continue;
        }
        lines.emplace_back(start, static_cast<size_t>(p - start));
        ++p;
        if (c == '\r' && p < end && *p == '\n') ++p;
        start = p;
    }
    if (start < end) lines.emplace_back(start, static_cast<size_t>(end - start));
    return lines;
}

TStringArray ReadTextFileLines(const std::string& path, const std::string& encodingName) {
    std::string text = ReadTextFile(path, encodingName);
    TStringArray lines;
    for (std::string_view line : SplitTextLines(text)) lines.emplace_back(line);
    return lines;
}

void WriteTextFile(const std::string& path, const TStringArray& lines) {
    size_t total = 0;
    for (const std::string& line : lines) total += line.size() + 1;
    std::string out;
    out.reserve(total);
    for (const std::string& line : lines) AppendTextLine(out, line);
    WriteFileAtomically(path, out);
}

bool IsBlankText(std::string_view text) {
    for (unsigned char c : text)
        if (c > 32) return false;
    return true;
}

std::string_view TrimView(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

