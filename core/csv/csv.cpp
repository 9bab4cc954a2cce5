#include "core/csv/csv.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "base/byte_scan.h"
#include "core/csv/table_start.h"
#include "core/text_file.h"
#include "base/charset.h"

namespace {

constexpr char kQuote = '"';

// Appends text[begin, end) with every doubled quote turned into one quote.
void AssignUnquoted(std::string& field, const char* begin, const char* end) {
    field.clear();
    while (begin < end) {
        const void* hit = std::memchr(begin, kQuote, static_cast<size_t>(end - begin));
        if (hit == nullptr) {
            field.append(begin, end);
            return;
        }
        const char* q = static_cast<const char*>(hit);
        field.append(begin, q + 1);
        begin = q + 1;
        if (begin < end && *begin == kQuote) ++begin;
    }
}

// Counts the candidate delimiters outside double quotes.
char DetectInLine(std::string_view line, bool* found = nullptr) {
    std::string_view trimmed = TrimView(line);
    size_t semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (char c : trimmed) {
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == ';') ++semicolons;
        else if (c == ',') ++commas;
        else if (c == '\t') ++tabs;
    }
    if (found) *found = semicolons + commas + tabs > 0;
    if (tabs >= 1 && tabs >= commas && tabs >= semicolons) return '\t';
    if (commas >= 1 && commas >= semicolons) return ',';
    return ';';
}

}  // namespace

TCsvRecordReader::TCsvRecordReader(std::string_view text, char delimiter)
    : TCsvRecordReader(text, delimiter, true) {}

TCsvRecordReader::TCsvRecordReader(std::string_view text, char delimiter, bool lineBreaksEndRecords)
    : text_(text), delimiter_(delimiter), breaks_(lineBreaksEndRecords),
      noCloseFrom_(std::numeric_limits<size_t>::max()) {
    // Without line breaks ending records, the delimiter stands in all three places.
    stopSet_[0] = delimiter;
    stopSet_[1] = breaks_ ? '\n' : delimiter;
    stopSet_[2] = breaks_ ? '\r' : delimiter;
}

void TCsvRecordReader::SetField(TStringArray& fields, size_t index, const char* begin, const char* end, bool quoted) {
    if (index == fields.size()) fields.emplace_back();
    std::string& field = fields[index];
    if (quoted)
        AssignUnquoted(field, begin, end);
    else
        field.assign(begin, end);
}

void TCsvRecordReader::SetField(TFieldViews& fields, size_t index, const char* begin, const char* end, bool quoted) {
    std::string_view view(begin, static_cast<size_t>(end - begin));
    if (quoted && view.find(kQuote) != std::string_view::npos) {
        if (unquotedUsed_ == unquoted_.size()) unquoted_.emplace_back();
        std::string& storage = unquoted_[unquotedUsed_++];
        AssignUnquoted(storage, begin, end);
        view = storage;
    }
    if (index == fields.size())
        fields.push_back(view);
    else
        fields[index] = view;
}

size_t TCsvRecordReader::FindLineEnd(size_t from) const {
    if (!breaks_) return text_.size();
    const char* p = text_.data() + from;
    const char* end = text_.data() + text_.size();
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return static_cast<size_t>(p - text_.data());
}

size_t TCsvRecordReader::FindClosingQuote(size_t from) {
    const char* data = text_.data();
    const size_t n = text_.size();
    size_t q = from;
    const bool knownOpen = from >= noCloseFrom_;
    doubledQuotes_ = false;
    while (q < n) {
        if (data[q] != kQuote) {
            if (knownOpen) break;
            const void* hit = std::memchr(data + q, kQuote, n - q);
            if (hit == nullptr) break;
            q = static_cast<size_t>(static_cast<const char*>(hit) - data);
        }
        // A run of quotes: pairs stand for one quote each; an odd run ends with the closing quote.
        size_t run = 0;
        while (q + run < n && data[q + run] == kQuote) ++run;
        if (run > 1) doubledQuotes_ = true;
        if (run % 2 == 1) return q + run - 1;
        q += run;
        if (knownOpen) break;
    }
    if (from < noCloseFrom_) noCloseFrom_ = from;
    reachedEnd_ = true;
    return std::string_view::npos;
}

