#pragma once
// A worksheet part, read in one pass while it is inflated: the drawing reference, dimension,
// default sizes, column records, the rows with their cells, merged ranges and hyperlinks; then the
// sheet's comments part.
//
// One bad cell never stops the read: a style that points nowhere gives the default format, a
// shared-string index past the table, an unknown cell type or error code give an empty cell, and
// each adds one line to the workbook's error log.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "workbook/serial_date.h"

class TsWorkbook;
class TsWorksheet;
class TXmlPullParser;
class TXlsxPackage;
class TXlsxRelationshipList;
class TXlsxSharedStrings;
class TXlsxStyles;

// What a read of a worksheet without its cells (TXlsxSheetReader::ReadShape) finds.
struct TXlsxSheetShape {
    uint64_t Cells = 0;
    uint32_t LastCol = 0;  // of any cell (0 without cells)
    // Every row's cells lie in one row element, in rising columns, and the rows rise: the cells
    // of the rows read so far are then the rows' final cells.
    bool InOrder = true;
    bool SideData = false;  // merged ranges or hyperlinks
    // The shared strings that a reader going through the cells in order, reading the strings
    // only as far as the cells so far point, meets again after reading them: those cells point
    // at an earlier string, and so at no string read ahead. Writers that share repeated texts
    // and store new ones in the order the cells meet them leave few here; ours none.
    std::unordered_set<size_t> StringsToKeep;

    void NoteRowElement() { FCellsInElement = 0; }
    void NoteCell(uint32_t row, uint32_t col);
    void NoteString(size_t index) {
        if (index >= FStringsRead) FStringsRead = index + 1;
        else StringsToKeep.insert(index);
    }

private:
    uint32_t FRow = 0, FCol = 0;  // the last cell's place
    uint64_t FCellsInElement = 0;
    size_t FStringsRead = 0;  // how far such a reader has read the strings
};

class TXlsxSheetReader {
public:
    TXlsxSheetReader(TsWorkbook& workbook, TXlsxStyles& styles, TXlsxSharedStrings& strings, TDateMode dateMode)
        : FWorkbook(workbook), FStyles(styles), FStrings(strings), FDateMode(dateMode) {}

    // Reads the worksheet from a parser positioned before the part's root element. The parts named
    // by drawing elements are appended to drawings. With stopAfterKeptRows the read ends after the
    // first row holding a cell the worksheet does not keep (TsReadRequest::FirstRows): the sheet then
    // has cells left out, and nothing after it (later rows, merged ranges, hyperlinks) is read.
    void Read(TXmlPullParser& xml, const TXlsxRelationshipList& rels, TsWorksheet& ws, std::vector<std::string>& drawings,
              bool stopAfterKeptRows = false);

    // Reads the worksheet as Read does, raising what Read raises, but stores no cells and no row
    // records, logs nothing and applies no merged range or hyperlink: what it finds goes to shape.
    void ReadShape(TXmlPullParser& xml, const TXlsxRelationshipList& rels, TsWorksheet& ws,
                   std::vector<std::string>& drawings, TXlsxSheetShape& shape);
    // Reads the worksheet as Read does up to the start of its cells, and stops there: false when
    // it has no cells element. ReadRowBatch then reads its rows.
    bool ReadToRows(TXmlPullParser& xml, const TXlsxRelationshipList& rels, TsWorksheet& ws,
                    std::vector<std::string>& drawings);
    // Reads rows until the worksheet stores at least minCells cells; false once the last row has
    // been read (the parser is then past the cells element; nothing after it is read).
    bool ReadRowBatch(TXmlPullParser& xml, TsWorksheet& ws, size_t minCells);

private:
    // Read, and ReadToRows when toRows is set (true when it stopped at the cells).
    bool ReadSheet(TXmlPullParser& xml, const TXlsxRelationshipList& rels, TsWorksheet& ws,
                   std::vector<std::string>& drawings, bool stopAfterKeptRows, bool toRows);
    void ReadCols(TXmlPullParser& xml, TsWorksheet& ws, uint32_t lastCol);
    // False when it stopped after the first row not kept (see Read).
    bool ReadRows(TXmlPullParser& xml, TsWorksheet& ws, bool stopAfterKeptRows);
    // Reads on to the next row element and through it; false at the end of the cells element.
    bool ReadRow(TXmlPullParser& xml, TsWorksheet& ws);
    void ReadCell(TXmlPullParser& xml, uint32_t rowCounter, uint32_t& colCounter, TsWorksheet& ws);
    void ApplyRowRecord(const TXmlPullParser& xml, uint32_t rowCounter, TsWorksheet& ws);
    void StoreCell(uint32_t rowCounter, uint32_t& colCounter, TsWorksheet& ws);
    void CellError(uint32_t row, uint32_t col, const std::string& what);

    TsWorkbook& FWorkbook;
    TXlsxStyles& FStyles;
    TXlsxSharedStrings& FStrings;
    TDateMode FDateMode;
    TXlsxSheetShape* FShape = nullptr;  // set while ReadShape reads
    uint32_t FRowCounter = 0;           // row elements read
    // The cell being read (buffers reused from cell to cell). The attributes are looked at where
    // the parser holds them, or in FHold when it streams.
    std::string_view FRef, FStyle, FType;
    std::string FHold[3];
    std::string FValue, FScratch;
};

// Parses an ISO 8601 date ("2024-01-31"), time ("13:45", "13:45:10.5") or date and time
// ("2024-01-31T13:45:10", a zone suffix ignored) into the model's date-time value.
bool ParseIsoDateTime(std::string_view text, double& value, bool& hasDate, bool& hasTime);
