#include "core/vcard_in/vcf_lines.h"

#include <algorithm>
#include <cstring>

#include "base/ascii_case.h"
#include "base/byte_scan.h"
#include "base/text.h"

namespace {

using namespace std::string_view_literals;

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

// The next ';' at or after `from` that is not inside double quotes, or kNoVcfPos.
size_t NextSemicolonOutsideQuotes(std::string_view text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ';' && !quoted)
            return i;
    }
    return kNoVcfPos;
}

// Position of the "=" that makes a soft line break at the end of a physical line (spaces and TABs
// after it are ignored, as transports may add them), or kNoVcfPos.
size_t SoftBreakAt(std::string_view line) {
    size_t n = line.size();
    while (n > 0 && IsSpaceOrTab(line[n - 1])) --n;
    return n > 0 && line[n - 1] == '=' ? n - 1 : kNoVcfPos;
}

bool IsQuotedPrintableLine(std::string_view line, size_t colon) {
    std::string_view head = line.substr(0, colon);
    return head.find(';') != kNoVcfPos && ParseVcfParams(head).Encoding == TVcfEncoding::QuotedPrintable;
}

}  // namespace

bool TTextLineCursor::Next(std::string_view& line) {
    const size_t size = text_.size();
    if (pos_ >= size) return false;
    const char* base = text_.data();
    const size_t end = NextBreak(pos_);
    line = std::string_view(base + pos_, end - pos_);
    pos_ = end == size ? size : end + 1;
    if (end < size && base[end] == '\r' && pos_ < size && base[pos_] == '\n') ++pos_;
    return true;
}

