#pragma once
// A worksheet: its cells, row and column records, cached extents and the write operations that
// store values into cells.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/noncopyable.h"
#include "workbook/cell.h"
#include "workbook/cells.h"
#include "workbook/format_settings.h"
#include "workbook/numformat.h"
#include "workbook/units.h"

class TsWorkbook;

// Worksheet option bits.
enum TsSheetOption : uint32_t {
    soHidden = 1u << 0
};

// A rectangular cell range (merged cells).
struct TsCellRange {
    uint32_t Row1 = 0;
    uint32_t Col1 = 0;
    uint32_t Row2 = 0;
    uint32_t Col2 = 0;
};

class TsWorksheet : private TNonCopyable {
public:
    // Worksheets are created by TsWorkbook::AddWorksheet.
    explicit TsWorksheet(TsWorkbook* workbook);
    ~TsWorksheet();

    const std::string& Name() const { return FName; }
    TsWorkbook* Workbook() const { return FWorkbook; }
    uint32_t Options = 0;  // TsSheetOption bits
    bool IsHidden() const { return (Options & soHidden) != 0; }

    // Sizes in workbook units (millimetres by default).
    float DefaultColWidth;   // 72 points
    float DefaultRowHeight;  // 15 points
    double ZoomFactor = 1.0;
    int32_t ActiveCellRow = -1;
    int32_t ActiveCellCol = -1;

    // --- Cells ---
    TCell* FindCell(uint32_t row, uint32_t col) const { return FCells.Find(row, col); }
    TCell* GetCell(uint32_t row, uint32_t col);  // FindCell, else AddCell
    // Adds a zeroed cell whose format index is the row's (else the column's) format; updates the
    // cached extents. A cell already at that position is reset and returned. In a row the workbook
    // does not keep (TsReadRequest::FirstRows) the cell is counted for the extents but not stored: the
    // result is a scratch cell, valid until the next AddCell, that no lookup or iteration finds.
    TCell* AddCell(uint32_t row, uint32_t col) {
        // What readers mostly do, answered here: a cell of a kept row added to a sheet without
        // row or column records and without side data, whose extents are known.
        if (row < FKeptRows && FRows.empty() && FCols.empty() && FRichText.empty() && FHyperlinks.empty() &&
            FFirstRowIndex != UNASSIGNED_INDEX &&
            FFirstColIndex != UNASSIGNED_INDEX && FLastRowIndex != UNASSIGNED_INDEX && FLastColIndex != UNASSIGNED_INDEX) {
            TCell* cell = FCells.Add(row, col);
            FCellCols.First = std::min(FCellCols.First, col);
            FCellCols.Last = std::max(FCellCols.Last, col);
            FFirstRowIndex = std::min(FFirstRowIndex, row);
            FFirstColIndex = std::min(FFirstColIndex, col);
            FLastRowIndex = std::max(FLastRowIndex, row);
            FLastColIndex = std::max(FLastColIndex, col);
            return cell;
        }
        return AddCellSlow(row, col);
    }
    // Whether the cells of that row are stored (see AddCell).
    bool KeepsRow(uint32_t row) const { return row < FKeptRows; }
    // Whether cells of rows beyond the kept ones were left out, and in which columns.
    bool HasLeftOutCells() const { return FLeftOut.Count > 0; }
    bool HasLeftOutCellInCol(uint32_t col) const {
        return col < FLeftOut.Cols.size() ? FLeftOut.Cols[col] : FLeftOut.Count > 0 && col == FLeftOut.LastCol;
    }
    // Drops every stored cell with its side data (a sheet read in batches, whose rows have been
    // handed on). Row and column records stay, and so do the extents, which still count the cells.
    void DropCells();
    uint32_t GetCellCount() const { return FCells.Count(); }
    const TsCells& Cells() const { return FCells; }

