#include "core/vcf_reader.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/quoted_printable.h"
#include "core/text_file.h"
#include "workbook/charset.h"

namespace {

constexpr size_t kNone = std::string_view::npos;

enum class TVcfEncoding { None, QuotedPrintable, Base64 };

struct TVcfParams {
    TVcfEncoding Encoding = TVcfEncoding::None;
    std::string_view Charset;  // empty when the line names none
};

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

void AsciiUpperInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string_view Unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

TVcfEncoding EncodingNamed(std::string_view name) {
    if (AsciiEqualsIgnoreCase(name, "QUOTED-PRINTABLE")) return TVcfEncoding::QuotedPrintable;
    if (AsciiEqualsIgnoreCase(name, "BASE64") || AsciiEqualsIgnoreCase(name, "B")) return TVcfEncoding::Base64;
    return TVcfEncoding::None;
}

// The parameters that decide how a value is decoded, from the text before the first ':'. Both the
// vCard 3.0 form ENCODING=QUOTED-PRINTABLE and the bare vCard 2.1 form QUOTED-PRINTABLE count.
TVcfParams ParseVcfParams(std::string_view header) {
    TVcfParams params;
    size_t pos = header.find(';');
    while (pos != kNone) {
        size_t next = header.find(';', pos + 1);
        std::string_view piece = TrimView(header.substr(pos + 1, next == kNone ? kNone : next - pos - 1));
        pos = next;
        size_t eq = piece.find('=');
        if (eq == kNone) {
            if (AsciiEqualsIgnoreCase(piece, "QUOTED-PRINTABLE") || AsciiEqualsIgnoreCase(piece, "BASE64"))
                params.Encoding = EncodingNamed(piece);
            continue;
        }
        std::string_view key = TrimView(piece.substr(0, eq));
        std::string_view value = Unquote(TrimView(piece.substr(eq + 1)));
        if (AsciiEqualsIgnoreCase(key, "ENCODING"))
            params.Encoding = EncodingNamed(value);
        else if (AsciiEqualsIgnoreCase(key, "CHARSET"))
            params.Charset = value;
    }
    return params;
}

bool IsQuotedPrintableLine(std::string_view line, size_t colon) {
    std::string_view header = line.substr(0, colon);
    return header.find(';') != kNone && ParseVcfParams(header).Encoding == TVcfEncoding::QuotedPrintable;
}

bool IsCardBoundary(std::string_view line) {
    std::string_view t = TrimView(line);
    return AsciiEqualsIgnoreCase(t, "BEGIN:VCARD") || AsciiEqualsIgnoreCase(t, "END:VCARD");
}

// Position of the "=" that makes a soft line break at the end of a quoted-printable line (spaces
// and TABs after it are ignored, as transports may add them), or kNone.
size_t SoftBreakAt(std::string_view piece) {
    size_t n = piece.size();
    while (n > 0 && IsSpaceOrTab(piece[n - 1])) --n;
    return n > 0 && piece[n - 1] == '=' ? n - 1 : kNone;
}

// The physical lines of a text one at a time, split at CR LF, LF and CR as the core splits every
// text file: the breaks belong to no line, and a break at the very end adds no empty line.
class TTextLineCursor {
public:
    explicit TTextLineCursor(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        size_t size = text_.size();
        if (pos_ >= size) return false;
        const char* base = text_.data();
        if (!lfKnown_ || (nextLf_ != kNone && nextLf_ < pos_)) {
            lfKnown_ = true;
            // The LF found last time is behind us: look for the next one (only then, so a text
            // broken by CR alone is still read in linear time).
            const void* lf = std::memchr(base + pos_, '\n', size - pos_);
            nextLf_ = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : kNone;
        }
        size_t limit = nextLf_ == kNone ? size : nextLf_;
        const void* cr = std::memchr(base + pos_, '\r', limit - pos_);
        if (cr) {
            size_t at = static_cast<size_t>(static_cast<const char*>(cr) - base);
            line = text_.substr(pos_, at - pos_);
            pos_ = at + 1;
            if (pos_ < size && base[pos_] == '\n') ++pos_;
        } else {
            line = text_.substr(pos_, limit - pos_);
            pos_ = limit == size ? size : limit + 1;
        }
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t nextLf_ = kNone;  // position of the next LF at or after pos_; stale when below pos_
    bool lfKnown_ = false;
};

// Yields the logical lines of a vCard text from its physical lines. A line that needs no joining is
// returned as a view into the text; joined lines are built in one reused buffer.
class TVcfLineReader {
public:
    explicit TVcfLineReader(std::string_view text) : cursor_(text) { hasAhead_ = cursor_.Next(ahead_); }

