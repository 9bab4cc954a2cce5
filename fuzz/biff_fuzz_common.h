#pragma once
// Shared by the BIFF fuzz targets: read a bare workbook stream with one reader, then render every
// cell of every sheet as text. Bad input must end in an exception, never a crash, hang or
// out-of-bounds read.
//
// A preview (TsReadRequest::FirstRows) reads each sheet only until a whole row block lies past the
// kept rows, and the shared strings only as far as the kept cells ask; what it holds must be what
// the complete read holds at that point. So: when the complete read succeeds, the preview does too;
// when the preview fails, the complete read fails with the same message; and each sheet of the
// preview holds exactly the kept rows' cells that the complete read held right after handling the
// last record the preview handled in that sheet. Whether later records add to the kept rows is the
// file's row order: where a sheet's row blocks come in row order (every ROW and cell record of a
// block is of a later row than every one of the blocks before it; a block ends at a DBCELL or at a
// ROW record after cells), the preview holds exactly the kept rows of the complete read. A preview
// of one sheet, which may go to it by its BOUNDSHEET position, must only end without a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "formats/xls/biff_reader.h"
#include "workbook/workbook.h"

inline void RenderEveryCell(TsWorkbook& wb) {
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) {
        TsWorksheet* sheet = wb.GetWorksheetByIndex(i);
        for (const TCell& cell : sheet->Cells()) {
            try {
                sheet->ReadAsText(&cell);
            } catch (const std::exception&) {
            }
        }
    }
}

// The cells of a sheet's rows below `rows`: position -> kind, value (the text, or the value's
// bytes) and cell format (as the format's index differs between reads that add formats in another
// order, the format itself is compared).
struct TKeptCells {
    std::map<std::pair<uint32_t, uint32_t>, std::tuple<int, std::string, TsCellFormat>> Cells;

    static TKeptCells Of(const TsWorkbook& wb, const TsWorksheet& sheet, uint32_t rows) {
        TKeptCells kept;
        for (const TCell& cell : sheet.Cells()) {
            if (cell.Row >= rows) continue;
            std::string value = cell.ContentKind == ckText
                                    ? std::string(cell.TextValue())
                                    : std::string(reinterpret_cast<const char*>(&cell.NumberValue), sizeof cell.NumberValue);
            kept.Cells[{cell.Row, cell.Col}] = {cell.ContentKind, value, *wb.GetPointerToCellFormat(cell.FormatIndex)};
        }
        return kept;
    }
    bool operator==(const TKeptCells& other) const {
        if (Cells.size() != other.Cells.size()) return false;
        for (auto a = Cells.begin(), b = other.Cells.begin(); a != Cells.end(); ++a, ++b) {
            if (a->first != b->first || std::get<0>(a->second) != std::get<0>(b->second) ||
                std::get<1>(a->second) != std::get<1>(b->second) ||
                !SameCellFormat(std::get<2>(a->second), std::get<2>(b->second)))
                return false;
        }
        return true;
    }
};

