#include "formats/xls/biff34_reader.h"

#include <algorithm>
#include <array>

#include "formats/xls/byte_source.h"
#include "formats/xls/ole_storage.h"
#include "formats/xls/ole_virtual_layer.h"
#include "base/errors.h"
#include "workbook/workbook.h"

namespace {

// Record ids of BIFF3 and BIFF4 (where the two differ, the BIFF3 id comes first).
namespace b34 {
constexpr uint16_t FORMAT3 = 0x001E, FORMULA3 = 0x0206, FORMULA4 = 0x0406, XF3 = 0x0243, XF4 = 0x0443,
                   FONT = 0x0231, DEFAULTROWHEIGHT = 0x0225, SHEETHDR = 0x008F;
// BOF substream type of a BIFF4 workbook's globals.
constexpr uint16_t kWorkbookGlobals = 0x0100;
}  // namespace b34

// The compound-document streams that may hold the record stream, in the order they are tried.
constexpr std::array<const char*, 2> kStreamNames = {"Book", "Workbook"};

uint16_t FirstWord(const std::vector<std::string_view>& pieces) {
    std::string first;
    for (std::string_view piece : pieces) {
        first.append(piece.substr(0, 2 - first.size()));
        if (first.size() == 2) break;
    }
    if (first.size() < 2) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(first[0]) | (static_cast<uint8_t>(first[1]) << 8));
}

}  // namespace

TsSpreadBIFF34Reader::TsSpreadBIFF34Reader(TsWorkbook& workbook, uint16_t bofId) : TsSpreadBIFFReader(workbook) {
    FBofId = bofId;
}

bool TsSpreadBIFF34Reader::CheckVersion(std::string_view data, uint16_t bofId) {
    if (!HasCompoundSignature(data)) {
        return data.size() >= 4 && static_cast<uint8_t>(data[0]) == (bofId & 0xFF) &&
               static_cast<uint8_t>(data[1]) == (bofId >> 8);
    }
    TMemorySource source(data);
    TVirtualLayer_OLE layer(source);
    layer.Initialize();
    for (const char* name : kStreamNames) {
        std::unique_ptr<TVirtualLayer_Stream> stream = layer.CreateStream(std::string("/") + name);
        uint8_t id[2];
        if (stream && stream->Read(id, 2) == 2 && (id[0] | (id[1] << 8)) == bofId) return true;
    }
    return false;
}

void TsSpreadBIFF34Reader::AddBuiltinNumFormats() {
    if (IsBiff4()) {
        TsSpreadBIFFReader::AddBuiltinNumFormats();
    } else {
        FNumFormatList.clear();
        FFirstFileFormat = 0;
    }
}

void TsSpreadBIFF34Reader::ReadFromStream(std::string_view data) {
    TMemorySource source(data);
    std::string copy;
    std::vector<std::string_view> pieces;
    if (HasCompoundSignature(data)) {
        for (const char* name : kStreamNames) {
            pieces = TOLEStorage::ReadOLEStreamPieces(source, name, copy);
            if (!pieces.empty() && FirstWord(pieces) == FBofId) break;
        }
    } else {
        pieces = {data};
    }
    SetStream(pieces);
    if (FSize == 0)
        throw EWorkbookReadError("the workbook stream is empty");
    uint16_t id = 0;
    if (!ReadRecordHeader(id) || id != FBofId) throw EWorkbookReadError("BOF record not found.");
    uint16_t type = 0;
    if (BytesLeft() >= 4) {
        ReadWord();  // version
        type = ReadWord();
    }
    FPos = 0;
    FNextRecord = 0;
    AddBuiltinNumFormats();
    if (type == b34::kWorkbookGlobals) {
        ReadWorkbook();
        return;
    }
    // A single sheet (worksheet, chart or macro sheet), read like a BIFF2 file.
    FWorksheet = AddSheet("Sheet", false);
    ReadSheetSubstream(TSheetPass::spKeptRows);
}

void TsSpreadBIFF34Reader::ReadSheetSubstream(TSheetPass pass) {
    RunPass(false, pass);
    FlushRowColRecords();
    FixCols(*FWorksheet);
    FixRows(*FWorksheet);
}

// The globals substream, then the sheets: each sheet substream (BOF...EOF) is preceded by a
// SHEETHDR record naming it (size of the substream 4, name as an 8-bit-length byte string). A
// substream without one takes the next name listed in the globals, if any, else "Sheet" and its
// number. Records between substreams are skipped.
void TsSpreadBIFF34Reader::ReadWorkbook() {
    RunPass(true);
    std::string name;
    size_t listed = 0;
    TBiffRecord record;
    while (NextRecord(record)) {
        if (record.Id == b34::SHEETHDR) {
            // Size of the substream (4 bytes), then the name; a record too short names nothing.
            name.clear();
            if (BytesLeft() >= 5) {
                Skip(4);
                const uint8_t length = ReadByte();
                if (length <= BytesLeft()) name = ConvertByteString(ReadBytes(length));
            }
        } else if (biff::IsBof(record.Id)) {
            RereadRecord(record);
            bool hidden = false;
            if (name.empty() && listed < FListedSheets.size()) {
                name = FListedSheets[listed].first;
                hidden = FListedSheets[listed].second;
                ++listed;
            }
            if (name.empty()) name = "Sheet" + std::to_string(FWorkbook.GetWorksheetCount() + 1);
            FWorksheet = AddSheet(name, hidden);
            name.clear();
            ReadSheetSubstream(TSheetPass::spAll);
        }
    }
}

