#include "workbook/worksheet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "workbook/numformat_builders.h"
#include "workbook/numformat_parser.h"
#include "workbook/workbook.h"
#include "base/text.h"

namespace {

// "file:///home/a%20b.txt" -> "/home/a b.txt"; "file:x" -> "x".
std::string FileUriToFileName(const std::string& uri) {
    std::string rest = uri.substr(5);
    if (rest.rfind("//", 0) == 0) rest.erase(0, 2);  // "file://" + host (empty) + "/path"
    std::string out;
    out.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() + 0 && HexDigitValue(rest[i + 1]) >= 0 && HexDigitValue(rest[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigitValue(rest[i + 1]) * 16 + HexDigitValue(rest[i + 2])));
            i += 2;
        } else {
            out.push_back(rest[i]);
        }
    }
    return out;
}

}  // namespace

TsWorksheet::TsWorksheet(TsWorkbook* workbook)
    : DefaultColWidth(static_cast<float>(PtsToMM(72.0))),
      DefaultRowHeight(static_cast<float>(PtsToMM(15.0))),
      FWorkbook(workbook),
      FKeptRows(workbook != nullptr ? workbook->Request().FirstRows : UNASSIGNED_INDEX) {}

TsWorksheet::~TsWorksheet() = default;

// ---------------------------------------------------------------------------------------------
// Cells

TCell* TsWorksheet::GetCell(uint32_t row, uint32_t col) {
    if (TCell* c = FCells.Find(row, col)) return c;
    return AddCell(row, col);
}

namespace {
// Columns up to this index are recorded one by one for left-out cells (every format's columns).
constexpr uint32_t kLeftOutColBound = 1u << 20;
}  // namespace

TCell* TsWorksheet::AddCellSlow(uint32_t row, uint32_t col) {
    TCell* cell;
    if (row >= FKeptRows) {
        ++FLeftOut.Count;
        FLeftOut.FirstRow = std::min(FLeftOut.FirstRow, row);
        FLeftOut.FirstCol = std::min(FLeftOut.FirstCol, col);
        FLeftOut.LastRow = std::max(FLeftOut.LastRow, row);
        FLeftOut.LastCol = std::max(FLeftOut.LastCol, col);
        if (col < kLeftOutColBound) {
            if (col >= FLeftOut.Cols.size()) FLeftOut.Cols.resize(col + 1);
            FLeftOut.Cols[col] = true;
        }
        FScratch = TCell();
        FScratch.Row = row;
        FScratch.Col = col;
        cell = &FScratch;
    } else {
        cell = FCells.Add(row, col);
        FCellCols.First = std::min(FCellCols.First, col);
        FCellCols.Last = std::max(FCellCols.Last, col);
    }
    if (!(FRichText.empty() && FHyperlinks.empty())) ClearSideData(cell);
    cell->FormatIndex = FRows.empty() && FCols.empty() ? 0 : RowOrColFormatIndex(row, col);

    // The cached extents take the cell in; one not computed yet is computed (the cell included).
    if (FFirstColIndex != UNASSIGNED_INDEX && FFirstRowIndex != UNASSIGNED_INDEX &&
        FLastColIndex != UNASSIGNED_INDEX && FLastRowIndex != UNASSIGNED_INDEX) {
        FFirstColIndex = std::min(FFirstColIndex, col);
        FFirstRowIndex = std::min(FFirstRowIndex, row);
        FLastColIndex = std::max(FLastColIndex, col);
        FLastRowIndex = std::max(FLastRowIndex, row);
        return cell;
    }
    if (FFirstColIndex == UNASSIGNED_INDEX) GetFirstColIndex(true);
    else FFirstColIndex = std::min(FFirstColIndex, col);
    if (FFirstRowIndex == UNASSIGNED_INDEX) GetFirstRowIndex(true);
    else FFirstRowIndex = std::min(FFirstRowIndex, row);
    if (FLastColIndex == UNASSIGNED_INDEX) GetLastColIndex(true);
    else FLastColIndex = std::max(FLastColIndex, col);
    if (FLastRowIndex == UNASSIGNED_INDEX) GetLastRowIndex(true);
    else FLastRowIndex = std::max(FLastRowIndex, row);
    return cell;
}

int32_t TsWorksheet::RowOrColFormatIndex(uint32_t row, uint32_t col) const {
    const int32_t fmt = GetRowFormatIndex(row);
    return fmt != 0 ? fmt : GetColFormatIndex(col);
}