template <class Fields>
size_t TCsvRecordReader::ParseRecord(size_t pos, Fields& fields) {
    const char* data = text_.data();
    const size_t n = text_.size();
    size_t count = 0;
    size_t p = pos;
    bool first = true;
    while (p < n && !IsBreak(data[p])) {
        if (!first && data[p] == delimiter_) ++p;
        first = false;
        if (p >= n || IsBreak(data[p])) {
            SetField(fields, count++, data + p, data + p, false);
            break;
        }
        if (data[p] == kQuote) {
            size_t close = FindClosingQuote(p + 1);
            if (close != std::string_view::npos) {
                SetField(fields, count++, data + p + 1, data + close, doubledQuotes_);
                p = close + 1;
            } else {
                size_t lineEnd = FindLineEnd(p + 1);
                SetField(fields, count++, data + p + 1, data + lineEnd, true);
                p = lineEnd;
            }
            continue;
        }
        size_t start = p;
        p = static_cast<size_t>(FindFirstOfBytes(data + p, data + n, stopSet_) - data);
        SetField(fields, count++, data + start, data + p, false);
    }
    fields.resize(count);
    if (p >= n) reachedEnd_ = true;
    // Step over the line break that ends the record.
    if (p < n && data[p] == '\r') {
        ++p;
        if (p < n && data[p] == '\n') ++p;
    } else if (p < n && data[p] == '\n') {
        ++p;
    }
    return p;
}

template <class Fields>
bool TCsvRecordReader::NextRecord(Fields& fields) {
    const char* data = text_.data();
    const size_t n = text_.size();
    while (pos_ < n) {
        // Skip a line made only of characters up to code 32.
        size_t p = pos_;
        while (p < n && static_cast<unsigned char>(data[p]) <= 32 && data[p] != '\n' && data[p] != '\r') ++p;
        if (p < n && data[p] != '\n' && data[p] != '\r') {
            pos_ = ParseRecord(pos_, fields);
            return true;
        }
        if (p < n && data[p] == '\r') ++p;
        if (p < n && data[p] == '\n') ++p;
        pos_ = p;
    }
    return false;
}

bool TCsvRecordReader::Next(TStringArray& fields) { return NextRecord(fields); }

bool TCsvRecordReader::Next(TFieldViews& fields) {
    unquotedUsed_ = 0;
    return NextRecord(fields);
}

namespace {

// The lines that decide the delimiter start within this many bytes of the text.
constexpr size_t kDelimiterSearchBytes = 1 << 19;

// The lines that decide the delimiter: the first kTableStartSearch lines of the text that are not
// blank, of those starting within kDelimiterSearchBytes. `complete` tells whether the text holds
// all of them whole, so that more text could not change them.
std::vector<std::string_view> FirstLines(std::string_view text, bool* complete = nullptr) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    bool whole = true;
    while (pos < text.size() && pos < kDelimiterSearchBytes && lines.size() < kTableStartSearch) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
            whole = false;
        }
        const std::string_view line = text.substr(pos, end - pos);
        if (!IsBlankText(line)) lines.push_back(line);
        pos = end + 1;
    }
    if (complete) *complete = whole && (lines.size() == kTableStartSearch || pos >= kDelimiterSearchBytes);
    return lines;
}

size_t CountOutsideQuotes(std::string_view line, char delimiter) {
    size_t count = 0;
    bool quoted = false;
    for (char c : TrimView(line)) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == delimiter) ++count;
    }
    return count;
}

// The delimiter of a header line the vocabulary has read: of the delimiters it holds, the one that
// as many of the lines below as possible hold as often (then the one it holds most, TAB before ','
// before ';'); kNoDelimiter when it holds none.
char HeaderLineDelimiter(const std::vector<std::string_view>& lines, size_t header) {
    char best = kNoDelimiter;
    size_t bestAgreeing = 0, bestCount = 0;
    for (char delimiter : {'\t', ',', ';'}) {
        const size_t count = CountOutsideQuotes(lines[header], delimiter);
        if (count == 0) continue;
        size_t agreeing = 0;
        for (size_t i = header + 1; i < lines.size(); ++i)
            if (CountOutsideQuotes(lines[i], delimiter) == count) ++agreeing;
        if (best == kNoDelimiter || agreeing > bestAgreeing || (agreeing == bestAgreeing && count > bestCount)) {
            best = delimiter;
            bestAgreeing = agreeing;
            bestCount = count;
        }
    }
    return best;
}

}  // namespace

// Excel's first line "sep=X" names the delimiter of the file; the line itself is no record.
// Returns the length of that line with its line break (0 when the text does not begin with one) and
// sets delimiter to X.
size_t SepLineLength(std::string_view text, char& delimiter) {
    if (text.size() < 5 || !AsciiEqualsIgnoreCase(text.substr(0, 4), "sep=")) return 0;
    const char named = text[4];
    if (named == '\r' || named == '\n') return 0;
    size_t end = 5;
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    if (end == 5 && end < text.size()) return 0;  // more on the line: not Excel's line
    delimiter = named;
    return end;
}

