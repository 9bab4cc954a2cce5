#pragma once
// Character-set conversion to UTF-8 (through the C library's iconv) and UTF-8 checks.
#include <string>
#include <string_view>

// True when iconv knows the character set name (e.g. "CP1251", "WINDOWS-1251", "UTF-16LE", "CP437").
bool IsKnownCharset(const std::string& charset);

// Converts bytes in `charset` to UTF-8. A byte sequence the character set cannot decode becomes
// U+FFFD and conversion goes on after it, so nothing after a bad byte is lost. An unknown character
// set raises Exception with the message "Unknown character set: <name>".
std::string ConvertToUtf8(std::string_view bytes, const std::string& charset);

// True when the bytes form well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point (values past U+10FFFF and surrogates become U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);
