#pragma once
// The rows of the sheet a read names (TsReadRequest::Sheet) when every row is wanted, read batch
// by batch from content.xml as they are asked for, so that a conversion holds the rows it is at
// rather than the whole sheet. The reader has read content.xml through once without storing cells
// (every fault that ends a read is raised there, and the sheet's shape is known); this second
// read goes as far as each batch needs.
#include <cstdint>
#include <memory>
#include <string_view>

#include "formats/ods/ods_content_reader.h"
#include "formats/ods/ods_styles.h"
#include "formats/xlsx/xlsx_package.h"
#include "workbook/sheet_rows.h"

class TsWorkbook;
class TsWorksheet;

class TOdsSheetRows : public TsSheetRows {
public:
    // The rows of worksheet sheet, whose shape the first read found. data must outlive the rows.
    static std::unique_ptr<TsSheetRows> Open(TsWorkbook& workbook, std::string_view data, int sheet,
                                             const TOdsSheetShape& shape);
    ~TOdsSheetRows() override;

    uint64_t CellCount() const override { return FShape.Cells; }
    uint32_t LastColIndex() const override { return FShape.LastCol; }
    bool ReadMore(bool dropStored) override;

private:
    TOdsSheetRows(TsWorkbook& workbook, std::string_view data, TsWorksheet& sheet, const TOdsSheetShape& shape);

    TXlsxPackage FPackage;
    TOdsStyles FStyles;
    TsWorksheet& FSheet;
    TOdsSheetShape FShape;
    TXlsxPartParser FPart;  // content.xml, read on batch by batch
    std::unique_ptr<TOdsContentReader> FReader;
    bool FDone = false;
};
