#pragma once
// The reader base of the BIFF5 and BIFF8 workbooks: a stream of a compound document holding the
// workbook globals (fonts, formats, XF records, one BOUNDSHEET record per sheet), then one
// substream per sheet. The records of both versions are read here; a version gives its stream's
// name, its FILEPASS layout and its strings (byte strings in BIFF5, Unicode strings in BIFF8).
#include <string>
#include <string_view>
#include <vector>

#include "formats/xls/biff_reader.h"

class TsSpreadBIFF58Reader : public TsSpreadBIFFReader {
public:
    void ReadFromStream(std::string_view data) override;

protected:
    struct TVersion {
        const char* StreamName;      // the compound document's stream ("Book", "Workbook")
        TBiffCipherLayout Cipher;    // the layout of its FILEPASS record
        // FORMAT: a record with index 0 is skipped (the built-in General), its string has a
        // 16-bit length (else an 8-bit one).
        bool FormatZeroIsGeneral;
        bool FormatLength16;
    };
    TsSpreadBIFF58Reader(TsWorkbook& workbook, const TVersion& version)
        : TsSpreadBIFFReader(workbook), FVersion(version) {}

    // Reads a whole workbook stream: globals, then the sheets' substreams in order. The stream
    // may be given as the pieces of memory that hold it, one after the other.
    void InternalReadFromStream(std::string_view stream);
    void InternalReadFromStream(const std::vector<std::string_view>& pieces);
    void HandleRecord(uint16_t id, bool globals) override;

    // RSTRING: row, column, XF index, the text, then its formatting runs.
    virtual void ReadRString() = 0;

    // A preview of one sheet (TsReadRequest::FirstRows and Sheet) goes straight to that sheet's
    // substream where the globals say it starts (FSheetStarts), when a BOF record of this version
    // lies there right after an EOF record (the end of the globals or of the sheet before): true
    // when it did. Otherwise the read goes on as a complete read does, through every substream.
    // A globals pass paused by a handler (FGlobalsPaused: the rest of the globals, e.g. the shared
    // string table's CONTINUE records) is read on from there when the jump cannot be made.
    bool JumpToSheet(int index);
    // The stream positions of the sheets' BOF records as the BOUNDSHEET records give them, one per
    // sheet added.
    std::vector<uint32_t> FSheetStarts;

private:
    // BOUNDSHEET: stream position of the sheet's BOF 4, visibility 1, sheet type 1, name.
    void ReadBoundsheet();
    // FONT: height, options, colour, weight, escapement, underline, family, character set, then
    // the name.
    void ReadFont();
    void ReadFormat();
    void ReadXF();
    // FORMULA: row, column, XF index, cached result 8, option flags 2, reserved 4, then the
    // formula's tokens, which are not read: a formula cell reads as its cached result.
    void ReadFormula();

    TVersion FVersion;
};
