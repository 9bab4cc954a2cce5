#pragma once
// Delimited-text tables: reading a CSV file into a table and writing a table as CSV text.
//
// Fields are split on the delimiter; a field that starts with a quote runs to the matching closing
// quote, with every doubled quote standing for one quote character. A quoted field may hold line
// breaks: the record then continues on the following lines and the breaks are part of the value.
// A quote that is never closed before the end of the file ends its field at the end of its own
// line, so a stray quote cannot swallow the rest of the file.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/text_file.h"

// The delimiter of a one-column table: each line is one field, its commas, semicolons and TABs data.
inline constexpr char kNoDelimiter = '\n';

// The delimiter of a CSV text whose option leaves it open (code 0), decided from the first 20 lines
// that are not blank. When one of them is the header row the vocabulary reads (see FindHeaderRecord;
// each line split at the delimiter it holds most outside double quotes), the header line decides:
// of the TAB, ',' and ';' it holds outside quotes, the one the most lines below hold as often (then
// the one it holds most, ties going to TAB, then to ','), and kNoDelimiter when it holds none.
// Otherwise the first line holding one of them outside quotes decides (lines of a title or of notes
// above a table hold none): the most frequent of them in it, with the same ties, and ';' when there
// is no such line; but below a first line holding none, a delimiter that no more than half of the
// lines from the deciding one on hold as often is kNoDelimiter (a one-column list whose header the
// vocabulary does not know, some of its values holding commas).
char DetectCsvDelimiterInText(std::string_view text);

// Loads a CSV file. maxRows > 0 limits the number of data rows kept (the header row not counted).
TTableData LoadCsvTable(const std::string& path, const TConvertOptions& options, int32_t maxRows);
// The same over the raw bytes of a file.
TTableData ParseCsvTable(std::string bytes, const TConvertOptions& options, int32_t maxRows);

// Appends the value as it is written into a CSV file: quoted (with doubled quotes) when it holds a
// quote, the delimiter, a CR or an LF; unchanged otherwise.
void AppendCsvField(std::string& out, std::string_view value, char delimiter);

// The CSV text of a table: the headers and then every row, exactly one field per header, each
// record ended by LF.
std::string FormatCsvText(const TTableData& table, char delimiter);

// Reads the records of CSV text one at a time, skipping lines that are blank. The text must
// outlive the reader. Reusing one `fields` array across calls keeps the strings' storage.
using TFieldViews = std::vector<std::string_view>;

class TCsvRecordReader {
public:
    TCsvRecordReader(std::string_view text, char delimiter);
    // Fills `fields` with the next record; false at the end of the text.
    bool Next(TStringArray& fields);
    // The same without copying: the views point into the text (or into the reader, for quoted
    // fields holding doubled quotes) and stay valid until the next call.
    bool Next(TFieldViews& fields);
    // True once parsing has run into the end of the text (a record ending there, or a quote
    // looked for up to there): such a record could read differently if the text went on.
    bool ReachedEnd() const { return reachedEnd_; }
    // Where the next call starts reading.
    size_t Position() const { return pos_; }

private:
    TCsvRecordReader(std::string_view text, char delimiter, bool lineBreaksEndRecords);
    template <class Fields>
    bool NextRecord(Fields& fields);
    template <class Fields>
    size_t ParseRecord(size_t pos, Fields& fields);
    // `quoted`: the field may hold doubled quotes, each standing for one quote.
    void SetField(TStringArray& fields, size_t index, const char* begin, const char* end, bool quoted);
    void SetField(TFieldViews& fields, size_t index, const char* begin, const char* end, bool quoted);
    size_t FindClosingQuote(size_t from);
    size_t FindLineEnd(size_t from) const;
    bool IsBreak(char c) const { return breaks_ && (c == '\n' || c == '\r'); }

    std::string_view text_;
    char delimiter_;
    bool breaks_;
    size_t pos_ = 0;
    bool reachedEnd_ = false;
    // Every quoted scan from this position on is known to find no closing quote after its first
    // run of quotes, which keeps stray quotes from making reading quadratic.
    size_t noCloseFrom_;
    bool doubledQuotes_ = false;  // the last closing quote found had doubled quotes before it
    char stopSet_[3] = {};  // the bytes that end an unquoted field
    std::deque<std::string> unquoted_;  // storage behind views of fields with doubled quotes
    size_t unquotedUsed_ = 0;
};

// The records of a CSV file, as TCsvRecordReader finds them in the whole decoded text, while the
// file is read a piece at a time: a conversion holds a window of the file, never all of it. The
// delimiter comes from the options or from the first line that is not blank. Raises the errors of
// reading the file.
//
// With "utf8" (or a UTF-8 byte order mark) each ill-formed sequence becomes U+FFFD as the pieces
// arrive; a character cut between two pieces is checked whole.
//
// With the encoding "auto" and no byte order mark each line is decoded as AppendAutoDecodedLines
// decodes it, once the whole line has arrived.
class TCsvFileReader {
public:
    TCsvFileReader(const std::string& path, const TConvertOptions& options, size_t pieceSize = 1 << 18);
    ~TCsvFileReader();
    // Fills `fields` with the next record; the views stay valid until the next call.
    bool Next(TFieldViews& fields);

private:
    // Keeps the text from `keep` on and adds the next piece of the file; false at its end.
    bool Refill(size_t keep);

    // Forced UTF-8: ill-formed bytes of the part of the window not yet checked become U+FFFD.
    void RepairWindowTail();
    // "auto": the whole lines of the part of the window not yet checked are decoded.
    void DecodeWindowLines();

    std::unique_ptr<TFileReader> file_;
    size_t pieceSize_;
    bool cp1251_ = false;
    bool repairUtf8_ = false;  // UTF-8 by the option or the byte order mark: ill-formed bytes repaired
    size_t unchecked_ = 0;     // window_ is checked UTF-8 before this position
    bool autoLines_ = false;   // "auto" without a byte order mark: decided line by line
    bool atEnd_ = false;
    char delimiter_ = ';';
    // Decoded text from the start of the current record on. Its storage is kept across pieces and
    // a piece is read straight into it, without clearing the bytes first.
    class TWindow {
    public:
        std::string_view View() const { return {data_.get(), size_}; }
        size_t Size() const { return size_; }
        void DropFront(size_t count);
        void Append(std::string_view text);
        void Replace(size_t pos, size_t count, std::string_view text);
        // Appends up to `count` bytes read from the file; returns how many.
        size_t AppendFrom(TFileReader& file, size_t count);
        void Reserve(size_t total);

    private:
        std::unique_ptr<char[]> data_;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };
    TWindow window_;
    std::string raw_;     // a piece as read, when it must be decoded
    std::optional<TCsvRecordReader> reader_;
};
