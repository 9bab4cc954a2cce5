#pragma once
// Reader of Excel 97-2003 workbooks (BIFF8): the "Workbook" stream of a compound document, with
// Unicode strings (compressed or UTF-16, split across CONTINUE records) and a shared string table.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/xls/biff58_reader.h"

class TsSpreadBIFF8Reader : public TsSpreadBIFF58Reader {
public:
    explicit TsSpreadBIFF8Reader(TsWorkbook& workbook)
        : TsSpreadBIFF58Reader(workbook, {"Workbook", TBiffCipherLayout::bclBiff8, true, true}) {}

    // A compound document with a "Workbook" stream (its name in any case), or with an
    // "EncryptedPackage" stream (a password-protected XLSX, which ReadFromStream then reports as encrypted).
    static bool CheckFileFormat(std::string_view data);
    void ReadFromStream(std::string_view data) override;

protected:
    // SST and LABELSST, then the records BIFF5 and BIFF8 share.
    void HandleRecord(uint16_t id, bool globals) override;
    std::string ReadText8() override { return ReadString8bitLen(); }
    std::string ReadText16(TsRichTextParams* runs) override { return ReadString16bitLen(runs); }
    // The text as a Unicode string with a 16-bit length (without run and phonetic fields), then
    // a 16-bit count and (first character, font number) two words each per run.
    void ReadRString() override;

private:
    // Reads a Unicode string of `count` characters (option byte first), following CONTINUE
    // records, and appends it to `out` as UTF-8 (decoded straight from the record bytes);
    // `runs` receives the formatting runs when the string carries them.
    // `withExtras` = false for strings without run and phonetic fields (RSTRING).
    void ReadWideString(uint32_t count, TsRichTextParams* runs, std::string& out, bool withExtras = true,
                        const char* continueMessage = nullptr);
    std::string ReadString(uint32_t count, TsRichTextParams* runs);
    std::string ReadString8bitLen();
    std::string ReadString16bitLen(TsRichTextParams* runs = nullptr);

    void ReadSST();
    void ReadLabelSST();

    // The shared strings, one after another in one buffer: entry i is
    // FSSTText[FSSTStart[i] .. FSSTStart[i + 1]). Text cells point into it (the sheets hold it).
    std::shared_ptr<std::string> FSSTText = std::make_shared<std::string>();
    TsWorksheet* FSSTHolder = nullptr;  // the last sheet given the buffer
    std::vector<size_t> FSSTStart{0};
    size_t SSTCount() const { return FSSTStart.size() - 1; }
    std::unordered_map<uint32_t, TsRichTextParams> FSSTRuns;
    bool FSSTRead = false;
    // Reads strings at the position until the table holds `count` of them or ends.
    void ReadSSTStrings(size_t count);
    // A preview (TsReadRequest::FirstRows) reads the table only as far as the kept cells ask: the
    // strings up to `index`, read from where the table's reading stopped (FSSTCursor), the
    // position of the record being read kept.
    void ReadSSTUpTo(uint32_t index);
    // Room for `bytes` more bytes in the buffer, which moves to a larger one when it must: cells
    // point into the old one, which the sheets holding it keep.
    void SSTRoom(size_t bytes);
    TBiffCursorMark FSSTCursor;
    bool FSSTAsNeeded = false;  // the table is read as cells ask for strings
    bool FSSTEnded = true;      // no more strings to read (no table, or its end reached)
    uint32_t FSSTDeclared = 0;  // the count of strings the table declares
};