    // The next logical line; the view stays valid until the next call.
    bool Next(std::string_view& line) {
        if (!hasAhead_) return false;
        std::string_view first = ahead_;
        hasAhead_ = cursor_.Next(ahead_);
        std::string_view last = first;  // the physical piece appended last
        bool joined = false;
        while (hasAhead_) {
            std::string_view following = ahead_;
            std::string_view current = joined ? std::string_view(joined_) : first;
            size_t cut = SoftBreakAt(last);
            if (cut != kNone && IsSoftBreak(current, current.size() - last.size() + cut, following)) {
                // Quoted-printable soft break: drop the "=" and take the next line exactly as it stands.
                if (!joined) joined_.assign(first);
                joined = true;
                joined_.resize(joined_.size() - (last.size() - cut));
                joined_.append(following);
                last = following;
            } else if (!following.empty() && IsSpaceOrTab(following.front())) {
                // Folding: the continuation loses its first character only.
                if (!joined) joined_.assign(first);
                joined = true;
                last = following.substr(1);
                joined_.append(last);
            } else {
                break;
            }
            hasAhead_ = cursor_.Next(ahead_);
        }
        line = joined ? std::string_view(joined_) : first;
        return true;
    }

private:
    // A trailing "=" joins the next line when it ends a quoted-printable value. The next line is
    // not taken when it is a card boundary, so one stray "=" cannot swallow the end of a card.
    static bool IsSoftBreak(std::string_view current, size_t equalsAt, std::string_view following) {
        size_t colon = current.find(':');
        if (colon == kNone || colon >= equalsAt) return false;
        return IsQuotedPrintableLine(current, colon) && !IsCardBoundary(following);
    }

    TTextLineCursor cursor_;
    std::string_view ahead_;
    bool hasAhead_ = false;
    std::string joined_;
};

void AppendUnescaped(std::string& out, std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const void* hit = std::memchr(text.data() + pos, '\\', text.size() - pos);
        if (!hit) {
            out.append(text.data() + pos, text.size() - pos);
            return;
        }
        size_t slash = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
        out.append(text.data() + pos, slash - pos);
        char escaped = slash + 1 < text.size() ? text[slash + 1] : '\0';
        switch (escaped) {
            case 'n':
            case 'N': out.push_back('\n'); pos = slash + 2; break;
            case ',':
            case ';':
            case '\\': out.push_back(escaped); pos = slash + 2; break;
            default: out.push_back('\\'); pos = slash + 1; break;
        }
    }
}

// CR LF and lone CR (as quoted-printable "=0D=0A" produces) become LF, the table's line break.
void NormalizeLineBreaks(std::string& text) {
    if (text.find('\r') == std::string::npos) return;
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            text[out++] = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
}

bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Decodes property values; keeps a scratch buffer and remembers which character sets iconv knows.
class TVcfValueDecoder {
public:
    explicit TVcfValueDecoder(bool textIsUnicode) : textIsUnicode_(textIsUnicode) {}

