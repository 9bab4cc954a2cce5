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
    FIds = IsBiff4() ? TIds{biff::FORMAT, b34::XF4, b34::FORMULA4} : TIds{b34::FORMAT3, b34::XF3, b34::FORMULA3};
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
    if (FIn.Size() == 0)
        throw EWorkbookReadError("the workbook stream is empty");
    TBiffRecord first;
    if (!FIn.NextRecord(first) || first.Id != FBofId) throw EWorkbookReadError("BOF record not found.");
    uint16_t type = 0;
    if (BytesLeft() >= 4) {
        ReadWord();  // version
        type = ReadWord();
    }
    FIn.RereadRecord(first);
    AddBuiltinNumFormats();
    if (type == b34::kWorkbookGlobals) {
        ReadWorkbook();
        return;
    }
    // A single sheet (worksheet, chart or macro sheet), read like a BIFF2 file.
    FWorksheet = AddSheet("Sheet", false);
    ReadSheet(TSheetPass::spKeptRows);
}

// The globals substream, then the sheets: each sheet substream (BOF...EOF) is preceded by a
// SHEETHDR record naming it. A substream without one takes the next name listed in the globals, if
// any, else "Sheet" and its number. Other records between substreams are skipped.
void TsSpreadBIFF34Reader::ReadWorkbook() {
    RunPass(true);
    // Each pass reads on to the end of a substream (the sheet is added at its BOF) or of the stream.
    for (FWorksheet = nullptr; !FIn.AtEnd(); FWorksheet = nullptr) {
        RunPass(false, TSheetPass::spAll);
        if (FWorksheet != nullptr) FinishSheet();
    }
}

void TsSpreadBIFF34Reader::OpenSheet() {
    if (FWorksheet != nullptr) return;  // a single sheet, added before its pass
    std::string name = std::move(FSheetName);
    FSheetName.clear();
    bool hidden = false;
    if (name.empty() && FListedUsed < FListedSheets.size()) {
        name = FListedSheets[FListedUsed].first;
        hidden = FListedSheets[FListedUsed].second;
        ++FListedUsed;
    }
    if (name.empty()) name = "Sheet" + std::to_string(FWorkbook.GetWorksheetCount() + 1);
    FWorksheet = AddSheet(name, hidden);
}

// Size of the substream (4 bytes), then the name as an 8-bit-length byte string; a record too
// short names nothing.
void TsSpreadBIFF34Reader::ReadSheetHeader() {
    FSheetName.clear();
    if (BytesLeft() < 5) return;
    FIn.Skip(4);
    const uint8_t length = ReadByte();
    if (length <= BytesLeft()) FSheetName = ConvertByteString(FIn.ReadBytes(length));
}

void TsSpreadBIFF34Reader::HandleRecord(uint16_t id, bool globals) {
    if (!globals && FWorksheet == nullptr) {  // between the substreams of a workbook
        if (id == b34::SHEETHDR) ReadSheetHeader();
        return;
    }
    switch (id) {
        case biff::FILEPASS: RaiseEncrypted();
        case biff::CODEPAGE: ReadCodePage(); return;
        case biff::DATEMODE: ReadDateMode(); return;
        case b34::FONT: ReadFont34(); return;
        case biff::BOUNDSHEET:
        case b34::SHEETHDR:
            if (globals) ReadListedSheet();
            return;
        default: break;
    }
    if (id == FIds.Format) {
        ReadFormat34();
    } else if (id == FIds.XF) {
        ReadXF34();
    } else if (globals) {
        return;
    } else if (id == FIds.Formula) {
        ReadFormula34();
    } else if (id == b34::DEFAULTROWHEIGHT) {
        ReadDefaultRowHeight();
    } else {
        HandleSharedSheetRecord(id);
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

void TsSpreadBIFF34Reader::ReadFont34() {
    TsFont font = ReadEarlyFont(true);
    StartOwnList(FOwnFonts, &TsSpreadBIFF34Reader::ClearFonts);
    AddFileFont(std::move(font));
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
    const std::string_view result = FIn.ReadBytes(8);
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
