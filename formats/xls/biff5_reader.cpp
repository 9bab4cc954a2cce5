#include "formats/xls/biff5_reader.h"

#include "formats/xls/byte_source.h"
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

void TsSpreadBIFF5Reader::ReadRString() {
    const TCellAt at = ReadCellAt();
    const std::string text = ReadByteString16();
    TsRichTextParams runs;
    const uint8_t runCount = ReadByte();
    for (uint8_t i = 0; i < runCount; ++i) {
        const uint8_t first = ReadByte();
        const uint8_t font = ReadByte();
        runs.push_back(TsRichTextParam{first + 1, WorkbookFontIndex(font), -1});
    }
    PutText(at, text, runs);
}
