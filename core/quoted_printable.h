#pragma once
// Quoted-printable (RFC 2045) of single property values: decoding, and encoding in the lines of vCard 2.1.
#include <string>
#include <string_view>

// Appends the decoded bytes of `text` to `out`: every "=" followed by two hex digits (either case)
// becomes the byte they name; an "=" not followed by two hex digits is kept as it is, as is every
// other character. Soft line breaks are not handled here: the vCard line reader has already joined
// the physical lines and removed their trailing "=".
void AppendQuotedPrintableDecoded(std::string& out, std::string_view text);

// The decoded bytes of `text` (see AppendQuotedPrintableDecoded).
std::string DecodeQuotedPrintable(std::string_view text);

// Appends `head` (everything up to and including the ':') and `bytes` quoted-printable, in lines of
// at most 76 characters joined by soft line breaks, each line ended by CRLF. A character (a UTF-8
// sequence when `utf8`, else one byte) is never split between lines; a line break in the bytes (LF,
// CR LF or CR) is written as =0D=0A; '=', control bytes, bytes from 0x80 on and a space or tab
// ending the value are encoded; separators (';', ',') and backslash escapes never are (readers
// split a value before they decode it). The character before each soft break is always an encoded
// one (some readers take a line's final "=" for a soft break only after an encoded character), and
// white space opening a continuation line is encoded too.
void AppendQuotedPrintableLines(std::string& out, std::string_view head, std::string_view bytes, bool utf8);
