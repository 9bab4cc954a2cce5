#pragma once
// Quoted-printable decoding (RFC 2045) of single property values.
#include <string>
#include <string_view>

// Appends the decoded bytes of `text` to `out`: every "=" followed by two hex digits (either case)
// becomes the byte they name; an "=" not followed by two hex digits is kept as it is, as is every
// other character. Soft line breaks are not handled here: the vCard line reader has already joined
// the physical lines and removed their trailing "=".
void AppendQuotedPrintableDecoded(std::string& out, std::string_view text);

// The decoded bytes of `text` (see AppendQuotedPrintableDecoded).
std::string DecodeQuotedPrintable(std::string_view text);
