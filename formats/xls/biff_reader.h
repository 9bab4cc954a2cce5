#pragma once
// The reader base shared by every BIFF reader (BIFF2 to BIFF8): the one record loop of a pass over
// a workbook stream held in memory (the records and their fields: biff_record_stream.h), the
// records whose layout the versions share, and the rules that turn a BIFF cell into a cell of the
// workbook.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/xls/biff_decrypt.h"
#include "formats/xls/biff_record_stream.h"
#include "workbook/cell.h"
#include "base/errors.h"
#include "workbook/font.h"
#include "workbook/numformat.h"
#include "workbook/serial_date.h"
#include "workbook/spread_reader.h"
#include "workbook/worksheet.h"

// BIFF record ids used by more than one version.
namespace biff {
constexpr uint16_t FORMULA = 0x0006, EOF_ = 0x000A, FILEPASS = 0x002F, DATEMODE = 0x0022,
                   FONT = 0x0031, CONTINUE = 0x003C, CODEPAGE = 0x0042, DEFCOLWIDTH = 0x0055,
                   COLINFO = 0x007D, BOUNDSHEET = 0x0085, MULRK = 0x00BD, MULBLANK = 0x00BE,
                   RSTRING = 0x00D6, XF = 0x00E0, SST = 0x00FC, LABELSST = 0x00FD, BLANK = 0x0201,
                   NUMBER = 0x0203, LABEL = 0x0204, BOOLERR = 0x0205, STRING = 0x0207, ROW = 0x0208,
                   RK = 0x027E, FORMAT = 0x041E, BOF = 0x0809, DBCELL = 0x00D7;
// The BOF ids of the versions: BIFF2, BIFF3, BIFF4, BIFF5 and BIFF8.
constexpr uint16_t BOF2 = 0x0009, BOF3 = 0x0209, BOF4 = 0x0409;
inline bool IsBof(uint16_t id) { return id == BOF2 || id == BOF3 || id == BOF4 || id == BOF; }
}

// What a record of a sheet says about the rows it belongs to (TKeptRowsStop).
enum class TRowMark : uint8_t { rmNone, rmRow, rmCell, rmBlockEnd };

// Where a preview's sheet pass (TsReadRequest::FirstRows) has read every cell of the kept rows. A
// sheet's cells come in row blocks: ROW records, then the cells of those rows (not always in row
// order), then (from BIFF5 on) a DBCELL record; the blocks follow each other in row order. A block
// ends at its DBCELL or at a ROW record that comes after its cells. Once a whole block holding
// cells lies past the kept rows (its ROW records and cells are all of later rows), so does every
// block after it: the pass may end before the record that ended that block. The sheet then has
// cells left out (TsWorksheet::HasLeftOutCells), which tells the preview that rows follow. A sheet
// without ROW and DBCELL records never ends early.
class TKeptRowsStop {
public:
    explicit TKeptRowsStop(uint32_t keptRows) : FKeptRows(keptRows) {}
    // Takes in the next record of the pass (`row`: the row field of a ROW or cell record); true
    // when the pass may end before it.
    bool EndsBefore(TRowMark mark, uint32_t row) {
        switch (mark) {
            case TRowMark::rmNone: return false;
            case TRowMark::rmBlockEnd:
                if (BlockPastKeptRows()) return true;
                StartBlock();
                return false;
            case TRowMark::rmRow:
                if (FBlockHasCells) {
                    if (BlockPastKeptRows()) return true;
                    StartBlock();
                }
                break;
            case TRowMark::rmCell: FBlockHasCells = true; break;
        }
        FBlockFirstRow = std::min(FBlockFirstRow, row);
        return false;
    }

private:
    static constexpr uint32_t kNoRow = UINT32_MAX;  // a block without a ROW or cell record yet
    bool BlockPastKeptRows() const { return FBlockHasCells && FBlockFirstRow >= FKeptRows; }
    void StartBlock() {
        FBlockFirstRow = kNoRow;
        FBlockHasCells = false;
    }
    uint32_t FKeptRows;
    uint32_t FBlockFirstRow = kNoRow;
    bool FBlockHasCells = false;
};

