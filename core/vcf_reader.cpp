#include "core/vcf_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/quoted_printable.h"
#include "core/text_file.h"
#include "workbook/charset.h"
#include "workbook/errors.h"

namespace {

using namespace std::string_view_literals;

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
    if (AsciiEqualsIgnoreCase(name, "QUOTED-PRINTABLE"sv)) return TVcfEncoding::QuotedPrintable;
    if (AsciiEqualsIgnoreCase(name, "BASE64"sv) || AsciiEqualsIgnoreCase(name, "B"sv)) return TVcfEncoding::Base64;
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
            if (AsciiEqualsIgnoreCase(piece, "QUOTED-PRINTABLE"sv) || AsciiEqualsIgnoreCase(piece, "BASE64"sv))
                params.Encoding = EncodingNamed(piece);
            continue;
        }
        std::string_view key = TrimView(piece.substr(0, eq));
        std::string_view value = Unquote(TrimView(piece.substr(eq + 1)));
        if (AsciiEqualsIgnoreCase(key, "ENCODING"sv))
            params.Encoding = EncodingNamed(value);
        else if (AsciiEqualsIgnoreCase(key, "CHARSET"sv))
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
    return AsciiEqualsIgnoreCase(t, "BEGIN:VCARD"sv) || AsciiEqualsIgnoreCase(t, "END:VCARD"sv);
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
        colon_ = kNone;
        scanned_ = 0;
        quotedPrintable_ = -1;
        while (hasAhead_) {
            std::string_view following = ahead_;
            std::string_view current = joined ? std::string_view(joined_) : first;
            size_t cut = SoftBreakAt(last);
            if (cut != kNone && IsSoftBreak(current, current.size() - last.size() + cut, following)) {
                // Quoted-printable soft break: drop the "=" and take the next line exactly as it stands.
                if (!joined) joined_.assign(first);
                joined = true;
                joined_.resize(joined_.size() - (last.size() - cut));
                scanned_ = std::min(scanned_, joined_.size());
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
    // What is learnt about the logical line (its first ':', its encoding) is kept while it grows,
    // so a line of many pieces is still read in linear time.
    bool IsSoftBreak(std::string_view current, size_t equalsAt, std::string_view following) {
        if (colon_ == kNone) {
            size_t found = current.find(':', scanned_);
            scanned_ = current.size();
            if (found == kNone) return false;
            colon_ = found;
        }
        if (colon_ >= equalsAt) return false;
        if (quotedPrintable_ < 0) quotedPrintable_ = IsQuotedPrintableLine(current, colon_) ? 1 : 0;
        return quotedPrintable_ == 1 && !IsCardBoundary(following);
    }

    TTextLineCursor cursor_;
    std::string_view ahead_;
    bool hasAhead_ = false;
    std::string joined_;
    size_t colon_ = kNone;      // first ':' of the logical line, once found
    size_t scanned_ = 0;        // the line holds no ':' before this position
    int quotedPrintable_ = -1;  // whether its parameters name quoted-printable; -1 not yet known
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
        bool foreignCharset = !params.Charset.empty() && !AsciiEqualsIgnoreCase(params.Charset, "UTF-8"sv) &&
                              !AsciiEqualsIgnoreCase(params.Charset, "UTF8"sv);
        if (params.Encoding == TVcfEncoding::QuotedPrintable) {
            scratch_.clear();
            AppendQuotedPrintableDecoded(scratch_, raw);
            if (foreignCharset) {
                // Decoded bytes may be in any set, UTF-16 included; plain ASCII needs no work in the
                // sets that agree with ASCII.
                const TCharsetInfo& info = Charset(params.Charset);
                if (info.Known && !(info.AsciiCompatible && IsAscii(scratch_)))
                    scratch_ = ConvertToUtf8(scratch_, info.Name);
            }
            NormalizeLineBreaks(scratch_);
            AppendUnescaped(out, scratch_);
            return;
        }
        if (params.Encoding == TVcfEncoding::None && foreignCharset && !textIsUnicode_ && !IsAscii(raw)) {
            // An 8-bit value sits in a line of the text, so only a set that agrees with ASCII fits it.
            const TCharsetInfo& info = Charset(params.Charset);
            if (info.Known && info.AsciiCompatible) {
                AppendUnescaped(out, ConvertToUtf8(raw, info.Name));
                return;
            }
        }
        AppendUnescaped(out, raw);
    }

private:
    struct TCharsetInfo {
        std::string Name;
        bool Known = false;
        bool AsciiCompatible = false;  // ASCII text comes out unchanged
    };

    // What iconv makes of a character set name, looked up once per name.
    const TCharsetInfo& Charset(std::string_view name) {
        for (const TCharsetInfo& info : charsets_)
            if (info.Name == name) return info;
        if (charsets_.size() >= 64) charsets_.erase(charsets_.begin());
        TCharsetInfo& info = charsets_.emplace_back();
        info.Name = std::string(name);
        info.Known = IsKnownCharset(info.Name);
        if (info.Known) {
            static constexpr std::string_view kProbe = "AZaz09 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
            info.AsciiCompatible = ConvertToUtf8(kProbe, info.Name) == kProbe;
        }
        return info;
    }

    bool textIsUnicode_;
    std::string scratch_;
    std::vector<TCharsetInfo> charsets_;
};

