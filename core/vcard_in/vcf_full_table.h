#pragma once
// The full table of a vCard file: one row per card (cards in the order they begin, embedded cards
// included, as the property table has them), and every value in a cell of its own. A column holds
// one kind of value (vcf_full_column.h): a card's second mobile number goes to the next column
// of its kind, N, ADR and ORG are split into their components, TYPE values and the label of a
// value's group (iPhone's itemN.X-ABLabel, Android's custom labels) are part of the column.
//
// Columns are decided in one pass: a card's lines are held until its END:VCARD (a label may follow
// the line it names), then each value goes to its column. Columns come as a person reads a card:
// names, phones, e-mails, organisation and title, addresses, dates, notes, then the rest in order of
// first appearance; values of one kind keep the order of their first appearance.
#include <cstddef>
#include <string>

#include "core/records.h"
#include "core/vcard_in/vcf_reader.h"

// The full table of a file, its rows ending at their last value (cells past a row's end are empty).
// maxRows > 0 keeps only the first rows (the headers stay those of the whole file). Raises
// kVcfTooLargeMessage when the table would hold more than maxCells cells (cards times columns, as
// the property table counts them: a CSV writes every one). The file is mapped rather than read
// where it can be.
TTableData ReadVcfFullFile(const std::string& path, size_t maxCells = kVcfMaxTableCells, size_t maxRows = 0);
// The full table of a file handed to the sink a row at a time, never the whole table in memory:
// a first pass over the file decides the columns (raising kVcfTooLargeMessage, before any row, as
// ReadVcfFullFile does), a second hands out each card's row, one cell per header, as soon as it and
// the cards before it have ended. The sink hears nothing when the file holds no card.
void StreamVcfFullFile(const std::string& path, TVcfRowSink& sink, size_t maxCells = kVcfMaxTableCells);

// The table of a vCard file in the layout the options choose; maxRows as above.
TTableData ReadVcfTableAs(const std::string& path, TVcfTableLayout layout, size_t maxRows = 0);

// The same tables of a text that is not (or not only) a file's.
TTableData ReadVcfFullSource(const TVcfSource& source, size_t maxCells = kVcfMaxTableCells, size_t maxRows = 0);
void StreamVcfFullSource(const TVcfSource& source, TVcfRowSink& sink, size_t maxCells = kVcfMaxTableCells);
TTableData ReadVcfSourceAs(const TVcfSource& source, TVcfTableLayout layout, size_t maxRows = 0);
