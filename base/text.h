#pragma once
// Small text helpers every layer shares: the house's notion of blank and trimmed text, and UTF-8
// checked a piece at a time.
#include <cstddef>
#include <string>
#include <string_view>

// True when every character of the text has a code up to 32 (the house's notion of "blank").
bool IsBlankText(std::string_view text);
// Removes characters with codes up to 32 from both ends.
std::string_view TrimView(std::string_view text);

// The length in bytes of the white-space character at the start of text, 0 when there is none: a
// code up to 32, or a Unicode space written in UTF-8 (no-break U+00A0, U+1680, U+2000-U+200A, the
// zero-width U+200B-U+200D and U+2060, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF).
size_t SpaceLengthAt(std::string_view text);
// Removes such white space from both ends.
std::string_view TrimSpaceViewSlow(std::string_view text);
inline std::string_view TrimSpaceView(std::string_view text) {
    if (text.empty()) return text;
    // Most texts start and end with a letter or digit: ASCII, or a character of two bytes other
    // than U+00A0.
    const unsigned char first = static_cast<unsigned char>(text.front());
    const unsigned char last = static_cast<unsigned char>(text.back());
    const bool plainStart = first > 32 && first != 0xC2 && first != 0xE1 && first != 0xE2 && first != 0xE3 && first != 0xEF;
    const bool plainEnd = (last > 32 && last < 0x80) ||
                          (text.size() >= 2 && last >= 0x80 && static_cast<unsigned char>(text[text.size() - 2]) >= 0xC3 &&
                           static_cast<unsigned char>(text[text.size() - 2]) < 0xE0);
    return plainStart && plainEnd ? text : TrimSpaceViewSlow(text);
}
// The value of a hexadecimal digit (either case), -1 for any other character.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
// The value of a base64 digit (the standard alphabet and the URL-safe one), -1 for any other
// character.
inline int Base64DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}
// The bytes of a base64 text, at most `limit` of them: characters that are no base64 digit (line
// breaks, spaces, '=') are passed over, and an incomplete last group gives the whole bytes it holds.
std::string DecodeBase64(std::string_view text, size_t limit = std::string::npos);

// The length of the start of `data` that does not end inside a multi-byte UTF-8 sequence (what
// follows is at most three bytes that may be completed by more text).
size_t CompleteUtf8Length(std::string_view data);

// Checks UTF-8 piece by piece; a character split between pieces is carried over.
class TUtf8Checker {
public:
    void Add(std::string_view piece);
    // Whether everything added is well-formed UTF-8, with no character left unfinished.
    bool Finish() const { return valid_ && pending_.empty(); }
    bool StillValid() const { return valid_; }

private:
    std::string pending_;
    bool valid_ = true;
};