// Whether a name as PropNameInto leaves it (trimmed, upper case) is one that never becomes a column.
bool IsSkippedName(std::string_view name) {
    switch (name.size()) {
        case 0: return true;
        case 3: return name == "END"sv || name == "REV"sv;
        case 5: return name == "BEGIN"sv;
        case 6: return name == "PRODID"sv;
        case 7: return name == "VERSION"sv;
        default: return false;
    }
}

// The name part of a content line, written into `out` (reused between lines).
void PropNameInto(std::string& out, std::string_view line) {
    // One pass over the (short) name: it ends at the first ':' or ';'; the group ends at the first '.'.
    size_t start = 0;
    size_t end = 0;
    bool dotSeen = false;
    for (; end < line.size(); ++end) {
        char c = line[end];
        if (c == ':' || c == ';') break;
        if (c == '.' && !dotSeen) {
            dotSeen = true;
            start = end + 1;
        }
    }
    out.assign(TrimView(line.substr(start, end - start)));
    AsciiUpperInPlace(out);
}

// Reads cards line by line. Between cards it waits for BEGIN:VCARD; inside a card it stores every
// wanted property as a field of the open card. Names first seen in the open card are provisional
// until END:VCARD, so a card that never ends leaves no column behind.
class TVcfCardReader {
public:
    // `expectedFields` reserves room for that many fields at once (a large reservation costs memory
    // only where it is used).
    TVcfCardReader(bool textIsUnicode, size_t expectedFields) : decoder_(textIsUnicode) {
        cards_.Fields.reserve(expectedFields);
    }

