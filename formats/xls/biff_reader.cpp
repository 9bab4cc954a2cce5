/*
 * Turns BIFF records into fonts, formats, sheets and cells of the workbook, as the common base of
 * the version readers. SetStream loads the cursor, then RunPass walks the records of the globals
 * or of one sheet and hands them to HandleRecord. Fonts, number formats and XF records are
 * gathered in file order, and their workbook counterparts are looked up or created through cached
 * index maps. Cell records write to FWorksheet at once, while row and column records wait in
 * pending lists until FinishSheet. A formula's text arrives in a later record, so its cell is
 * remembered in between.
 */
#include "formats/xls/biff_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/xls/ole_sectors.h"
#include "formats/xls/stream_error.h"
#include "base/ascii_case.h"
#include "base/charset.h"
#include "base/errors.h"
#include "workbook/number_text.h"
#include "workbook/numformat_builders.h"
#include "workbook/numformat_parser.h"
#include "workbook/workbook.h"

namespace {

// Column ranges of COLINFO and similar records are bounded by the format's column count, so a
// hostile range cannot make one record touch tens of thousands of columns.
uint32_t ClampLastColumn(uint32_t last, uint32_t maxColCount) {
    // maxColCount must be at least 1, or the subtraction wraps and nothing is clamped. With 256
    // columns a last column of 65535 becomes 255.
    return std::min(last, maxColCount - 1);
}

}  // namespace

TsSpreadBIFFReader::TsSpreadBIFFReader(TsWorkbook& workbook) : TsCustomSpreadReader(workbook) {
    // XF records are kept in file order, duplicates included, so an XF index is a list index.
    FCellFormatList = std::make_unique<TsCellFormatList>(true);
}

bool TsSpreadBIFFReader::HasCompoundSignature(std::string_view data) {
    return HasOleSignature(data);
}

void TsSpreadBIFFReader::AddBuiltinNumFormats() {
    // File formats start at 164, so the built-in ones are given 163 as their last index.
    FFirstFileFormat = 164;
    AddBuiltinBiffFormats(FNumFormatList, FWorkbook.FormatSettings, static_cast<int>(FFirstFileFormat) - 1);
}

// The two low bits are flags: bit 1 says the upper 30 bits are a signed integer, otherwise they
// are the top bits of a double; bit 0 says the value was stored times 100. For example, 0xC0E7 has
// both flags set, 0xC0E7 >> 2 is 12345, and the result is 123.45.
double TsSpreadBIFFReader::DecodeRKValue(uint32_t rk) {
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        // The flag bits are masked off so that they do not leak into the mantissa; the low 32 bits
        // of the double are 0. 0x3FF00000 gives 1.0.
        uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    if (rk & 1) value /= 100.0;
    return value;
}

// Excel error codes. A code outside the table (no error value is defined for it) is stored as
// "#N/A", the value that says no valid value is available, in BOOLERR and FORMULA alike.
TsErrorValue TsSpreadBIFFReader::ConvertFromExcelError(uint8_t code) {
    switch (code) {
        case 0x00: return errEmptyIntersection;
        case 0x07: return errDivideByZero;
        case 0x0F: return errWrongType;
        case 0x17: return errIllegalRef;
        case 0x1D: return errWrongName;
        case 0x24: return errOverflow;
        case 0x2A: return errArgError;
        default: return errArgError;
    }
}

// An empty result means the number is not known; ReadCodePage then keeps the code page it had.
std::string TsSpreadBIFFReader::CodePageName(uint16_t codePage) {
    switch (codePage) {
        case 437: case 850: case 852: case 866: case 874:
            return "CP" + std::to_string(codePage);
        case 1200: return "UTF-16LE";
        case 10000: return "MACINTOSH";
        case 32769: return "CP1252";
        default:
            if (codePage >= 1250 && codePage <= 1258) return "CP" + std::to_string(codePage);
            return "";
    }
}

// ---------------------------------------------------------------------------------------------
// Passes over the record stream

void TsSpreadBIFFReader::SetStream(const std::vector<std::string_view>& pieces) {
    FIn.SetPieces(pieces);
    // Raw heights lie between 0 and 0x7FFF, so -1 matches none and the first ROW record has to
    // convert its height.
    FRowHeightRaw = -1;
    FPendingRows.clear();
    FPendingCols.clear();
    FPendingColSet.clear();
}

