#pragma once
// The iterator over the rows of the worksheet a read names (TsReadRequest::Sheet) when every row
// is wanted: it reads them in batches, so that a conversion holds the rows it is at and the shared
// strings met so far, not the whole sheet. Which way the sheet is read is decided by its shape: a
// sheet whose batches would not give what reading it whole gives is read whole at once.
//
// The worksheet part is read twice. The first read checks the part as a whole read would (every
// fault that ends a read is raised there) and notes its shape: how many cells, the last column, and
// whether the rows come in order. The second read goes as far as each batch needs. The shared
// strings are read only as far as the cells met so far point, and the rest of the part once the
// last row has been read, so that a fault late in it still ends the conversion.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_shared_strings.h"
#include "workbook/sheet_rows.h"
#include "workbook/serial_date.h"

class TsCustomSpreadReader;
class TsWorkbook;
class TsWorksheet;
class TXlsxSheetReader;
class TXlsxStyles;

class TXlsxSheetBatches : public TsSheetRows {
public:
    // The rows of the worksheet ws, whose part is sheetPart. When reading it whole is what gives the
    // right result (rows out of order, merged ranges, hyperlinks, a part that is missing, column
    // records for every column), readWhole reads it into the workbook, which is then as before the
    // call, and the rows are those stored. A fault in the worksheet part, or in the opening of the
    // shared strings, raises what a whole read raises. data must outlive the rows. reader: the
    // reader of the package, for its clean-up of column records.
    static std::unique_ptr<TsSheetRows> Open(TsCustomSpreadReader& reader, std::string_view data,
                                             std::shared_ptr<TXlsxStyles> styles, TDateMode dateMode,
                                             const std::string& stringsPart, const std::string& sheetPart,
                                             TsWorksheet& ws, const std::function<void()>& readWhole);
    ~TXlsxSheetBatches() override;

    uint64_t CellCount() const override { return FCellCount; }
    uint32_t LastColIndex() const override { return FLastCol; }
    bool ReadMore(bool dropStored) override;

private:
    TXlsxSheetBatches(std::string_view data, std::shared_ptr<TXlsxStyles> styles, const std::string& stringsPart,
                      TsWorksheet& ws);

    TXlsxPackage FPackage;
    std::shared_ptr<TXlsxStyles> FStyles;
    TXlsxSharedStrings FStrings;
    std::string FStringsPart;
    TsWorksheet& FSheet;
    TXlsxPartParser FPart;  // the worksheet part, read on batch by batch
    std::unique_ptr<TXlsxSheetReader> FReader;
    uint64_t FCellCount = 0;
    uint32_t FLastCol = 0;
    bool FDone = false;
};
