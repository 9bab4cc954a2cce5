#pragma once
// Reader of Excel 5 and Excel 95 workbooks (BIFF5): the "Book" stream of a compound document;
// all text is byte strings in the workbook's code page.
#include <string>

#include "formats/xls/biff_reader.h"

class TsSpreadBIFF5Reader : public TsSpreadBIFFReader {
public:
    using TsSpreadBIFFReader::TsSpreadBIFFReader;

    // A compound document with a "Book" stream (its name in any case) and no "Workbook" stream.
    static bool CheckFileFormat(std::string_view data);
    void ReadFromStream(std::string_view data) override;

protected:
    void HandleRecord(uint16_t id, bool globals) override;

private:
    void ReadBoundsheet();
    void ReadRString();
    void ReadFont();
    void ReadFormat();
    void ReadXF();
};