// Only a record shorter than its fields is forgiven here. Other errors, such as a read past the
// end of the stream, leave the pass and reach the caller.
void TsSpreadBIFFReader::HandleRecordBounded(const TBiffRecord& record, bool globals) {
    try {
        HandleRecord(record.Id, globals);
    } catch (const ERecordTooShort& e) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", record.Id);
        Warn("Record 0x" + std::string(hex) + " at stream offset " + std::to_string(record.Start) +
             " is shorter than its fields (" + e.what() + "); it is skipped.");
    }
}

void TsSpreadBIFFReader::RunPass(bool globals, TSheetPass sheet) {
    // A formula left waiting by an earlier pass must not receive the text of a STRING record in
    // this one.
    FPendingFormula = nullptr;
    int depth = 0;  // BOF...EOF nesting inside the pass
    // A skipped sheet still runs through the loop: its BOF opens the sheet and its BOF and EOF
    // records are counted, but the other records are not handled.
    bool handling = globals || sheet != TSheetPass::spSkip;
    // A preview's sheet pass stops handling records once the kept rows are read.
    const bool firstRows = !globals && FWorkbook.Request().FirstRows != UNASSIGNED_INDEX;
    TKeptRowsStop stop(FWorkbook.Request().FirstRows);
    TBiffRecord record;
    while (FIn.NextRecord(record)) {
        if (biff::IsBof(record.Id) && (depth == 0 || FNestedSubstreams)) {
            // Only the outermost BOF opens a sheet. With nested substreams, a chart inside a sheet
            // raises depth to 2, its records are passed over, its EOF brings depth back to 1, and
            // the sheet goes on until its own EOF.
            if (++depth == 1 && !globals) OpenSheet();
        } else if (record.Id == biff::EOF_) {
            --depth;
            if (globals || depth <= 0) {
                FIn.SkipRecord();
                return;
            }
        } else if (handling && (globals || depth <= 1)) {
            // Records before a sheet's BOF that have no sheet yet say nothing about its rows.
            if (firstRows && FWorksheet != nullptr && PastKeptRows(stop, record.Id)) {
                // A kept-rows pass ends right here, before the sheet's EOF. Other passes go on
                // with handling switched off, so the nesting is still counted and they end at the
                // EOF.
                if (sheet == TSheetPass::spKeptRows) return;
                handling = false;
                continue;
            }
            HandleRecordBounded(record, globals);
            // A handler can set FGlobalsPaused to end the globals pass early; it is tested after
            // each handled record, so the record that set it is finished first.
            if (globals && FGlobalsPaused) return;
        }
    }
}

void TsSpreadBIFFReader::ReadSheet(TSheetPass sheet) {
    RunPass(false, sheet);
    FinishSheet();
}

void TsSpreadBIFFReader::FinishSheet() {
    // The pending rows and columns are written before FixCols and FixRows so that both work on a
    // sheet that already has them. A sheet must be current, since FWorksheet is dereferenced.
    FlushRowColRecords();
    FixCols(*FWorksheet);
    FixRows(*FWorksheet);
}

// Tells whether the record with this id lies behind the rows a preview keeps. The row is peeked,
// not read, so a record that is still wanted reaches its handler with the position unchanged.
bool TsSpreadBIFFReader::PastKeptRows(TKeptRowsStop& stop, uint16_t id) {
    TRowMark mark = RowMarkOf(id);
    uint32_t row = 0;
    if (mark == TRowMark::rmRow || mark == TRowMark::rmCell) {
        // The row is the record's first field; a record too short for it says nothing.
        uint16_t first = 0;
        if (FIn.PeekWord(first))
            row = first;
        else
            mark = TRowMark::rmNone;
    }
    if (!stop.EndsBefore(mark, row)) return false;
    // A formula of a kept row whose text is still to come (in a STRING record) keeps the pass going.
    return FPendingFormula == nullptr || FPendingFormulaSheet != FWorksheet ||
           !FWorksheet->KeepsRow(FPendingFormula->Row);
}

