#include "formats/xls/biff2_reader.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "workbook/workbook.h"

namespace {
namespace b2 {
constexpr uint16_t BLANK = 0x0001, INTEGER = 0x0002, NUMBER = 0x0003, LABEL = 0x0004, BOOLERR = 0x0005,
                   FORMULA = 0x0006, ROW = 0x0008, BOF = 0x0009, FORMAT = 0x001E, COLUMNDEFAULT = 0x0020,
                   COLWIDTH = 0x0024, DEFAULTROWHEIGHT = 0x0025, XF = 0x0043, IXFE = 0x0044,
                   STRING = 0x0207;
}
}  // namespace

bool TsSpreadBIFF2Reader::CheckFileFormat(std::string_view data) {
    if (data.size() < 4) return false;
    if (data.substr(0, 4) == std::string_view("\x09\x00\x04\x00", 4)) return true;
    return data[0] == '\x09' && data[1] == '\x08';
}

void TsSpreadBIFF2Reader::AddBuiltinNumFormats() {
    FNumFormatList.clear();
    FFirstFileFormat = 0;
}

// One sheet: the stream's records from its BOF to its EOF; a preview (TsReadRequest::FirstRows) ends
// the read once the kept rows are read.
void TsSpreadBIFF2Reader::ReadFromStream(std::string_view data) {
    AddBuiltinNumFormats();
    FWorksheet = FWorkbook.AddWorksheet("Sheet", true);
    SetStream({data});
    TBiffRecord first;
    if (!FIn.NextRecord(first)) throw EWorkbookReadError("BOF record not found.");
    if (first.Id == biff::BOF) {
        FWorkbook.AddErrorMsg("Incorrect file header.");
    } else if (first.Id != b2::BOF) {
        throw EWorkbookReadError("BOF record not found.");
    }
    FIn.RereadRecord(first);
    ReadSheet(TSheetPass::spKeptRows);
}

void TsSpreadBIFF2Reader::HandleRecord(uint16_t id, bool) {
    switch (id) {
        case b2::BLANK: {
            const TCellAt at = ReadCellAt();
            ApplyCellFormatting(FWorksheet->AddCell(at.Row, at.Col), at.XF);
            break;
        }
        case b2::INTEGER: ReadInteger(); break;
        case b2::NUMBER: ReadNumber2(); break;
        case b2::LABEL: ReadLabel2(); break;
        case b2::BOOLERR: ReadBool(); break;
        case b2::FORMULA: ReadFormula2(); break;
        case b2::ROW: ReadRow2(); break;
        case b2::FORMAT: FNumFormatList.push_back(ReadByteString8()); break;
        case b2::COLUMNDEFAULT: ReadColumnDefault(); break;
        case biff::DATEMODE: ReadDateMode(); break;
        case b2::COLWIDTH: ReadColWidth(); break;
        case b2::DEFAULTROWHEIGHT: ReadDefaultRowHeight(); break;
        case biff::FILEPASS: RaiseEncrypted();
        case biff::FONT: ReadFont2(); break;
        case biff::CODEPAGE: ReadCodePage(); break;
        case b2::XF: ReadXF2(); break;
        case b2::IXFE: FIXFE = ReadWord(); break;
        case biff::DEFCOLWIDTH: ReadDefColWidth(); break;
        case b2::STRING: SetPendingFormulaText(ReadByteString8()); break;
        default: break;
    }
}

TRowMark TsSpreadBIFF2Reader::RowMarkOf(uint16_t id) const {
    switch (id) {
        case b2::ROW: return TRowMark::rmRow;
        case b2::BLANK:
        case b2::INTEGER:
        case b2::NUMBER:
        case b2::LABEL:
        case b2::BOOLERR:
        case b2::FORMULA: return TRowMark::rmCell;
        default: return TRowMark::rmNone;
    }
}

void TsSpreadBIFF2Reader::ReadRowColXF(uint32_t& row, uint32_t& col, uint32_t& xf) {
    row = ReadWord();
    col = ReadWord();
    uint8_t attr = ReadByte();
    ReadByte();
    ReadByte();
    xf = attr & 0x3F;
    if (xf == 63) xf = FIXFE;
}

int TsSpreadBIFF2Reader::FontListIndex(int fontNumber) {
    int index = fontNumber > 4 ? fontNumber - 1 : fontNumber;
    if (index >= static_cast<int>(FFonts.size())) {
        Warn("Font " + std::to_string(fontNumber) + " is not defined in the file; the default font is used.");
        return 0;
    }
    return index;
}

