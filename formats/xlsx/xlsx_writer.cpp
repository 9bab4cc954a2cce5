#include "formats/xlsx/xlsx_writer.h"

#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/zip_writer.h"
#include "workbook/numformat_builders.h"
#include "workbook/workbook.h"

TsSpreadOOXMLWriter::TsSpreadOOXMLWriter(TsWorkbook& workbook) : TsCustomSpreadWriter(workbook) {
    FLimitations = XlsxLimitations();
}

void TsSpreadOOXMLWriter::AddBuiltinNumFormats() {
    AddBuiltinBiffFormats(FNumFormatList, FWorkbook.FormatSettings, xlsx::kFirstCustomNumFormatId - 1);
}

void TsSpreadOOXMLWriter::WriteToStream(std::string& out) {
    AddBuiltinNumFormats();
    ListAllNumFormats();
    FSharedStrings.Start(FWorkbook);

    // The worksheets first: their text cells fill the shared strings, whose presence the other
    // parts declare.
    const int sheetCount = FWorkbook.GetWorksheetCount();
    std::vector<std::string> sheets(static_cast<size_t>(sheetCount));
    for (int i = 0; i < sheetCount; ++i) WriteWorksheet(sheets[static_cast<size_t>(i)], *FWorkbook.GetWorksheetByIndex(i));
    const bool sharedStrings = FSharedStrings.Count() > 0;
    const std::string_view strings = sharedStrings ? FSharedStrings.Finish() : std::string_view();

    const TXlsxFixedParts parts(FWorkbook, FNumFormatList, sheetCount, sharedStrings);
    TZipper zipper;
    parts.AddLeadingTo(zipper);
    if (sharedStrings) zipper.Entries.AddFileEntry(strings, "xl/sharedStrings.xml");
    parts.AddCoreTo(zipper);
    for (int i = 0; i < sheetCount; ++i)
        zipper.Entries.AddFileEntry(sheets[static_cast<size_t>(i)], "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
    zipper.SaveToStream(out);
    FSharedStrings = TXlsxSharedStringsPart();
}