// Sorts record ids by what they say about rows. Ids not listed give rmNone, STRING among them,
// because it belongs to the formula before it and holds no row.
TRowMark TsSpreadBIFFReader::RowMarkOf(uint16_t id) const {
    constexpr uint16_t kFormula3 = 0x0206, kFormula4 = 0x0406;
    switch (id) {
        case biff::ROW: return TRowMark::rmRow;
        case biff::DBCELL: return TRowMark::rmBlockEnd;
        case biff::BLANK:
        case biff::NUMBER:
        case biff::LABEL:
        case biff::BOOLERR:
        case biff::RK:
        case biff::FORMULA:
        case kFormula3:
        case kFormula4:
        case biff::MULRK:
        case biff::MULBLANK:
        case biff::RSTRING:
        case biff::LABELSST: return TRowMark::rmCell;
        default: return TRowMark::rmNone;
    }
}

// ---------------------------------------------------------------------------------------------
// Text

std::string TsSpreadBIFFReader::ConvertByteString(std::string_view bytes) const {
    // A code page named by the file is applied as it is, without trying UTF-8 first.
    if (!FCodePage.empty()) return ConvertToUtf8(bytes, FCodePage);
    // No known code page: UTF-8 stays as it is; other bytes are taken as Windows-1252, the code
    // page such files were usually written in, so the workbook never holds invalid UTF-8.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return ConvertToUtf8(bytes, "CP1252");
}

// The length in front counts bytes, not characters, so the text may come out with a different
// length after conversion.
std::string TsSpreadBIFFReader::ReadByteString8() {
    const uint8_t len = ReadByte();
    return ConvertByteString(FIn.ReadBytes(len));
}

std::string TsSpreadBIFFReader::ReadByteString16() {
    const uint16_t len = ReadWord();
    return ConvertByteString(FIn.ReadBytes(len));
}

// ---------------------------------------------------------------------------------------------
// Cell formats

void TsSpreadBIFFReader::StoreNumFormat(uint32_t index, const std::string& formatString) {
    // Gaps are filled with empty strings, which AddXF takes as no number format: with 164 entries,
    // index 170 grows the list to 171 and leaves 164 to 169 empty. A repeated index replaces the
    // earlier string.
    if (index >= FNumFormatList.size()) FNumFormatList.resize(static_cast<size_t>(index) + 1);
    FNumFormatList[index] = formatString;
}

TsFont TsSpreadBIFFReader::ReadEarlyFont(bool colourIndex) {
    TsFont font;
    // Heights are in twentieths of a point, so 200 gives a 10 point font.
    font.Size = ReadWord() / 20.0f;
    const uint16_t options = ReadWord();
    // The colour index is read only to bring the position to the font name; the font is always
    // black.
    if (colourIndex) ReadWord();
    font.FontName = ReadByteString8();
    if (options & 0x01) font.Style |= fssBold;
    if (options & 0x02) font.Style |= fssItalic;
    if (options & 0x04) font.Style |= fssUnderline;
    if (options & 0x08) font.Style |= fssStrikeOut;
    font.Color = scBlack;
    return font;
}

void TsSpreadBIFFReader::AddFileFont(TsFont font) {
    // The first font of the file becomes the workbook's default font; later ones leave it alone.
    if (!FDefaultFontSet) {
        FWorkbook.SetDefaultFont(font.FontName, font.Size);
        FDefaultFontSet = true;
    }
    FFonts.push_back(std::move(font));
    // The placeholder keeps list index and file font number equal: the fourth font sits at index
    // 3, the placeholder at 4, and the fifth font at 5, which is the number XF records use for it.
    if (FFonts.size() == 4) FFonts.emplace_back();  // there is no font number 4
}

// Maps a font number of the file to a font index of the workbook, on first use, and remembers it
// in FFontMap, where -1 means not mapped yet. A number outside the list gives 0, the default font.
int TsSpreadBIFFReader::WorkbookFontIndex(int fontNumber) {
    if (fontNumber < 0 || fontNumber >= static_cast<int>(FFonts.size())) return 0;
    if (FFontMap.size() < FFonts.size()) FFontMap.resize(FFonts.size(), -1);
    int& mapped = FFontMap[static_cast<size_t>(fontNumber)];
    if (mapped < 0) {
        const TsFont& f = FFonts[static_cast<size_t>(fontNumber)];
        if (f.FontName.empty()) {
            mapped = 0;  // the placeholder for the missing font 4
        } else {
            // A built-in font of the workbook, else one this read added before, else a new one.
            // The index of added fonts keeps this linear however many FONT records a file has.
            for (int i = 0; i < FWorkbook.GetBuiltinFontCount() && mapped < 0; ++i)
                if (SameFont(*FWorkbook.GetFont(i), f)) mapped = i;
            if (mapped < 0) {
                // The key joins the compared properties with NUL characters so that neighbouring
                // numbers cannot run together: size 1 with style 12 stays distinct from size 11
                // with style 2. The name is lowercased, so names that differ only in ASCII case
                // share one font.
                std::string key = AsciiLower(f.FontName);
                key += '\0' + std::to_string(f.Size) + '\0' + std::to_string(f.Style) + '\0' +
                       std::to_string(f.Color) + '\0' + std::to_string(f.Position);
                // One lookup both finds and reserves the entry; AddFont runs only when the key is
                // new, and its index replaces the 0.
                auto [it, added] = FAddedFonts.emplace(key, 0);
                if (added) it->second = FWorkbook.AddFont(f);
                mapped = it->second;
            }
        }
    }
    return mapped;
}

