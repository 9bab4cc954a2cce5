#pragma once
// Finds the tables of HTML text and the cells of each: <table> elements (nested ones too, to a
// bounded depth, each a table of its own whose text is not its outer cell's), their <caption>,
// rows (<tr>, or the first cell of a table without one) and cells (<td>, <th>) with colspan and
// rowspan placed as a browser places them. Tags real exports leave open (<td> without </td>, <tr>
// without </tr>) are closed by the next cell, row or table end. A cell's text is what a browser
// shows: references decoded, runs of white space (no-break spaces too) one space, <br> a line
// break, a paragraph or block inside the cell a new line; blanks and line breaks at its ends go.
// A heading (<h1>...<h6>) that comes right before a table, with no other text between them, is
// noted for it; of a heading holding an emphasised part, that part ("Sheet 1: <em>Контакты</em>"
// is how LibreOffice heads each sheet's table).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Positions past these are left out (the largest worksheet a workbook holds).
inline constexpr uint32_t kHtmlMaxRows = 1048576;
inline constexpr uint32_t kHtmlMaxCols = 16384;
// Bytes of one cell's text that are kept.
inline constexpr size_t kHtmlMaxCellBytes = 128 * 1024;

struct THtmlCell {
    uint32_t Row = 0;
    uint32_t Col = 0;
    uint32_t RowSpan = 1;
    uint32_t ColSpan = 1;
    std::string_view Text;
};

struct THtmlTableInfo {
    std::string Caption;  // the text of its <caption>, "" without one
    std::string Heading;  // the heading right before it, "" without one
    bool HasText = false;  // some cell of its own holds text
};

struct THtmlScanResult {
    std::vector<THtmlTableInfo> Tables;  // every table, in the order of their start tags
    std::vector<std::string> Warnings;   // what was left out, once each
};

// Called for each cell of the tables asked for, with the table's number (in start-tag order);
// returning false ends the scan.
using THtmlCellSink = std::function<bool(size_t table, const THtmlCell& cell)>;

// Scans the UTF-8 text. With only >= 0 the cells of that table alone go to the sink (and the scan
// ends with it); with -1 every table's do. A sink may be empty (the tables are only listed).
THtmlScanResult ScanHtmlTables(std::string_view text, int64_t only, const THtmlCellSink& sink);