char DetectCsvDelimiterInText(std::string_view text) {
    const std::vector<std::string_view> lines = FirstLines(text);
    // Each line split at the delimiter it holds most looks for the header row.
    TStringMatrix records;
    for (std::string_view line : lines) {
        TCsvRecordReader reader(line, DetectInLine(line));
        TStringArray fields;
        reader.Next(fields);
        records.push_back(std::move(fields));
    }
    const THeaderRecord header = FindHeaderRecord(records);
    if (header.Named) return HeaderLineDelimiter(lines, header.Index);
    // Otherwise the first line that holds a delimiter decides: lines of a title or of notes above
    // the table hold none. Below a first line without one, a delimiter that most of the lines from
    // there on do not hold as often is part of values in a one-column list.
    for (size_t i = 0; i < lines.size(); ++i) {
        bool found = false;
        const char delimiter = DetectInLine(lines[i], &found);
        if (!found) continue;
        if (i == 0) return delimiter;
        const size_t count = CountOutsideQuotes(lines[i], delimiter);
        size_t agreeing = 0;
        for (size_t j = i; j < lines.size(); ++j)
            if (CountOutsideQuotes(lines[j], delimiter) == count) ++agreeing;
        return 2 * agreeing > lines.size() - i ? delimiter : kNoDelimiter;
    }
    return ';';
}

namespace {

// A preview of a large file needs only its first records: they are taken from the head of the
// file when they end well inside it, so the whole file is not held in memory for eight rows.
constexpr size_t kPreviewHeadBytes = 1 << 20;

// Turns the collected records into the table: headers from the first record (or generated),
// every header named, the header record removed from the rows.
TTableData FinishTable(TStringMatrix rows, const TConvertOptions& options, int32_t maxRows) {
    // Records above the table (a title, notes) are left out; then as many as the limit asks for.
    const size_t keep = maxRows > 0 ? static_cast<size_t>(maxRows) + (options.FirstRowIsHeader ? 1 : 0)
                                    : std::numeric_limits<size_t>::max();
    TTableStart start = FindTableStart(rows, options.FirstRowIsHeader, keep);
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(start.Leading));
    if (rows.size() > keep) rows.resize(keep);
    TTableData table;
    if (rows.empty()) return table;
    table.Headers = std::move(start.Headers);
    if (options.FirstRowIsHeader) rows.erase(rows.begin());
    table.Rows = std::move(rows);
    return table;
}

size_t RecordLimit(const TConvertOptions& options, int32_t maxRows) {
    if (maxRows <= 0) return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(maxRows) + (options.FirstRowIsHeader ? 1 : 0) + kTableStartSearch;
}

// True when the text holds, whole, the lines that decide the delimiter (see DetectCsvDelimiterInText):
// as many complete non-blank lines as are looked at.
bool DelimiterLinesAreComplete(std::string_view text) {
    bool complete = false;
    FirstLines(text, &complete);
    return complete;
}

std::optional<TTableData> TryLoadCsvHead(const std::string& path, const TConvertOptions& options,
                                         int32_t maxRows) {
    TFileHead head = ReadFileHead(path, kPreviewHeadBytes);
    if (head.Complete) return ParseCsvTable(std::move(head.Bytes), options, maxRows);

    const std::string_view bytes = head.Bytes;
    const TTextReading reading = DecideTextReading(bytes, options.Encoding);
    std::string text;
    switch (reading.Form) {
        case TTextForm::Utf16Le:
        case TTextForm::Utf16Be:
            return std::nullopt;
        case TTextForm::Utf8:
            text = RepairUtf8(std::string(bytes.substr(reading.MarkBytes)));
            break;
        case TTextForm::Cp1251:
            text = ConvertToUtf8(bytes, "CP1251");
            break;
        case TTextForm::AutoLines: {
            // Lines are decoded one by one: the last, cut off by the end of the head, is left out.
            const size_t lastBreak = bytes.find_last_of("\r\n");
            if (lastBreak == std::string_view::npos) return std::nullopt;
            AppendAutoDecodedLines(text, bytes.substr(0, lastBreak + 1));
            break;
        }
    }

    char named = 0;
    const std::string_view table = std::string_view(text).substr(SepLineLength(text, named));
    char delimiter = options.Delimiter != 0 ? options.Delimiter : named;
    if (delimiter == 0) {
        if (!DelimiterLinesAreComplete(table)) return std::nullopt;
        delimiter = DetectCsvDelimiterInText(table);
    }
    const size_t limit = RecordLimit(options, maxRows);
    TCsvRecordReader reader(table, delimiter);
    TStringMatrix rows;
    TStringArray fields;
    while (rows.size() < limit) {
        if (!reader.Next(fields) || reader.ReachedEnd()) return std::nullopt;
        rows.push_back(std::move(fields));
        fields.clear();
    }
    return FinishTable(std::move(rows), options, maxRows);
}

}  // namespace