// Builds a cell format from an XF record and appends it on every path, even when its number format
// is missing. Dropping one would shift the index of each XF after it, and cells refer to XFs by
// index.
void TsSpreadBIFFReader::AddXF(int fontNumber, uint32_t numFormatIndex, bool normaliseString) {
    TsCellFormat fmt;
    InitFormatRecord(fmt);
    fmt.ID = FCellFormatList->Count();
    int font = WorkbookFontIndex(fontNumber);
    // Index 0 is the default font, so it is not marked as used.
    if (font > 0) {
        fmt.FontIndex = font;
        fmt.SetUsed(uffFont, true);
    }
    if (numFormatIndex >= FNumFormatList.size()) {
        Warn("XF " + std::to_string(fmt.ID) + " refers to number format " + std::to_string(numFormatIndex) +
             ", which the file does not define; it is read as General.");
        FCellFormatList->Add(fmt);
        return;
    }
    const std::string& str = FNumFormatList[numFormatIndex];
    // With normaliseString set, the General test is left out here, and the kind reported by the
    // workbook decides below whether the number format counts as used.
    const bool general = normaliseString ? false : (numFormatIndex == 0 || AsciiEqualsIgnoreCase(str, "General"));
    if (!general && !str.empty()) {
        int index = FWorkbook.AddNumberFormat(str);
        if (const TsNumFormatParams* params = FWorkbook.GetNumberFormat(index)) {
            fmt.NumberFormatIndex = index;
            fmt.NumberFormat = params->NumFormat();
            fmt.NumberFormatStr = normaliseString ? params->NumFormatStr() : str;
            // BIFF2 marks the number format as used only when it is not the General kind.
            if (!normaliseString || fmt.NumberFormat != nfGeneral) fmt.SetUsed(uffNumberFormat, true);
        }
    }
    FCellFormatList->Add(fmt);
}

// Finds out once per XF how numbers in its cells are to be stored and caches the answer. xf must
// be below the format count; callers check this first, because the format is fetched without a
// further test.
TsSpreadBIFFReader::TXFInfo& TsSpreadBIFFReader::XFInfoSlow(uint32_t xf) {
    if (FXFInfo.size() <= xf) FXFInfo.resize(static_cast<size_t>(FCellFormatList->Count()));
    TXFInfo& info = FXFInfo[xf];
    if (!info.Classified) {
        const TsCellFormat* fmt = FCellFormatList->Items(static_cast<int>(xf));
        TsNumberFormat nf = nfGeneral;
        std::string str;
        // Without a number format in use, the kind stays General with an empty string.
        if (fmt->IsUsed(uffNumberFormat)) {
            nf = fmt->NumberFormat;
            str = fmt->NumberFormatStr;
        }
        // The decision depends only on the format, so it is made once per XF.
        if (nf >= nfShortDateTime && nf <= nfLongTimeAM) {
            // The range test relies on the date and time kinds standing next to each other in
            // TsNumberFormat; one added outside that run falls through to the parser below.
            info.Kind = TXFInfo::xkDateTime;
        } else if (nf == nfTimeInterval) {
            info.Kind = TXFInfo::xkTimeInterval;
        } else {
            // Formats outside the ready-made kinds are judged by their string, so a custom pattern
            // with date or time parts is still recognised. Text is considered only once the parser
            // has ruled out a date.
            TsNumFormatParser parser(str, FWorkbook.FormatSettings);
            if (parser.Status() == psOK && parser.IsDateTimeFormat())
                info.Kind = TXFInfo::xkDateTime;
            else if (nf == nfText)
                info.Kind = TXFInfo::xkText;
            else
                info.Kind = TXFInfo::xkNumber;
        }
        info.Classified = true;
    }
    return info;
}

