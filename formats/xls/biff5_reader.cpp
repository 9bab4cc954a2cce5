#include "formats/xls/biff5_reader.h"

#include "formats/xls/byte_source.h"
#include "formats/xls/ole_storage.h"
#include "formats/xls/ole_virtual_layer.h"
#include "workbook/workbook.h"

bool TsSpreadBIFF5Reader::CheckFileFormat(std::string_view data) {
    if (!HasCompoundSignature(data)) return false;
    TMemorySource source(data);
    TVirtualLayer_OLE layer(source);
    layer.Initialize();
    // A document that also holds a BIFF8 "Workbook" stream (Excel's dual format) is the BIFF8
    // reader's: its BIFF5 stream has lost every character outside the code page.
    return layer.FileExists("/Book") && !layer.FileExists("/Workbook");
}

void TsSpreadBIFF5Reader::ReadFromStream(std::string_view data) {
    TMemorySource source(data);
    std::string copy;
    InternalReadFromStream(TOLEStorage::ReadOLEStreamPieces(source, "Book", copy));
}

void TsSpreadBIFF5Reader::HandleRecord(uint16_t id, bool globals) {
    if (globals) {
        switch (id) {
            case biff::FILEPASS: DecryptAfterFilePass(TBiffCipherLayout::bclBiff5); break;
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
        case biff::BLANK: ReadBlank(); break;
        case biff::NUMBER: ReadNumber(); break;
        case biff::LABEL: ReadByteLabel(); break;
        case biff::BOOLERR: ReadBool(); break;
        case biff::STRING: SetPendingFormulaText(ReadByteString16()); break;
        case biff::RK: ReadRKValue(); break;
        case biff::MULRK: ReadMulRKValues(); break;
        case biff::MULBLANK: ReadMulBlank(); break;
        case biff::RSTRING: ReadRString(); break;
        case biff::ROW: ReadRowInfo(); break;
        case biff::COLINFO: ReadColInfo(); break;
        case biff::DEFCOLWIDTH: ReadDefColWidth(); break;
        default: break;
    }
}

// The name is converted with the code page known at this point; Excel writes CODEPAGE first.
void TsSpreadBIFF5Reader::ReadBoundsheet() {
    const uint32_t start = ReadDWord();  // stream position of the sheet's BOF (see JumpToSheet)
    uint8_t visibility = ReadByte();
    ReadByte();   // sheet type
    std::string name = ReadByteString8();
    AddSheet(name, visibility != 0);
    FSheetStarts.push_back(start);
}

void TsSpreadBIFF5Reader::ReadRString() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    std::string text = ReadByteString16();
    TsRichTextParams runs;
    uint8_t runCount = ReadByte();
    for (uint8_t i = 0; i < runCount; ++i) {
        uint8_t first = ReadByte();
        uint8_t font = ReadByte();
        runs.push_back(TsRichTextParam{first + 1, WorkbookFontIndex(font), -1});
    }
    TCell* cell = FWorksheet->AddCell(row, col);
    FWorksheet->WriteText(cell, text, runs);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF5Reader::ReadFont() {
    TsFont font = ReadFontFields();
    font.FontName = ReadByteString8();
    AddFileFont(std::move(font));
}

void TsSpreadBIFF5Reader::ReadFormat() {
    uint16_t index = ReadWord();
    StoreNumFormat(index, ReadByteString8());
}

void TsSpreadBIFF5Reader::ReadXF() {
    uint16_t font = ReadWord();
    uint16_t format = ReadWord();
    AddXF(font, format);
}
