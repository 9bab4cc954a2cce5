#include "core/quoted_printable.h"

#include <cstring>

#include "base/text.h"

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