int32_t TsSpreadBIFFReader::XFToFormatIndexSlow(uint32_t xf) {
    if (xf >= static_cast<uint32_t>(FCellFormatList->Count())) {
        // One bad reference never refuses the workbook: the default format, said once per index
        // (a file without any XF record means the default format everywhere).
        if (FCellFormatList->Count() > 0 && FMissingXFs.insert(xf).second)
            Warn("XF index " + std::to_string(xf) + " does not exist; the default format is used.");
        return 0;
    }
    TXFInfo& info = XFInfo(xf);
    // A format enters the workbook when the first cell, row or column uses it, so XFs that nothing
    // refers to add nothing. A negative index means not added yet.
    if (info.WorkbookIndex < 0)
        info.WorkbookIndex = FWorkbook.AddCellFormat(*FCellFormatList->Items(static_cast<int>(xf)));
    return info.WorkbookIndex;
}

// The cell's number format comes from its XF (ApplyCellFormatting), so the value is stored with
// the plain writers.
void TsSpreadBIFFReader::StoreNumber(TCell* cell, double value, uint32_t xf, TNumberRule rule) {
    // An XF index without a format reads as a plain number.
    const TXFInfo::TKind kind = rule != TNumberRule::nrNumber && xf < static_cast<uint32_t>(FCellFormatList->Count())
                                    ? XFInfo(xf).Kind
                                    : TXFInfo::xkNumber;
    switch (kind) {
        case TXFInfo::xkDateTime:
            FWorksheet->WriteDateTime(cell, ConvertExcelDateTimeToDateTime(value, FDateMode));
            break;
        case TXFInfo::xkTimeInterval:
            // An interval is a length of time in days, so the 1900 or 1904 base does not apply and
            // the value is stored unconverted: 1.5 is 36 hours.
            FWorksheet->WriteDateTime(cell, value);
            break;
        case TXFInfo::xkText:
            if (rule == TNumberRule::nrDateTimeOrText) {
                FWorksheet->WriteText(cell, GeneralFormatFloat(value, FWorkbook.FormatSettings));
                break;
            }
            // Reached under nrDateTime, the rule for formula results: a number in a text-formatted
            // cell stays a number there, while NUMBER and RK values become text.
            [[fallthrough]];
        case TXFInfo::xkNumber:
            FWorksheet->WriteNumber(cell, value);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Common records

void TsSpreadBIFFReader::ReadRowColXF(uint32_t& row, uint32_t& col, uint32_t& xf) { ReadCellHeader(row, col, xf); }

void TsSpreadBIFFReader::PutNumber(const TCellAt& at, double value, TNumberRule rule) {
    TCell* cell = FWorksheet->AddCell(at.Row, at.Col);
    StoreNumber(cell, value, at.XF, rule);
    ApplyCellFormatting(cell, at.XF);
}

void TsSpreadBIFFReader::PutText(const TCellAt& at, const std::string& text, const TsRichTextParams& runs) {
    TCell* cell = FWorksheet->AddCell(at.Row, at.Col);
    FWorksheet->WriteText(cell, text, runs);
    ApplyCellFormatting(cell, at.XF);
}

// Handles the sheet records whose layout the readers share. False means that the id is none of
// these and that nothing was read, so the caller can try its own records.
bool TsSpreadBIFFReader::HandleSharedSheetRecord(uint16_t id) {
    switch (id) {
        case biff::BLANK: ReadBlank(); return true;
        case biff::NUMBER: ReadNumber(); return true;
        case biff::LABEL: ReadLabel(); return true;
        case biff::BOOLERR: ReadBool(); return true;
        case biff::RK: ReadRKValue(); return true;
        case biff::STRING: SetPendingFormulaText(ReadText16(nullptr)); return true;
        case biff::ROW: ReadRowInfo(); return true;
        case biff::COLINFO: ReadColInfo(); return true;
        case biff::DEFCOLWIDTH: ReadDefColWidth(); return true;
        default: return false;
    }
}

void TsSpreadBIFFReader::PutBlank(const TCellAt& at) {
    TCell* cell = FWorksheet->AddCell(at.Row, at.Col);
    FWorksheet->WriteBlank(cell);
    ApplyCellFormatting(cell, at.XF);
}

void TsSpreadBIFFReader::ReadBlank() { PutBlank(ReadCellAt()); }

template <class TPut>
void TsSpreadBIFFReader::ReadMulCells(int64_t valueBytes, TPut put) {
    TCellAt at;
    at.Row = ReadWord();
    at.Col = ReadWord();
    // The record ends with a 2-byte last column that must not be taken for a cell, so the loop
    // needs more than one cell plus those 2 bytes no longer counts: it runs while more than 2 +
    // valueBytes are left. Three RK cells leave 20 bytes after the row and column, then 14, 8 and
    // 2, where it stops. put must read exactly valueBytes.
    for (; BytesLeft() > 2 + valueBytes; ++at.Col) {
        at.XF = ReadWord();
        put(at);
    }
}

void TsSpreadBIFFReader::ReadMulBlank() {
    ReadMulCells(0, [this](const TCellAt& at) { PutBlank(at); });
}

void TsSpreadBIFFReader::ReadBool() {
    const TCellAt at = ReadCellAt();
    const uint8_t value = ReadByte();
    const uint8_t isError = ReadByte();
    // The cell is added after all fields are read, so a record that is too short leaves no empty
    // cell behind. An isError other than 0 or 1 stores no value, only the format.
    TCell* cell = FWorksheet->AddCell(at.Row, at.Col);
    if (isError == 0)
        FWorksheet->WriteBoolValue(cell, value != 0);
    else if (isError == 1)
        FWorksheet->WriteErrorValue(cell, ConvertFromExcelError(value));
    ApplyCellFormatting(cell, at.XF);
}

void TsSpreadBIFFReader::ReadNumber() {
    const TCellAt at = ReadCellAt();
    // The double is read before PutNumber is entered, so a short record fails before a cell is
    // added.
    PutNumber(at, ReadDouble(), TNumberRule::nrDateTimeOrText);
}

void TsSpreadBIFFReader::ReadRKValue() {
    const TCellAt at = ReadCellAt();
    PutNumber(at, DecodeRKValue(ReadDWord()), TNumberRule::nrDateTimeOrText);
}

void TsSpreadBIFFReader::ReadMulRKValues() {
    // The callback reads the 4-byte value itself, which works because ReadMulCells has just read
    // the XF in front of it.
    ReadMulCells(4, [this](const TCellAt& at) {
        PutNumber(at, DecodeRKValue(ReadDWord()), TNumberRule::nrDateTimeOrText);
    });
}

void TsSpreadBIFFReader::ReadLabel() {
    const TCellAt at = ReadCellAt();
    TsRichTextParams runs;
    const std::string text = ReadText16(&runs);
    PutText(at, text, runs);
}

// Bytes 6 and 7 both 0xFF: byte 0 is the kind (0 string in a STRING record that follows,
// 1 boolean, 2 error, 3 empty) and byte 2 the value; otherwise the 8 bytes are a double.
void TsSpreadBIFFReader::StoreFormulaResult(TCell* cell, std::string_view result, uint32_t xf) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(result[i]); };
    // No ordinary number is mistaken for this marker: as a double, 0xFFFF in the top bytes is a
    // NaN.
    if (byte(6) == 0xFF && byte(7) == 0xFF) {
        switch (byte(0)) {
            case 0:
                // Nothing is written yet. The cell and its sheet are remembered together, and
                // SetPendingFormulaText stores the text when the STRING record arrives.
                FPendingFormula = cell;
                FPendingFormulaSheet = FWorksheet;
                break;
            case 1: FWorksheet->WriteBoolValue(cell, byte(2) == 1); break;
            case 2: FWorksheet->WriteErrorValue(cell, ConvertFromExcelError(byte(2))); break;
            case 3: FWorksheet->WriteBlank(cell); break;
            default: break;
        }
    } else {
        double value;
        std::memcpy(&value, result.data(), sizeof value);
        StoreNumber(cell, value, xf, TNumberRule::nrDateTime);
    }
}

