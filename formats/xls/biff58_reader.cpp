#include "formats/xls/biff58_reader.h"

#include "formats/xls/byte_source.h"
#include "formats/xls/ole_storage.h"
#include "base/errors.h"
#include "workbook/workbook.h"

void TsSpreadBIFF58Reader::ReadFromStream(std::string_view data) {
    TMemorySource source(data);
    std::string copy;  // holds the stream when the document cannot lend its pieces
    InternalReadFromStream(TOLEStorage::ReadOLEStreamPieces(source, FVersion.StreamName, copy));
}

void TsSpreadBIFF58Reader::InternalReadFromStream(std::string_view stream) {
    InternalReadFromStream(std::vector<std::string_view>{stream});
}

void TsSpreadBIFF58Reader::InternalReadFromStream(const std::vector<std::string_view>& pieces) {
    SetStream(pieces);
    if (FIn.Size() == 0)
        throw EWorkbookReadError("the workbook stream is empty");
    // A stream that starts with another version's BOF is not this reader's, whatever its name.
    TBiffRecord first;
    if (FIn.NextRecord(first) && biff::IsBof(first.Id) && first.Id != FBofId)
        throw EWorkbookReadError("BOF record not found.");
    FIn.RereadRecord(first);
    AddBuiltinNumFormats();
    FWorksheetIndex = 0;
    RunPass(true);
    // A preview of one sheet (TsReadRequest::FirstRows and Sheet) reads that sheet's first
    // rows, and the read ends there. The sheet is found where the globals say it starts, or else
    // by walking past the sheets before it.
    // (A sheet past the last one means the first, once every BOUNDSHEET record is read.)
    int only = FWorkbook.Request().FirstRows != UNASSIGNED_INDEX ? FWorkbook.Request().Sheet : -1;
    if (!FGlobalsPaused && only >= FWorkbook.GetWorksheetCount()) only = 0;
    if (only >= 0 && only < FWorkbook.GetWorksheetCount() && JumpToSheet(only)) {
        FWorksheetIndex = only;
        FWorksheet = FWorkbook.GetWorksheetByIndex(only);
        ReadSheet(TSheetPass::spKeptRows);
        return;
    }
    if (FGlobalsPaused) {
        FGlobalsPaused = false;
        RunPass(true);
    }
    const int sheets = FWorkbook.GetWorksheetCount();
    if (FIn.AtEnd() || sheets == 0) return;
    if (only >= sheets) only = 0;
    for (;;) {
        FWorksheet = FWorkbook.GetWorksheetByIndex(FWorksheetIndex);
        if (FWorksheetIndex < only) {
            RunPass(false, TSheetPass::spSkip);
        } else {
            ReadSheet(only >= 0 ? TSheetPass::spKeptRows : TSheetPass::spAll);
            if (only >= 0) break;
        }
        if (FIn.AtEnd()) break;
        if (++FWorksheetIndex == sheets) break;
    }
}

bool TsSpreadBIFF58Reader::JumpToSheet(int index) {
    if (index < 0 || static_cast<size_t>(index) >= FSheetStarts.size()) return false;
    return FIn.JumpToSubstream(FSheetStarts[static_cast<size_t>(index)], FBofId);
}

void TsSpreadBIFF58Reader::HandleRecord(uint16_t id, bool globals) {
    if (globals) {
        switch (id) {
            case biff::FILEPASS: DecryptAfterFilePass(FVersion.Cipher); break;
            case biff::DATEMODE: ReadDateMode(); break;
            case biff::FONT: ReadFont(); break;
            case biff::CODEPAGE: ReadCodePage(); break;
            case biff::BOUNDSHEET: ReadBoundsheet(); break;
            case biff::XF: ReadXF(); break;
            case biff::FORMAT: ReadFormat(); break;
            default: break;
        }
        return;
    }
    switch (id) {
        case biff::FORMULA: ReadFormula(); break;
        case biff::MULRK: ReadMulRKValues(); break;
        case biff::MULBLANK: ReadMulBlank(); break;
        case biff::RSTRING: ReadRString(); break;
        default: HandleSharedSheetRecord(id); break;
    }
}

// The name is converted with the code page known at this point; Excel writes CODEPAGE first.
void TsSpreadBIFF58Reader::ReadBoundsheet() {
    const uint32_t start = ReadDWord();  // stream position of the sheet's BOF (see JumpToSheet)
    const uint8_t visibility = ReadByte();
    ReadByte();  // sheet type
    const std::string name = ReadText8();
    AddSheet(name, visibility != 0);
    FSheetStarts.push_back(start);
}

void TsSpreadBIFF58Reader::ReadFont() {
    TsFont font;
    font.Size = ReadWord() / 20.0f;
    const uint16_t options = ReadWord();
    ReadWord();  // colour index
    const uint16_t weight = ReadWord();
    ReadWord();  // escapement
    const uint8_t underline = ReadByte();
    ReadByte();  // family
    ReadByte();  // character set
    ReadByte();  // reserved
    if (weight >= 700) font.Style |= fssBold;
    if (options & 0x02) font.Style |= fssItalic;
    if (options & 0x08) font.Style |= fssStrikeOut;
    if (underline != 0) font.Style |= fssUnderline;
    font.Color = scBlack;
    font.FontName = ReadText8();
    AddFileFont(std::move(font));
}

// Index 2, then the format string.
void TsSpreadBIFF58Reader::ReadFormat() {
    const uint16_t index = ReadWord();
    if (index == 0 && FVersion.FormatZeroIsGeneral) return;
    StoreNumFormat(index, FVersion.FormatLength16 ? ReadText16(nullptr) : ReadText8());
}

// Font number 2, format index 2, then type, alignment, border and colour fields.
void TsSpreadBIFF58Reader::ReadXF() {
    const uint16_t font = ReadWord();
    const uint16_t format = ReadWord();
    AddXF(font, format);
}

void TsSpreadBIFF58Reader::ReadFormula() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    const std::string_view result = FIn.ReadBytes(8);
    ReadWord();   // option flags
    ReadDWord();  // reserved
    TCell* cell = FWorksheet->GetCell(row, col);
    StoreFormulaResult(cell, result, xf);
    ApplyCellFormatting(cell, xf);
}
