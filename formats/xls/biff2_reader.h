#pragma once
// Reader of Excel 2.x files (BIFF2): a bare record stream (no compound document) holding exactly
// one worksheet, named "Sheet"; cells carry their format in a 3-byte attribute field.
#include <string>

#include "formats/xls/biff_reader.h"

class TsSpreadBIFF2Reader : public TsSpreadBIFFReader {
public:
    explicit TsSpreadBIFF2Reader(TsWorkbook& workbook) : TsSpreadBIFFReader(workbook) { FNestedSubstreams = false; }

    // The BIFF2 BOF header 09 00 04 00, or a stream starting with the BIFF5/BIFF8 BOF id 09 08.
    static bool CheckFileFormat(std::string_view data);
    void ReadFromStream(std::string_view data) override;
    // No built-in formats: FORMAT records are numbered from 0.
    void AddBuiltinNumFormats() override;

protected:
    void HandleRecord(uint16_t id, bool globals) override;
    // Row, column and the first attribute byte's XF index (63 = the last IXFE's index).
    void ReadRowColXF(uint32_t& row, uint32_t& col, uint32_t& xf) override;
    // BIFF2's ROW and cell records (there is no DBCELL).
    TRowMark RowMarkOf(uint16_t id) const override;

private:
    // The list index of a BIFF2 font number (there is no font 4); a font no FONT record defined
    // gives the default font, with a log line.
    int FontListIndex(int fontNumber);
    void ReadInteger();
    void ReadNumber2();
    void ReadLabel2();
    void ReadFormula2();
    void ReadRow2();
    void ReadColumnDefault();
    void ReadColWidth();
    void ReadDefaultRowHeight();
    void ReadFont2();
    void ReadXF2();

    uint32_t FIXFE = 0;
};
