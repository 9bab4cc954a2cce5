#include "core/vcard_in/vcf_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/byte_scan.h"
#include "core/quoted_printable.h"
#include "core/text_file.h"
#include "base/charset.h"
#include "base/errors.h"
#include "base/job_progress.h"

namespace {

using namespace std::string_view_literals;

constexpr size_t kNone = std::string_view::npos;

enum class TVcfEncoding { None, QuotedPrintable, Base64 };

struct TVcfParams {
    TVcfEncoding Encoding = TVcfEncoding::None;
    std::string_view Charset;  // empty when the line names none
};

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view Unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

TVcfEncoding EncodingNamed(std::string_view name) {
    if (AsciiEqualsIgnoreCase(name, "QUOTED-PRINTABLE"sv)) return TVcfEncoding::QuotedPrintable;
    if (AsciiEqualsIgnoreCase(name, "BASE64"sv) || AsciiEqualsIgnoreCase(name, "B"sv)) return TVcfEncoding::Base64;
    return TVcfEncoding::None;
}

// The next ';' at or after `from` that is not inside double quotes, or kNone.
size_t NextSemicolonOutsideQuotes(std::string_view text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ';' && !quoted)
            return i;
    }
    return kNone;
}

// The parameters that decide how a value is decoded, from the text before the value's ':'. Both
// the vCard 3.0 form ENCODING=QUOTED-PRINTABLE and the bare vCard 2.1 form QUOTED-PRINTABLE count.
// A parameter value in double quotes may hold ';' (and ':'): the quotes are not part of the value.
TVcfParams ParseVcfParams(std::string_view header) {
    TVcfParams params;
    size_t pos = header.find(';');
    const bool hasQuotes = pos != kNone && header.find('"', pos) != kNone;
    while (pos != kNone) {
        size_t next = hasQuotes ? NextSemicolonOutsideQuotes(header, pos + 1) : header.find(';', pos + 1);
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

// Where the value of a content line starts: at the first ':' outside double quotes. Quotes count
// only among the parameters (after a ';' that comes before the first ':'). When every ':' stands
// inside quotes (a quote left open), the first ':' is taken, as if there were no quotes.
size_t ValueColon(std::string_view line) {
    const char* p = line.data();
    const size_t n = line.size();
    size_t i = 0;
    for (; i < n; ++i) {
        if (p[i] == ':') return i;
        if (p[i] == ';') break;
    }
    size_t firstColon = kNone;
    bool quoted = false;
    for (; i < n; ++i) {
        if (p[i] == '"') {
            quoted = !quoted;
        } else if (p[i] == ':') {
            if (!quoted) return i;
            if (firstColon == kNone) firstColon = i;
        }
    }
    return firstColon;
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
        const size_t size = text_.size();
        if (pos_ >= size) return false;
        const char* base = text_.data();
        const size_t end = NextBreak(pos_);
        line = std::string_view(base + pos_, end - pos_);
        pos_ = end == size ? size : end + 1;
        if (end < size && base[end] == '\r' && pos_ < size && base[pos_] == '\n') ++pos_;
        return true;
    }

private:
    // The position of the first CR or LF at or after `from`, or the size of the text. The breaks
    // of 64 bytes at a time are kept as a bit mask, so a line costs a few bit operations.
    size_t NextBreak(size_t from) {
        static constexpr char kBreaks[2] = {'\n', '\r'};
        const size_t size = text_.size();
        for (;;) {
            if (from < block_ || from >= block_ + 64) {
                block_ = from & ~size_t{63};
                mask_ = block_ + 64 <= size ? BytesMask64(text_.data() + block_, kBreaks) : TailMask();
            }
            const uint64_t ahead = mask_ & (~uint64_t{0} << (from - block_));
            if (ahead != 0) return block_ + static_cast<size_t>(__builtin_ctzll(ahead));
            if (block_ + 64 >= size) return size;
            from = block_ + 64;
        }
    }

    // The mask of the last, short block.
    uint64_t TailMask() const {
        uint64_t mask = 0;
        for (size_t i = block_; i < text_.size(); ++i)
            if (text_[i] == '\n' || text_[i] == '\r') mask |= uint64_t{1} << (i - block_);
        return mask;
    }

    std::string_view text_;
    size_t pos_ = 0;
    size_t block_ = SIZE_MAX - 63;  // the start of the block mask_ describes (none yet)
    uint64_t mask_ = 0;
};

// Yields the logical lines of a vCard text from its physical lines. A line that needs no joining is
// returned as a view into the text; joined lines are built in one reused buffer.
class TVcfLineReader {
public:
    explicit TVcfLineReader(std::string_view text) : cursor_(text) { hasAhead_ = cursor_.Next(ahead_); }

    // The length of the start of the text no line handed out later will look at.
    size_t Consumed(std::string_view text) const {
        return hasAhead_ ? static_cast<size_t>(ahead_.data() - text.data()) : text.size();
    }

    // The next logical line; the view stays valid until the next call.
    bool Next(std::string_view& line) {
        if (!hasAhead_) return false;
        std::string_view first = ahead_;
        hasAhead_ = cursor_.Next(ahead_);
        std::string_view last = first;  // the physical piece appended last
        bool joined = false;
        colon_ = kNone;
        firstColon_ = kNone;
        scanned_ = 0;
        inParams_ = false;
        quoted_ = false;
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
        // The value's ':' as ValueColon finds it, looked for only in the part not yet scanned.
        while (colon_ == kNone && scanned_ < current.size()) {
            const char c = current[scanned_];
            if (c == ':') {
                if (firstColon_ == kNone) firstColon_ = scanned_;
                if (!quoted_) colon_ = scanned_;
            } else if (c == ';') {
                inParams_ = true;
            } else if (c == '"' && inParams_) {
                quoted_ = !quoted_;
            }
            ++scanned_;
        }
        const size_t colon = colon_ != kNone ? colon_ : firstColon_;
        if (colon == kNone || colon >= equalsAt) return false;
        if (quotedPrintable_ < 0) quotedPrintable_ = IsQuotedPrintableLine(current, colon) ? 1 : 0;
        return quotedPrintable_ == 1 && !IsCardBoundary(following);
    }

    TTextLineCursor cursor_;
    std::string_view ahead_;
    bool hasAhead_ = false;
    std::string joined_;
    size_t colon_ = kNone;       // the ':' outside quotes that starts the value, once found
    size_t firstColon_ = kNone;  // the first ':' of all, once found
    size_t scanned_ = 0;         // the line before this position has been scanned for them
    bool inParams_ = false;      // a ';' was seen: quotes count from here on
    bool quoted_ = false;        // the scan stands inside a quoted parameter value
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

bool IsUtf8Name(std::string_view name) {
    return AsciiEqualsIgnoreCase(name, "UTF-8"sv) || AsciiEqualsIgnoreCase(name, "UTF8"sv);
}

// The name to hand to iconv for a CHARSET parameter. Shift_JIS is read as its Windows form CP932:
// the two agree on every character phones write, and CP932 keeps 0x5C a backslash, which vCard
// escaping needs (plain Shift_JIS makes it the yen sign).
std::string_view IconvCharsetName(std::string_view name) {
    static constexpr std::string_view kShiftJis[] = {"SHIFT_JIS"sv, "SHIFT-JIS"sv, "SHIFTJIS"sv, "SJIS"sv,
                                                     "X-SJIS"sv, "MS_KANJI"sv, "CSSHIFTJIS"sv, "WINDOWS-31J"sv};
    for (std::string_view alias : kShiftJis)
        if (AsciiEqualsIgnoreCase(name, alias)) return "CP932"sv;
    return name;
}

// Decodes property values into UTF-8, whatever the bytes: every value it gives is well-formed.
//   - CHARSET=UTF-8 (or none given and the bytes are UTF-8): kept; ill-formed sequences of a value
//     declared UTF-8 become U+FFFD each (see AppendRepairedUtf8);
//   - no CHARSET and bytes that are not UTF-8: Windows-1251, as the CSV reader's "auto" reads them;
//   - any other CHARSET iconv knows: converted (Shift_JIS as CP932);
//   - a CHARSET iconv does not know: treated as if none were given.
// An 8-bit value stands in a line of text, so a set whose units are wider than a byte (UTF-16,
// UTF-32) cannot describe it; such a CHARSET counts only for quoted-printable values.
class TVcfValueDecoder {
public:
    // `textIsUnicode`: the file was UTF-16, so its 8-bit values are Unicode already. `textIsUtf8`:
    // the whole text is well-formed UTF-8, so its 8-bit values need no check.
    TVcfValueDecoder(bool textIsUnicode, bool textIsUtf8) : textIsUnicode_(textIsUnicode), textIsUtf8_(textIsUtf8) {}

    // Appends the decoded value of the content line (whose value starts after `colon`) to `out`,
    // unescaped, or still escaped when `unescape` is false (for a reader that splits components).
    void Append(std::string& out, std::string_view line, size_t colon, bool unescape = true) {
        auto put = [&](std::string_view text) {
            if (unescape)
                AppendUnescaped(out, text);
            else
                out.append(text);
        };
        std::string_view raw = colon == kNone ? std::string_view() : line.substr(colon + 1);
        std::string_view header = line.substr(0, colon);
        if (header.find(';') == kNone) {
            put(EightBitText(raw));
            return;
        }
        TVcfParams params = ParseVcfParams(header);
        if (params.Encoding == TVcfEncoding::QuotedPrintable) {
            decoded_.clear();
            AppendQuotedPrintableDecoded(decoded_, raw);
            std::string_view text = Decode(decoded_, params.Charset, true, false);
            std::string& buffer = text.data() == scratch_.data() ? scratch_ : decoded_;
            NormalizeLineBreaks(buffer);
            put(buffer);
            return;
        }
        if (textIsUnicode_ || params.Charset.empty()) {
            put(EightBitText(raw));
            return;
        }
        put(Decode(raw, params.Charset, !textIsUtf8_, true));
    }

    // A property name as the text holds it, made well-formed like a value without CHARSET.
    void MakeNameUtf8(std::string& name) {
        if (textIsUtf8_ || IsValidUtf8(name)) return;
        scratch_.clear();
        Cp1251().Append(scratch_, name);
        name.swap(scratch_);
    }

private:
    struct TCharset {
        std::string Name;
        std::unique_ptr<TUtf8Converter> Converter;
        bool ByteSet = false;  // single bytes are characters (not a UTF-16 or UTF-32 set)
    };

    // A value with no CHARSET that applies.
    std::string_view EightBitText(std::string_view raw) {
        if (textIsUnicode_ || textIsUtf8_) return raw;
        return Decode(raw, {}, true, true);
    }

    // The UTF-8 form of `bytes` in the named set (empty: none given); a view of `bytes` itself or of
    // scratch_. `mayBeIllFormed` false: the bytes are known to be well-formed UTF-8.
    std::string_view Decode(std::string_view bytes, std::string_view charset, bool mayBeIllFormed, bool eightBit) {
        const bool declaredUtf8 = IsUtf8Name(charset);
        if (!charset.empty() && !declaredUtf8) {
            TCharset& set = Lookup(charset);
            if (set.Converter->Known() && (set.ByteSet || !eightBit)) {
                scratch_.clear();
                set.Converter->Append(scratch_, bytes);
                return scratch_;
            }
        }
        if (!mayBeIllFormed) return bytes;
        const size_t valid = ValidUtf8Length(bytes);
        if (valid == bytes.size()) return bytes;
        scratch_.clear();
        if (declaredUtf8) {
            scratch_.append(bytes.substr(0, valid));
            AppendRepairedUtf8(scratch_, bytes.substr(valid));
        } else {
            Cp1251().Append(scratch_, bytes);
        }
        return scratch_;
    }

    // What iconv makes of a character set name, looked up once per name.
    TCharset& Lookup(std::string_view name) {
        for (TCharset& set : charsets_)
            if (set.Name == name) return set;
        if (charsets_.size() >= 64) charsets_.erase(charsets_.begin());
        TCharset& set = charsets_.emplace_back();
        set.Name = std::string(name);
        set.Converter = std::make_unique<TUtf8Converter>(std::string(IconvCharsetName(name)));
        if (set.Converter->Known()) {
            std::string probe;
            set.Converter->Append(probe, "A"sv);
            set.ByteSet = probe.size() == 1 || (probe.size() > 1 && probe != "\xEF\xBF\xBD"sv);
        }
        return set;
    }

    TUtf8Converter& Cp1251() {
        if (!cp1251_) cp1251_ = std::make_unique<TUtf8Converter>("CP1251");
        return *cp1251_;
    }

    bool textIsUnicode_;
    bool textIsUtf8_;
    std::string decoded_;
    std::string scratch_;
    std::vector<TCharset> charsets_;
    std::unique_ptr<TUtf8Converter> cp1251_;
};

// Whether a property name (trimmed, in any case) is one that never becomes a column.
bool IsSkippedName(std::string_view name) {
    switch (name.size()) {
        case 0: return true;
        case 3: return AsciiEqualsIgnoreCase(name, "END"sv) || AsciiEqualsIgnoreCase(name, "REV"sv);
        case 5: return AsciiEqualsIgnoreCase(name, "BEGIN"sv);
        case 6: return AsciiEqualsIgnoreCase(name, "PRODID"sv);
        case 7: return AsciiEqualsIgnoreCase(name, "VERSION"sv);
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

// Reads cards line by line. BEGIN:VCARD opens a card, also inside an open card: that embedded card
// (as a vCard 2.1 AGENT holds) is a card of its own, and the card around it goes on after its
// END:VCARD. Cards are numbered, and become rows, in the order they begin. A card still open at
// the end of the text is kept when it holds a field; a card that holds none is kept only when it
// ended (a row with no cells), so a text cut off right after a BEGIN adds no row.
class TVcfCardReader {
public:
    // `expectedFields` reserves room for that many fields at once (a large reservation costs memory
    // only where it is used).
    // `namesOnly` keeps no values: only the names that become columns and the number of cards.
    TVcfCardReader(bool textIsUnicode, bool textIsUtf8, size_t expectedFields, bool namesOnly = false)
        : decoder_(textIsUnicode, textIsUtf8), namesOnly_(namesOnly) {
        cards_.Fields.reserve(expectedFields);
    }

    // Whether every card begun so far has ended: the fields held belong to finished cards only.
    bool Settled() const { return open_.empty(); }

    // Hands out the fields held (all of finished cards when Settled) and forgets them; cards go
    // on being numbered from where they were.
    std::vector<TVcfField> TakeFields() {
        std::vector<TVcfField> fields;
        fields.swap(cards_.Fields);
        return fields;
    }
    size_t CardCount() const { return cards_.CardCount; }

    void Line(std::string_view line) {
        std::string_view t = TrimView(line);
        if (t.empty()) return;
        if (t.size() == 11 && AsciiEqualsIgnoreCase(t, "BEGIN:VCARD"sv)) {
            BeginCard();
        } else if (t.size() == 9 && AsciiEqualsIgnoreCase(t, "END:VCARD"sv)) {
            if (!open_.empty()) EndCard();
        } else if (!open_.empty()) {
            // Counting names, a value needs decoding only while it could still add a column or
            // be the first field of its card.
            const bool counted = namesOnly_ && open_.back().FieldCount > 0;
            if (namesOnly_ && IsNothingToCount(t, counted)) return;
            size_t colon = ValueColon(t);
            if (colon == kNone) return;
            PropNameInto(name_, t.substr(0, colon));
            if (IsSkippedName(name_)) return;
            decoder_.MakeNameUtf8(name_);
            if (counted) {
                auto found = index_.find(name_);
                if (found != index_.end()) {
                    Followed(found->second);
                    return;
                }
            }
            value_.clear();
            decoder_.Append(value_, t, colon);
            AddOrAppendValue();
        }
    }

    TVcfCards Finish() {
        // Cards left open that hold nothing are dropped; later cards move up in their place.
        std::vector<uint32_t> dropped;
        for (const TOpenCard& card : open_)
            if (card.FieldCount == 0) dropped.push_back(card.Card);
        if (!dropped.empty()) {
            for (TVcfField& field : cards_.Fields) {
                auto before = std::lower_bound(dropped.begin(), dropped.end(), field.Card);
                field.Card -= static_cast<uint32_t>(before - dropped.begin());
            }
            cards_.CardCount -= dropped.size();
        }
        open_.clear();
        return std::move(cards_);
    }

private:
    // Where column c sits in the card that used it last: Fields[slots_[c].Field] when
    // slots_[c].Card is that card's number plus one (0: no card yet).
    struct TSlot {
        uint64_t Card = 0;
        size_t Field = 0;
    };
    struct TOpenCard {
        uint32_t Card = 0;     // its number, in the order cards begin
        size_t FieldCount = 0;
        size_t UndoMark = 0;   // undo_ size when it began
    };

    // Counting names: whether a content line (trimmed) can add nothing, told without hashing for
    // the usual cases. That is a name never counted (VERSION and the like), or, when the card
    // already holds a field (`known`), the name of a column already found: cards list their
    // properties in much the same order, so the column that came after the previous line's column
    // last time, or that column again, is compared. False also when unsure; the line is then read
    // in full. Its name is taken as PropNameInto takes it: up to the first ':' or ';', after the
    // group, when the line has a ':' at all.
    bool IsNothingToCount(std::string_view t, bool known) {
        // Most often the line begins with the expected column's name exactly as it was found (no
        // group, upper case) and its ':' or ';' right after; the name is then that column's as the
        // scan below would find it, provided the name holds no '.' (which that scan would take for
        // the end of a group).
        if (known && last_ < next_.size()) {
            for (uint32_t column : {next_[last_], last_}) {
                if (column >= cards_.Names.size() || !plain_[column]) continue;
                const std::string& name = cards_.Names[column];
                const size_t n = name.size();
                if (t.size() > n && (t[n] == ':' || t[n] == ';') && t.starts_with(name) &&
                    (t[n] == ':' || t.find(':', n) != std::string_view::npos)) {
                    Followed(column);
                    return true;
                }
            }
        }
        size_t start = 0, end = 0;
        bool dotSeen = false;
        for (; end < t.size(); ++end) {
            const char c = t[end];
            if (c == ':' || c == ';') break;
            if (c == '.' && !dotSeen) {
                dotSeen = true;
                start = end + 1;
            }
        }
        if (end == t.size()) return false;
        if (t[end] == ';' && t.find(':', end) == std::string_view::npos) return false;
        const std::string_view name = TrimView(t.substr(start, end - start));
        if (IsSkippedName(name)) return true;
        if (!known || last_ >= next_.size()) return false;
        for (uint32_t column : {next_[last_], last_}) {
            if (column < cards_.Names.size() &&
                (name == cards_.Names[column] || AsciiEqualsIgnoreCase(name, cards_.Names[column]))) {
                Followed(column);
                return true;
            }
        }
        return false;
    }

    // Notes that a line of `column` came after the line before it.
    void Followed(uint32_t column) {
        if (last_ < next_.size() && column != last_) next_[last_] = column;  // a repeat is tried anyway
        last_ = column;
    }

    void BeginCard() {
        if (cards_.CardCount >= std::numeric_limits<uint32_t>::max()) throw Exception(kVcfTooLargeMessage, TErrorKind::TooLarge);
        open_.push_back(TOpenCard{static_cast<uint32_t>(cards_.CardCount), 0, undo_.size()});
        ++cards_.CardCount;
    }

    void EndCard() {
        // Slots the embedded card took from the cards around it go back to them.
        const size_t mark = open_.back().UndoMark;
        while (undo_.size() > mark) {
            slots_[undo_.back().first] = undo_.back().second;
            undo_.pop_back();
        }
        open_.pop_back();
    }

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
            if (namesOnly_) {
                next_.push_back(kNoColumn);
                plain_.push_back(name_.find('.') == std::string::npos);
            }
        }
        TOpenCard& card = open_.back();
        if (namesOnly_) {
            Followed(column);
            ++card.FieldCount;
            return;
        }
        TSlot& slot = slots_[column];
        const uint64_t id = uint64_t{card.Card} + 1;
        if (slot.Card == id) {
            std::string& cell = cards_.Fields[slot.Field].Value;
            cell += " | ";
            cell += value_;
            return;
        }
        if (open_.size() > 1 && slot.Card != 0) undo_.emplace_back(column, slot);
        slot.Card = id;
        slot.Field = cards_.Fields.size();
        cards_.Fields.push_back(TVcfField{column, card.Card, value_});
        ++card.FieldCount;
    }

    TVcfValueDecoder decoder_;
    bool namesOnly_;
    TVcfCards cards_;
    std::unordered_map<std::string, uint32_t> index_;
    std::vector<TSlot> slots_;  // one per name
    std::vector<TOpenCard> open_;  // the open cards, innermost last
    std::vector<std::pair<uint32_t, TSlot>> undo_;  // slots taken by embedded cards, with their old value
    // Counting names: for each column, the column whose line came after one of its lines last.
    static constexpr uint32_t kNoColumn = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> next_;
    std::vector<bool> plain_;  // for each column, whether its name holds no '.'
    uint32_t last_ = kNoColumn;  // the column of the last line counted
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

// The start of the first line at or after `from` that is exactly BEGIN:VCARD (any case), or kNone
// when none begins within `within` bytes. No line reading joins such a line to the one before it:
// it starts with no space, and a quoted-printable value never swallows a card boundary.
size_t NextCardStart(std::string_view text, size_t from, size_t within) {
    static constexpr char kBreaks[2] = {'\n', '\r'};
    const char* base = text.data();
    const char* end = base + std::min(text.size(), from + within);
    for (const char* p = base + std::min(from, text.size()); p < end;) {
        const char* brk = FindFirstOfBytes(p, end, kBreaks);
        if (brk == end) return kNone;
        size_t line = static_cast<size_t>(brk - base) + 1;
        if (*brk == '\r' && line < text.size() && text[line] == '\n') ++line;
        const std::string_view begin = text.substr(line, 11);
        if (AsciiEqualsIgnoreCase(begin, "BEGIN:VCARD"sv) &&
            (line + 11 == text.size() || text[line + 11] == '\n' || text[line + 11] == '\r'))
            return line;
        p = base + line;
    }
    return kNone;
}

// Where the parts of a names scan begin: about equal parts, each starting at a card.
std::vector<size_t> CardPartStarts(std::string_view text, size_t parts) {
    std::vector<size_t> starts{0};
    for (size_t k = 1; k < parts; ++k) {
        const size_t at = NextCardStart(text, std::max(starts.back() + 1, text.size() / parts * k), size_t{16} << 20);
        if (at != kNone && at > starts.back()) starts.push_back(at);
    }
    return starts;
}

// One part of a names scan and what it found.
struct TNamesPart {
    size_t Begin = 0, End = 0;  // its bytes in the text
    TVcfCards Cards;
    bool Settled = true;  // no card was left open at its end
    bool Utf8 = true;     // every byte of it is well-formed UTF-8 (when checked)
    std::atomic<size_t> Read{0};
    std::exception_ptr Error;
};

// Where a pass over a text takes its bytes from: the text itself, or, when the text is a file
// mapping, the open file (Descriptor, text[0] at Offset), read a piece at a time into a buffer
// that stays in the processor's cache; reading a page that way costs about half of what touching
// it in the mapping for the first time does, and the process never holds the file's pages.
struct TTextSource {
    std::string_view Text;
    int Descriptor = -1;
    uint64_t Offset = 0;
    size_t PieceSize = size_t{1} << 20;
};

// The length of the start of `window` that ends where the line reader joins no lines across: at
// the start of a line (not inside a CR LF) that begins with no space or TAB, the line before it not
// ending in a quoted-printable "=". 0 when there is no such place.
size_t WholeLinesLength(std::string_view window) {
    for (size_t p = window.size(); p-- > 1;) {
        const char before = window[p - 1];
        if (before != '\n' && before != '\r') continue;
        if ((before == '\r' && window[p] == '\n') || IsSpaceOrTab(window[p])) continue;
        size_t lineEnd = p - 1;
        if (before == '\n' && lineEnd > 0 && window[lineEnd - 1] == '\r') --lineEnd;
        size_t lineStart = lineEnd;
        while (lineStart > 0 && window[lineStart - 1] != '\n' && window[lineStart - 1] != '\r') --lineStart;
        if (SoftBreakAt(window.substr(lineStart, lineEnd - lineStart)) == kNone) return p;
    }
    return 0;
}

// Hands out the bytes of a part as pieces that end where WholeLinesLength says (the last piece at
// the part's end), so the line reader finds the same lines in the pieces as in the whole part. Each
// piece is copied into one buffer, from the file where there is one.
class TPartPieces {
public:
    TPartPieces(const TTextSource& source, size_t begin, size_t end)
        : source_(source), at_(begin), end_(end), want_(std::max<size_t>(source.PieceSize, 1)) {}

    // The next piece, valid until the next call; false at the part's end.
    bool Next(std::string_view& piece) {
        // The buffer keeps the text's bytes from at_ on.
        std::memmove(data_.get(), data_.get() + handed_, size_ - handed_);
        size_ -= handed_;
        handed_ = 0;
        for (;;) {
            const size_t have = at_ + size_;
            if (want_ > size_) Fill(have, std::min(end_ - have, want_ - size_));
            if (size_ == 0) return false;
            const std::string_view held(data_.get(), size_);
            const size_t length = at_ + size_ == end_ ? size_ : WholeLinesLength(held);
            if (length == 0 && want_ >= kMostHeld) {
                // Lines of many megabytes (a broken file): the rest is handed out as it stands in
                // the text, not copied.
                piece = source_.Text.substr(at_, end_ - at_);
                at_ = end_;
                handed_ = size_;
                return true;
            }
            if (length == 0) {
                want_ *= 2;  // a line longer than the buffer: look at more of it at once
                continue;
            }
            want_ = std::max<size_t>(source_.PieceSize, 1);
            piece = held.substr(0, length);
            at_ += length;
            handed_ = length;
            return true;
        }
    }

    // The end of the last piece, in the text.
    size_t Position() const { return at_; }

private:
    // Appends the text's bytes [from, from + count) to the buffer (never cleared first: every byte
    // is written by the read).
    void Fill(size_t from, size_t count) {
        if (size_ + count > capacity_) {
            const size_t capacity = std::max(size_ + count, 2 * capacity_);
            std::unique_ptr<char[]> grown(new char[capacity]);
            std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        char* into = data_.get() + size_;
        size_t got = 0;
        while (source_.Descriptor >= 0 && got < count) {
            const ssize_t n =
                pread(source_.Descriptor, into + got, count - got, static_cast<off_t>(source_.Offset + from + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // Without a file (or should reading it fail) the text's own bytes are taken.
        if (got < count) std::memcpy(into + got, source_.Text.data() + from + got, count - got);
        size_ += count;
    }

    static constexpr size_t kMostHeld = size_t{16} << 20;
    const TTextSource& source_;
    size_t at_;    // the text's bytes before this have been handed out
    size_t end_;   // the part's end
    size_t want_;  // how much of the text to hold at once
    std::unique_ptr<char[]> data_{new char[1]};
    size_t size_ = 0, capacity_ = 1;
    size_t handed_ = 0;  // the length of the piece handed out last, at the start of the buffer
};

// Pass `pass` of `passes` over the whole text a piece at a time, reported to the current job after
// each piece; `take` gets each piece and returns false to end the pass early.
template <typename Take>
void ReadTextPass(const TTextSource& source, size_t pass, size_t passes, Take take) {
    const uint64_t size = source.Text.size();
    TPartPieces pieces(source, 0, source.Text.size());
    for (std::string_view piece; pieces.Next(piece);) {
        if (!take(piece)) return;
        JobAdvance(pass * size + pieces.Position(), passes * size);
    }
}

// Counts the names of one part; `tick` is called after each piece and stops the scan when it
// returns false. While `checking`, each piece is checked for UTF-8 before its lines are read, and
// the scan stops at the first ill-formed byte.
template <typename Tick>
void ScanNamesPart(TNamesPart& part, const TTextSource& source, bool textIsUnicode, bool checking, Tick tick) {
    TVcfCardReader names(textIsUnicode, textIsUnicode || checking, 0, true);
    TUtf8Checker checker;
    TPartPieces pieces(source, part.Begin, part.End);
    std::string_view piece, line;
    while (pieces.Next(piece)) {
        if (checking) {
            checker.Add(piece);
            if (!checker.StillValid()) {
                part.Utf8 = false;
                return;
            }
        }
        TVcfLineReader lines(piece);
        while (lines.Next(line)) names.Line(line);
        part.Read.store(pieces.Position() - part.Begin, std::memory_order_relaxed);
        if (!tick()) return;
    }
    if (checking && !checker.Finish()) {
        part.Utf8 = false;
        return;
    }
    part.Settled = names.Settled();
    part.Cards = names.Finish();
}

// The first pass of StreamVcfTextPages: the columns (in the order their names first appear) and
// the number of cards, keeping no value; `utf8` tells whether the text is UTF-8, which decides how
// values are decoded. The count assumes UTF-8 until the check fails and then starts over without
// it, so it never depends on bytes not yet checked.
//
// A large text is read in `parts` parts on as many threads, each part beginning at a card: where
// the card before it has ended, a part finds what the whole reading finds there, and the names a
// later part adds come after the earlier parts' in the order it finds them. A part that would begin
// inside a card (an embedded card, one never ended) sends the scan back to one part.
TVcfCards ScanNamesOf(const TTextSource& source, bool textIsUnicode, size_t parts, bool& utf8) {
    const std::string_view text = source.Text;
    std::vector<size_t> starts = CardPartStarts(text, parts);
    for (bool checking = !textIsUnicode;;) {
        const size_t count = starts.size();
        std::unique_ptr<TNamesPart[]> results(new TNamesPart[count]);
        for (size_t i = 0; i < count; ++i) {
            results[i].Begin = starts[i];
            results[i].End = i + 1 < count ? starts[i + 1] : text.size();
        }
        {
            std::atomic<bool> stop{false};
            std::vector<std::jthread> workers;
            struct TStopOnExit {
                std::atomic<bool>& Stop;
                ~TStopOnExit() { Stop.store(true, std::memory_order_relaxed); }
            } stopOnExit{stop};  // a cancelled job stops the workers before they are joined
            for (size_t i = 1; i < count; ++i) {
                workers.emplace_back([&, i] {
                    try {
                        ScanNamesPart(results[i], source, textIsUnicode, checking,
                                      [&] { return !stop.load(std::memory_order_relaxed); });
                    } catch (...) {
                        results[i].Error = std::current_exception();
                    }
                });
            }
            // The calling thread reads the first part and reports for all of them.
            ScanNamesPart(results[0], source, textIsUnicode, checking, [&] {
                uint64_t done = 0;
                for (size_t i = 0; i < count; ++i) done += results[i].Read.load(std::memory_order_relaxed);
                JobAdvance(done, uint64_t{2} * text.size());
                return true;
            });
            workers.clear();  // joined: every part is done
        }
        bool allUtf8 = true, settled = true;
        for (size_t i = 0; i < count; ++i) {
            if (results[i].Error) std::rethrow_exception(results[i].Error);
            allUtf8 = allUtf8 && results[i].Utf8;
            settled = settled && (i + 1 == count || results[i].Settled);
        }
        if (checking && !allUtf8) {
            checking = false;
            continue;
        }
        if (!settled) {
            starts.assign(1, 0);
            continue;
        }
        utf8 = textIsUnicode || checking;
        TVcfCards merged = std::move(results[0].Cards);
        std::unordered_set<std::string> known(merged.Names.begin(), merged.Names.end());
        for (size_t i = 1; i < count; ++i) {
            for (std::string& name : results[i].Cards.Names)
                if (known.insert(name).second) merged.Names.push_back(std::move(name));
            merged.CardCount += results[i].Cards.CardCount;
        }
        if (merged.CardCount > std::numeric_limits<uint32_t>::max()) throw Exception(kVcfTooLargeMessage, TErrorKind::TooLarge);
        return merged;
    }
}

// How many parts a names scan of `size` bytes is read in: one per processor, with no part under
// some megabytes (a thread is not worth starting for less).
size_t NamesScanParts(size_t size) {
    constexpr size_t kLeastPart = size_t{8} << 20;
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(size / kLeastPart, 1, std::min<size_t>(processors, 8));
}

// Collects the rows a TVcfRowSink is given into a table.
class TTableSink : public TVcfRowSink {
public:
    void Headers(const TStringArray& headers, size_t rowCount) override {
        table_.Headers = headers;
        table_.Rows.reserve(rowCount);
    }
    void Row(TStringArray& row) override { table_.Rows.push_back(std::move(row)); }
    TTableData Take() { return std::move(table_); }

private:
    TTableData table_;
};

// The text a vCard file holds, mapped where it can be: a UTF-16 file is converted, a UTF-8 byte
// order mark skipped.
class TVcfFileText {
public:
    explicit TVcfFileText(const std::string& path) : file_(path) {
        text_ = file_.View();
        mapped_ = file_.Mapped();
        unicode_ = HasUtf16ByteOrderMarkAt(text_);
        if (unicode_) {
            converted_ = DecodeByteOrderMark(std::string(text_));
            text_ = converted_;
            mapped_ = false;
        } else if (text_.starts_with("\xEF\xBB\xBF"sv)) {
            text_.remove_prefix(3);
        }
    }
    std::string_view Text() const { return text_; }
    bool Unicode() const { return unicode_; }
    // The mapped file, open for reading pieces of it, and where Text() begins in it.
    int Descriptor() const { return mapped_ ? file_.Descriptor() : -1; }
    uint64_t Offset() const { return mapped_ ? static_cast<uint64_t>(text_.data() - file_.View().data()) : 0; }

private:
    static bool HasUtf16ByteOrderMarkAt(std::string_view bytes) {
        return bytes.starts_with("\xFF\xFE"sv) || bytes.starts_with("\xFE\xFF"sv);
    }

    TMappedFile file_;
    std::string converted_;
    std::string_view text_;
    bool unicode_ = false;
    bool mapped_ = false;
};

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

// Hands the cards of a text to a TVcfCardVisitor with each line's group, parameters and escaped
// value; the card boundaries are those TVcfCardReader sees.
class TVcfLineSplitter {
public:
    TVcfLineSplitter(bool textIsUnicode, bool textIsUtf8, TVcfCardVisitor& visitor)
        : decoder_(textIsUnicode, textIsUtf8), visitor_(visitor) {}

    void Line(std::string_view line) {
        std::string_view t = TrimView(line);
        if (t.empty()) return;
        if (t.size() == 11 && AsciiEqualsIgnoreCase(t, "BEGIN:VCARD"sv)) {
            ++depth_;
            visitor_.BeginCard();
        } else if (t.size() == 9 && AsciiEqualsIgnoreCase(t, "END:VCARD"sv)) {
            if (depth_ == 0) return;
            --depth_;
            visitor_.EndCard();
        } else if (depth_ > 0) {
            size_t colon = ValueColon(t);
            if (colon == kNone) return;
            std::string_view head = t.substr(0, colon);
            size_t semi = head.find(';');
            std::string_view nameAndGroup = head.substr(0, semi);
            size_t dot = nameAndGroup.find('.');
            PropNameInto(name_, nameAndGroup);
            if (IsSkippedName(name_)) return;
            decoder_.MakeNameUtf8(name_);
            group_.assign(dot == kNone ? std::string_view() : TrimView(nameAndGroup.substr(0, dot)));
            decoder_.MakeNameUtf8(group_);
            params_.assign(semi == kNone ? std::string_view() : head.substr(semi + 1));
            decoder_.MakeNameUtf8(params_);
            value_.clear();
            decoder_.Append(value_, t, colon, false);
            visitor_.Property(TVcfContentLine{group_, name_, params_, value_});
        }
    }

private:
    TVcfValueDecoder decoder_;
    TVcfCardVisitor& visitor_;
    size_t depth_ = 0;
    std::string name_;
    std::string group_;
    std::string params_;
    std::string value_;
};

}  // namespace

void VisitVcfText(std::string_view text, bool textIsUnicode, TVcfCardVisitor& visitor) {
    TVcfLineReader lines(text);
    TVcfLineSplitter splitter(textIsUnicode, textIsUnicode || IsValidUtf8(text), visitor);
    std::string_view line;
    while (lines.Next(line)) splitter.Line(line);
}

void VisitVcfFile(const std::string& path, TVcfCardVisitor& visitor) {
    VisitVcfFileTwice(path, visitor, nullptr, nullptr);
}

void VisitVcfFileTwice(const std::string& path, TVcfCardVisitor& first, const std::function<void()>& between,
                       TVcfCardVisitor* second) {
    TVcfFileText file(path);
    const TTextSource source{file.Text(), file.Descriptor(), file.Offset()};
    const size_t passes = second != nullptr ? 3 : 2;
    bool utf8 = file.Unicode();
    if (!utf8) {
        TUtf8Checker checker;
        ReadTextPass(source, 0, passes, [&](std::string_view piece) {
            checker.Add(piece);
            return checker.StillValid();
        });
        utf8 = checker.Finish();
    }
    size_t pass = 1;
    for (TVcfCardVisitor* visitor : {&first, second}) {
        if (visitor == nullptr) break;
        if (visitor == second && between) between();
        TVcfLineSplitter splitter(file.Unicode(), utf8, *visitor);
        ReadTextPass(source, pass++, passes, [&](std::string_view piece) {
            TVcfLineReader lines(piece);
            for (std::string_view line; lines.Next(line);) splitter.Line(line);
            return true;
        });
    }
}

void VisitVcfBytes(std::string bytes, TVcfCardVisitor& visitor) {
    bool unicode = HasUtf16ByteOrderMark(bytes);
    std::string text = DecodeByteOrderMark(std::move(bytes));
    VisitVcfText(text, unicode, visitor);
}

TStringArray UnfoldVcfText(std::string_view text) {
    TVcfLineReader reader(text);
    TStringArray lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    return lines;
}

TVcfCards ParseVcfText(std::string_view text, bool textIsUnicode) {
    TVcfLineReader lines(text);
    TVcfCardReader reader(textIsUnicode, textIsUnicode || IsValidUtf8(text), ExpectedFields(text));
    std::string_view line;
    while (lines.Next(line)) reader.Line(line);
    return reader.Finish();
}

std::string GetVcfPropName(std::string_view line) {
    std::string name;
    PropNameInto(name, line.substr(0, ValueColon(line)));
    return name;
}

std::string GetVcfPropValue(std::string_view line) {
    std::string value;
    size_t colon = ValueColon(line);
    if (colon == kNone) return value;
    TVcfValueDecoder decoder(false, false);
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

namespace {

// StreamVcfText over a text whose bytes are read from `source` (the file a mapped text is a
// mapping of, so the mapping's pages are never touched).
void StreamVcfSource(const TTextSource& source, bool textIsUnicode, TVcfRowSink& sink, size_t maxCells,
                     size_t maxRows) {
    const std::string_view text = source.Text;
    bool utf8 = true;
    const TVcfCards shape = ScanNamesOf(source, textIsUnicode, NamesScanParts(text.size()), utf8);
    const size_t cardCount = shape.CardCount;
    if (cardCount == 0) return;
    const std::vector<size_t> order = VcfColumnOrder(shape.Names);
    const size_t count = order.size();
    if (count > 0 && cardCount > maxCells / count) throw Exception(kVcfTooLargeMessage, TErrorKind::TooLarge);
    TStringArray headers;
    headers.reserve(count);
    std::unordered_map<std::string_view, uint32_t> positionOf;
    for (size_t j = 0; j < count; ++j) {
        headers.push_back(shape.Names[order[j]]);
        positionOf.emplace(shape.Names[order[j]], static_cast<uint32_t>(j));
    }
    const size_t rowsWanted = maxRows > 0 ? std::min(cardCount, maxRows) : cardCount;
    sink.Headers(headers, rowsWanted);

    TVcfCardReader reader(textIsUnicode, utf8, 0);
    std::vector<uint32_t> position;  // the table position of each column as this pass numbers them
    TStringArray row(count);
    size_t emitted = 0;
    // Hands out the rows of cards [emitted, upTo) from their fields.
    auto emit = [&](const TStringArray& names, std::vector<TVcfField> fields, size_t upTo) {
        while (position.size() < names.size()) {
            auto found = positionOf.find(names[position.size()]);
            // Both passes read the same text by the same rules, so they find the same names.
            if (found == positionOf.end()) throw std::logic_error("vCard column not found by the first pass");
            position.push_back(found->second);
        }
        // Fields of embedded cards interleave with those of the cards around them.
        if (upTo - emitted > 1)
            std::stable_sort(fields.begin(), fields.end(),
                             [](const TVcfField& a, const TVcfField& b) { return a.Card < b.Card; });
        size_t next = 0;
        for (; emitted < upTo && emitted < rowsWanted; ++emitted) {
            for (; next < fields.size() && fields[next].Card == emitted; ++next)
                row[position[fields[next].Column]] = std::move(fields[next].Value);
            sink.Row(row);
            if (row.size() != count) row.assign(count, std::string());
            else
                for (std::string& cell : row) cell.clear();
        }
    };
    // Read as the first pass reads a part: a piece at a time into one buffer.
    ReadTextPass(source, 1, 2, [&](std::string_view piece) {
        TVcfLineReader lines(piece);
        for (std::string_view line; emitted < rowsWanted && lines.Next(line);) {
            reader.Line(line);
            if (reader.Settled() && reader.CardCount() > emitted)
                emit(shape.Names, reader.TakeFields(), reader.CardCount());
        }
        return emitted < rowsWanted;
    });
    if (emitted < rowsWanted) {
        TVcfCards rest = reader.Finish();
        emit(rest.Names, std::move(rest.Fields), rest.CardCount);
    }
}

}  // namespace

TVcfCards ScanVcfNames(std::string_view text, bool textIsUnicode, size_t parts, bool& utf8, size_t pieceSize) {
    return ScanNamesOf(TTextSource{text, -1, 0, pieceSize}, textIsUnicode, parts, utf8);
}

void StreamVcfText(std::string_view text, bool textIsUnicode, TVcfRowSink& sink, size_t maxCells, size_t maxRows) {
    StreamVcfSource(TTextSource{text}, textIsUnicode, sink, maxCells, maxRows);
}

void StreamVcfFile(const std::string& path, TVcfRowSink& sink, size_t maxCells, size_t maxRows) {
    TVcfFileText file(path);
    StreamVcfSource(TTextSource{file.Text(), file.Descriptor(), file.Offset()}, file.Unicode(), sink, maxCells, maxRows);
}

TTableData ReadVcfBytes(std::string bytes, size_t maxCells, size_t maxRows) {
    bool unicode = HasUtf16ByteOrderMark(bytes);
    std::string text = DecodeByteOrderMark(std::move(bytes));
    TTableSink sink;
    StreamVcfText(text, unicode, sink, maxCells, maxRows);
    return sink.Take();
}

TTableData ReadVcfTable(const std::string& path, size_t maxRows) {
    TTableSink sink;
    StreamVcfFile(path, sink, kVcfMaxTableCells, maxRows);
    return sink.Take();
}