TTableData LoadCsvTable(const std::string& path, const TConvertOptions& options, int32_t maxRows) {
    if (maxRows > 0) {
        if (std::optional<TTableData> table = TryLoadCsvHead(path, options, maxRows)) return std::move(*table);
    }
    return ParseCsvTable(ReadFileBytes(path), options, maxRows);
}

TTableData ParseCsvTable(std::string bytes, const TConvertOptions& options, int32_t maxRows) {
    const std::string text = DecodeTextBytes(std::move(bytes), options.Encoding);
    char named = 0;
    const std::string_view table = std::string_view(text).substr(SepLineLength(text, named));
    const char delimiter =
        options.Delimiter != 0 ? options.Delimiter : named != 0 ? named : DetectCsvDelimiterInText(table);
    const size_t limit = RecordLimit(options, maxRows);
    TCsvRecordReader reader(table, delimiter);
    TStringMatrix rows;
    TStringArray fields;
    while (rows.size() < limit && reader.Next(fields)) {
        rows.push_back(std::move(fields));
        fields.clear();
    }
    return FinishTable(std::move(rows), options, maxRows);
}

TCsvFileReader::TCsvFileReader(const std::string& path, const TConvertOptions& options, size_t pieceSize)
    : file_(std::make_unique<TFileReader>(path)), pieceSize_(std::max<size_t>(pieceSize, 1)) {
    // Room for a piece and the part of a record left from the previous one, reserved once.
    window_.Reserve(2 * pieceSize_);
    // The byte order mark decides first; UTF-16 text is decoded whole. A UTF-8 mark is read past.
    std::string head;
    file_->Append(head, 3);
    const TTextReading reading = DecideTextReading(head, options.Encoding);
    if (reading.Form == TTextForm::Utf16Le || reading.Form == TTextForm::Utf16Be) {
        file_->Rewind();
        window_.Append(DecodeTextBytes(ReadFileBytes(path), options.Encoding));
        atEnd_ = true;
    } else {
        cp1251_ = reading.Form == TTextForm::Cp1251;
        repairUtf8_ = reading.Form == TTextForm::Utf8;
        autoLines_ = reading.Form == TTextForm::AutoLines;
        if (reading.MarkBytes == 0) file_->Rewind();
    }

    // The delimiter: from the options, else from Excel's "sep=" line, else from the line that
    // decides it, read whole.
    while (!atEnd_ && window_.Size() < 8) Refill(0);
    char named = 0;
    const size_t sepLine = SepLineLength(window_.View(), named);
    window_.DropFront(sepLine);
    unchecked_ = sepLine < unchecked_ ? unchecked_ - sepLine : 0;
    delimiter_ = options.Delimiter != 0 ? options.Delimiter : named;
    if (delimiter_ == 0) {
        while (!atEnd_ && !DelimiterLinesAreComplete(window_.View())) Refill(0);
        delimiter_ = DetectCsvDelimiterInText(window_.View());
    }
    reader_.emplace(window_.View(), delimiter_);
}

TCsvFileReader::~TCsvFileReader() = default;

bool TCsvFileReader::Refill(size_t keep) {
    window_.DropFront(keep);
    unchecked_ = keep < unchecked_ ? unchecked_ - keep : 0;
    if (atEnd_) return false;
    // The piece grows with the window, so a record longer than a piece costs no rescans per piece.
    const size_t want = std::max(pieceSize_, window_.Size());
    size_t got;
    if (cp1251_) {
        raw_.clear();
        got = file_->Append(raw_, want);
        window_.Append(ConvertToUtf8(raw_, "CP1251"));
    } else {
        got = window_.AppendFrom(*file_, want);
    }
    if (got < want) atEnd_ = true;
    if (repairUtf8_) RepairWindowTail();
    if (autoLines_) DecodeWindowLines();
    return got > 0;
}

