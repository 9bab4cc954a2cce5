#include "formats/xlsx/xlsx_sheet_batches.h"

#include <algorithm>
#include <vector>

#include "formats/xlsx/xlsx_sheet_reader.h"
#include "formats/xlsx/xlsx_styles.h"
#include "base/errors.h"
#include "base/job_progress.h"
#include "workbook/spread_reader.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// Cells read into the worksheet at a time: enough that a batch costs little beside its rows, few
// enough that the batch's cells are a few megabytes.
constexpr size_t kBatchCells = size_t(1) << 16;

}  // namespace

TXlsxSheetBatches::TXlsxSheetBatches(std::string_view data, std::shared_ptr<TXlsxStyles> styles,
                                     const std::string& stringsPart, TsWorksheet& ws)
    : FPackage(data, ws.Workbook()->Request().MappedBytes), FStyles(std::move(styles)), FStringsPart(stringsPart), FSheet(ws) {}

TXlsxSheetBatches::~TXlsxSheetBatches() = default;

std::unique_ptr<TsSheetRows> TXlsxSheetBatches::Open(TsCustomSpreadReader& reader, std::string_view data,
                                                     std::shared_ptr<TXlsxStyles> styles, TDateMode dateMode,
                                                     const std::string& stringsPart, const std::string& sheetPart,
                                                     TsWorksheet& ws, const std::function<void()>& readWhole) {
    TsWorkbook& workbook = reader.Workbook();
    std::unique_ptr<TXlsxSheetBatches> batches(new TXlsxSheetBatches(data, styles, stringsPart, ws));
    TXlsxPackage& package = batches->FPackage;
    // The strings part is opened as a whole read opens it: a fault in its inflation is found here.
    ReadXlsxPart(stringsPart, [&] { batches->FStrings.ReadAsNeeded(package, stringsPart, workbook, false); });
    TXlsxRelationshipList rels;

    // The first read, into a worksheet of its own that is thrown away: the worksheet read into
    // stays as it was, should the sheet have to be read whole after all.
    auto scratch = std::make_unique<TsWorksheet>(&workbook);
    TXlsxSheetShape shape;
    std::vector<std::string> drawings;
    bool present = true;
    try {
        ReadXlsxPart(RelationshipPartOf(sheetPart), [&] { package.ReadRelationships(sheetPart, rels); });
        ReadXlsxPart(sheetPart, [&] {
            TXlsxPartParser part;
            present = package.Open(sheetPart, part);
            if (!present) return;
            TXlsxSheetReader shapeReader(workbook, *styles, batches->FStrings, dateMode);
            shapeReader.ReadShape(*part.Xml, rels, *scratch, drawings, shape);
        });
        // Drawings named by the worksheet must exist.
        for (const std::string& drawing : drawings)
            if (!package.Has(drawing)) throw EWorkbookReadError("Defective internal structure of xlsx file.");
    } catch (const EJobCancelled&) {
        throw;
    } catch (const Exception&) {
        // A whole read has read the shared strings through before it looks at the worksheet: a
        // fault there is the one it raises.
        ReadXlsxPart(stringsPart, [&] { batches->FStrings.ReadToEnd(); });
        throw;
    }
    // Column records that say nothing beyond the default are dropped as after a whole read; when
    // the file describes every column, what is dropped depends on the cells.
    if (!present || !shape.InOrder || shape.SideData || scratch->Cols().size() == reader.Limitations().MaxColCount) {
        // What the batches hold so far goes before the sheet is read whole.
        scratch.reset();
        batches.reset();
        readWhole();
        return std::make_unique<TsStoredRows>(ws);
    }
    reader.FixCols(*scratch);
    batches->FStrings.KeepOnly(std::move(shape.StringsToKeep));
    batches->FCellCount = shape.Cells;
    batches->FLastCol = std::max(shape.LastCol, scratch->Cols().empty() ? 0u : scratch->Cols().rbegin()->first);
    scratch.reset();

    // The second read goes up to the cells and waits there.
    ReadXlsxPart(sheetPart, [&] {
        package.Open(sheetPart, batches->FPart);
        batches->FReader = std::make_unique<TXlsxSheetReader>(workbook, *styles, batches->FStrings, dateMode);
        drawings.clear();
        batches->FDone = !batches->FReader->ReadToRows(*batches->FPart.Xml, rels, ws, drawings);
    });
    if (batches->FDone) batches->FStrings.ReadToEnd();
    return batches;
}

bool TXlsxSheetBatches::ReadMore(bool dropStored) {
    if (FDone) return false;
    if (dropStored && FSheet.GetCellCount() > 0) {
        // Row records of the rows handed on apply to no later cell.
        const uint32_t lastRow = FSheet.Cells().Last()->Row;
        FSheet.DropCells();
        FSheet.RemoveRowsIf([lastRow](const TRow& r) { return r.Row <= lastRow; });
        FStrings.ForgetRead();
    }
    FStrings.KeepAliveIn(FSheet);
    const size_t minCells = FSheet.GetCellCount() * size_t(2) + kBatchCells;
    // The worksheet part was read through once already: a fault found now is in the strings part.
    ReadXlsxPart(FStringsPart, [&] {
        if (!FReader->ReadRowBatch(*FPart.Xml, FSheet, minCells)) {
            FDone = true;
            FStrings.ReadToEnd();
        }
    });
    return true;
}