// Feeds the bytes to Reader as the content of the compound document's workbook stream.
template <class Reader>
int FuzzBiffStream(const uint8_t* data, size_t size) {
    constexpr uint32_t kKept = 2;
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    // Notes, per sheet, where the last record it handled starts (handled as far as it went); the
    // complete read takes a picture of a sheet's kept cells right after the record the preview
    // handled last there.
    struct TStreamReader : Reader {
        using Reader::Reader;
        std::map<int, size_t> LastHandled;
        const std::map<int, size_t>* PictureAfter = nullptr;
        std::map<int, TKeptCells> Pictures;
        // Per sheet: whether its row blocks have come in row order so far.
        struct TRowOrder {
            uint32_t Before = 0;  // one past the highest row of the blocks before the current one
            uint32_t First = UINT32_MAX, Last = 0;
            bool Cells = false, InOrder = true;
            void EndBlock() {
                if (First == UINT32_MAX) return;
                if (First < Before) InOrder = false;
                Before = std::max(Before, Last + 1);
                First = UINT32_MAX;
                Cells = false;
            }
        };
        std::map<int, TRowOrder> RowOrder;

        void ReadStream(std::string_view bytes) { this->InternalReadFromStream(bytes); }
        void HandleRecord(uint16_t id, bool globals) override {
            const size_t at = this->FIn.Mark().RecordStart;
            if (!globals) NoteRows(id);
            try {
                Reader::HandleRecord(id, globals);
            } catch (...) {
                if (!globals) Handled(at);
                throw;
            }
            if (!globals) Handled(at);
        }
        void NoteRows(uint16_t id) {
            TRowOrder& order = RowOrder[this->FWorksheetIndex];
            const TRowMark mark = this->RowMarkOf(id);
            if (mark == TRowMark::rmBlockEnd || (mark == TRowMark::rmRow && order.Cells)) order.EndBlock();
            if (mark != TRowMark::rmRow && mark != TRowMark::rmCell) return;
            const TBiffCursorMark record = this->FIn.Mark();
            if (record.RecordEnd < record.RecordStart + 2 || record.RecordStart + 2 > this->FIn.Size()) return;
            const uint32_t row = this->FIn.WordAt(record.RecordStart);
            order.First = std::min(order.First, row);
            order.Last = std::max(order.Last, row);
            if (mark == TRowMark::rmCell) order.Cells = true;
        }
        void Handled(size_t at) {
            LastHandled[this->FWorksheetIndex] = at;
            if (PictureAfter == nullptr) return;
            auto found = PictureAfter->find(this->FWorksheetIndex);
            if (found != PictureAfter->end() && found->second == at)
                Pictures[this->FWorksheetIndex] = TKeptCells::Of(this->FWorkbook, *this->FWorksheet, kKept);
        }
    };
    auto read = [&](TsWorkbook& wb, TStreamReader& reader) -> std::string {
        try {
            reader.ReadStream(stream);
        } catch (const std::exception& e) {
            wb.UpdateCaches();
            return e.what();
        }
        wb.UpdateCaches();
        return "";
    };
    auto check = [](bool ok) {
        if (!ok) std::abort();
    };

    TsWorkbook preview;
    preview.SetRequest({.FirstRows = kKept});
    TStreamReader previewReader(preview);
    const std::string previewError = read(preview, previewReader);

    TsWorkbook wb;
    TStreamReader reader(wb);
    reader.PictureAfter = &previewReader.LastHandled;
    const std::string error = read(wb, reader);
    check(error.empty() ? previewError.empty() : previewError.empty() || previewError == error);
    if (error.empty()) {
        check(preview.GetWorksheetCount() == wb.GetWorksheetCount());
        for (int i = 0; i < preview.GetWorksheetCount(); ++i) {
            const TKeptCells shown = TKeptCells::Of(preview, *preview.GetWorksheetByIndex(i), UINT32_MAX);
            auto picture = reader.Pictures.find(i);
            check(picture != reader.Pictures.end() ? shown == picture->second : shown.Cells.empty());
            auto order = reader.RowOrder.find(i);
            if (order != reader.RowOrder.end()) order->second.EndBlock();
            if (order == reader.RowOrder.end() || order->second.InOrder)
                check(shown == TKeptCells::Of(wb, *wb.GetWorksheetByIndex(i), kKept));
        }
    }

    TsWorkbook oneSheet;
    oneSheet.SetRequest({.Sheet = 0, .FirstRows = kKept});
    TStreamReader oneSheetReader(oneSheet);
    if (read(oneSheet, oneSheetReader).empty())
        for (int i = 0; i < oneSheet.GetWorksheetCount(); ++i)
            for (const TCell& cell : oneSheet.GetWorksheetByIndex(i)->Cells()) check(cell.Row < kKept);

    RenderEveryCell(wb);
    return 0;
}