    // --- Extents (see the comments in worksheet.cpp) ---
    uint32_t GetFirstRowIndex(bool force = false);
    uint32_t GetFirstColIndex(bool force = false);
    uint32_t GetLastRowIndex(bool force = false);
    uint32_t GetLastColIndex(bool force = false);
    uint32_t GetLastOccupiedRowIndex() const;  // highest row of any cell, 0 without cells
    uint32_t GetLastOccupiedColIndex() const;  // highest column of any cell, 0 without cells
    void UpdateCaches();

    // --- Reading values (cell_text.cpp) ---
    // The cell's text as the converter shows it: "" for a missing cell.
    std::string ReadAsText(uint32_t row, uint32_t col) const;
    std::string ReadAsText(const TCell* cell) const;
    std::string ReadAsText(const TCell* cell, const TFormatSettings& settings) const;
    // Number and date cells: the value; text: converted with the workbook's settings (NaN when not a
    // number); booleans 1/0; anything else and a missing cell: NaN.
    double ReadAsNumber(const TCell* cell) const;
    double ReadAsNumber(uint32_t row, uint32_t col) const { return ReadAsNumber(FindCell(row, col)); }

    // --- Writing values ---
    TCell* WriteText(uint32_t row, uint32_t col, std::string_view text, const TsRichTextParams& runs = {});
    void WriteText(TCell* cell, std::string_view text, const TsRichTextParams& runs = {});
    // Lets text cells of this sheet point into `texts` (a reader's shared strings) instead of
    // holding copies; the sheet keeps the block as long as its cells.
    void HoldTexts(std::shared_ptr<const std::string> texts) { FCells.HoldTexts(std::move(texts)); }
    // The text of a cell a reader has just added (AddCell), lying in a block given to HoldTexts:
    // the cell points at it. Unlike WriteText this sets no word wrap for a text with line breaks,
    // as the reader gives the cell the format the file stores for it right after.
    void WriteHeldText(TCell* cell, std::string_view text, const TsRichTextParams* runs = nullptr) {
        if (cell != nullptr && !text.empty() && runs == nullptr && FRichText.empty() &&
            text.size() <= UINT32_MAX) {
            cell->TextData = text.data();
            cell->TextLength = static_cast<uint32_t>(text.size());
            cell->ContentKind = ckText;
            ChangedCell(cell->Row, cell->Col);
            return;
        }
        WriteHeldTextSlow(cell, text, runs);
    }
    TCell* WriteNumber(uint32_t row, uint32_t col, double value);
    void WriteNumber(TCell* cell, double value);
    // Stores the number and gives the cell the number format (nfGeneral: no number format).
    // Raises EWorkbookError for an unusable or a date/time format string.
    void WriteNumber(TCell* cell, double value, TsNumberFormat nf, const std::string& formatString);
    TCell* WriteDateTime(uint32_t row, uint32_t col, double value);
    void WriteDateTime(TCell* cell, double value);
    // Stores the date-time and gives the cell a date/time number format (see worksheet.cpp).
    void WriteDateTime(TCell* cell, double value, TsNumberFormat nf, const std::string& formatString);
    void WriteBoolValue(TCell* cell, bool value);
    void WriteErrorValue(TCell* cell, TsErrorValue value);
    void WriteBlank(TCell* cell);
    // Raises EWorkbookError "Invalid cell format index." for an index at
    // or beyond the list's end; a negative index is stored as 0.
    void WriteCellFormatIndex(TCell* cell, int32_t index);
    void WriteWordWrap(TCell* cell, bool wrap);

    // --- Side data of cells ---
    const TsRichTextParams* GetRichTextParams(const TCell* cell) const;  // nullptr when none
    void WriteHyperlink(TCell* cell, const std::string& target, const std::string& toolTip = "");
    const TsHyperlink* FindHyperlink(const TCell* cell) const;
    void MergeCells(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2);
    const std::vector<TsCellRange>& MergedRanges() const { return FMerged; }