    // Appends the decoded value of the content line (whose first ':' is at `colon`) to `out`.
    void Append(std::string& out, std::string_view line, size_t colon) {
        std::string_view raw = colon == kNone ? std::string_view() : line.substr(colon + 1);
        std::string_view header = line.substr(0, colon);
        if (header.find(';') == kNone) {
            AppendUnescaped(out, raw);
            return;
        }
        TVcfParams params = ParseVcfParams(header);
        bool foreignCharset = !params.Charset.empty() && !AsciiEqualsIgnoreCase(params.Charset, "UTF-8") &&
                              !AsciiEqualsIgnoreCase(params.Charset, "UTF8");
        if (params.Encoding == TVcfEncoding::QuotedPrintable) {
            scratch_.clear();
            AppendQuotedPrintableDecoded(scratch_, raw);
            if (foreignCharset && !IsAscii(scratch_) && IsKnown(params.Charset))
                scratch_ = ConvertToUtf8(scratch_, std::string(params.Charset));
            NormalizeLineBreaks(scratch_);
            AppendUnescaped(out, scratch_);
        } else if (params.Encoding == TVcfEncoding::None && foreignCharset && !textIsUnicode_ && !IsAscii(raw) &&
                   IsKnown(params.Charset)) {
            AppendUnescaped(out, ConvertToUtf8(raw, std::string(params.Charset)));
        } else {
            AppendUnescaped(out, raw);
        }
    }

private:
    bool IsKnown(std::string_view charset) {
        for (const auto& [name, known] : charsets_)
            if (name == charset) return known;
        std::string name(charset);
        bool known = IsKnownCharset(name);
        if (charsets_.size() < 64) charsets_.emplace_back(std::move(name), known);
        return known;
    }

    bool textIsUnicode_;
    std::string scratch_;
    std::vector<std::pair<std::string, bool>> charsets_;
};

// The name part of a content line, written into `out` (reused between lines).
void PropNameInto(std::string& out, std::string_view line) {
    std::string_view head = line.substr(0, line.find(':'));
    head = head.substr(0, head.find(';'));
    size_t dot = head.find('.');
    if (dot != kNone) head = head.substr(dot + 1);
    out.assign(TrimView(head));
    AsciiUpperInPlace(out);
}

// Reads cards line by line. Between cards it waits for BEGIN:VCARD; inside a card it stores every
// wanted property straight into the card's row, cell i belonging to column name i. Names first seen
// in the open card are provisional until END:VCARD, so a card that never ends leaves no column behind.
class TVcfCardReader {
public:
    explicit TVcfCardReader(bool textIsUnicode) : decoder_(textIsUnicode) {}

    void Line(std::string_view line) {
        std::string_view t = TrimView(line);
        if (t.empty()) return;
        if (AsciiEqualsIgnoreCase(t, "BEGIN:VCARD")) {
            BeginCard();
        } else if (AsciiEqualsIgnoreCase(t, "END:VCARD")) {
            if (open_) EndCard();
        } else if (open_) {
            size_t colon = t.find(':');
            if (colon == kNone) return;
            PropNameInto(name_, t);
            if (!IsWantedProperty(name_)) return;
            value_.clear();
            decoder_.Append(value_, t, colon);
            AddOrAppendValue();
        }
    }

    // The complete cards; a card still open is dropped.
    TVcfCards Finish() {
        if (open_) DiscardCard();
        return std::move(cards_);
    }

private:
    void BeginCard() {
        if (open_) DiscardCard();
        open_ = true;
        cells_.clear();
        cells_.reserve(cards_.Names.size());
    }

    void EndCard() {
        CollectFieldNames();
        cards_.Rows.push_back(std::move(cells_));
        cells_ = TStringArray();
        open_ = false;
    }

    void DiscardCard() {
        TStringArray& names = cards_.Names;
        for (size_t i = committed_; i < names.size(); ++i) index_.erase(names[i]);
        names.resize(committed_);
        cells_.clear();
        open_ = false;
    }

    // The names first used by the card that just ended become columns for good.
    void CollectFieldNames() { committed_ = cards_.Names.size(); }

    // Stores value_ under name_: blank values are dropped, a repeated property is joined with " | ".
    void AddOrAppendValue() {
        if (IsBlankText(value_)) return;
        auto found = index_.find(name_);
        size_t column;
        if (found != index_.end()) {
            column = found->second;
        } else {
            column = cards_.Names.size();
            cards_.Names.push_back(name_);
            index_.emplace(name_, static_cast<uint32_t>(column));
        }
        if (cells_.size() <= column) cells_.resize(column + 1);
        std::string& cell = cells_[column];
        if (cell.empty()) {
            cell = value_;
        } else {
            cell += " | ";
            cell += value_;
        }
    }