// The position of the first CR or LF at or after `from`, or the size of the text. The breaks of 64
// bytes at a time are kept as a bit mask, so a line costs a few bit operations.
size_t TTextLineCursor::NextBreak(size_t from) {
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
uint64_t TTextLineCursor::TailMask() const {
    uint64_t mask = 0;
    for (size_t i = block_; i < text_.size(); ++i)
        if (text_[i] == '\n' || text_[i] == '\r') mask |= uint64_t{1} << (i - block_);
    return mask;
}

bool TVcfLineReader::Next(std::string_view& line) {
    if (!hasAhead_) return false;
    std::string_view first = ahead_;
    hasAhead_ = cursor_.Next(ahead_);
    std::string_view last = first;  // the physical piece appended last
    bool joined = false;
    colon_ = kNoVcfPos;
    firstColon_ = kNoVcfPos;
    scanned_ = 0;
    inParams_ = false;
    quoted_ = false;
    quotedPrintable_ = -1;
    while (hasAhead_) {
        std::string_view following = ahead_;
        std::string_view current = joined ? std::string_view(joined_) : first;
        size_t cut = SoftBreakAt(last);
        if (cut != kNoVcfPos && IsSoftBreak(current, current.size() - last.size() + cut, following)) {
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

// A trailing "=" joins the next line when it ends a quoted-printable value and the next line is no
// card boundary.
bool TVcfLineReader::IsSoftBreak(std::string_view current, size_t equalsAt, std::string_view following) {
    // The value's ':' as VcfValueColon finds it, looked for only in the part not yet scanned.
    while (colon_ == kNoVcfPos && scanned_ < current.size()) {
        const char c = current[scanned_];
        if (c == ':') {
            if (firstColon_ == kNoVcfPos) firstColon_ = scanned_;
            if (!quoted_) colon_ = scanned_;
        } else if (c == ';') {
            inParams_ = true;
        } else if (c == '"' && inParams_) {
            quoted_ = !quoted_;
        }
        ++scanned_;
    }
    const size_t colon = colon_ != kNoVcfPos ? colon_ : firstColon_;
    if (colon == kNoVcfPos || colon >= equalsAt) return false;
    if (quotedPrintable_ < 0) quotedPrintable_ = IsQuotedPrintableLine(current, colon) ? 1 : 0;
    return quotedPrintable_ == 1 && VcfCardBoundary(TrimView(following)) == TVcfBoundary::None;
}

size_t VcfWholeLinesLength(std::string_view window) {
    for (size_t p = window.size(); p-- > 1;) {
        const char before = window[p - 1];
        if (before != '\n' && before != '\r') continue;
        if ((before == '\r' && window[p] == '\n') || IsSpaceOrTab(window[p])) continue;
        size_t lineEnd = p - 1;
        if (before == '\n' && lineEnd > 0 && window[lineEnd - 1] == '\r') --lineEnd;
        size_t lineStart = lineEnd;
        while (lineStart > 0 && window[lineStart - 1] != '\n' && window[lineStart - 1] != '\r') --lineStart;
        if (SoftBreakAt(window.substr(lineStart, lineEnd - lineStart)) == kNoVcfPos) return p;
    }
    return 0;
}

TVcfBoundary VcfCardBoundary(std::string_view t) {
    if (t.size() == 11 && AsciiEqualsIgnoreCase(t, "BEGIN:VCARD"sv)) return TVcfBoundary::Begin;
    if (t.size() == 9 && AsciiEqualsIgnoreCase(t, "END:VCARD"sv)) return TVcfBoundary::End;
    return TVcfBoundary::None;
}

size_t VcfValueColon(std::string_view line) {
    const char* p = line.data();
    const size_t n = line.size();
    size_t i = 0;
    for (; i < n; ++i) {
        if (p[i] == ':') return i;
        if (p[i] == ';') break;
    }
    size_t firstColon = kNoVcfPos;
    bool quoted = false;
    for (; i < n; ++i) {
        if (p[i] == '"') {
            quoted = !quoted;
        } else if (p[i] == ':') {
            if (!quoted) return i;
            if (firstColon == kNoVcfPos) firstColon = i;
        }
    }
    return firstColon;
}

bool SplitVcfLine(std::string_view line, TVcfLineParts& out) {
    out.Colon = VcfValueColon(line);
    if (out.Colon == kNoVcfPos) return false;
    const std::string_view head = line.substr(0, out.Colon);
    const size_t semi = head.find(';');
    const std::string_view nameAndGroup = head.substr(0, semi);
    const size_t dot = nameAndGroup.find('.');
    out.Group = dot == kNoVcfPos ? std::string_view() : TrimView(nameAndGroup.substr(0, dot));
    out.Name = dot == kNoVcfPos ? nameAndGroup : nameAndGroup.substr(dot + 1);
    out.Params = semi == kNoVcfPos ? std::string_view() : head.substr(semi + 1);
    return true;
}

void VcfPropNameInto(std::string& out, std::string_view head) {
    // One pass over the (short) name: it ends at the first ':' or ';'; the group ends at the first '.'.
    size_t start = 0;
    size_t end = 0;
    bool dotSeen = false;
    for (; end < head.size(); ++end) {
        char c = head[end];
        if (c == ':' || c == ';') break;
        if (c == '.' && !dotSeen) {
            dotSeen = true;
            start = end + 1;
        }
    }
    out.assign(TrimView(head.substr(start, end - start)));
    AsciiUpperInPlace(out);
}

bool IsSkippedVcfName(std::string_view name) {
    switch (name.size()) {
        case 0: return true;
        case 3: return AsciiEqualsIgnoreCase(name, "END"sv) || AsciiEqualsIgnoreCase(name, "REV"sv);
        case 5: return AsciiEqualsIgnoreCase(name, "BEGIN"sv);
        case 6: return AsciiEqualsIgnoreCase(name, "PRODID"sv);
        case 7: return AsciiEqualsIgnoreCase(name, "VERSION"sv);
        default: return false;
    }
}

TVcfParams ParseVcfParams(std::string_view head) {
    TVcfParams params;
    size_t pos = head.find(';');
    const bool hasQuotes = pos != kNoVcfPos && head.find('"', pos) != kNoVcfPos;
    while (pos != kNoVcfPos) {
        size_t next = hasQuotes ? NextSemicolonOutsideQuotes(head, pos + 1) : head.find(';', pos + 1);
        std::string_view piece = TrimView(head.substr(pos + 1, next == kNoVcfPos ? kNoVcfPos : next - pos - 1));
        pos = next;
        size_t eq = piece.find('=');
        if (eq == kNoVcfPos) {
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

void AppendVcfUnescaped(std::string& out, std::string_view text) {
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

std::string UnescapeVcfValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendVcfUnescaped(out, text);
    return out;
}

void SplitVcfComponents(std::string_view value, std::vector<std::string>& out) {
    out.clear();
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            ++i;
        } else if (value[i] == ';') {
            out.push_back(UnescapeVcfValue(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    out.push_back(UnescapeVcfValue(value.substr(start)));
}
