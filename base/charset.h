#pragma once
// Character-set conversion to UTF-8 (through the C library's iconv) and UTF-8 checks.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/noncopyable.h"

// True when iconv knows the character set name (e.g. "CP1251", "WINDOWS-1251", "UTF-16LE", "CP437").
bool IsKnownCharset(const std::string& charset);

// Converts text in one character set to UTF-8 through one iconv handle opened once, for readers
// that convert many short values in the same set.
class TUtf8Converter : private TNonCopyable {
public:
    explicit TUtf8Converter(const std::string& charset);
    ~TUtf8Converter();

    // Whether iconv knows the character set; Append must not be called when it does not.
    bool Known() const { return known_; }
    // Whether the set reads every ASCII byte (1 to 127) as that ASCII character, when no escape
    // sequence (ESC, SO, SI) shifts it (ISO-2022-JP agrees in this sense).
    bool AgreesWithAscii() const { return agreesWithAscii_; }
    // Appends the UTF-8 form of `bytes`, as ConvertToUtf8 converts them.
    void Append(std::string& out, std::string_view bytes);

private:
    void* handle_;
    bool known_ = false;
    bool agreesWithAscii_ = false;
};

// Converts bytes in `charset` to UTF-8. A byte sequence the character set cannot decode becomes
// U+FFFD and conversion goes on after it, so nothing after a bad byte is lost. An unknown character
// set raises Exception with the message "Unknown character set: <name>".
std::string ConvertToUtf8(std::string_view bytes, const std::string& charset);

// Converts UTF-8 text into a character set of one byte per character (e.g. "CP1251") into `out`.
// Unmappable: the set lacks a character, the first of which is put into `unmappable`.
enum class TEncodeResult { Done, Unmappable, UnknownCharset };
TEncodeResult ConvertFromUtf8(std::string_view text, const std::string& charset, std::string& out,
                              std::string& unmappable);

// Removes a byte order mark from the start of the bytes and names the set it marks ("UTF-8",
// "UTF-16LE", "UTF-16BE"); "" (the bytes unchanged) without one.
std::string_view TakeByteOrderMark(std::string_view& bytes);

// True when the bytes form well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// The length of the UTF-8 sequence a byte starts, by the byte alone: 1 below C0 (ASCII, or a byte
// that starts nothing), 2 below E0, 3 below F0, else 4.
size_t Utf8SequenceLength(unsigned char lead);
// The number of characters of UTF-8 text (bytes that start a character).
size_t Utf8CharCount(std::string_view text);
// The length of the longest well-formed UTF-8 start of the bytes (all of them when they are valid).
size_t ValidUtf8Length(std::string_view bytes);

// Appends the bytes as well-formed UTF-8: valid characters are copied in bulk and each maximal
// ill-formed subpart (a byte that cannot start a character, or the longest start of a character
// that breaks off) becomes one U+FFFD, the practice Unicode recommends. "\xE2\x82" followed by "A"
// thus gives one U+FFFD and "A"; "\xC0\xAF" gives two (C0 never starts a character).
void AppendRepairedUtf8(std::string& out, std::string_view bytes);
// The bytes as well-formed UTF-8 (see AppendRepairedUtf8); valid text is returned as it is.
std::string RepairUtf8(std::string bytes);

// Appends the UTF-8 form of a code point (values past U+10FFFF and surrogates become U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);
