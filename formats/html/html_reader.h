#pragma once
// Reads the tables of an HTML file into a workbook, one worksheet per table that holds text, in
// the order the tables start: named by the table's <caption>, else "Таблица 1", "Таблица 2"...
// Every cell is a text cell holding what a browser shows in it; a cell spanning several rows or
// columns is a merged range with its text in the first cell. This is what CRMs and web services
// save as an "Excel" file (often named .xls), and what spreadsheet programs save as HTML.
//
// The file is read twice over, without being parsed into a tree: once to list its tables, once
// for the cells of the table asked for (TsReadRequest::Sheet; all of them without one); a read of
// the first rows (a preview) ends past them.
#include <string_view>

#include "workbook/spread_reader.h"


class TsSpreadHTMLReader : public TsCustomSpreadReader {
public:
    explicit TsSpreadHTMLReader(TsWorkbook& workbook);

    // True for text that starts as HTML does: its first tag (after a byte order mark, white space,
    // comments and a doctype) is <html>, <head>, <body> or <table>, or another tag of a page's
    // start (<meta>, <style>, <title>, <div>...) with a <table> in the first 64 KB. CSV, vCard and
    // XML of other kinds are not taken, nor a ZIP package.
    static bool CheckFileFormat(std::string_view data);

    void ReadFromStream(std::string_view data) override;
};
