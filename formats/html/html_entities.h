#pragma once
// Character references of HTML text: named ones (&amp; &nbsp; &laquo; ... the Latin-1 set and the
// common punctuation, symbols and Greek letters), decimal (&#1048;) and hexadecimal (&#x418;). A
// reference that names nothing is kept as written; a number naming no character gives U+FFFD.
#include <string>
#include <string_view>

// Appends the text with its references decoded.
void AppendHtmlDecoded(std::string& out, std::string_view text);