void TsSpreadBIFFReader::SetPendingFormulaText(const std::string& text) {
    if (FPendingFormula != nullptr && FPendingFormulaSheet != nullptr && !text.empty())
        FPendingFormulaSheet->WriteText(FPendingFormula, text);
    // The wait ends even when the text was empty, so a second STRING record cannot overwrite the
    // cell.
    FPendingFormula = nullptr;
    FPendingFormulaSheet = nullptr;
}

void TsSpreadBIFFReader::ReadCodePage() {
    std::string name = CodePageName(ReadWord());
    if (!name.empty()) FCodePage = name;
}

// A number other than 0 (1900 system) or 1 (1904 system) is one bad record: it is skipped with a
// line in the error log, and the date mode stays what it was.
void TsSpreadBIFFReader::ReadDateMode() {
    const uint16_t mode = ReadWord();
    if (mode > 1) {
        Warn("Unknown date mode number " + std::to_string(mode) + "; the DATEMODE record is skipped.");
        return;
    }
    FDateMode = mode == 0 ? dm1900 : dm1904;
}

void TsSpreadBIFFReader::RaiseEncrypted() const { throw EFileEncrypted(); }

// Called while the FILEPASS record is current: swaps the stream for a decrypted copy and carries
// on at the same place, or raises EFileEncrypted when the default password does not open it. A
// second FILEPASS after a decryption is refused.
void TsSpreadBIFFReader::DecryptAfterFilePass(TBiffCipherLayout layout) {
    if (!FDecrypted.empty()) RaiseEncrypted();
    // SetStream resets the cursor, so position, record bounds and next record are saved first.
    // They stay valid for the new stream because decryption works in place and moves no byte.
    const TBiffCursorMark mark = FIn.Mark();
    const size_t next = FIn.NextRecordPos();
    // RecordStart points at the data, 4 bytes behind the record's header; the test keeps the
    // subtraction below from wrapping.
    if (mark.RecordStart < 4) RaiseEncrypted();
    std::string stream = FIn.Bytes();
    if (!DecryptWithDefaultPassword(stream, mark.RecordStart - 4, layout)) RaiseEncrypted();
    // The string must be in its final home before the cursor takes a view of it, and FDecrypted
    // must then stay untouched for as long as the cursor reads.
    FDecrypted = std::move(stream);
    SetStream({std::string_view(FDecrypted)});
    FIn.Restore(mark);
    FIn.SetNextRecordPos(next);
}