void TsWorksheet::DropCells() {
    FCells.Clear();
    FCellCols = TColRange();
    FRichText.clear();
    FHyperlinks.clear();
}

void TsWorksheet::ClearSideData(const TCell* cell) {
    if (FRichText.empty() && FHyperlinks.empty()) return;
    const uint64_t k = Key(cell);
    FRichText.erase(k);
    FHyperlinks.erase(k);
}

// ---------------------------------------------------------------------------------------------
// Extents. Without `force` a computed value is returned from its cache. Row and column records
// count as much as cells: a formatted but empty row beyond the data extends the worksheet.

uint32_t TsWorksheet::GetLastRowIndex(bool force) {
    if (!force && FLastRowIndex != UNASSIGNED_INDEX) return FLastRowIndex;
    uint32_t result = GetLastOccupiedRowIndex();
    if (!FRows.empty()) result = std::max(result, FRows.back().Row);
    FLastRowIndex = result;
    return result;
}

uint32_t TsWorksheet::GetLastColIndex(bool force) {
    if (!force && FLastColIndex != UNASSIGNED_INDEX) return FLastColIndex;
    uint32_t result = GetLastOccupiedColIndex();
    if (!FCols.empty()) result = std::max(result, FCols.rbegin()->first);
    FLastColIndex = result;
    return result;
}

uint32_t TsWorksheet::GetFirstRowIndex(bool force) {
    if (!force && FFirstRowIndex != UNASSIGNED_INDEX) return FFirstRowIndex;
    uint32_t result = FCells.Empty() ? UNASSIGNED_INDEX : FCells.First()->Row;
    if (FLeftOut.Count > 0) result = std::min(result, FLeftOut.FirstRow);
    if (!FRows.empty()) result = std::min(result, FRows.front().Row);
    FFirstRowIndex = result;
    return result;
}

uint32_t TsWorksheet::GetFirstColIndex(bool force) {
    if (!force && FFirstColIndex != UNASSIGNED_INDEX) return FFirstColIndex;
    uint32_t result = CellCols().First;
    if (FLeftOut.Count > 0) result = std::min(result, FLeftOut.FirstCol);
    if (!FCols.empty()) result = std::min(result, FCols.begin()->first);
    FFirstColIndex = result;
    return result;
}

uint32_t TsWorksheet::GetLastOccupiedRowIndex() const {
    const uint32_t kept = FCells.Empty() ? 0 : FCells.Last()->Row;
    return FLeftOut.Count > 0 ? std::max(kept, FLeftOut.LastRow) : kept;
}

uint32_t TsWorksheet::GetLastOccupiedColIndex() const {
    const uint32_t kept = FCells.Empty() ? 0 : CellCols().Last;
    return FLeftOut.Count > 0 ? std::max(kept, FLeftOut.LastCol) : kept;
}

const TsWorksheet::TColRange& TsWorksheet::CellCols() const {
    if (!FCellCols.Known) {
        // A cell was deleted since the range was last known: find it again.
        FCellCols = TColRange();
        for (const TCell& c : FCells) {
            FCellCols.First = std::min(FCellCols.First, c.Col);
            FCellCols.Last = std::max(FCellCols.Last, c.Col);
        }
    }
    return FCellCols;
}

void TsWorksheet::UpdateCaches() {
    GetFirstRowIndex(true);
    GetFirstColIndex(true);
    GetLastRowIndex(true);
    GetLastColIndex(true);
}

// ---------------------------------------------------------------------------------------------
// Writing values

TCell* TsWorksheet::WriteText(uint32_t row, uint32_t col, std::string_view text, const TsRichTextParams& runs) {
    TCell* cell = GetCell(row, col);
    WriteText(cell, text, runs);
    return cell;
}

