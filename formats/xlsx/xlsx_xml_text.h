#pragma once
// Text helpers of the XLSX reader and writer: XML escaping, repair of invalid text, A1 references
// and the error-value texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/cell.h"

// Escapes & < > " ' % for XML; LF and CR become &#10; and &#13; when escapeLineEndings is set.
// Every ampersand is escaped, also one that looks like the start of an entity, so a text such as
// "x &amp; y" reads back exactly as it was written. Appends the result to out.
void AppendXMLText(std::string& out, std::string_view text, bool escapeLineEndings = false);

// Appends text as the content of a SpreadsheetML string (ST_Xstring): escaped like AppendXMLText
// with LF kept and CR written as "&#13;" (XML readers turn a raw CR into LF), and everything XML 1.0 cannot hold as a character written as a
// "_xHHHH_" escape of its UTF-16 code unit: control characters other than TAB, LF and CR, U+FFFE,
// U+FFFF and lone surrogates; a literal "_xHHHH_" keeps its underscore as "_x005F_". A byte that
// starts no valid UTF-8 sequence becomes the escape of its own value (U+0080..U+00FF). Returns false
// when there was such a byte, that is when the text will not read back exactly.
bool AppendXStringText(std::string& out, std::string_view text);

// "A1" style reference of a zero-based cell position, appended to out.
void AppendCellString(std::string& out, uint32_t row, uint32_t col);
std::string GetCellString(uint32_t row, uint32_t col);
// Parses "B3" or "$B$3" into a zero-based position; false when the text is no valid reference.
bool ParseCellString(std::string_view text, uint32_t& row, uint32_t& col);
// Parses "A1:C3" or a single reference; a single reference gives a one-cell range.
bool ParseCellRangeString(std::string_view text, uint32_t& row1, uint32_t& col1, uint32_t& row2, uint32_t& col2);

// The error value named by "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!" or "#N/A";
// false for any other text.
bool ErrorValueFromText(std::string_view text, TsErrorValue& value);

// Decodes the "_xHHHH_" escapes of spreadsheet text (four hex digits naming a UTF-16 code unit;
// a surrogate pair given as two escapes is one character, a lone surrogate becomes U+FFFD), in
// order from left to right, so "_x005F_" gives "_" and keeps a following "_xHHHH_" as written.
// Appends the result to out.
void AppendXStringDecoded(std::string& out, std::string_view text);
