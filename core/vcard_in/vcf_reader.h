#pragma once
// Reading vCard files of any version into a table: one row per card (BEGIN:VCARD ... END:VCARD,
// cards embedded in a card included, in the order they begin; a card cut off by the end of the
// file when it holds a property), one column per property name found in any card. Parameters and
// groups are dropped; quoted-printable values are decoded and CHARSET parameters honoured; values
// without CHARSET that are not UTF-8 are read as Windows-1251, so every cell is well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

// One property of a card: the index of its name in TVcfCards::Names, the number of its card and
// its value (repeated properties joined with " | ").
struct TVcfField {
    uint32_t Column = 0;
    uint32_t Card = 0;
    std::string Value;
};

// Cards as read from a file: the distinct upper-case property names in order of first appearance
// over the whole file, the number of cards kept, and the fields of all cards in the order they
// were read (cards embedded in other cards make their fields interleave). Cards are numbered from 0
// in the order they begin; each holds its properties in order of first appearance, each name
// once, no blank values. One array for all cards keeps reading free of an allocation per card.
struct TVcfCards {
    TStringArray Names;
    std::vector<TVcfField> Fields;
    size_t CardCount = 0;
};

// The logical lines of a vCard text: a line beginning with a space or TAB continues the line
// before it (its first character removed); a quoted-printable value ending in "=" continues with
// the next physical line exactly as it stands (the "=" removed).
TStringArray UnfoldVcfText(std::string_view text);

// Reads the cards of a vCard text (TVcfCardReader in the source has the rules). `textIsUnicode`
// says the file was stored as UTF-16: its 8-bit values are then Unicode already and a CHARSET
// parameter does not apply to them.
TVcfCards ParseVcfText(std::string_view text, bool textIsUnicode = false);

// A content line's value starts at the first ':' outside a quoted parameter value
// (TEL;TYPE="a:b":1 has the value 1), or at the first ':' when every one stands inside quotes.
// The property name of a content line: the text before that ':', without parameters (from
// the first ';') and group (up to the first '.'), trimmed and upper-cased (ASCII).
std::string GetVcfPropName(std::string_view line);
// The value of a content line: the text after that ':', decoded as its parameters say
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

// One content line of a card as a reader that keeps parameters and groups sees it. The views are
// valid only during the call that hands it out.
struct TVcfContentLine {
    std::string_view Group;   // the text before the name's first '.', trimmed; empty when none
    std::string_view Name;    // as GetVcfPropName gives it: upper case, no group, no parameters
    std::string_view Params;  // the text after the name's first ';', as written (empty when none)
    std::string_view Value;   // decoded as the parameters say (quoted-printable, CHARSET), still escaped
};

// Receives the cards of a vCard text in reading order. BEGIN:VCARD opens a card, also inside an open
// card (an embedded card, as vCard 2.1 AGENT holds); END:VCARD closes the innermost one and comes
// only for an open card; Property comes only inside a card and never for BEGIN, END, VERSION,
// PRODID or REV. Cards still open at the end of the text get no EndCard.
class TVcfCardVisitor {
public:
    virtual ~TVcfCardVisitor() = default;
    virtual void BeginCard() = 0;
    virtual void EndCard() = 0;
    virtual void Property(const TVcfContentLine& line) = 0;
};

// Reads a vCard text (lines unfolded and decoded as ParseVcfText reads them) into the visitor.
void VisitVcfText(std::string_view text, bool textIsUnicode, TVcfCardVisitor& visitor);
// VisitVcfText over the raw bytes of a file (byte order mark, UTF-16).
void VisitVcfBytes(std::string bytes, TVcfCardVisitor& visitor);
// VisitVcfBytes over a file, read a piece at a time (never held whole).
void VisitVcfFile(const std::string& path, TVcfCardVisitor& visitor);
// Two passes over a file, each visitor reading all of it (the file is opened and its encoding
// decided once); `between` runs after the first pass. With no second visitor, VisitVcfFile.
void VisitVcfFileTwice(const std::string& path, TVcfCardVisitor& first, const std::function<void()>& between,
                       TVcfCardVisitor* second);

// Raised when the cards and columns of a file would make a table too large for memory: a broken
// or hostile file can name many properties once and then hold many cards.
inline constexpr const char* kVcfTooLargeMessage = "Слишком много данных в VCF: таблица не помещается в память";
// The most cells (cards times columns) a table may have: about 1 GB of cells before any text.
inline constexpr size_t kVcfMaxTableCells = size_t{1} << 25;

// Receives the property table of a vCard file a row at a time.
class TVcfRowSink {
public:
    virtual ~TVcfRowSink() = default;
    // Comes once, before any row, and only when the file holds a card; rowCount rows will follow.
    virtual void Headers(const TStringArray& headers, size_t rowCount) = 0;
    // One row per card in table order, one cell per header; the sink may take the cells' text.
    virtual void Row(TStringArray& row) = 0;
};

// The property table of a vCard text handed to the sink row by row, without the whole table ever
// in memory: a first pass over the text finds the columns and counts the cards, keeping no value;
// the second reads the cards again and hands each row out as soon as its card has ended (a card
// holding embedded cards keeps theirs back until it ends, so rows stay in the order cards begin).
// maxRows > 0 stops after that many rows. Raises kVcfTooLargeMessage, before any row, when the
// whole table would have more than maxCells cells. `textIsUnicode` as for ParseVcfText.
void StreamVcfText(std::string_view text, bool textIsUnicode, TVcfRowSink& sink, size_t maxCells = kVcfMaxTableCells,
                   size_t maxRows = 0);
// The columns and the card count of a vCard text as the first pass of StreamVcfText finds them
// (names in the order they first appear; no values kept), the text read in up to `parts` parts at
// once, which gives the same result as one part; each part is read in pieces of about `pieceSize`
// bytes. `utf8` tells whether the text is UTF-8 (which decides how the second pass decodes values).
TVcfCards ScanVcfNames(std::string_view text, bool textIsUnicode, size_t parts, bool& utf8,
                       size_t pieceSize = size_t{1} << 20);
// StreamVcfText over a file, read a piece at a time (never held whole).
void StreamVcfFile(const std::string& path, TVcfRowSink& sink, size_t maxCells = kVcfMaxTableCells,
                   size_t maxRows = 0);

// The table of a vCard file: headers in column order, one row per card with exactly one cell per
// header. Empty when the file holds no card. Raises kVcfTooLargeMessage when the table would have
// more than kVcfMaxTableCells cells (checked before the table is built).
TTableData ReadVcfTable(const std::string& path, size_t maxRows = 0);
// ReadVcfTable over the raw bytes of a file; maxRows > 0 keeps only the first rows (the headers
// and the size check stay those of the whole table).
TTableData ReadVcfBytes(std::string bytes, size_t maxCells = kVcfMaxTableCells, size_t maxRows = 0);
