#pragma once
// Readers of Excel 3.0 and Excel 4.0 files (BIFF3, BIFF4). A file is a bare record stream, or the
// "Book"/"Workbook" stream of a compound document. It holds either one worksheet (named "Sheet",
// as a BIFF2 file) or, in BIFF4, a workbook: a globals substream (BOF type 0x0100), then one
// substream per sheet, each preceded by a SHEETHDR record that names it (or named by a list of
// BOUNDSHEET-style records in the globals, in order). Cells are the BIFF2 cells
// with 16-bit XF indexes; FORMULA records carry their cached result; text is byte strings in the
// workbook's code page.
//
// The sheets of a BIFF4 workbook bring their own FONT, FORMAT and XF records; a sheet that has
// none keeps the formats read before it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/xls/biff_reader.h"

class TsSpreadBIFF34Reader : public TsSpreadBIFFReader {
public:
    // `bofId`: 0x0209 (BIFF3) or 0x0409 (BIFF4).
    TsSpreadBIFF34Reader(TsWorkbook& workbook, uint16_t bofId);

    void ReadFromStream(std::string_view data) override;
    // BIFF3: no built-in formats, FORMAT records are numbered from 0 in file order. BIFF4: the
    // built-in formats, replaced by FORMAT records with the same index.
    void AddBuiltinNumFormats() override;

protected:
    // Whether `data` is a record stream starting with the BOF `bofId`, or a compound document
    // whose "Book" or "Workbook" stream is one.
    static bool CheckVersion(std::string_view data, uint16_t bofId);
    void HandleRecord(uint16_t id, bool globals) override;
    // A sheet of a workbook is added at its substream's BOF, named by the SHEETHDR record before
    // it or by the list in the globals.
    void OpenSheet() override;

private:
    bool IsBiff4() const { return FBofId == biff::BOF4; }
    // A sheet substream's first FONT, FORMAT or XF record starts the sheet's own list of them.
    void StartOwnList(bool& started, void (TsSpreadBIFF34Reader::*clear)());
    void ClearFonts();
    void ClearNumFormats();
    void ClearXFs();
    void ReadWorkbook();
    void ReadListedSheet();
    void ReadSheetHeader();
    void ReadFormula34();
    void ReadFont34();
    void ReadFormat34();
    void ReadXF34();
    void ReadDefaultRowHeight();

    // The ids of the records whose id differs between the two versions.
    struct TIds {
        uint16_t Format, XF, Formula;
    } FIds;
    std::vector<std::pair<std::string, bool>> FListedSheets;  // names (and hidden flags) listed in the globals
    size_t FListedUsed = 0;           // names of that list given to sheets
    std::string FSheetName;           // the name the last SHEETHDR record gave the next sheet
    TsWorksheet* FListsSheet = nullptr;  // the sheet whose own formatting records were seen
    bool FOwnFonts = false, FOwnFormats = false, FOwnXFs = false;
};

class TsSpreadBIFF3Reader : public TsSpreadBIFF34Reader {
public:
    explicit TsSpreadBIFF3Reader(TsWorkbook& workbook) : TsSpreadBIFF34Reader(workbook, biff::BOF3) {}
    static bool CheckFileFormat(std::string_view data) { return CheckVersion(data, biff::BOF3); }
};

class TsSpreadBIFF4Reader : public TsSpreadBIFF34Reader {
public:
    explicit TsSpreadBIFF4Reader(TsWorkbook& workbook) : TsSpreadBIFF34Reader(workbook, biff::BOF4) {}
    static bool CheckFileFormat(std::string_view data) { return CheckVersion(data, biff::BOF4); }
};
