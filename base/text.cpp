#include "base/text.h"

#include <algorithm>

#include "base/charset.h"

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

size_t SpaceLengthAt(std::string_view text) {
    if (text.empty()) return 0;
    const unsigned char c0 = static_cast<unsigned char>(text[0]);
    if (c0 <= 32) return 1;
    if (c0 == 0xC2) return text.size() >= 2 && static_cast<unsigned char>(text[1]) == 0xA0 ? 2 : 0;
    if (text.size() < 3 || (c0 != 0xE1 && c0 != 0xE2 && c0 != 0xE3 && c0 != 0xEF)) return 0;
    const unsigned char c1 = static_cast<unsigned char>(text[1]);
    const unsigned char c2 = static_cast<unsigned char>(text[2]);
    bool space = false;
    if (c0 == 0xE1) space = (c1 == 0x9A && c2 == 0x80);                        // U+1680
    else if (c0 == 0xE2 && c1 == 0x80)
        space = c2 <= 0x8D || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF;          // U+2000-200D, 2028, 2029, 202F
    else if (c0 == 0xE2 && c1 == 0x81) space = c2 == 0x9F || c2 == 0xA0;       // U+205F, U+2060
    else if (c0 == 0xE3) space = c1 == 0x80 && c2 == 0x80;                     // U+3000
    else if (c0 == 0xEF) space = c1 == 0xBB && c2 == 0xBF;                     // U+FEFF
    return space && c2 >= 0x80 && c2 <= 0xBF ? 3 : 0;
}


std::string_view TrimSpaceViewSlow(std::string_view text) {
    while (true) {
        const size_t n = SpaceLengthAt(text);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    // From the end: a one-byte space, or a 2- or 3-byte sequence that is a space.
    while (!text.empty()) {
        if (static_cast<unsigned char>(text.back()) <= 32) {
            text.remove_suffix(1);
        } else if (text.size() >= 2 && SpaceLengthAt(text.substr(text.size() - 2)) == 2) {
            text.remove_suffix(2);
        } else if (text.size() >= 3 && SpaceLengthAt(text.substr(text.size() - 3)) == 3) {
            text.remove_suffix(3);
        } else {
            break;
        }
    }
    return text;
}

size_t CompleteUtf8Length(std::string_view data) {
    const size_t n = data.size();
    for (size_t back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(data[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t need = Utf8SequenceLength(c);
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

std::string DecodeBase64(std::string_view text, size_t limit) {
    std::string out;
    out.reserve(std::min(limit, text.size() / 4 * 3 + 3));
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        if (out.size() >= limit) break;
        const int digit = Base64DigitValue(c);
        if (digit < 0) continue;
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    return out;
}