    TVcfValueDecoder decoder_;
    TVcfCards cards_;
    std::unordered_map<std::string, uint32_t> index_;
    size_t committed_ = 0;
    bool open_ = false;
    TStringArray cells_;
    std::string name_;
    std::string value_;
};

// For each final column position, the index of its name in `names` (fixed names first).
std::vector<size_t> VcfColumnOrder(const TStringArray& names) {
    static const char* const kFirst[] = {"FN", "N", "TEL", "EMAIL", "CATEGORIES", "ORG", "TITLE", "NOTE"};
    std::vector<size_t> order;
    order.reserve(names.size());
    std::vector<bool> placed(names.size(), false);
    for (const char* fixed : kFirst) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (!placed[i] && names[i] == fixed) {
                order.push_back(i);
                placed[i] = true;
                break;
            }
        }
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (!placed[i]) order.push_back(i);
    return order;
}

TTableData BuildVcfTable(TVcfCards cards) {
    TTableData table;
    if (cards.Rows.empty()) return table;
    std::vector<size_t> order = VcfColumnOrder(cards.Names);
    size_t count = order.size();
    bool identity = true;
    for (size_t i = 0; i < count; ++i) identity = identity && order[i] == i;
    table.Headers.reserve(count);
    for (size_t i : order) table.Headers.push_back(cards.Names[i]);
    for (TStringArray& row : cards.Rows) {
        if (identity) {
            row.resize(count);
            continue;
        }
        TStringArray ordered(count);
        for (size_t j = 0; j < count; ++j)
            if (order[j] < row.size()) ordered[j] = std::move(row[order[j]]);
        row = std::move(ordered);
    }
    table.Rows = std::move(cards.Rows);
    return table;
}

bool HasUtf16ByteOrderMark(std::string_view bytes) {
    if (bytes.size() < 2) return false;
    auto b0 = static_cast<unsigned char>(bytes[0]);
    auto b1 = static_cast<unsigned char>(bytes[1]);
    return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
}

}  // namespace

TStringArray UnfoldVcfText(std::string_view text) {
    TVcfLineReader reader(text);
    TStringArray lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    return lines;
}

TStringArray UnfoldVcfLines(const std::string& path) { return UnfoldVcfText(ReadTextFile(path, "utf8")); }

TVcfCards ParseVcfText(std::string_view text, bool textIsUnicode) {
    TVcfLineReader lines(text);
    TVcfCardReader reader(textIsUnicode);
    std::string_view line;
    while (lines.Next(line)) reader.Line(line);
    return reader.Finish();
}

TVcfCards ParseVcfCards(const std::string& path) {
    std::string bytes = ReadFileBytes(path);
    bool unicode = HasUtf16ByteOrderMark(bytes);
    std::string text = DecodeTextBytes(std::move(bytes), "utf8");
    return ParseVcfText(text, unicode);
}

std::string GetVcfPropName(std::string_view line) {
    std::string name;
    PropNameInto(name, line);
    return name;
}

std::string GetVcfPropValue(std::string_view line) {
    std::string value;
    size_t colon = line.find(':');
    if (colon == kNone) return value;
    TVcfValueDecoder decoder(false);
    decoder.Append(value, line, colon);
    return value;
}

std::string UnescapeVcfValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendUnescaped(out, text);
    return out;
}

bool IsWantedProperty(std::string_view name) {
    std::string_view n = TrimView(name);
    if (n.empty()) return false;
    for (const char* skipped : {"BEGIN", "END", "VERSION", "PRODID", "REV"})
        if (AsciiEqualsIgnoreCase(n, skipped)) return false;
    return true;
}

void OrderVcfColumns(TStringArray& names) {
    std::vector<size_t> order = VcfColumnOrder(names);
    TStringArray ordered;
    ordered.reserve(names.size());
    for (size_t i : order) ordered.push_back(std::move(names[i]));
    names = std::move(ordered);
}

TTableData ReadVcfBytes(std::string bytes) {
    bool unicode = HasUtf16ByteOrderMark(bytes);
    TVcfCards cards;
    {
        std::string text = DecodeTextBytes(std::move(bytes), "utf8");
        cards = ParseVcfText(text, unicode);
    }  // the file text is released before the table is built
    return BuildVcfTable(std::move(cards));
}

TTableData ReadVcfTable(const std::string& path) { return ReadVcfBytes(ReadFileBytes(path)); }