void TsSpreadBIFFReader::Warn(const std::string& message) { FWorkbook.AddErrorMsg(message); }

std::string TsSpreadBIFFReader::CellName(uint32_t row, uint32_t col) const {
    std::string letters;
    // Column letters have no zero digit, hence the c - 1 in both steps. Column 27 starts with c =
    // 28, gives B, goes on with c = 1, gives A, and ends as AB. The 64-bit counter keeps the + 1
    // from wrapping for the largest column.
    for (uint64_t c = static_cast<uint64_t>(col) + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    std::string name = letters + std::to_string(static_cast<uint64_t>(row) + 1);
    return FWorksheet != nullptr ? "cell " + name + " of sheet \"" + FWorksheet->Name() + "\"" : "cell " + name;
}

// Adds a sheet under a name not yet taken, comparing without regard to ASCII case. A second "Data"
// becomes "Data1" and a third "Data2"; numbers that are already in use are stepped over.
TsWorksheet* TsSpreadBIFFReader::AddSheet(const std::string& name, bool hidden) {
    if (FWorkbook.GetWorksheetCount() >= kMaxSheets)
        throw EWorkbookReadError("The workbook lists more than " + std::to_string(kMaxSheets) + " sheets.");
    std::string wanted = name;
    const std::string key = AsciiLower(name);
    if (!name.empty() && FSheetKeys.count(key) != 0) {
        // The next number is kept per name, so a file with many equal names does not search from 1
        // again for each sheet.
        uint64_t& counter = FNextCounter[key];
        if (counter == 0) counter = 1;
        while (FSheetKeys.count(key + std::to_string(counter)) != 0) ++counter;
        wanted = name + std::to_string(counter);
        ++counter;
    }
    TsWorksheet* sheet = FWorkbook.AddWorksheet(wanted, true);
    // The key comes from the name the sheet really got, which need not be the one asked for.
    FSheetKeys.insert(AsciiLower(sheet->Name()));
    if (hidden) sheet->Options |= soHidden;
    return sheet;
}

void TsSpreadBIFFReader::ReadRowInfo() {
    uint32_t row = ReadWord();
    ReadWord();  // first column
    ReadWord();  // last column + 1
    // The low 15 bits are the height in twentieths of a point, so 300 is 15 points; the top bit is
    // a flag and is dropped.
    uint16_t height = ReadWord() & 0x7FFF;
    ReadDWord();  // reserved
    uint32_t options = ReadDWord();
    TRow data;
    data.Row = row;
    // Neighbouring rows often share a height, so the last conversion is reused while the raw value
    // stays the same.
    if (height != FRowHeightRaw) {
        FRowHeight = static_cast<float>(FWorkbook.ConvertUnits(height / 20.0, suPoints, FWorkbook.Units));
        FRowHeightRaw = height;
    }
    data.Height = FRowHeight;
    data.SizeType = (options & 0x40) ? rhtCustom : rhtAuto;
    uint32_t xf = (options >> 16) & 0x0FFF;
    // Bit 0x80 says that the row has a format of its own. XF 15 is the default cell format and
    // counts as none.
    data.FormatIndex = ((options & 0x80) && xf != 15) ? XFToFormatIndex(xf) : 0;
    if (options & 0x20) data.RowColOptions |= croHidden;
    const bool differs = std::fabs(data.Height - FWorksheet->DefaultRowHeight) > 0.01;
    // Rows that match the defaults are not kept; a row is stored only for its height, format or
    // hidden state.
    if (differs || data.FormatIndex > 0 || data.RowColOptions != 0) FPendingRows.push_back(data);
}

// Gives the pending entry of a column, growing both lists together and starting a fresh entry on
// first use. The reference holds only until the next call, which may move the list.
TCol& TsSpreadBIFFReader::PendingCol(uint32_t col) {
    if (FPendingCols.size() <= col) {
        FPendingCols.resize(static_cast<size_t>(col) + 1);
        FPendingColSet.resize(static_cast<size_t>(col) + 1, false);
    }
    if (!FPendingColSet[col]) {
        FPendingColSet[col] = true;
        FPendingCols[col] = TCol();
        FPendingCols[col].Col = col;
    }
    return FPendingCols[col];
}

// Writes the pending rows and columns to the current sheet and empties the lists, so it must run
// before another sheet becomes current. Columns that were skipped when the list grew have no set
// flag and are passed over.
void TsSpreadBIFFReader::FlushRowColRecords() {
    for (const TRow& row : FPendingRows) FWorksheet->WriteRowInfo(row.Row, row);
    for (size_t c = 0; c < FPendingCols.size(); ++c)
        if (FPendingColSet[c]) FWorksheet->WriteColInfo(static_cast<uint32_t>(c), FPendingCols[c]);
    FPendingRows.clear();
    FPendingCols.clear();
    FPendingColSet.clear();
}

void TsSpreadBIFFReader::ReadColInfo() {
    uint32_t first = ReadWord();
    uint32_t last = ReadWord();
    // A last column of 256 is accepted as 255, the last column of a 256-column sheet.
    if (last == 256) last = 255;
    last = ClampLastColumn(last, FLimitations.MaxColCount);
    uint16_t width = ReadWord();
    uint32_t xf = ReadWord();
    uint16_t options = ReadWord();
    TCol data;
    // Widths are in 1/256 of a character, so 2560 is 10 characters.
    data.Width = static_cast<float>(FWorkbook.ConvertUnits(width / 256.0, suChars, FWorkbook.Units));
    data.SizeType = std::fabs(data.Width - FWorksheet->DefaultColWidth) > 0.01 ? cwtCustom : cwtDefault;
    data.FormatIndex = XFToFormatIndex(xf);
    // A range whose first column lies beyond the clamped last one does nothing. When records
    // overlap, the later one replaces the whole pending entry of a column.
    for (uint32_t c = first; c <= last; ++c) {
        TCol colData = data;
        colData.Col = c;
        colData.RowColOptions = (options & 1) ? static_cast<uint32_t>(croHidden) : 0u;
        if (colData.SizeType == cwtCustom || colData.FormatIndex > 0 || (options & 1))
            PendingCol(c) = colData;
    }
}

void TsSpreadBIFFReader::ReadDefColWidth() {
    uint16_t width = ReadWord();
    // Unlike COLINFO, this record gives whole characters, so the width is not divided by 256.
    FWorksheet->WriteDefaultColWidth(width, suChars);
}