// What a sheet pass does with the records of its substream (RunPass).
enum class TSheetPass : uint8_t {
    spAll,       // handles them; in a preview, those up to the end of the kept rows, then walks to EOF
    spKeptRows,  // a preview's sheet after which the read ends: handles them up to the end of the
                 // kept rows and returns there
    spSkip       // walks to EOF without handling any (a sheet whose cells are not wanted)
};

class TsSpreadBIFFReader : public TsCustomSpreadReader {
public:
    explicit TsSpreadBIFFReader(TsWorkbook& workbook);

    // Header test shared by BIFF3 to BIFF8: the compound-document signature.
    static bool HasCompoundSignature(std::string_view data);

    // Fills the number-format list with the built-in formats 0..163; file formats start at 164.
    void AddBuiltinNumFormats() override;

    // Decodes an RK value: bit 0 = divided by 100, bit 1 = 30-bit signed integer, else the upper
    // 30 bits of a double.
    static double DecodeRKValue(uint32_t rk);
    static TsErrorValue ConvertFromExcelError(uint8_t code);
    // iconv name of a CODEPAGE number, "" when the number is not known.
    static std::string CodePageName(uint16_t codePage);

protected:
    // --- Passes over the record stream ---
    // Makes the pieces the record stream, its first record the next one, no row or column
    // records pending.
    void SetStream(const std::vector<std::string_view>& pieces);
    // The one record loop of every version: reads records and hands each to HandleRecord until
    // the pass's EOF or the end of the stream. A sheet pass starts before its substream's BOF
    // (records before it are handed on as the sheet's) and calls OpenSheet there. Where
    // substreams nest (FNestedSubstreams), a BOF...EOF block inside the pass (a chart inside the
    // sheet) is skipped as a whole; `sheet` says which records a sheet pass hands on.
    void RunPass(bool globals, TSheetPass sheet = TSheetPass::spAll);
    // A sheet pass over FWorksheet's substream, then FinishSheet.
    void ReadSheet(TSheetPass sheet);
    // Hands the pass's row and column records to FWorksheet and tidies them (FixCols, FixRows).
    void FinishSheet();
    // Called by a sheet pass at its substream's BOF; a version whose sheets are named by records
    // before their substreams adds the sheet here (FWorksheet is null until then).
    virtual void OpenSheet() {}
    // Handles one record; `globals` tells the pass. Returns nothing; unknown ids are ignored.
    virtual void HandleRecord(uint16_t id, bool globals) = 0;
    // Hands a record to HandleRecord. A record shorter than its fields (a field read past its end
    // raises ERecordTooShort) is skipped with a line in the error log, here and nowhere else.
    void HandleRecordBounded(const TBiffRecord& record, bool globals);
    // What the record just read says about its rows, taken in by `stop`: true when a preview's
    // sheet pass may end before it (and no formula of a kept row waits for its text).
    bool PastKeptRows(TKeptRowsStop& stop, uint16_t id);
    // The version's ROW, DBCELL and cell record ids (BIFF3 to BIFF8 here; BIFF2 has its own).
    virtual TRowMark RowMarkOf(uint16_t id) const;

    // The records of the stream and the fields of the current one.
    TBiffRecordStream FIn;
    // The BOF record id of the reader's version (BIFF5 and BIFF8: 0x0809).
    uint16_t FBofId = biff::BOF;
    // Whether a BOF record inside a substream opens an embedded one (BIFF2: it is a record like
    // any other).
    bool FNestedSubstreams = true;
    // Set by a handler: the globals pass returns after the current record, leaving the rest of the
    // globals for later (see TsSpreadBIFF58Reader::JumpToSheet).
    bool FGlobalsPaused = false;

    // Field reads of the current record (TBiffFieldCursor).
    uint8_t ReadByte() { return FIn.ReadByte(); }
    uint16_t ReadWord() { return FIn.ReadWord(); }
    uint32_t ReadDWord() { return FIn.ReadDWord(); }
    double ReadDouble() { return FIn.ReadDouble(); }
    int64_t BytesLeft() const { return FIn.BytesLeft(); }

    // --- Text ---
    // Byte strings (BIFF2 to BIFF5) to UTF-8 in the current code page.
    std::string ConvertByteString(std::string_view bytes) const;
    std::string ReadByteString8();
    std::string ReadByteString16();
    // The version's strings with an 8-bit and a 16-bit length: byte strings up to BIFF5, Unicode
    // strings in BIFF8 (which give formatting runs to `runs`, when not null).
    virtual std::string ReadText8() { return ReadByteString8(); }
    virtual std::string ReadText16(TsRichTextParams* /*runs*/) { return ReadByteString16(); }

