#include "core/quoted_printable.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/charset.h"
#include "base/text.h"

namespace {

constexpr size_t kMaxLine = 76;  // characters of a line, its soft break included
constexpr std::string_view kCrLf = "\r\n";

void AppendHexByte(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out.push_back('=');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
}

}  // namespace

void AppendQuotedPrintableDecoded(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const void* hit = std::memchr(text.data() + pos, '=', text.size() - pos);
        size_t eq = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
        out.append(text.data() + pos, eq - pos);
        if (eq == text.size()) break;
        int high = eq + 1 < text.size() ? HexDigitValue(text[eq + 1]) : -1;
        int low = eq + 2 < text.size() ? HexDigitValue(text[eq + 2]) : -1;
        if (high >= 0 && low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            pos = eq + 3;
        } else {
            out.push_back('=');
            pos = eq + 1;
        }
    }
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    AppendQuotedPrintableDecoded(out, text);
    return out;
}

void AppendQuotedPrintableLines(std::string& out, std::string_view head, std::string_view bytes, bool utf8) {
    // The value as tokens: a character as it stands (one ASCII byte) or encoded (=XX per byte).
    // The structure of a value stays as it stands, never encoded: a separator (';' or ',') and a
    // backslash escape with its character, which readers look for before they decode.
    struct TToken {
        size_t start;   // in bytes
        size_t length;
        bool literal;
        bool fixed;     // structure: always literal
    };
    std::vector<TToken> tokens;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        TToken token{i, 1, false, false};
        if (c == '\\' && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 32 &&
            static_cast<unsigned char>(bytes[i + 1]) < 127) {
            token = {i, 2, true, true};
        } else if (c == ';' || c == ',' || c == '\\') {
            token = {i, 1, true, true};
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            token.length = 2;
        } else if (c >= 0x80 && utf8) {
            token.length = std::min(Utf8SequenceLength(c), bytes.size() - i);
        } else {
            token.literal = c >= 32 && c < 127 && c != '=' && !((c == ' ' || c == '\t') && i + 1 == bytes.size());
        }
        tokens.push_back(token);
        i += token.length;
    }
    auto width = [&](const TToken& token) {
        if (token.literal) return token.length;
        const unsigned char c = static_cast<unsigned char>(bytes[token.start]);
        return c == '\r' || c == '\n' ? size_t(6) : 3 * token.length;
    };
    auto append = [&](const TToken& token) {
        if (token.literal) {
            out.append(bytes.substr(token.start, token.length));
            return;
        }
        const unsigned char c = static_cast<unsigned char>(bytes[token.start]);
        if (c == '\r' || c == '\n') {
            out.append("=0D=0A");   // a line break, whatever its form
            return;
        }
        for (size_t k = 0; k < token.length; ++k) AppendHexByte(out, static_cast<unsigned char>(bytes[token.start + k]));
    };

    // Lines are filled greedily. A soft break always follows an encoded character (some readers
    // take "=" at a line's end for a soft break only there): the line ends at the last character
    // that can be encoded and still fits, encoded; what follows it opens the next line, where
    // white space is encoded too. Only a run of separators longer than a line could make a line
    // longer than 76 characters.
    out.append(head);
    size_t used = head.size();
    size_t first = 0;
    const size_t count = tokens.size();
    while (first < count) {
        size_t last = first;   // one past the last token of this line
        size_t length = used;
        while (last < count) {
            TToken token = tokens[last];
            const bool opensLine = last == first && first > 0;
            if (opensLine && !token.fixed && token.literal && (bytes[token.start] == ' ' || bytes[token.start] == '\t'))
                token.literal = false;
            const size_t limit = last + 1 == count ? kMaxLine : kMaxLine - 1;
            if (length + width(token) > limit && last > first) break;
            tokens[last] = token;
            length += width(token);
            ++last;
        }
        if (last < count) {
            size_t end = last;
            size_t size = length;
            while (end > first) {
                const TToken& token = tokens[end - 1];
                if (!token.fixed && size + (token.literal ? 2 : 0) <= kMaxLine - 1) break;
                size -= width(token);
                --end;
            }
            if (end == first) {
                // Nothing on the line can end it: it goes on to the next character that can.
                end = last;
                while (end < count && tokens[end].fixed) ++end;
                if (end < count) ++end;
            }
            last = end;
            if (last < count) tokens[last - 1].literal = false;
        }
        for (size_t t = first; t < last; ++t) append(tokens[t]);
        if (last < count) {
            out.push_back('=');
            out.append(kCrLf);
        }
        first = last;
        used = 0;
    }
    out.append(kCrLf);
}
