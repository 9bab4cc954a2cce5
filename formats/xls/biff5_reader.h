#pragma once
// Reader of Excel 5 and Excel 95 workbooks (BIFF5): the "Book" stream of a compound document;
// all text is byte strings in the workbook's code page.
#include <string_view>

#include "formats/xls/biff58_reader.h"

class TsSpreadBIFF5Reader : public TsSpreadBIFF58Reader {
public:
    explicit TsSpreadBIFF5Reader(TsWorkbook& workbook)
        : TsSpreadBIFF58Reader(workbook, {"Book", TBiffCipherLayout::bclBiff5, false, false}) {}

    // A compound document with a "Book" stream (its name in any case) and no "Workbook" stream.
    static bool CheckFileFormat(std::string_view data);

protected:
    // The text as a byte string with a 16-bit length, then a count byte and (first character,
    // font number) a byte each per run.
    void ReadRString() override;
};