void TsWorksheet::WriteText(TCell* cell, std::string_view text, const TsRichTextParams& runs) {
    if (cell == nullptr) return;
    std::string linkText;
    if (text.empty() && (cell->Flags & cflHyperlink)) {
        if (const TsHyperlink* link = FindHyperlink(cell)) {
            linkText = link->Target;
            if (linkText.rfind("file:", 0) == 0) linkText = FileUriToFileName(linkText);
            text = linkText;
        }
    }
    const uint64_t k = Key(cell);
    if (!text.empty()) {
        if (text.size() > std::numeric_limits<uint32_t>::max()) throw EWorkbookError("Text too long.");
        if (cell == &FScratch) {
            // A left-out cell: its text lives only as long as the scratch cell.
            FScratchText.assign(text);
            cell->TextData = FScratchText.data();
        } else {
            cell->TextData = FCells.StoreText(text);
        }
        cell->TextLength = static_cast<uint32_t>(text.size());
        cell->ContentKind = ckText;
        if (!runs.empty() && cell != &FScratch) FRichText[k] = runs;
        else if (!FRichText.empty()) FRichText.erase(k);
        if (text.find('\n') != std::string_view::npos) WriteWordWrap(cell, true);
    } else {
        cell->NumberValue = 0.0;
        cell->TextLength = 0;
        cell->ContentKind = ckEmpty;
        FRichText.erase(k);
    }
    ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteHeldTextSlow(TCell* cell, std::string_view text, const TsRichTextParams* runs) {
    if (cell == nullptr) return;
    if (text.empty()) {
        WriteText(cell, text);
        return;
    }
    if (text.size() > std::numeric_limits<uint32_t>::max()) throw EWorkbookError("Text too long.");
    cell->TextData = text.data();
    cell->TextLength = static_cast<uint32_t>(text.size());
    cell->ContentKind = ckText;
    if (runs != nullptr && !runs->empty() && cell != &FScratch) FRichText[Key(cell)] = *runs;
    else if (!FRichText.empty()) FRichText.erase(Key(cell));
    ChangedCell(cell->Row, cell->Col);
}

namespace {
// Gives a cell (when there is one) a value other than text: its kind, no held text, and the value
// in its member of the value union, whose other bytes are zero. False without a cell.
template <class T>
bool SetValue(TCell* cell, TsContentKind kind, T TCell::*member, T value) {
    if (cell == nullptr) return false;
    cell->ContentKind = kind;
    cell->TextLength = 0;
    cell->NumberValue = 0.0;
    cell->*member = value;
    return true;
}

// Puts a number format into the cell's format, or with `used` false takes the number format out
// (nf is then nfGeneral and the format string is not kept).
void SetNumberFormat(TsWorkbook& workbook, TCell& cell, bool used, TsNumberFormat nf,
                     const std::string& formatString) {
    TsCellFormat fmt = workbook.GetCellFormat(cell.FormatIndex);
    fmt.SetUsed(uffNumberFormat, used);
    fmt.NumberFormat = nf;
    fmt.NumberFormatStr = used ? formatString : std::string();
    fmt.NumberFormatIndex = used ? workbook.AddNumberFormat(formatString) : -1;
    cell.FormatIndex = workbook.AddCellFormat(fmt);
}
}  // namespace

void TsWorksheet::WriteNumber(TCell* cell, double value) {
    if (SetValue(cell, ckNumber, &TCell::NumberValue, value)) ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteNumber(TCell* cell, double value, TsNumberFormat nf, const std::string& formatString) {
    if (cell == nullptr) return;
    WriteNumber(cell, value);

    TsNumFormatParser parser(formatString, FWorkbook->FormatSettings);
    if (parser.Status() != psOK) throw EWorkbookError("No valid number format string (" + formatString + ").");
    if (parser.IsDateTimeFormat()) throw EWorkbookError("Trying to use an incompatible number format.");
    SetNumberFormat(*FWorkbook, *cell, nf != nfGeneral, nf, formatString);
    ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteDateTime(TCell* cell, double value) {
    if (SetValue(cell, ckDateTime, &TCell::DateTimeValue, value)) ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteDateTime(TCell* cell, double value, TsNumberFormat nf, const std::string& formatString) {
    if (cell == nullptr) return;
    WriteDateTime(cell, value);

    if (nf == nfGeneral) {
        const double days = std::trunc(value);
        if (days == 0.0) nf = nfLongTime;
        else if (value == days) nf = nfShortDate;
    }
    std::string fmtStr = formatString;
    if (fmtStr.empty()) fmtStr = BuildDateTimeFormatString(nf, FWorkbook->FormatSettings, "");
    else if (nf == nfTimeInterval) fmtStr = AddIntervalBrackets(fmtStr);

    if (!fmtStr.empty()) {
        TsNumFormatParser parser(fmtStr, FWorkbook->FormatSettings);
        if (parser.Status() != psOK) throw EWorkbookError("No valid number format string (" + fmtStr + ").");
        if (!parser.IsDateTimeFormat())
            throw EWorkbookError("Trying to use an incompatible date/time format (" + fmtStr + ").");
        if (nf == nfCustom) nf = parser.NumFormat();
    }
    SetNumberFormat(*FWorkbook, *cell, true, nf, fmtStr);
    ChangedCell(cell->Row, cell->Col);
}

// The forms that find or add the cell first.
TCell* TsWorksheet::WriteNumber(uint32_t row, uint32_t col, double value) {
    TCell* cell = GetCell(row, col);
    WriteNumber(cell, value);
    return cell;
}

TCell* TsWorksheet::WriteDateTime(uint32_t row, uint32_t col, double value) {
    TCell* cell = GetCell(row, col);
    WriteDateTime(cell, value);
    return cell;
}

void TsWorksheet::WriteBoolValue(TCell* cell, bool value) {
    if (SetValue(cell, ckBool, &TCell::BoolValue, value)) ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteErrorValue(TCell* cell, TsErrorValue value) {
    if (SetValue(cell, ckError, &TCell::ErrorValue, value)) ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteBlank(TCell* cell) {
    if (cell == nullptr) return;
    if (cell->Flags & cflHyperlink) {
        WriteText(cell, "");
        return;
    }
    SetValue(cell, ckEmpty, &TCell::NumberValue, 0.0);
    FRichText.erase(Key(cell));
    ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteCellFormatIndex(TCell* cell, int32_t index) {
    if (cell == nullptr) return;
    if (index >= FWorkbook->GetNumCellFormats())
        throw EWorkbookError("Invalid cell format index.");
    cell->FormatIndex = index < 0 ? 0 : index;
    ChangedCell(cell->Row, cell->Col);
}

void TsWorksheet::WriteWordWrap(TCell* cell, bool wrap) {
    if (cell == nullptr) return;
    TsCellFormat fmt = FWorkbook->GetCellFormat(cell->FormatIndex);
    fmt.SetUsed(uffWordWrap, wrap);
    cell->FormatIndex = FWorkbook->AddCellFormat(fmt);
    ChangedCell(cell->Row, cell->Col);
}

// ---------------------------------------------------------------------------------------------
// Side data

const TsRichTextParams* TsWorksheet::GetRichTextParams(const TCell* cell) const {
    if (cell == nullptr || FRichText.empty()) return nullptr;
    auto it = FRichText.find(Key(cell));
    return it == FRichText.end() ? nullptr : &it->second;
}

void TsWorksheet::WriteHyperlink(TCell* cell, const std::string& target, const std::string& toolTip) {
    if (cell == nullptr) return;
    TsHyperlink& link = FHyperlinks[Key(cell)];
    link.Row = cell->Row;
    link.Col = cell->Col;
    link.Target = target;
    link.ToolTip = toolTip;
    cell->Flags |= cflHyperlink;
}

const TsHyperlink* TsWorksheet::FindHyperlink(const TCell* cell) const {
    if (cell == nullptr || !(cell->Flags & cflHyperlink)) return nullptr;
    auto it = FHyperlinks.find(Key(cell));
    return it == FHyperlinks.end() ? nullptr : &it->second;
}

void TsWorksheet::MergeCells(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2) {
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    FMerged.push_back(TsCellRange{row1, col1, row2, col2});
    // Flag the existing cells of the range, visiting only rows that hold cells.
    uint64_t r = row1;
    while (r <= row2) {
        TCell* c = FCells.LowerBound(static_cast<uint32_t>(r), col1);
        if (c == nullptr || c->Row > row2) break;
        if (c->Row != r) {
            r = c->Row;  // the next row with a cell at or after col1
            continue;
        }
        while (c != nullptr && c->Row == r && c->Col <= col2) {
            c->Flags |= cflMerged;
            c = FindNextCellInRow(c->Row, c->Col);
        }
        ++r;
    }
}

// ---------------------------------------------------------------------------------------------
// Row and column records

TRow* TsWorksheet::FindRow(uint32_t row) {
    return const_cast<TRow*>(static_cast<const TsWorksheet*>(this)->FindRow(row));
}
const TRow* TsWorksheet::FindRow(uint32_t row) const {
    if (FRows.empty()) return nullptr;
    // Readers add rows in order and ask for the row just added: answer that without a search.
    const TRow& last = FRows.back();
    if (row >= last.Row) return row == last.Row ? &last : nullptr;
    auto it = std::lower_bound(FRows.begin(), FRows.end(), row, [](const TRow& r, uint32_t v) { return r.Row < v; });
    return it != FRows.end() && it->Row == row ? &*it : nullptr;
}
TCol* TsWorksheet::FindCol(uint32_t col) {
    auto it = FCols.find(col);
    return it == FCols.end() ? nullptr : &it->second;
}
const TCol* TsWorksheet::FindCol(uint32_t col) const {
    auto it = FCols.find(col);
    return it == FCols.end() ? nullptr : &it->second;
}

TRow* TsWorksheet::GetRow(uint32_t row) {
    if (TRow* r = FindRow(row)) return r;
    return AddRow(row);
}

TCol* TsWorksheet::GetCol(uint32_t col) {
    if (TCol* c = FindCol(col)) return c;
    return AddCol(col);
}

TRow* TsWorksheet::AddRow(uint32_t row) {
    // Rows are mostly added in order: then the new record goes to the end without a search.
    auto it = FRows.end();
    if (!FRows.empty() && FRows.back().Row >= row) {
        it = std::lower_bound(FRows.begin(), FRows.end(), row, [](const TRow& r, uint32_t v) { return r.Row < v; });
        if (it == FRows.end() || it->Row != row) it = FRows.insert(it, TRow());
    } else {
        FRows.emplace_back();
        it = FRows.end() - 1;
    }
    TRow& r = *it;
    r = TRow();
    r.Row = row;
    if (FFirstRowIndex == UNASSIGNED_INDEX) GetFirstRowIndex(true);
    else FFirstRowIndex = std::min(FFirstRowIndex, row);
    if (FLastRowIndex == 0) GetLastRowIndex(true);
    else FLastRowIndex = std::max(FLastRowIndex, row);
    return &r;
}

TCol* TsWorksheet::AddCol(uint32_t col) {
    TCol& c = FCols[col];
    c = TCol();
    c.Col = col;
    if (FFirstColIndex == UNASSIGNED_INDEX) GetFirstColIndex(true);
    else FFirstColIndex = std::min(FFirstColIndex, col);
    if (FLastColIndex == UNASSIGNED_INDEX) GetLastColIndex(true);
    else FLastColIndex = std::max(FLastColIndex, col);
    return &c;
}

void TsWorksheet::RemoveCol(uint32_t col) { FCols.erase(col); }

// The record as given, at its own position.
void TsWorksheet::WriteRowInfo(uint32_t row, const TRow& data) {
    TRow& stored = *GetRow(row);
    stored = data;
    stored.Row = row;
}

// The record as given, at its own position.
void TsWorksheet::WriteColInfo(uint32_t col, const TCol& data) {
    TCol& stored = *GetCol(col);
    stored = data;
    stored.Col = col;
}

void TsWorksheet::WriteDefaultRowHeight(float height, TsSizeUnits units) {
    DefaultRowHeight = static_cast<float>(FWorkbook->ConvertUnits(height, units, FWorkbook->Units));
}

void TsWorksheet::WriteDefaultColWidth(float width, TsSizeUnits units) {
    DefaultColWidth = static_cast<float>(FWorkbook->ConvertUnits(width, units, FWorkbook->Units));
}

float TsWorksheet::ReadDefaultRowHeight(TsSizeUnits units) const {
    return static_cast<float>(FWorkbook->ConvertUnits(DefaultRowHeight, FWorkbook->Units, units));
}

float TsWorksheet::ReadDefaultColWidth(TsSizeUnits units) const {
    return static_cast<float>(FWorkbook->ConvertUnits(DefaultColWidth, FWorkbook->Units, units));
}

int32_t TsWorksheet::GetRowFormatIndex(uint32_t row) const {
    if (row == UNASSIGNED_INDEX || FRows.empty()) return 0;
    const TRow* r = FindRow(row);
    return r ? r->FormatIndex : 0;
}

int32_t TsWorksheet::GetColFormatIndex(uint32_t col) const {
    if (col == UNASSIGNED_INDEX || FCols.empty()) return 0;
    const TCol* c = FindCol(col);
    return c ? c->FormatIndex : 0;
}

// ---------------------------------------------------------------------------------------------
// Navigation

TCell* TsWorksheet::FindNextCellInRow(uint32_t row, uint32_t col) const {
    if (col == UNASSIGNED_INDEX) return nullptr;
    TCell* c = FCells.LowerBound(row, col + 1);
    return (c != nullptr && c->Row == row) ? c : nullptr;
}