// An INTEGER stays a number whatever its format; only NUMBER and FORMULA results become dates.
void TsSpreadBIFF2Reader::ReadInteger() {
    const TCellAt at = ReadCellAt();
    PutNumber(at, ReadWord(), TNumberRule::nrNumber);
}

void TsSpreadBIFF2Reader::ReadNumber2() {
    const TCellAt at = ReadCellAt();
    PutNumber(at, ReadDouble(), TNumberRule::nrDateTime);
}

void TsSpreadBIFF2Reader::ReadLabel2() {
    const TCellAt at = ReadCellAt();
    PutText(at, ReadByteString8());
}

void TsSpreadBIFF2Reader::ReadFormula2() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    const std::string_view result = FIn.ReadBytes(8);
    ReadByte();  // options
    TCell* cell = FWorksheet->AddCell(row, col);
    StoreFormulaResult(cell, result, xf);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF2Reader::ReadRow2() {
    uint32_t row = ReadWord();
    ReadWord();  // first column
    ReadWord();  // last column + 1
    uint16_t rawHeight = ReadWord();
    ReadWord();  // reserved
    uint8_t hasAttributes = ReadByte();
    float height = static_cast<float>(FWorkbook.ConvertUnits((rawHeight & 0x7FFF) / 20.0, suPoints, FWorkbook.Units));
    if (std::fabs(height - FWorksheet->DefaultRowHeight) < 0.01 && hasAttributes != 1) return;
    TRow data;
    if (const TRow* existing = FWorksheet->FindRow(row)) data = *existing;
    data.Row = row;
    data.Height = height;
    data.SizeType = (rawHeight & 0x8000) ? rhtAuto : rhtCustom;
    // A short record without the XF field gives the row no format.
    data.FormatIndex = 0;
    if (BytesLeft() >= 7) {
        FIn.Skip(5);  // the cell attributes and the cell offset: the XF index is at data offset 16
        data.FormatIndex = XFToFormatIndex(ReadWord());
    }
    FWorksheet->WriteRowInfo(row, data);
}

void TsSpreadBIFF2Reader::ReadColumnDefault() {
    uint32_t first = ReadWord();
    uint32_t lastPlusOne = ReadWord();
    ReadByte();  // first attribute byte: not used here
    uint8_t attr2 = ReadByte();
    ReadByte();  // alignment, borders, shading
    // Built like an XF, appended so that later XF records get identifiers one higher.
    AddXF(FontListIndex(attr2 >> 6), attr2 & 0x3F, true);
    const uint32_t xf = static_cast<uint32_t>(FCellFormatList->Count() - 1);
    const int32_t formatIndex = XFToFormatIndex(xf);
    const uint32_t last = std::min(lastPlusOne, FLimitations.MaxColCount);
    for (uint32_t c = first; c < last; ++c) PendingCol(c).FormatIndex = formatIndex;
}

void TsSpreadBIFF2Reader::ReadColWidth() {
    uint32_t first = ReadByte();
    uint32_t last = ReadByte();
    uint16_t width = ReadWord();
    float w = static_cast<float>(FWorkbook.ConvertUnits(width / 256.0, suChars, FWorkbook.Units));
    if (std::fabs(w - FWorksheet->DefaultColWidth) <= 0.001) return;
    last = std::min(last, FLimitations.MaxColCount - 1);
    for (uint32_t c = first; c <= last; ++c) {
        TCol& data = PendingCol(c);
        data.Width = w;
        data.SizeType = cwtCustom;
    }
}

void TsSpreadBIFF2Reader::ReadDefaultRowHeight() {
    uint16_t height = ReadWord() & 0x7FFF;
    FWorksheet->WriteDefaultRowHeight(height / 20.0f, suPoints);
}

// No colour index; the fonts are numbered without a placeholder for font 4 (FontListIndex).
void TsSpreadBIFF2Reader::ReadFont2() {
    TsFont font = ReadEarlyFont(false);
    if (FFonts.empty()) FWorkbook.SetDefaultFont(font.FontName, font.Size);
    FFonts.push_back(std::move(font));
}

void TsSpreadBIFF2Reader::ReadXF2() {
    uint8_t font = ReadByte();
    ReadByte();  // reserved
    uint8_t format = ReadByte();
    ReadByte();  // alignment, borders, shading
    AddXF(FontListIndex(font), format & 0x3F, true);
}