    void Line(std::string_view line) {
        std::string_view t = TrimView(line);
        if (t.empty()) return;
        if (t.size() == 11 && AsciiEqualsIgnoreCase(t, "BEGIN:VCARD"sv)) {
            BeginCard();
        } else if (t.size() == 9 && AsciiEqualsIgnoreCase(t, "END:VCARD"sv)) {
            if (open_) EndCard();
        } else if (open_) {
            size_t colon = t.find(':');
            if (colon == kNone) return;
            PropNameInto(name_, t);
            if (IsSkippedName(name_)) return;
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
    // Where column c sits in the open card: Fields[slot_[c].Field] when slot_[c].Card is the open
    // card's number.
    struct TSlot {
        uint64_t Card = 0;
        size_t Field = 0;
    };

    void BeginCard() {
        if (open_) DiscardCard();
        open_ = true;
        ++cardNumber_;
    }

    void EndCard() {
        CollectFieldNames();
        cards_.CardEnds.push_back(cards_.Fields.size());
        open_ = false;
    }

    void DiscardCard() {
        TStringArray& names = cards_.Names;
        for (size_t i = committed_; i < names.size(); ++i) index_.erase(names[i]);
        names.resize(committed_);
        slots_.resize(committed_);
        cards_.Fields.resize(cards_.CardEnds.empty() ? 0 : cards_.CardEnds.back());
        open_ = false;
    }

    // The names first used by the card that just ended become columns for good.
    void CollectFieldNames() { committed_ = cards_.Names.size(); }

    // Stores value_ under name_: blank values are dropped, a repeated property is joined with " | ".
    void AddOrAppendValue() {
        if (IsBlankText(value_)) return;
        auto found = index_.find(name_);
        uint32_t column;
        if (found != index_.end()) {
            column = found->second;
        } else {
            column = static_cast<uint32_t>(cards_.Names.size());
            cards_.Names.push_back(name_);
            index_.emplace(name_, column);
            slots_.emplace_back();
        }
        TSlot& slot = slots_[column];
        if (slot.Card == cardNumber_) {
            std::string& cell = cards_.Fields[slot.Field].Value;
            cell += " | ";
            cell += value_;
            return;
        }
        slot.Card = cardNumber_;
        slot.Field = cards_.Fields.size();
        cards_.Fields.push_back(TVcfField{column, value_});
    }

    TVcfValueDecoder decoder_;
    TVcfCards cards_;
    std::unordered_map<std::string, uint32_t> index_;
    std::vector<TSlot> slots_;  // one per name
    size_t committed_ = 0;
    uint64_t cardNumber_ = 0;
    bool open_ = false;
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

TTableData BuildVcfTable(TVcfCards cards, size_t maxCells) {
    TTableData table;
    size_t cardCount = cards.CardEnds.size();
    if (cardCount == 0) return table;
    std::vector<size_t> order = VcfColumnOrder(cards.Names);
    size_t count = order.size();
    if (count > 0 && cardCount > maxCells / count) throw Exception(kVcfTooLargeMessage);
    std::vector<uint32_t> position(count);
    for (size_t j = 0; j < count; ++j) position[order[j]] = static_cast<uint32_t>(j);
    table.Headers.reserve(count);
    for (size_t i : order) table.Headers.push_back(cards.Names[i]);
    table.Rows.reserve(cardCount);
    size_t field = 0;
    for (size_t end : cards.CardEnds) {
        TStringArray& row = table.Rows.emplace_back(count);
        for (; field < end; ++field) row[position[cards.Fields[field].Column]] = std::move(cards.Fields[field].Value);
    }
    return table;
}

// Room to reserve for the fields of a text: its line count (each property takes at least one
// line), but no more than one field per 16 bytes, so a text of empty lines reserves little.
size_t ExpectedFields(std::string_view text) {
    size_t lines = 1;
    for (size_t pos = 0;;) {
        const void* hit = std::memchr(text.data() + pos, '\n', text.size() - pos);
        if (!hit) break;
        ++lines;
        pos = static_cast<size_t>(static_cast<const char*>(hit) - text.data()) + 1;
    }
    // A text broken by CR alone: count those instead.
    if (lines == 1)
        for (char c : text) lines += c == '\r';
    return std::min(lines, text.size() / 16 + 1);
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
    TVcfCardReader reader(textIsUnicode, ExpectedFields(text));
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
    std::string upper(n);
    AsciiUpperInPlace(upper);
    return !IsSkippedName(upper);
}

void OrderVcfColumns(TStringArray& names) {
    std::vector<size_t> order = VcfColumnOrder(names);
    TStringArray ordered;
    ordered.reserve(names.size());
    for (size_t i : order) ordered.push_back(std::move(names[i]));
    names = std::move(ordered);
}

TTableData ReadVcfBytes(std::string bytes, size_t maxCells) {
    bool unicode = HasUtf16ByteOrderMark(bytes);
    TVcfCards cards;
    {
        std::string text = DecodeTextBytes(std::move(bytes), "utf8");
        cards = ParseVcfText(text, unicode);
    }  // the file text is released before the table is built
    return BuildVcfTable(std::move(cards), maxCells);
}

TTableData ReadVcfTable(const std::string& path) { return ReadVcfBytes(ReadFileBytes(path)); }
