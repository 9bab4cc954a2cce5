#include "formats/xls/biff_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/xls/ole_sectors.h"
#include "formats/xls/stream_error.h"
#include "workbook/ascii_case.h"
#include "workbook/charset.h"
#include "workbook/errors.h"
#include "workbook/number_text.h"
#include "workbook/numformat_builders.h"
#include "workbook/numformat_parser.h"
#include "workbook/workbook.h"

namespace {

// Column ranges of COLINFO and similar records are bounded by the format's column count, so a
// hostile range cannot make one record touch tens of thousands of columns.
uint32_t ClampLastColumn(uint32_t last, uint32_t maxColCount) {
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
    FFirstFileFormat = 164;
    AddBuiltinBiffFormats(FNumFormatList, FWorkbook.FormatSettings, static_cast<int>(FFirstFileFormat) - 1);
}

double TsSpreadBIFFReader::DecodeRKValue(uint32_t rk) {
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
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
// Record stream

void TsSpreadBIFFReader::SetStream(const std::vector<std::string_view>& pieces) {
    FPieces.clear();
    FSize = 0;
    for (std::string_view piece : pieces) {
        if (piece.empty()) continue;
        FPieces.push_back(TPiece{FSize, piece});
        FSize += piece.size();
    }
    FPieceHint = 0;
    FCurData = nullptr;
    FCurStart = FCurEnd = 0;
    FRowHeightRaw = -1;
    FPos = 0;
    FRecordStart = 0;
    FRecordEnd = 0;
    FNextRecord = 0;
    FPendingRows.clear();
    FPendingCols.clear();
    FPendingColSet.clear();
}

// Index of the piece holding stream position `pos` (< FSize). Reading moves forward, so the
// piece of the last read or the next one is nearly always the answer.
size_t TsSpreadBIFFReader::PieceAt(size_t pos) {
    auto holds = [&](size_t i) {
        return i < FPieces.size() && pos >= FPieces[i].Start && pos - FPieces[i].Start < FPieces[i].Bytes.size();
    };
    if (!holds(FPieceHint)) {
        if (holds(FPieceHint + 1)) {
            ++FPieceHint;
        } else {
            auto it = std::upper_bound(FPieces.begin(), FPieces.end(), pos,
                                       [](size_t p, const TPiece& piece) { return p < piece.Start; });
            FPieceHint = static_cast<size_t>(it - FPieces.begin()) - 1;
        }
    }
    const TPiece& piece = FPieces[FPieceHint];
    FCurData = piece.Bytes.data();
    FCurStart = piece.Start;
    FCurEnd = piece.Start + piece.Bytes.size();
    return FPieceHint;
}

void TsSpreadBIFFReader::CheckRead(size_t count) const {
    // Past the end of a record that lies inside the stream: the record is too short. A record
    // that runs past the end of the stream fails like any read past the stream's end.
    if ((FPos > FRecordEnd || count > FRecordEnd - FPos) && FRecordEnd <= FSize)
        throw ERecordTooShort(FPos - std::min(FPos, FRecordStart) + count, FRecordEnd - FRecordStart);
    if (FPos > FSize || count > FSize - FPos) throw EStreamError(kStreamReadError);
}

const char* TsSpreadBIFFReader::FetchSlow(size_t count, char* gather) {
    CheckRead(count);
    if (count == 0) return gather;
    size_t i = PieceAt(FPos);
    size_t offset = FPos - FPieces[i].Start;
    FPos += count;
    if (offset + count <= FPieces[i].Bytes.size()) return FPieces[i].Bytes.data() + offset;
    for (size_t done = 0; done < count; ++i, offset = 0) {
        size_t n = std::min(count - done, FPieces[i].Bytes.size() - offset);
        std::memcpy(gather + done, FPieces[i].Bytes.data() + offset, n);
        done += n;
    }
    return gather;
}

double TsSpreadBIFFReader::ReadDouble() {
    char tmp[8];
    double value;
    std::memcpy(&value, Fetch(8, tmp), sizeof value);
    return value;
}

// The view stays valid until the next ReadBytes.
std::string_view TsSpreadBIFFReader::ReadBytes(size_t count) {
    if (FPos >= FCurStart && FPos <= FCurEnd && count <= FCurEnd - FPos && FPos + count <= FRecordEnd) {
        const char* p = FCurData + (FPos - FCurStart);
        FPos += count;
        return std::string_view(p, count);
    }
    CheckRead(count);
    size_t i = count > 0 ? PieceAt(FPos) : 0;
    if (count > 0 && FPos - FPieces[i].Start + count > FPieces[i].Bytes.size()) FScratch.resize(count);
    const char* p = Fetch(count, FScratch.data());
    return std::string_view(p, count);
}

void TsSpreadBIFFReader::Skip(size_t count) {
    CheckRead(count);
    FPos += count;
}

bool TsSpreadBIFFReader::ReadRecordHeader(uint16_t& id) {
    if (FPos > FSize || FSize - FPos < 4) return false;
    FRecordStart = FPos;
    FRecordEnd = FPos + 4;
    char tmp[4];
    const auto p = reinterpret_cast<const uint8_t*>(Fetch(4, tmp));
    id = static_cast<uint16_t>(p[0] | (p[1] << 8));
    const size_t size = static_cast<size_t>(p[2] | (p[3] << 8));
    FRecordStart = FPos;
    FRecordEnd = FPos + size;
    return true;
}

uint8_t TsSpreadBIFFReader::ByteAt(size_t pos) const {
    auto it = std::upper_bound(FPieces.begin(), FPieces.end(), pos,
                               [](size_t p, const TPiece& piece) { return p < piece.Start; });
    const TPiece& piece = *(it - 1);
    return static_cast<uint8_t>(piece.Bytes[pos - piece.Start]);
}

bool TsSpreadBIFFReader::ContinueFollows() const {
    if (FRecordEnd > FSize || FSize - FRecordEnd < 4) return false;
    return static_cast<uint16_t>(ByteAt(FRecordEnd) | (ByteAt(FRecordEnd + 1) << 8)) == biff::CONTINUE;
}

size_t TsSpreadBIFFReader::ContinueBytesAhead() const {
    auto byteAt = [this](size_t pos) { return ByteAt(pos); };
    size_t total = 0;
    // Every header read moves on by at least four bytes, so the loop ends at the stream's end.
    for (size_t pos = FRecordEnd; pos <= FSize && FSize - pos >= 4;) {
        const uint16_t id = static_cast<uint16_t>(byteAt(pos) | (byteAt(pos + 1) << 8));
        const size_t size = static_cast<size_t>(byteAt(pos + 2) | (byteAt(pos + 3) << 8));
        if (id != biff::CONTINUE) break;
        pos += 4;
        total += std::min(size, FSize - pos);
        pos += size;
    }
    return total;
}

void TsSpreadBIFFReader::NextContinueRecord(const char* message) {
    // The next header starts where the current record ends (an odd byte left over there is not
    // part of the text).
    if (FRecordEnd > FSize) throw EStreamError(kStreamReadError);
    FPos = FRecordEnd;
    uint16_t id = 0;
    if (!ReadRecordHeader(id) || id != biff::CONTINUE) throw EMissingContinue(message);
}

bool TsSpreadBIFFReader::NextRecord(TBiffRecord& record) {
    FPos = std::min(FNextRecord, FSize);
    if (!ReadRecordHeader(record.Id)) {
        FPos = FSize;
        return false;
    }
    record.Start = FRecordStart - 4;
    record.End = FRecordEnd;
    FNextRecord = FRecordEnd;
    return true;
}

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

void TsSpreadBIFFReader::InternalReadFromStream(std::string_view stream) {
    InternalReadFromStream(std::vector<std::string_view>{stream});
}

void TsSpreadBIFFReader::InternalReadFromStream(const std::vector<std::string_view>& pieces) {
    SetStream(pieces);
    if (FSize == 0)
        throw EWorkbookReadError("the workbook stream is empty");
    // A stream that starts with another version's BOF is not this reader's, whatever its name.
    uint16_t firstId = 0;
    if (ReadRecordHeader(firstId) && biff::IsBof(firstId) && firstId != FBofId)
        throw EWorkbookReadError("BOF record not found.");
    FPos = 0;
    FNextRecord = 0;
    AddBuiltinNumFormats();
    FWorksheetIndex = 0;
    RunPass(true);
    // A preview of one sheet (TsWorkbook::KeptRows and CellsOfSheet) reads that sheet's first
    // rows, and the read ends there. The sheet is found where the globals say it starts, or else
    // by walking past the sheets before it.
    // (A sheet past the last one means the first, once every BOUNDSHEET record is read.)
    int only = FWorkbook.KeptRows != UNASSIGNED_INDEX ? FWorkbook.CellsOfSheet : -1;
    if (!FGlobalsPaused && only >= FWorkbook.GetWorksheetCount()) only = 0;
    if (only >= 0 && only < FWorkbook.GetWorksheetCount() && JumpToSheet(only)) {
        FWorksheetIndex = only;
        FWorksheet = FWorkbook.GetWorksheetByIndex(only);
        RunPass(false, TSheetPass::spKeptRows);
        FlushRowColRecords();
        FixCols(*FWorksheet);
        FixRows(*FWorksheet);
        return;
    }
    if (FGlobalsPaused) {
        FGlobalsPaused = false;
        RunPass(true);
    }
    const int sheets = FWorkbook.GetWorksheetCount();
    if (AtStreamEnd() || sheets == 0) return;
    if (only >= sheets) only = 0;
    for (;;) {
        FWorksheet = FWorkbook.GetWorksheetByIndex(FWorksheetIndex);
        if (FWorksheetIndex < only) {
            RunPass(false, TSheetPass::spSkip);
        } else {
            RunPass(false, only >= 0 ? TSheetPass::spKeptRows : TSheetPass::spAll);
            FlushRowColRecords();
            FixCols(*FWorksheet);
            FixRows(*FWorksheet);
            if (only >= 0) break;
        }
        if (AtStreamEnd()) break;
        if (++FWorksheetIndex == sheets) break;
    }
}

void TsSpreadBIFFReader::RunPass(bool globals, TSheetPass sheet) {
    FPendingFormula = nullptr;
    int depth = 0;  // BOF...EOF nesting inside the pass
    bool handling = globals || sheet != TSheetPass::spSkip;
    // A preview's sheet pass stops handling records once the kept rows are read.
    const bool firstRows = !globals && FWorkbook.KeptRows != UNASSIGNED_INDEX;
    TKeptRowsStop stop(FWorkbook.KeptRows);
    TBiffRecord record;
    while (NextRecord(record)) {
        if (biff::IsBof(record.Id)) {
            ++depth;
        } else if (record.Id == biff::EOF_) {
            --depth;
            if (globals || depth <= 0) {
                FPos = std::min(FNextRecord, FSize);
                return;
            }
        } else if (handling && (globals || depth <= 1)) {
            if (firstRows && PastKeptRows(stop, record.Id)) {
                if (sheet == TSheetPass::spKeptRows) return;
                handling = false;
                continue;
            }
            HandleRecordBounded(record, globals);
            if (globals && FGlobalsPaused) return;
        }
    }
}

bool TsSpreadBIFFReader::JumpToSheet(int index) {
    if (index < 0 || static_cast<size_t>(index) >= FSheetStarts.size()) return false;
    const size_t pos = FSheetStarts[static_cast<size_t>(index)];
    // Never back into what was read; an EOF header (id 0x000A, size 0) just before; a BOF header after.
    if (pos < 4 || pos < FNextRecord || pos > FSize || FSize - pos < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (ByteAt(pos - 4 + i) != (i == 0 ? biff::EOF_ : 0)) return false;
    if (static_cast<uint16_t>(ByteAt(pos) | (ByteAt(pos + 1) << 8)) != FBofId) return false;
    FNextRecord = pos;
    FPos = pos;
    return true;
}

bool TsSpreadBIFFReader::PastKeptRows(TKeptRowsStop& stop, uint16_t id) {
    TRowMark mark = RowMarkOf(id);
    uint32_t row = 0;
    if (mark == TRowMark::rmRow || mark == TRowMark::rmCell) {
        // The row is the record's first field; a record too short for it says nothing.
        if (BytesLeft() >= 2 && FPos <= FSize && FSize - FPos >= 2) {
            row = ReadWord();
            FPos -= 2;
        } else {
            mark = TRowMark::rmNone;
        }
    }
    if (!stop.EndsBefore(mark, row)) return false;
    // A formula of a kept row whose text is still to come (in a STRING record) keeps the pass going.
    return FPendingFormula == nullptr || FPendingFormulaSheet != FWorksheet ||
           !FWorksheet->KeepsRow(FPendingFormula->Row);
}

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
    if (!FCodePage.empty()) return ConvertToUtf8(bytes, FCodePage);
    // No known code page: UTF-8 stays as it is; other bytes are taken as Windows-1252, the code
    // page such files were usually written in, so the workbook never holds invalid UTF-8.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return ConvertToUtf8(bytes, "CP1252");
}

std::string TsSpreadBIFFReader::ReadByteString8() {
    uint8_t len = ReadByte();
    return ConvertByteString(ReadBytes(len));
}

std::string TsSpreadBIFFReader::ReadByteString16() {
    uint16_t len = ReadWord();
    return ConvertByteString(ReadBytes(len));
}

// ---------------------------------------------------------------------------------------------
// Cell formats

void TsSpreadBIFFReader::StoreNumFormat(uint32_t index, const std::string& formatString) {
    if (index >= FNumFormatList.size()) FNumFormatList.resize(static_cast<size_t>(index) + 1);
    FNumFormatList[index] = formatString;
}

TsFont TsSpreadBIFFReader::ReadFontFields() {
    TsFont font;
    font.Size = ReadWord() / 20.0f;
    uint16_t options = ReadWord();
    ReadWord();  // colour index
    uint16_t weight = ReadWord();
    ReadWord();  // escapement
    uint8_t underline = ReadByte();
    ReadByte();  // family
    ReadByte();  // character set
    ReadByte();  // reserved
    if (weight >= 700) font.Style |= fssBold;
    if (options & 0x02) font.Style |= fssItalic;
    if (options & 0x08) font.Style |= fssStrikeOut;
    if (underline != 0) font.Style |= fssUnderline;
    font.Color = scBlack;
    return font;
}

void TsSpreadBIFFReader::AddFileFont(TsFont font) {
    if (FFonts.empty()) FWorkbook.SetDefaultFont(font.FontName, font.Size);
    FFonts.push_back(std::move(font));
    if (FFonts.size() == 4) FFonts.emplace_back();  // there is no font number 4
}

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
                std::string key = AsciiLower(f.FontName);
                key += '\0' + std::to_string(f.Size) + '\0' + std::to_string(f.Style) + '\0' +
                       std::to_string(f.Color) + '\0' + std::to_string(f.Position);
                auto [it, added] = FAddedFonts.emplace(key, 0);
                if (added) it->second = FWorkbook.AddFont(f);
                mapped = it->second;
            }
        }
    }
    return mapped;
}

