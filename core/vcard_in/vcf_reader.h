#pragma once
// Reading vCard files of any version into the property table: one row per card (BEGIN:VCARD ...
// END:VCARD, cards embedded in a card included, in the order they begin; a card cut off by the end
// of the file when it holds a property), one column per property name found in any card. Parameters
// and groups are dropped; quoted-printable values are decoded and CHARSET parameters honoured;
// values without CHARSET that are not UTF-8 are read as Windows-1251, so every cell is well-formed
// UTF-8. Repeated properties of a card are joined with " | "; blank values are skipped. Columns
// come in order of first appearance, FN, N, TEL, EMAIL, CATEGORIES, ORG, TITLE, NOTE (those present)
// moved to the front in this order.
#include <cstddef>
#include <string>

#include "core/records.h"

struct TVcfSource;

// Raised when the cards and columns of a file would make a table too large for memory: a broken
// or hostile file can name many properties once and then hold many cards.
inline constexpr const char* kVcfTooLargeMessage = "Слишком много данных в VCF: таблица не помещается в память";
// The most cells (cards times columns) a table may have: about 1 GB of cells before any text.
inline constexpr size_t kVcfMaxTableCells = size_t{1} << 25;

// Receives a table of a vCard file a row at a time.
class TVcfRowSink {
public:
    virtual ~TVcfRowSink() = default;
    // Comes once, before any row, and only when the file holds a card; rowCount rows will follow.
    virtual void Headers(const TStringArray& headers, size_t rowCount) = 0;
    // One row per card in table order, one cell per header; the sink may take the cells' text.
    virtual void Row(TStringArray& row) = 0;
};

// The property table of a vCard file handed to the sink row by row, the file read a piece at a time
// and the whole table never in memory: a first pass finds the columns and counts the cards, keeping
// no value; the second reads the cards again and hands each row out as soon as its card has ended
// (a card holding embedded cards keeps theirs back until it ends, so rows stay in the order cards
// begin). maxRows > 0 stops after that many rows. Raises kVcfTooLargeMessage, before any row, when
// the whole table would have more than maxCells cells.
void StreamVcfFile(const std::string& path, TVcfRowSink& sink, size_t maxCells = kVcfMaxTableCells,
                   size_t maxRows = 0);
// StreamVcfFile of a text that is not (or not only) a file's.
void StreamVcfSource(const TVcfSource& source, TVcfRowSink& sink, size_t maxCells = kVcfMaxTableCells,
                     size_t maxRows = 0);

// The property table of a vCard file as StreamVcfFile hands it out: headers in column order, one
// row per card with exactly one cell per header; empty when the file holds no card. maxRows > 0
// keeps only the first rows (the headers and the size check stay those of the whole table).
TTableData ReadVcfTable(const std::string& path, size_t maxCells = kVcfMaxTableCells, size_t maxRows = 0);
TTableData ReadVcfSourceTable(const TVcfSource& source, size_t maxCells = kVcfMaxTableCells, size_t maxRows = 0);
