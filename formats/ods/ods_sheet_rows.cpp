#include "formats/ods/ods_sheet_rows.h"

#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// Cells read into the worksheet at a time: enough that a batch costs little beside its rows, few
// enough that the batch's cells are a few megabytes.
constexpr size_t kBatchCells = size_t(1) << 16;

}  // namespace

TOdsSheetRows::TOdsSheetRows(TsWorkbook& workbook, std::string_view data, TsWorksheet& sheet, const TOdsSheetShape& shape)
    : FPackage(data, workbook.Request().MappedBytes), FStyles(workbook), FSheet(sheet), FShape(shape) {}

TOdsSheetRows::~TOdsSheetRows() = default;

std::unique_ptr<TsSheetRows> TOdsSheetRows::Open(TsWorkbook& workbook, std::string_view data, int sheet,
                                                 const TOdsSheetShape& shape) {
    std::unique_ptr<TOdsSheetRows> rows(
        new TOdsSheetRows(workbook, data, *workbook.GetWorksheetByIndex(sheet), shape));
    ReadXlsxPart("styles.xml", [&] { ReadOdsStylesPart(rows->FPackage, rows->FStyles); });
    ReadXlsxPart("content.xml", [&] {
        rows->FPackage.Open("content.xml", rows->FPart);
        rows->FReader = std::make_unique<TOdsContentReader>(workbook, rows->FStyles, std::vector<std::string>());
        rows->FDone = !rows->FReader->OpenTable(*rows->FPart.Xml, sheet);
    });
    return rows;
}

bool TOdsSheetRows::ReadMore(bool dropStored) {
    if (FDone) return false;
    if (dropStored && FSheet.GetCellCount() > 0) FSheet.DropCells();
    const size_t minCells = FSheet.GetCellCount() * size_t(2) + kBatchCells;
    ReadXlsxPart("content.xml", [&] {
        if (!FReader->ReadRowBatch(*FPart.Xml, FSheet, minCells)) FDone = true;
    });
    return true;
}