void TsSpreadBIFFReader::AddXF(int fontNumber, uint32_t numFormatIndex, bool normaliseString) {
    TsCellFormat fmt;
    InitFormatRecord(fmt);
    fmt.ID = FCellFormatList->Count();
    int font = WorkbookFontIndex(fontNumber);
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

TsSpreadBIFFReader::TXFInfo& TsSpreadBIFFReader::XFInfoSlow(uint32_t xf) {
    if (FXFInfo.size() <= xf) FXFInfo.resize(static_cast<size_t>(FCellFormatList->Count()));
    TXFInfo& info = FXFInfo[xf];
    if (!info.Classified) {
        const TsCellFormat* fmt = FCellFormatList->Items(static_cast<int>(xf));
        TsNumberFormat nf = nfGeneral;
        std::string str;
        if (fmt->IsUsed(uffNumberFormat)) {
            nf = fmt->NumberFormat;
            str = fmt->NumberFormatStr;
        }
        // The decision depends only on the format, so it is made once per XF.
        if (nf >= nfShortDateTime && nf <= nfLongTimeAM) {
            info.Kind = TXFInfo::xkDateTime;
        } else if (nf == nfTimeInterval) {
            info.Kind = TXFInfo::xkTimeInterval;
        } else {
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
    if (info.WorkbookIndex < 0)
        info.WorkbookIndex = FWorkbook.AddCellFormat(*FCellFormatList->Items(static_cast<int>(xf)));
    return info.WorkbookIndex;
}

// The cell's number format comes from its XF (ApplyCellFormatting), so the value is stored with
// the plain writers.
void TsSpreadBIFFReader::StoreNumber(TCell* cell, double value, uint32_t xf, bool textRule) {
    // An XF index without a format reads as a plain number.
    const TXFInfo::TKind kind =
        xf < static_cast<uint32_t>(FCellFormatList->Count()) ? XFInfo(xf).Kind : TXFInfo::xkNumber;
    switch (kind) {
        case TXFInfo::xkDateTime:
            FWorksheet->WriteDateTime(cell, ConvertExcelDateTimeToDateTime(value, FDateMode));
            break;
        case TXFInfo::xkTimeInterval:
            FWorksheet->WriteDateTime(cell, value);
            break;
        case TXFInfo::xkText:
            if (textRule) {
                FWorksheet->WriteText(cell, GeneralFormatFloat(value, FWorkbook.FormatSettings));
                break;
            }
            [[fallthrough]];
        case TXFInfo::xkNumber:
            FWorksheet->WriteNumber(cell, value);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Common records

void TsSpreadBIFFReader::ReadRowColXF(uint32_t& row, uint32_t& col, uint32_t& xf) { ReadCellHeader(row, col, xf); }

void TsSpreadBIFFReader::ReadBlank() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    TCell* cell = FWorksheet->AddCell(row, col);
    FWorksheet->WriteBlank(cell);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadMulBlank() {
    uint32_t row = ReadWord();
    uint32_t col = ReadWord();
    while (BytesLeft() > 2) {
        uint32_t xf = ReadWord();
        TCell* cell = FWorksheet->AddCell(row, col);
        FWorksheet->WriteBlank(cell);
        ApplyCellFormatting(cell, xf);
        ++col;
    }
}

void TsSpreadBIFFReader::ReadBool() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    uint8_t value = ReadByte();
    uint8_t isError = ReadByte();
    TCell* cell = FWorksheet->AddCell(row, col);
    if (isError == 0)
        FWorksheet->WriteBoolValue(cell, value != 0);
    else if (isError == 1)
        FWorksheet->WriteErrorValue(cell, ConvertFromExcelError(value));
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadNumber() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    double value = ReadDouble();
    TCell* cell = FWorksheet->AddCell(row, col);
    StoreNumber(cell, value, xf, true);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadRKValue() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    double value = DecodeRKValue(ReadDWord());
    TCell* cell = FWorksheet->AddCell(row, col);
    StoreNumber(cell, value, xf, true);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadMulRKValues() {
    uint32_t row = ReadWord();
    uint32_t col = ReadWord();
    while (BytesLeft() > 6) {
        uint32_t xf = ReadWord();
        double value = DecodeRKValue(ReadDWord());
        TCell* cell = FWorksheet->AddCell(row, col);
        StoreNumber(cell, value, xf, true);
        ApplyCellFormatting(cell, xf);
        ++col;
    }
}

void TsSpreadBIFFReader::ReadByteLabel() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    std::string text = ReadByteString16();
    TCell* cell = FWorksheet->AddCell(row, col);
    FWorksheet->WriteText(cell, text);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFFReader::ReadFormula() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    std::string_view result = ReadBytes(8);
    ReadWord();   // option flags
    ReadDWord();  // reserved
    // The formula's tokens are not read: a formula cell reads as its cached result.
    TCell* cell = FWorksheet->GetCell(row, col);
    StoreFormulaResult(cell, result, xf);
    ApplyCellFormatting(cell, xf);
}

// Bytes 6 and 7 both 0xFF: byte 0 is the kind (0 string in a STRING record that follows,
// 1 boolean, 2 error, 3 empty) and byte 2 the value; otherwise the 8 bytes are a double.
void TsSpreadBIFFReader::StoreFormulaResult(TCell* cell, std::string_view result, uint32_t xf) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(result[i]); };
    if (byte(6) == 0xFF && byte(7) == 0xFF) {
        switch (byte(0)) {
            case 0:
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
        StoreNumber(cell, value, xf, false);
    }
}

void TsSpreadBIFFReader::SetPendingFormulaText(const std::string& text) {
    if (FPendingFormula != nullptr && FPendingFormulaSheet != nullptr && !text.empty())
        FPendingFormulaSheet->WriteText(FPendingFormula, text);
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

void TsSpreadBIFFReader::DecryptAfterFilePass(TBiffCipherLayout layout) {
    if (!FDecrypted.empty()) RaiseEncrypted();
    const size_t pos = FPos, recordStart = FRecordStart, recordEnd = FRecordEnd;
    if (recordStart < 4) RaiseEncrypted();
    std::string stream;
    stream.reserve(FSize);
    for (const TPiece& piece : FPieces) stream.append(piece.Bytes);
    if (!DecryptWithDefaultPassword(stream, recordStart - 4, layout)) RaiseEncrypted();
    FDecrypted = std::move(stream);
    SetStream({std::string_view(FDecrypted)});
    FPos = pos;
    FNextRecord = recordEnd;
    FRecordStart = recordStart;
    FRecordEnd = recordEnd;
}

void TsSpreadBIFFReader::Warn(const std::string& message) { FWorkbook.AddErrorMsg(message); }

std::string TsSpreadBIFFReader::CellName(uint32_t row, uint32_t col) const {
    std::string letters;
    for (uint64_t c = static_cast<uint64_t>(col) + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    std::string name = letters + std::to_string(static_cast<uint64_t>(row) + 1);
    return FWorksheet != nullptr ? "cell " + name + " of sheet \"" + FWorksheet->Name() + "\"" : "cell " + name;
}

TsWorksheet* TsSpreadBIFFReader::AddSheet(const std::string& name, bool hidden) {
    if (FWorkbook.GetWorksheetCount() >= kMaxSheets)
        throw EWorkbookReadError("The workbook lists more than " + std::to_string(kMaxSheets) + " sheets.");
    std::string wanted = name;
    const std::string key = AsciiLower(name);
    if (!name.empty() && FSheetKeys.count(key) != 0) {
        uint64_t& counter = FNextCounter[key];
        if (counter == 0) counter = 1;
        while (FSheetKeys.count(key + std::to_string(counter)) != 0) ++counter;
        wanted = name + std::to_string(counter);
        ++counter;
    }
    TsWorksheet* sheet = FWorkbook.AddWorksheet(wanted, true);
    FSheetKeys.insert(AsciiLower(sheet->Name()));
    if (hidden) sheet->Options |= soHidden;
    return sheet;
}

void TsSpreadBIFFReader::ReadRowInfo() {
    uint32_t row = ReadWord();
    ReadWord();  // first column
    ReadWord();  // last column + 1
    uint16_t height = ReadWord() & 0x7FFF;
    ReadDWord();  // reserved
    uint32_t options = ReadDWord();
    TRow data;
    data.Row = row;
    if (height != FRowHeightRaw) {
        FRowHeight = static_cast<float>(FWorkbook.ConvertUnits(height / 20.0, suPoints, FWorkbook.Units));
        FRowHeightRaw = height;
    }
    data.Height = FRowHeight;
    data.SizeType = (options & 0x40) ? rhtCustom : rhtAuto;
    uint32_t xf = (options >> 16) & 0x0FFF;
    data.FormatIndex = ((options & 0x80) && xf != 15) ? XFToFormatIndex(xf) : 0;
    if (options & 0x20) data.RowColOptions |= croHidden;
    const bool differs = std::fabs(data.Height - FWorksheet->DefaultRowHeight) > 0.01;
    if (differs || data.FormatIndex > 0 || data.RowColOptions != 0) FPendingRows.push_back(data);
}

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
    if (last == 256) last = 255;
    last = ClampLastColumn(last, FLimitations.MaxColCount);
    uint16_t width = ReadWord();
    uint32_t xf = ReadWord();
    uint16_t options = ReadWord();
    TCol data;
    data.Width = static_cast<float>(FWorkbook.ConvertUnits(width / 256.0, suChars, FWorkbook.Units));
    data.SizeType = std::fabs(data.Width - FWorksheet->DefaultColWidth) > 0.01 ? cwtCustom : cwtDefault;
    data.FormatIndex = XFToFormatIndex(xf);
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
    FWorksheet->WriteDefaultColWidth(width, suChars);
}
