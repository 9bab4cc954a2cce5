#include "workbook/spread_reader.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

TsCustomSpreadReader::TsCustomSpreadReader(TsWorkbook& workbook) : FWorkbook(workbook) {}

TsCustomSpreadReader::~TsCustomSpreadReader() = default;

void TsCustomSpreadReader::AddBuiltinNumFormats() { FNumFormatList.clear(); }

namespace {

float ColWidthOf(const TCol& c, const TsWorksheet& sheet) {
    return c.SizeType == cwtCustom ? c.Width : sheet.DefaultColWidth;
}

}  // namespace

// A file that describes every column (or many columns of one width) leaves records that say
// nothing beyond the default; they would make the worksheet look wider than its data.
void TsCustomSpreadReader::FixCols(TsWorksheet& sheet) {
    if (sheet.Cols().size() == FLimitations.MaxColCount) {
        const float lastWidth = sheet.Cols().rbegin()->second.Width;
        // Columns holding a cell below row 0, found in one pass over the cells (asking each
        // column separately would walk every row once per column).
        std::vector<bool> occupied(std::min<size_t>(sheet.Cols().rbegin()->first + size_t(1), size_t(1) << 20));
        for (const TCell& cell : sheet.Cells())
            if (cell.Row != 0 && cell.Col < occupied.size()) occupied[cell.Col] = true;
        auto hasCell = [&](uint32_t col) {
            if (col < occupied.size()) return static_cast<bool>(occupied[col]);
            for (const TCell& cell : sheet.Cells())
                if (cell.Row != 0 && cell.Col == col) return true;
            return false;
        };
        while (!sheet.Cols().empty()) {
            const TCol& c = sheet.Cols().rbegin()->second;
            const bool sameWidth = std::fabs(c.Width - lastWidth) < 0.001f;
            const bool noCells = !hasCell(c.Col) && !sheet.HasLeftOutCellInCol(c.Col);
            if (!sameWidth || !noCells || c.RowColOptions != 0) break;
            sheet.RemoveCol(c.Col);
        }
    }
    if (sheet.Cols().size() < 2) return;
    const float w0 = ColWidthOf(sheet.Cols().begin()->second, sheet);
    for (const auto& [index, c] : sheet.Cols()) {
        const float w = ColWidthOf(c, sheet);
        const float tolerance = std::max(0.0001f * std::min(std::fabs(w0), std::fabs(w)), 0.0001f);
        if (std::fabs(w - w0) > tolerance) return;
    }
    sheet.DefaultColWidth = w0;
    std::vector<uint32_t> doomed;
    for (const auto& [index, c] : sheet.Cols())
        if (c.FormatIndex == 0 && (c.RowColOptions & (croHidden | croPageBreak)) == 0) doomed.push_back(index);
    for (uint32_t index : doomed) sheet.RemoveCol(index);
}

void TsCustomSpreadReader::FixRows(TsWorksheet& sheet) {
    if (sheet.Rows().size() < 2) return;
    const float h0 = sheet.Rows().front().Height;
    for (const TRow& r : sheet.Rows())
        if (std::fabs(r.Height - h0) > 0.001f) return;
    if (sheet.Rows().back().Row != sheet.GetLastRowIndex(true) && std::fabs(h0 - sheet.DefaultRowHeight) > 0.001f)
        return;
    sheet.DefaultRowHeight = h0;
    sheet.RemoveRowsIf([](const TRow& r) { return r.FormatIndex == 0 && (r.RowColOptions & (croHidden | croPageBreak)) == 0; });
}