    // --- Cells ---
    // Row, column and XF index of a cell record: three words (BIFF3 to BIFF8); BIFF2 overrides
    // ReadRowColXF.
    struct TCellAt {
        uint32_t Row = 0, Col = 0, XF = 0;
    };
    virtual void ReadRowColXF(uint32_t& row, uint32_t& col, uint32_t& xf);
    TCellAt ReadCellAt() {
        TCellAt at;
        ReadRowColXF(at.Row, at.Col, at.XF);
        return at;
    }
    void ReadCellHeader(uint32_t& row, uint32_t& col, uint32_t& xf) {
        char tmp[6];
        auto p = reinterpret_cast<const uint8_t*>(FIn.Fetch(6, tmp));
        row = static_cast<uint32_t>(p[0] | (p[1] << 8));
        col = static_cast<uint32_t>(p[2] | (p[3] << 8));
        xf = static_cast<uint32_t>(p[4] | (p[5] << 8));
    }
    // How a number read from a cell record is stored (StoreNumber).
    enum class TNumberRule : uint8_t {
        nrNumber,          // a number whatever its format (BIFF2 INTEGER)
        nrDateTime,        // a date/time when its format is one, else a number
        nrDateTimeOrText   // also the number's text when its format is the text format
    };
    // The cell of a record whose value is read: added, given the value and the record's format.
    void PutNumber(const TCellAt& at, double value, TNumberRule rule);
    void PutText(const TCellAt& at, const std::string& text, const TsRichTextParams& runs = {});
    void PutBlank(const TCellAt& at);

    // --- Common records ---
    // The sheet records whose layout BIFF3, BIFF4, BIFF5 and BIFF8 share (BLANK, NUMBER, LABEL,
    // BOOLERR, RK, STRING, ROW, COLINFO, DEFCOLWIDTH); false for any other id.
    bool HandleSharedSheetRecord(uint16_t id);
    void ReadBlank();
    void ReadMulBlank();
    void ReadBool();
    void ReadNumber();
    void ReadRKValue();
    void ReadMulRKValues();
    // MULBLANK and MULRK: row, first column, then per column an XF index and `valueBytes` more
    // bytes, which put(at) reads, while more than the last column's word is left.
    template <class TPut>
    void ReadMulCells(int64_t valueBytes, TPut put);
    // LABEL: row, column, XF index, the version's string with a 16-bit length.
    void ReadLabel();
    // Stores the 8-byte cached result of a FORMULA record.
    void StoreFormulaResult(TCell* cell, std::string_view result, uint32_t xf);
    void ReadCodePage();
    void ReadDateMode();
    void ReadRowInfo();
    void ReadColInfo();
    void ReadDefColWidth();
    // Row and column records of a sheet pass are handed to the worksheet when the pass ends, so
    // that cells (which come after them) are added to a sheet without row or column records:
    // every cell gets its format from its own XF anyway.
    void FlushRowColRecords();
    // The pending string-valued formula cell receives `text` (when not empty); cleared in any case.
    void SetPendingFormulaText(const std::string& text);
    [[noreturn]] void RaiseEncrypted() const;
    // FILEPASS in the globals: from here on the stream is read decrypted when the default password
    // opens it; otherwise (and at a second FILEPASS) raises "File is encrypted.".
    void DecryptAfterFilePass(TBiffCipherLayout layout);
    // A problem that does not stop the read (a bad cell, a format reference that points nowhere, a
    // record too short for its fields): a line in the workbook's error log (which caps and counts).
    void Warn(const std::string& message);
    // "A1"-style name of a cell of the current worksheet, with the sheet's name.
    std::string CellName(uint32_t row, uint32_t col) const;
    // Adds the worksheet of a BOUNDSHEET record. A name used before gets the first free counter
    // appended, as the workbook would do, but found through an index of the names already given
    // (the workbook's own search compares with every sheet for every counter tried). At most
    // kMaxSheets sheets: a stream that lists more raises EWorkbookReadError.
    TsWorksheet* AddSheet(const std::string& name, bool hidden);
    static constexpr int kMaxSheets = 4096;