void TCsvFileReader::DecodeWindowLines() {
    // A line is decided whole: the one still open waits for the rest of it, unless the file has ended.
    std::string_view tail = window_.View().substr(unchecked_);
    size_t complete = tail.size();
    if (!atEnd_) {
        const size_t lastBreak = tail.find_last_of("\r\n");
        complete = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    }
    tail = tail.substr(0, complete);
    if (IsValidUtf8(tail)) {
        unchecked_ += complete;
        return;
    }
    std::string decoded;
    decoded.reserve(complete + complete / 2);
    AppendAutoDecodedLines(decoded, tail);
    window_.Replace(unchecked_, complete, decoded);
    unchecked_ += decoded.size();
}

void TCsvFileReader::RepairWindowTail() {
    // A character cut by the end of the piece waits for the next piece, unless the file has ended.
    std::string_view tail = window_.View().substr(unchecked_);
    const size_t complete = atEnd_ ? tail.size() : CompleteUtf8Length(tail);
    const size_t valid = ValidUtf8Length(tail.substr(0, complete));
    if (valid < complete) {
        std::string repaired;
        AppendRepairedUtf8(repaired, tail.substr(valid, complete - valid));
        window_.Replace(unchecked_ + valid, complete - valid, repaired);
        unchecked_ += valid + repaired.size();
    } else {
        unchecked_ += complete;
    }
}

bool TCsvFileReader::Next(TFieldViews& fields) {
    for (;;) {
        const size_t start = reader_->Position();
        const bool found = reader_->Next(fields);
        // A record that ran into the end of the window may go on in the next piece.
        if (atEnd_ || (found && !reader_->ReachedEnd())) return found;
        Refill(start);
        reader_.emplace(window_.View(), delimiter_);
    }
}

void TCsvFileReader::TWindow::Reserve(size_t total) {
    if (total <= capacity_) return;
    const size_t capacity = std::max(total, capacity_ * 2);
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void TCsvFileReader::TWindow::DropFront(size_t count) {
    count = std::min(count, size_);
    if (count < size_) std::memmove(data_.get(), data_.get() + count, size_ - count);
    size_ -= count;
}

void TCsvFileReader::TWindow::Append(std::string_view text) {
    Reserve(size_ + text.size());
    if (!text.empty()) std::memcpy(data_.get() + size_, text.data(), text.size());
    size_ += text.size();
}

void TCsvFileReader::TWindow::Replace(size_t pos, size_t count, std::string_view text) {
    const std::string rest(View().substr(pos + count));
    size_ = pos;
    Append(text);
    Append(rest);
}

size_t TCsvFileReader::TWindow::AppendFrom(TFileReader& file, size_t count) {
    Reserve(size_ + count);
    const size_t got = file.Read(data_.get() + size_, count);
    size_ += got;
    return got;
}

namespace {

// A file must not start with the bytes of a byte order mark that belong to a value: readers would
// take them for a mark and drop them.
bool StartsLikeByteOrderMark(std::string_view value) {
    return value.starts_with("\xEF\xBB\xBF") || value.starts_with("\xFF\xFE") || value.starts_with("\xFE\xFF");
}

void AppendCsvFieldQuoted(std::string& out, std::string_view value) {
    out.push_back(kQuote);
    for (char c : value) {
        if (c == kQuote) out.push_back(kQuote);
        out.push_back(c);
    }
    out.push_back(kQuote);
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view value, char delimiter) {
    bool needsQuotes = false;
    for (char c : value) {
        if (c == kQuote || c == delimiter || c == '\r' || c == '\n') {
            needsQuotes = true;
            break;
        }
    }
    if (needsQuotes)
        AppendCsvFieldQuoted(out, value);
    else
        out.append(value);
}

std::string FormatCsvText(const TTableData& table, char delimiter) {
    std::string out;
    const size_t columns = table.Headers.size();
    for (size_t i = 0; i < columns; ++i) {
        if (i > 0) out.push_back(delimiter);
        if (i == 0 && StartsLikeByteOrderMark(table.Headers[i]))
            AppendCsvFieldQuoted(out, table.Headers[i]);
        else
            AppendCsvField(out, table.Headers[i], delimiter);
    }
    out.push_back('\n');
    for (const TStringArray& row : table.Rows) {
        for (size_t i = 0; i < columns; ++i) {
            if (i > 0) out.push_back(delimiter);
            AppendCsvField(out, GetCell(row, static_cast<int64_t>(i)), delimiter);
        }
        out.push_back('\n');
    }
    return out;
}