void TsSpreadBIFF34Reader::HandleRecord(uint16_t id, bool globals) {
    switch (id) {
        case biff::FILEPASS: RaiseEncrypted();
        case biff::CODEPAGE: ReadCodePage(); return;
        case biff::DATEMODE: ReadDateMode(); return;
        case b34::FONT: ReadFont34(); return;
        case biff::BOUNDSHEET:
        case b34::SHEETHDR:
            if (globals) ReadListedSheet();
            return;
        case b34::FORMAT3:
            if (!IsBiff4()) ReadFormat34();
            return;
        case biff::FORMAT:
            if (IsBiff4()) ReadFormat34();
            return;
        case b34::XF3:
            if (!IsBiff4()) ReadXF34();
            return;
        case b34::XF4:
            if (IsBiff4()) ReadXF34();
            return;
        default: break;
    }
    if (globals) return;
    switch (id) {
        case biff::BLANK: ReadBlank(); break;
        case biff::NUMBER: ReadNumber(); break;
        case biff::LABEL: ReadByteLabel(); break;
        case biff::BOOLERR: ReadBool(); break;
        case biff::RK: ReadRKValue(); break;
        case b34::FORMULA3:
            if (!IsBiff4()) ReadFormula34();
            break;
        case b34::FORMULA4:
            if (IsBiff4()) ReadFormula34();
            break;
        case biff::STRING: SetPendingFormulaText(ReadByteString16()); break;
        case biff::ROW: ReadRowInfo(); break;
        case biff::COLINFO: ReadColInfo(); break;
        case biff::DEFCOLWIDTH: ReadDefColWidth(); break;
        case b34::DEFAULTROWHEIGHT: ReadDefaultRowHeight(); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Formatting records: FONT, FORMAT and XF. In a workbook every sheet substream may bring its own.

void TsSpreadBIFF34Reader::StartOwnList(bool& started, void (TsSpreadBIFF34Reader::*clear)()) {
    if (FWorksheet != FListsSheet) {
        FListsSheet = FWorksheet;
        FOwnFonts = FOwnFormats = FOwnXFs = false;
    }
    if (FWorksheet != nullptr && !started) {
        started = true;
        (this->*clear)();
    }
}

void TsSpreadBIFF34Reader::ClearFonts() {
    FFonts.clear();
    FFontMap.clear();
}

void TsSpreadBIFF34Reader::ClearNumFormats() { AddBuiltinNumFormats(); }

void TsSpreadBIFF34Reader::ClearXFs() {
    FCellFormatList->Clear();
    FXFInfo.clear();
    FMissingXFs.clear();
}

// Height 2 (twips), option flags 2 (bit 0 bold, bit 1 italic, bit 2 underline, bit 3 struck out),
// colour index 2, name as an 8-bit-length byte string.
void TsSpreadBIFF34Reader::ReadFont34() {
    TsFont font;
    font.Size = ReadWord() / 20.0f;
    const uint16_t options = ReadWord();
    ReadWord();  // colour index
    font.FontName = ReadByteString8();
    if (options & 0x01) font.Style |= fssBold;
    if (options & 0x02) font.Style |= fssItalic;
    if (options & 0x04) font.Style |= fssUnderline;
    if (options & 0x08) font.Style |= fssStrikeOut;
    font.Color = scBlack;
    StartOwnList(FOwnFonts, &TsSpreadBIFF34Reader::ClearFonts);
    if (!FDefaultFontSet) {
        FWorkbook.SetDefaultFont(font.FontName, font.Size);
        FDefaultFontSet = true;
    }
    FFonts.push_back(std::move(font));
    if (FFonts.size() == 4) FFonts.emplace_back();  // there is no font number 4
}

// BIFF3: the string alone, numbered in file order from 0. BIFF4: the index, then the string.
void TsSpreadBIFF34Reader::ReadFormat34() {
    const uint32_t index = IsBiff4() ? ReadWord() : 0;
    std::string format = ReadByteString8();
    StartOwnList(FOwnFormats, &TsSpreadBIFF34Reader::ClearNumFormats);
    if (IsBiff4())
        StoreNumFormat(index, format);
    else
        FNumFormatList.push_back(std::move(format));
}

// Font number 1 byte, format index 1 byte, then type, protection, alignment, border and colour fields.
void TsSpreadBIFF34Reader::ReadXF34() {
    const uint8_t font = ReadByte();
    const uint8_t format = ReadByte();
    StartOwnList(FOwnXFs, &TsSpreadBIFF34Reader::ClearXFs);
    AddXF(font, format);
}

// ---------------------------------------------------------------------------------------------
// Sheets and cells

// A sheet listed in the globals (BOUNDSHEET layout): stream position 4, visibility 1, sheet type 1,
// name as an 8-bit-length byte string. The list names the substreams that have no SHEETHDR, in order.
void TsSpreadBIFF34Reader::ReadListedSheet() {
    ReadDWord();
    const uint8_t visibility = ReadByte();
    ReadByte();
    std::string name = ReadByteString8();
    if (FListedSheets.size() < static_cast<size_t>(kMaxSheets)) FListedSheets.emplace_back(std::move(name), visibility != 0);
}

// Row 2, column 2, XF index 2, cached result 8, option flags 2, then the formula's tokens (not read).
void TsSpreadBIFF34Reader::ReadFormula34() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    std::string_view result = ReadBytes(8);
    ReadWord();  // option flags
    TCell* cell = FWorksheet->GetCell(row, col);
    StoreFormulaResult(cell, result, xf);
    ApplyCellFormatting(cell, xf);
}

// Option flags 2, height 2 (twips).
void TsSpreadBIFF34Reader::ReadDefaultRowHeight() {
    ReadWord();
    const uint16_t height = ReadWord() & 0x7FFF;
    FWorksheet->WriteDefaultRowHeight(height / 20.0f, suPoints);
}