    // --- Cell formats ---
    // Appends a cell format built from a font number and a number-format index (the XF records).
    // `normaliseString` takes the format string as the workbook rebuilt it (BIFF2). A format index
    // past the number-format list gives the format no number format (with a log line).
    void AddXF(int fontNumber, uint32_t numFormatIndex, bool normaliseString = false);
    // Stores a format string at an index of the number-format list, extending it as needed.
    void StoreNumFormat(uint32_t index, const std::string& formatString);
    // The workbook font for a font number of the file (FONT records in order), default on failure.
    int WorkbookFontIndex(int fontNumber);
    // FONT of BIFF2 to BIFF4: height 2 (twips), option flags 2 (bit 0 bold, bit 1 italic, bit 2
    // underline, bit 3 struck out), colour index 2 (from BIFF3 on), name as a byte string with an
    // 8-bit length.
    TsFont ReadEarlyFont(bool colourIndex);
    // Keeps a font of the file in file order (BIFF3 to BIFF8); the first is the workbook's default.
    void AddFileFont(TsFont font);
    // Stores a number read from a cell record by `rule`: date/time, text (text format) or number.
    void StoreNumber(TCell* cell, double value, uint32_t xf, TNumberRule rule);
    void ApplyCellFormatting(TCell* cell, uint32_t xf) {
        const int32_t index = XFToFormatIndex(xf);
        // A cell that has the format already (a new cell and the default format) needs no write.
        if (cell != nullptr && cell->FormatIndex == index) return;
        FWorksheet->WriteCellFormatIndex(cell, index);
    }
    // The workbook cell format of an XF; after the first cell of an XF this is one array read.
    int32_t XFToFormatIndex(uint32_t xf) {
        if (xf < FXFInfo.size() && FXFInfo[xf].WorkbookIndex >= 0) return FXFInfo[xf].WorkbookIndex;
        return XFToFormatIndexSlow(xf);
    }
    int32_t XFToFormatIndexSlow(uint32_t xf);

    struct TXFInfo {
        enum TKind : uint8_t { xkNumber, xkDateTime, xkTimeInterval, xkText } Kind = xkNumber;
        bool Classified = false;
        int32_t WorkbookIndex = -1;  // the format's index in the workbook, -1 = not added yet
    };
    // xf must be below the cell-format list's count.
    TXFInfo& XFInfo(uint32_t xf) {
        if (xf < FXFInfo.size() && FXFInfo[xf].Classified) return FXFInfo[xf];
        return XFInfoSlow(xf);
    }
    TXFInfo& XFInfoSlow(uint32_t xf);

    std::string FDecrypted;  // the whole stream decrypted, once a FILEPASS was met
    TsWorksheet* FWorksheet = nullptr;
    int FWorksheetIndex = 0;
    std::string FCodePage;
    TDateMode FDateMode = dm1900;
    TCell* FPendingFormula = nullptr;
    TsWorksheet* FPendingFormulaSheet = nullptr;
    uint32_t FFirstFileFormat = 164;
    std::vector<TsFont> FFonts;        // FONT records in file order (from BIFF3 on: slot 4 is a placeholder)
    bool FDefaultFontSet = false;      // the first FONT record of the file gave the default font
    std::vector<int> FFontMap;         // file font number -> workbook font, -1 = not looked up
    std::unordered_map<std::string, int> FAddedFonts;  // fonts this read added to the workbook
    std::vector<TXFInfo> FXFInfo;      // per XF index
    std::vector<TRow> FPendingRows;    // ROW records of the current sheet pass, in file order
    // The last ROW height converted to workbook units (rows of a sheet mostly share one height).
    int32_t FRowHeightRaw = -1;
    float FRowHeight = 0;
    // Column records of the current pass, one slot per column (ranges are bounded by the
    // format's column count, so a record costs at most that many slots, never more memory).
    std::vector<TCol> FPendingCols;
    std::vector<bool> FPendingColSet;
    std::unordered_set<uint32_t> FMissingXFs;  // cell XF indexes past the XF list, logged once each
    TCol& PendingCol(uint32_t col);  // the column's pending record, created empty
    std::unordered_set<std::string> FSheetKeys;              // sheet names, ASCII letters lower-cased
    std::unordered_map<std::string, uint64_t> FNextCounter;  // per repeated name: next counter to try
};
