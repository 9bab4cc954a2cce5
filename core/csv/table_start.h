#pragma once
// Where a table starts and what its columns are called, decided here alike for CSV files and
// worksheets, for the preview and the conversion: the records before its header row that are not
// the table (a title, a paragraph of notes, a report heading) are left out, and a column without a
// name gets UnnamedColumnName.
#include <cstddef>
#include <string>
#include <vector>

#include "core/records.h"

// How many of a table's first records are looked at for its start.
inline constexpr size_t kTableStartSearch = 20;

// The number of leading records that are not the table, given how many non-blank fields each of the
// first records holds (blank records already left out). A record with two or more fields among the
// first kTableStartSearch starts the table, and every record before it holding at most one field
// is not the table; a table whose first record has two or more fields, and a one-column table,
// start at their first record.
size_t LeadingNonTableRecords(const std::vector<size_t>& nonBlankFields);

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
