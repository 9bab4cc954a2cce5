#include "formats/xlsx/xlsx_xml_text.h"

#include <array>
#include <charconv>
#include <cstring>

#include "base/charset.h"

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when none starts there.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    size_t len;
    uint32_t min;
    uint32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        min = 0x80;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        min = 0x800;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        min = 0x10000;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// True when text[i] starts a literal "_xHHHH_".
bool StartsEscapeLiteral(std::string_view text, size_t i) {
    return text.size() - i >= 7 && text[i + 1] == 'x' && IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3]) &&
           IsHexDigit(text[i + 4]) && IsHexDigit(text[i + 5]) && text[i + 6] == '_';
}

void AppendCodeUnitEscape(std::string& out, uint32_t unit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buf[7] = {'_', 'x', kDigits[(unit >> 12) & 0xF], kDigits[(unit >> 8) & 0xF], kDigits[(unit >> 4) & 0xF],
                   kDigits[unit & 0xF], '_'};
    out.append(buf, sizeof buf);
}

// The character reference written for each byte that text does not carry as it is; empty for the
// rest. A raw CR would read back as LF, and so would a raw LF inside an attribute value.
constexpr auto kXmlEntities = [] {
    std::array<std::string_view, 256> t{};
    t['&'] = "&amp;";
    t['<'] = "&lt;";
    t['>'] = "&gt;";
    t['"'] = "&quot;";
    t['\''] = "&apos;";
    t['%'] = "&#37;";
    t['\n'] = "&#10;";
    t['\r'] = "&#13;";
    return t;
}();

// Bytes that a string's text cannot simply copy: XML specials, '_', controls and every non-ASCII byte.
constexpr auto kXStringAttention = [] {
    std::array<bool, 256> t{};
    for (int b = 0; b < 0x20; ++b) t[b] = b != '\t' && b != '\n';
    for (int b = 0x80; b < 0x100; ++b) t[b] = true;
    for (unsigned char b : {'&', '<', '>', '"', '\'', '%', '_'}) t[b] = true;
    return t;
}();

}  // namespace

bool AppendXStringText(std::string& out, std::string_view text) {
    bool exact = true;
    size_t plain = 0;  // start of the run of bytes copied unchanged
    const auto flush = [&](size_t upTo) { out.append(text.data() + plain, upTo - plain); };
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (!kXStringAttention[b]) {
            ++i;
            continue;
        }
        if (b >= 0x80) {
            const size_t len = Utf8SequenceLength(text, i);
            const unsigned b1 = text.size() - i >= 2 ? static_cast<unsigned char>(text[i + 1]) : 0u;
            if (len == 3 && b == 0xEF && b1 == 0xBF && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                flush(i);  // U+FFFE or U+FFFF
                AppendCodeUnitEscape(out, 0xFFFEu | (static_cast<unsigned char>(text[i + 2]) & 1u));
                plain = i += 3;
            } else if (len > 0) {
                i += len;
            } else if (b == 0xED && text.size() - i >= 3 && (b1 & 0xE0) == 0xA0 &&
                       (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80) {
                flush(i);  // a surrogate code unit on its own
                AppendCodeUnitEscape(out, 0xD000u | ((b1 & 0x3Fu) << 6) | (static_cast<unsigned char>(text[i + 2]) & 0x3Fu));
                plain = i += 3;
            } else {
                flush(i);
                AppendCodeUnitEscape(out, b);
                exact = false;
                plain = ++i;
            }
            continue;
        }
        if (b == '_' && !StartsEscapeLiteral(text, i)) {
            ++i;
            continue;
        }
        flush(i);
        const std::string_view entity = b == '_' ? std::string_view("_x005F_") : kXmlEntities[b];
        if (entity.empty())
            AppendCodeUnitEscape(out, b);
        else
            out.append(entity);
        plain = ++i;
    }
    flush(text.size());
    return exact;
}

void AppendXMLText(std::string& out, std::string_view text, bool escapeLineEndings) {
    size_t plain = 0;  // start of the run of characters copied unchanged
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::string_view entity = kXmlEntities[c];
        if (entity.empty() || (!escapeLineEndings && (c == '\n' || c == '\r'))) continue;
        out.append(text.data() + plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

void AppendCellString(std::string& out, uint32_t row, uint32_t col) {
    char letters[8];
    int n = 0;
    uint64_t c = static_cast<uint64_t>(col) + 1;
    while (c > 0 && n < 8) {
        uint64_t rem = (c - 1) % 26;
        letters[n++] = static_cast<char>('A' + rem);
        c = (c - 1) / 26;
    }
    while (n > 0) out += letters[--n];
    char digits[16];
    auto res = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(row) + 1);
    out.append(digits, res.ptr);
}

std::string GetCellString(uint32_t row, uint32_t col) {
    std::string s;
    AppendCellString(s, row, col);
    return s;
}

bool ParseCellString(std::string_view text, uint32_t& row, uint32_t& col) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p < end && *p == '$') ++p;
    uint64_t c = 0;
    const char* const letters = p;
    while (p < end) {
        // Setting bit 5 maps exactly A-Z onto a-z and leaves no other byte in a-z.
        const unsigned lower = static_cast<unsigned char>(*p) | 0x20u;
        if (lower < 'a' || lower > 'z') break;
        c = c * 26 + (lower - 'a' + 1);
        if (c > 0xFFFFFFFFull) return false;
        ++p;
    }
    if (p == letters) return false;
    if (p < end && *p == '$') ++p;
    uint64_t r = 0;
    const char* const digits = p;
    while (p < end && *p >= '0' && *p <= '9') {
        r = r * 10 + static_cast<uint64_t>(*p - '0');
        if (r > 0xFFFFFFFFull) return false;
        ++p;
    }
    if (p == digits || p != end || r == 0) return false;
    row = static_cast<uint32_t>(r - 1);
    col = static_cast<uint32_t>(c - 1);
    return true;
}

bool ParseCellRangeString(std::string_view text, uint32_t& row1, uint32_t& col1, uint32_t& row2, uint32_t& col2) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (!ParseCellString(text, row1, col1)) return false;
        row2 = row1;
        col2 = col1;
        return true;
    }
    return ParseCellString(text.substr(0, colon), row1, col1) && ParseCellString(text.substr(colon + 1), row2, col2);
}

namespace {
constexpr std::string_view kErrorTexts[] = {"", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
}

bool ErrorValueFromText(std::string_view text, TsErrorValue& value) {
    for (size_t i = 1; i < std::size(kErrorTexts); ++i) {
        if (kErrorTexts[i] == text) {
            value = static_cast<TsErrorValue>(i);
            return true;
        }
    }
    return false;
}

namespace {

// At text[at] == '_': the code unit of an escape "_xHHHH_" there, or -1.
int32_t XStringEscapeAt(std::string_view text, size_t at) {
    if (text.size() - at < 7 || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
    int32_t unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

}  // namespace

void AppendXStringDecoded(std::string& out, std::string_view text) {
    size_t done = 0;
    size_t at = text.find("_x");
    while (at != std::string_view::npos) {
        const int32_t unit = XStringEscapeAt(text, at);
        if (unit < 0) {
            at = text.find("_x", at + 1);
            continue;
        }
        out.append(text.data() + done, at - done);
        size_t next = at + 7;
        uint32_t cp = static_cast<uint32_t>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF && next < text.size() && text[next] == '_') {
            const int32_t low = XStringEscapeAt(text, next);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
                next += 7;
            }
        }
        AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD
        done = next;
        at = text.find("_x", next);
    }
    out.append(text.data() + done, text.size() - done);
}
