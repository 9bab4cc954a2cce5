#pragma once
// Where a table starts and what its columns are called, decided here alike for CSV files and
// worksheets, for the preview and the conversion: the records before its header row that are not
// the table (a title, a paragraph of notes, a report heading and its parameter lines) are left out,
// and a column without a name gets UnnamedColumnName.
#include <cstddef>
#include <string>
#include <vector>

#include "core/records.h"

// How many of a table's first records are looked at for its start.
inline constexpr size_t kTableStartSearch = 20;

// The record a table starts at, found among its first records (blank records already left out,
// each given as its fields; only the first kTableStartSearch are looked at).
//
// A record the vocabulary reads as headers (most of its non-blank fields name a meaning) is the
// header row, whatever the records after it hold, when every record above it is clearly not the
// table: one without a non-blank field (bare delimiters), a report's parameter line ("Период: март",
// "Организация:" and its value), or a title or notes line with fewer fields than the header that
// does not read as headers itself. A field ending in ':' is a caption, a field "label: value" a parameter, and
// neither names a column. A one-field record that reads as headers is a title above the table when
// the next record that is not a parameter line is a header row of two or more fields, or a row of
// three or more fields that read like column names (no digit in them, none starting with a space);
// one that only a generic word names ("Контакты", "Имя") is a title over two such fields as well.
//
// Without such a header row the first record with two or more non-blank fields that is not a
// parameter line starts the table, and every record above it holding at most one field is left
// out; a table without one starts at its first record.
struct THeaderRecord {
    size_t Index = 0;
    bool Named = false;  // the vocabulary reads the record as headers
};
THeaderRecord FindHeaderRecord(const TStringMatrix& records);

// The number of leading records that are not the table: FindHeaderRecord's index.
size_t LeadingNonTableRecords(const TStringMatrix& records);

// The name of a column that its header leaves blank (or of any column of a table read without a
// header row): "Column N", N counted from 1. It is the column's name everywhere: in the mapping, in
// --map rows and in what is written from it.
std::string UnnamedColumnName(size_t index);

// Names `count` columns: the header's own names, each blank one and each past its end by
// UnnamedColumnName.
void NameColumns(TStringArray& headers, size_t count);

// The first records of a CSV file, as read: how many are left out above the table, and the names
// of its columns, from its first record when that is the header, as many as the widest of the
// table's first `widthRecords` records (header included) has fields.
struct TTableStart {
    size_t Leading = 0;
    TStringArray Headers;
};
TTableStart FindTableStart(const TStringMatrix& head, bool firstRowIsHeader, size_t widthRecords);
