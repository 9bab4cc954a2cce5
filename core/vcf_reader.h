#pragma once
// Reading vCard files of any version into a table: one row per complete card (BEGIN:VCARD ...
// END:VCARD), one column per property name found in any card. Parameters and groups are dropped;
// quoted-printable values are decoded and a CHARSET parameter is honoured, so every cell is UTF-8.
#include <string>
#include <string_view>

#include "core/records.h"

// Cards as read from a file. `Names` lists the distinct upper-case property names in order of
// first appearance; `Rows` holds one row per complete card, in file order, where cell i is the
// value of Names[i]. A row may be shorter than `Names`: missing cells are empty.
struct TVcfCards {
    TStringArray Names;
    TStringMatrix Rows;
};

// The logical lines of a vCard text: a line beginning with a space or TAB continues the line
// before it (its first character removed); a quoted-printable value ending in "=" continues with
// the next physical line exactly as it stands (the "=" removed).
TStringArray UnfoldVcfText(std::string_view text);
// UnfoldVcfText over a file read as the core reads every text file (byte order mark, line breaks).
TStringArray UnfoldVcfLines(const std::string& path);

// Reads the complete cards of a vCard text. `textIsUnicode` says the file was stored as UTF-16:
// its 8-bit values are then Unicode already and a CHARSET parameter does not apply to them.
TVcfCards ParseVcfText(std::string_view text, bool textIsUnicode = false);
// ParseVcfText over a file.
TVcfCards ParseVcfCards(const std::string& path);

// The property name of a content line: the text before the first ':', without parameters (from
// the first ';') and group (up to the first '.'), trimmed and upper-cased (ASCII).
std::string GetVcfPropName(std::string_view line);
// The value of a content line: the text after the first ':', decoded as its parameters say
// (quoted-printable, CHARSET) and unescaped.
std::string GetVcfPropValue(std::string_view line);
// Undoes vCard escaping in one pass: "\n" or "\N" becomes LF, "\," ",", "\;" ";", "\\" one
// backslash; any other backslash stays as it is.
std::string UnescapeVcfValue(std::string_view text);
// Whether a property becomes a column: not blank and none of BEGIN, END, VERSION, PRODID, REV.
bool IsWantedProperty(std::string_view name);
// Moves the names FN, N, TEL, EMAIL, CATEGORIES, ORG, TITLE, NOTE (those present) to the front,
// in this order; all other names follow in their previous order.
void OrderVcfColumns(TStringArray& names);

// The table of a vCard file: headers in column order, one row per complete card with exactly one
// cell per header. Empty when the file holds no complete card.
TTableData ReadVcfTable(const std::string& path);
// ReadVcfTable over the raw bytes of a file.
TTableData ReadVcfBytes(std::string bytes);
