#pragma once
// content.xml of an OpenDocument spreadsheet, read in a pass while it is inflated: the automatic
// styles, then every table:table of office:spreadsheet as a worksheet (its name, hidden flag and,
// for the sheets the read asks for, its cells).
//
// Repetition is bounded: an empty cell or row repeated any number of times only moves the position
// on, and copies of a repeated cell or row that holds something are written up to a budget per
// sheet (the rest is left out with one line in the error log). Rows and columns end at the XLSX
// limits. One bad cell never stops the read: a value that is no number gives an empty cell and a
// line in the error log. A sheet's rows are read at once (Read) or batch by batch (OpenTable and
// ReadRowBatch, after ReadShape has counted the cells).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TsWorkbook;
class TsWorksheet;
class TXmlPullParser;
class TOdsStyles;

// What a read of a sheet that stores no cells (TOdsContentReader::ReadShape) finds.
struct TOdsSheetShape {
    uint64_t Cells = 0;
    uint32_t LastCol = 0;  // of any cell (0 without cells)
};

class TOdsContentReader {
public:
    // knownSheets: the sheet names in order as settings.xml gives them (may be empty). When a
    // preview has read the first rows of the one sheet it asks for and the sheets so far are the
    // first of those names, the remaining sheets are taken from there and content.xml is left unread.
    TOdsContentReader(TsWorkbook& workbook, TOdsStyles& styles, std::vector<std::string> knownSheets)
        : FWorkbook(workbook), FStyles(styles), FKnownSheets(std::move(knownSheets)) {}

    // Reads from a parser positioned before the root element; only: the one sheet whose cells are
    // read, -1 for all. False when the part holds no spreadsheet body.
    bool Read(TXmlPullParser& xml, int only);
    // Reads as Read does, raising what Read raises, but stores no cells, applies no span and logs
    // nothing: how many cells sheet only would have goes to Shape().
    bool ReadShape(TXmlPullParser& xml, int only) {
        FShapeOnly = true;
        return Read(xml, only);
    }
    const TOdsSheetShape& Shape() const { return FShape; }

    // Reads the part up to the start of the rows of table index (whose worksheet exists already),
    // and stops there: false when there is no such table. ReadRowBatch then reads its rows.
    bool OpenTable(TXmlPullParser& xml, int index);
    // Reads rows into ws until it stores at least minCells cells; false once the table has ended.
    bool ReadRowBatch(TXmlPullParser& xml, TsWorksheet& ws, size_t minCells);

private:
    // A cell as read, to be written once per repetition.
    struct TCellRecord {
        uint32_t Col = 0;
        uint32_t Repeat = 1;
        uint32_t ColSpan = 1, RowSpan = 1;
        char Kind = 0;  // 'n' number, 'd' date-time, 'b' boolean, 's' text, 'e' error
        double Number = 0;
        bool DateHasDate = false, DateHasTime = false;
        bool DefaultDateFormat = false;  // a date-time without a date format of its own
        std::string Text;
        int Format = 0;  // the workbook's cell-format index
        // A date's format as its first written copy got it, which its other copies (of the cell or
        // of a repeated row) share; -1 until then.
        int32_t DateFormat = -1;
    };
    struct TColumnRun {
        uint32_t End = 0;  // first column past the run
        std::string Style;
    };

    // Reads the part's start up to office:spreadsheet, with the automatic styles on the way; false
    // when it has none.
    bool OpenSpreadsheet(TXmlPullParser& xml);
    // On to the start of the next table:table of the spreadsheet; false at its end.
    bool NextTable(TXmlPullParser& xml);
    void ReadTable(TXmlPullParser& xml, int index);
    void StartTable();
    // On to the start of the table's next row, through row and column groups, reading the column
    // elements met on the way; false once the table's end has been read.
    bool NextRow(TXmlPullParser& xml);
    void ReadColumn(TXmlPullParser& xml);
    void ReadRow(TXmlPullParser& xml, TsWorksheet& ws);
    // Reads a table:table-cell into FCells (nothing for an empty cell) and moves FCol on.
    void ReadCell(TXmlPullParser& xml, std::string_view rowStyle);
    // Writes the cells read for a row at row; false once the repetition budget is spent.
    bool WriteRow(TsWorksheet& ws, uint32_t row, bool firstCopy);
    // The kept rows of the sheet are read: the rest of it is passed over (see the constructor).
    void StopSheet();
    void WriteCell(TsWorksheet& ws, uint32_t row, uint32_t col, const TCellRecord& rec);
    bool TakeBudget(const TCellRecord& rec);
    // The text of a cell's paragraphs (text:p, text:h), joined by line breaks.
    void ReadCellText(TXmlPullParser& xml, std::string& out);
    void CellError(uint32_t row, uint32_t col, const std::string& what);
    std::string_view ColumnStyle(uint32_t col) const;

    TsWorkbook& FWorkbook;
    TOdsStyles& FStyles;
    std::vector<std::string> FKnownSheets;
    int FOnly = -1;            // the one sheet whose cells are read, -1 for all
    bool FFirstRowsOnly = false;
    bool FShapeOnly = false;
    TOdsSheetShape FShape;
    bool FDone = false;        // the rest of the part is left unread
    bool FSheetStopped = false;  // the rows past the kept ones start here: the rest of the sheet is skipped
    uint32_t FRow = 0, FCol = 0;
    int FGroupDepth = 0;       // row and column groups open in the table
    double FNullDate = 0;      // the date-time value of a date-formatted number 0
    uint64_t FBudget = 0;      // copies of repeated cells the sheet may still write
    bool FBudgetLogged = false;
    std::vector<TColumnRun> FColumns;
    std::vector<TCellRecord> FCells;  // the row being read
    size_t FCellCount = 0;            // records of FCells in use
    uint64_t FRowsRead = 0;
    // Attribute values of the cell being read (the parser's views change with the next event).
    std::string FStyle, FType, FValue, FDateValue, FTimeValue, FBoolValue, FStringValue, FFormula;
    std::string FText;
};

// An ISO 8601 duration ("PT12H30M00S", "P1DT2H", "-PT1.5S") in days.
bool ParseOdsDuration(std::string_view text, double& days);
