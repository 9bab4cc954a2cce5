#pragma once
// The reader base shared by the BIFF8, BIFF5 and BIFF2 readers: record framing over a workbook
// stream held in memory, the two passes of a BIFF5/BIFF8 stream (workbook globals, then one
// substream per sheet), the records whose layout every version shares, and the rules that turn a
// BIFF cell into a cell of the workbook.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/xls/biff_decrypt.h"
#include "workbook/cell.h"
#include "base/errors.h"
#include "workbook/font.h"
#include "workbook/numformat.h"
#include "workbook/serial_date.h"
#include "workbook/spread_reader.h"
#include "workbook/worksheet.h"

// A field read that runs past the end of its record (the record is shorter than its fields). The
// record loop skips such a record with a line in the workbook's error log.
class ERecordTooShort : public EWorkbookReadError {
public:
    ERecordTooShort(size_t expected, size_t found)
        : EWorkbookReadError("expected " + std::to_string(expected) + " bytes, found " + std::to_string(found)) {}
};

// A record whose data goes on in a CONTINUE record is followed by something else.
class EMissingContinue : public EWorkbookReadError {
public:
    using EWorkbookReadError::EWorkbookReadError;
};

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

// Where a preview's sheet pass (TsWorkbook::KeptRows) has read every cell of the kept rows. A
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

// One record of the stream: its id and where it lies (header included). Field reads inside it are
// bounded by its declared size.
struct TBiffRecord {
    uint16_t Id = 0;
    size_t Start = 0;  // position of the record's header
    size_t End = 0;    // end of its data as declared (may lie past the stream's end)
};

class TsSpreadBIFFReader : public TsCustomSpreadReader {
public:
    explicit TsSpreadBIFFReader(TsWorkbook& workbook);

    // Header test shared by BIFF5 and BIFF8: the compound-document signature, then the version's
    // stream test.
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
    // --- Record stream ---
    // Reads a whole BIFF5/BIFF8 workbook stream: globals, then the sheets' substreams in order.
    // The stream may be given as the pieces of memory that hold it, one after the other.
    void InternalReadFromStream(std::string_view stream);
    void InternalReadFromStream(const std::vector<std::string_view>& pieces);
    // Makes the pieces the record stream, positioned at 0.
    void SetStream(const std::vector<std::string_view>& pieces);
    // The record loop of one pass: reads records and hands each to HandleRecord until the pass's
    // EOF or the end of the stream. In a sheet pass an embedded BOF...EOF block (a chart inside
    // the sheet) is skipped as a whole; `sheet` says which records a sheet pass hands on.
    void RunPass(bool globals, TSheetPass sheet = TSheetPass::spAll);
    // A preview of one sheet (TsWorkbook::KeptRows and CellsOfSheet) goes straight to that sheet's
    // substream where the globals say it starts (FSheetStarts), when a BOF record of this version
    // lies there right after an EOF record (the end of the globals or of the sheet before): true
    // when it did. Otherwise the read goes on as a complete read does, through every substream.
    bool JumpToSheet(int index);
    // The stream positions of the sheets' BOF records as the BOUNDSHEET records give them, one per
    // sheet added.
    std::vector<uint32_t> FSheetStarts;
    // Set by a handler: the globals pass returns after the current record, leaving the rest of the
    // globals (the shared string table's CONTINUE records) for JumpToSheet to skip. RunPass(true)
    // reads on from there when the jump cannot be made.
    bool FGlobalsPaused = false;
    // What the record just read (NextRecord) says about its rows, taken in by `stop`: true when a
    // preview's sheet pass may end before it (and no formula of a kept row waits for its text).
    bool PastKeptRows(TKeptRowsStop& stop, uint16_t id);
    // The version's ROW, DBCELL and cell record ids (BIFF3 to BIFF8 here; BIFF2 has its own).
    virtual TRowMark RowMarkOf(uint16_t id) const;
    // The one record iterator of every BIFF version: moves to the record after the current one
    // (CONTINUE records a handler read on its way are visited again, and ignored) and reads its
    // header. False at the end of the stream (fewer than 4 bytes left).
    bool NextRecord(TBiffRecord& record);
    // Makes `record` the next one NextRecord yields again (a substream that starts there).
    void RereadRecord(const TBiffRecord& record) { FNextRecord = record.Start; }
    // Reads the header of the record at the position: its id, and its size, which bounds every
    // field read until the next header. False when fewer than 4 bytes are left in the stream.
    bool ReadRecordHeader(uint16_t& id);
    // Hands a record to HandleRecord. A record shorter than its fields (a field read past its end
    // raises ERecordTooShort) is skipped with a line in the error log, here and nowhere else.
    void HandleRecordBounded(const TBiffRecord& record, bool globals);
    // The BOF record id of the reader's version (BIFF5 and BIFF8: 0x0809).
    uint16_t FBofId = biff::BOF;
    // Handles one record; `globals` tells the pass. Returns nothing; unknown ids are ignored.
    virtual void HandleRecord(uint16_t id, bool globals) = 0;