    // --- Row and column records ---
    TRow* FindRow(uint32_t row);
    TCol* FindCol(uint32_t col);
    const TRow* FindRow(uint32_t row) const;
    const TCol* FindCol(uint32_t col) const;
    TRow* GetRow(uint32_t row);
    TCol* GetCol(uint32_t col);
    TRow* AddRow(uint32_t row);
    TCol* AddCol(uint32_t col);
    void RemoveCol(uint32_t col);
    void WriteRowInfo(uint32_t row, const TRow& data);
    void WriteColInfo(uint32_t col, const TCol& data);
    void WriteDefaultRowHeight(float height, TsSizeUnits units);
    void WriteDefaultColWidth(float width, TsSizeUnits units);
    float ReadDefaultRowHeight(TsSizeUnits units) const;
    float ReadDefaultColWidth(TsSizeUnits units) const;
    int32_t GetRowFormatIndex(uint32_t row) const;
    int32_t GetColFormatIndex(uint32_t col) const;
    // Ordered by Row. A TRow* handed out above stays valid only until the next row is added.
    const std::vector<TRow>& Rows() const { return FRows; }
    // Removes every row record for which `doomed` holds, in one pass.
    template <class Pred>
    void RemoveRowsIf(Pred doomed) {
        FRows.erase(std::remove_if(FRows.begin(), FRows.end(), doomed), FRows.end());
    }
    const std::map<uint32_t, TCol>& Cols() const { return FCols; }

    // --- Navigation ---
    TCell* FindNextCellInRow(uint32_t row, uint32_t col) const;  // first cell strictly to the right

    // Approximate heap bytes held by this worksheet's cells.
    size_t MemoryUsage() const { return FCells.MemoryUsage(); }

private:
    friend class TsWorkbook;
    static uint64_t Key(uint32_t row, uint32_t col) { return (static_cast<uint64_t>(row) << 32) | col; }
    static uint64_t Key(const TCell* c) { return Key(c->Row, c->Col); }
    void SetName(const std::string& name) { FName = name; }
    // Nothing listens for cell changes in this program; the hook stays so that every write passes
    // one place.
    void ChangedCell(uint32_t /*row*/, uint32_t /*col*/) {}
    void ClearSideData(const TCell* cell);
    TCell* AddCellSlow(uint32_t row, uint32_t col);
    void WriteHeldTextSlow(TCell* cell, std::string_view text, const TsRichTextParams* runs);
    int32_t RowOrColFormatIndex(uint32_t row, uint32_t col) const;

    TsWorkbook* FWorkbook;
    std::string FName;
    TsCells FCells;
    std::vector<TRow> FRows;
    std::map<uint32_t, TCol> FCols;
    uint32_t FFirstRowIndex = UNASSIGNED_INDEX;
    uint32_t FFirstColIndex = UNASSIGNED_INDEX;
    uint32_t FLastRowIndex = UNASSIGNED_INDEX;
    uint32_t FLastColIndex = UNASSIGNED_INDEX;

    // The smallest and largest column of the stored cells (UNASSIGNED_INDEX and 0 without cells).
    struct TColRange {
        uint32_t First = UNASSIGNED_INDEX;
        uint32_t Last = 0;
        bool Known = true;
    };
    const TColRange& CellCols() const;
    mutable TColRange FCellCols;

    // Cells of rows at or beyond FKeptRows: where they were, not what they held.
    uint32_t FKeptRows = UNASSIGNED_INDEX;
    struct TLeftOut {
        uint64_t Count = 0;
        uint32_t FirstRow = UNASSIGNED_INDEX;
        uint32_t FirstCol = UNASSIGNED_INDEX;
        uint32_t LastRow = 0;
        uint32_t LastCol = 0;
        std::vector<bool> Cols;  // columns holding one, up to a bound past every format's columns
    } FLeftOut;
    TCell FScratch;
    std::string FScratchText;

    std::unordered_map<uint64_t, TsRichTextParams> FRichText;
    std::map<uint64_t, TsHyperlink> FHyperlinks;
    std::vector<TsCellRange> FMerged;
};