    bool AtStreamEnd() const { return FPos >= FSize; }
    // Bytes of the current record (or of the CONTINUE record being read) not yet consumed.
    int64_t BytesLeft() const { return static_cast<int64_t>(FRecordEnd) - static_cast<int64_t>(FPos); }
    // Fixed-size reads inside the current record. Reading past the end of the stream raises
    // "Stream read error"; past the end of a record that lies inside the stream, ERecordTooShort.
    uint8_t ReadByte() { char tmp[1]; return static_cast<uint8_t>(*Fetch(1, tmp)); }
    uint16_t ReadWord() {
        char tmp[2];
        auto p = reinterpret_cast<const uint8_t*>(Fetch(2, tmp));
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t ReadDWord() {
        char tmp[4];
        auto p = reinterpret_cast<const uint8_t*>(Fetch(4, tmp));
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    double ReadDouble();
    std::string_view ReadBytes(size_t count);
    void Skip(size_t count);
    // Bytes of data in the CONTINUE records that directly follow the current record (their
    // headers read ahead, the position kept). At most the rest of the stream.
    size_t ContinueBytesAhead() const;
    // True when a CONTINUE record directly follows the current record.
    bool ContinueFollows() const;
    uint8_t ByteAt(size_t pos) const;  // pos < FSize
    // Moves to the end of the current record and reads the next record's header, which must be
    // CONTINUE; otherwise raises EMissingContinue with `message`.
    void NextContinueRecord(const char* message);

    // --- Text ---
    // Byte strings (BIFF5, BIFF2) to UTF-8 in the current code page.
    std::string ConvertByteString(std::string_view bytes) const;
    std::string ReadByteString8();
    std::string ReadByteString16();

    // --- Common records ---
    // Row, column and XF index of a cell record: three words (BIFF3 to BIFF8); BIFF2 overrides
    // ReadRowColXF.
    virtual void ReadRowColXF(uint32_t& row, uint32_t& col, uint32_t& xf);
    void ReadCellHeader(uint32_t& row, uint32_t& col, uint32_t& xf) {
        char tmp[6];
        auto p = reinterpret_cast<const uint8_t*>(Fetch(6, tmp));
        row = static_cast<uint32_t>(p[0] | (p[1] << 8));
        col = static_cast<uint32_t>(p[2] | (p[3] << 8));
        xf = static_cast<uint32_t>(p[4] | (p[5] << 8));
    }
    void ReadBlank();
    void ReadMulBlank();
    void ReadBool();
    void ReadNumber();
    void ReadRKValue();
    void ReadMulRKValues();
    void ReadFormula();
    // LABEL of BIFF3 to BIFF5: row, column, XF index, text as a 16-bit-length byte string.
    void ReadByteLabel();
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
    // BIFF5/BIFF8 FONT record: reads the fields before the font name (size, style) ...
    TsFont ReadFontFields();
    // ... and, once the version's reader has read the name, keeps the font in file order.
    void AddFileFont(TsFont font);
    // Stores a number read from a cell record: date/time, text (text format) or number.
    void StoreNumber(TCell* cell, double value, uint32_t xf, bool textRule);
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

    // Gives `count` contiguous bytes at the position and advances it: a pointer into the piece
    // holding them, or `gather` filled from several pieces. Raises "Stream read error" past the end.
    // The common case (the bytes lie in the piece of the last read) is answered inline.
    const char* Fetch(size_t count, char* gather) {
        if (FPos >= FCurStart && FPos <= FCurEnd && count <= FCurEnd - FPos && FPos + count <= FRecordEnd) {
            const char* p = FCurData + (FPos - FCurStart);
            FPos += count;
            return p;
        }
        return FetchSlow(count, gather);
    }
    const char* FetchSlow(size_t count, char* gather);
    // Raises the error of a read of `count` bytes at the position that leaves the record or the stream.
    void CheckRead(size_t count) const;
    size_t PieceAt(size_t pos);  // also makes that piece the current one

    struct TPiece {
        size_t Start;  // position of the piece's first byte in the stream
        std::string_view Bytes;
    };
    std::vector<TPiece> FPieces;
    size_t FPieceHint = 0;
    // The current piece: stream positions [FCurStart, FCurEnd) at FCurData (empty before a read).
    const char* FCurData = nullptr;
    size_t FCurStart = 0;
    size_t FCurEnd = 0;
    std::string FScratch;  // ReadBytes across pieces
    std::string FDecrypted;  // the whole stream decrypted, once a FILEPASS was met
    size_t FSize = 0;      // stream length
    size_t FPos = 0;
    size_t FRecordStart = 0;  // position of the current record's data
    size_t FRecordEnd = 0;    // its end as declared (may lie past the stream's end)
    size_t FNextRecord = 0;   // where NextRecord reads the next header
    TsWorksheet* FWorksheet = nullptr;
    int FWorksheetIndex = 0;
    std::string FCodePage;
    TDateMode FDateMode = dm1900;
    TCell* FPendingFormula = nullptr;
    TsWorksheet* FPendingFormulaSheet = nullptr;
    uint32_t FFirstFileFormat = 164;
    std::vector<TsFont> FFonts;        // FONT records in file order (BIFF8/5: slot 4 is a placeholder)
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
