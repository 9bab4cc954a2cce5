// Arbitrary bytes through the ODS reader: a ZIP package as it is, anything else as the content.xml
// of a package (stored, beside a styles.xml with a data style), so that the mutations reach the
// tables. The complete read, a preview's and a read of the first sheet only must agree: whenever the
// complete read succeeds the others do, the preview keeping the first row's cells and the one-sheet
// read the first sheet's, with the same texts, also when its rows come batch by batch. Any
// difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "formats/register_formats.h"
#include "formats/xlsx/zip_format.h"
#include "formats/xlsx/zip_writer.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

const char kStyles[] =
    "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"><office:styles>"
    "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/><number:text>.</number:text>"
    "<number:month/><number:text>.</number:text><number:year number:style=\"long\"/></number:date-style>"
    "<style:style style:name=\"Default\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
    "</office:styles></office:document-styles>";

std::string Package(std::string_view content) {
    TZipper zipper;
    zipper.Entries.AddFileEntry("application/vnd.oasis.opendocument.spreadsheet", "mimetype").CompressionLevel =
        TZipCompressionLevel::clNone;
    zipper.Entries.AddFileEntry(kStyles, "styles.xml").CompressionLevel = TZipCompressionLevel::clNone;
    zipper.Entries.AddFileEntry(content, "content.xml").CompressionLevel = TZipCompressionLevel::clNone;
    std::string out;
    zipper.SaveToStream(out);
    return out;
}

bool Read(TsWorkbook& workbook, std::string_view data, const TsReadRequest& request) {
    workbook.SetRequest(request);
    try {
        workbook.ReadFromStream(data, sfidODS);
        workbook.ReadAllRows();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Every cell of part is in whole with the same text.
bool SameCells(const TsWorksheet& part, const TsWorksheet& whole) {
    for (const TCell& cell : part.Cells()) {
        const TCell* other = whole.FindCell(cell.Row, cell.Col);
        if (other == nullptr || part.ReadAsText(&cell) != whole.ReadAsText(other)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    RegisterSpreadFormats();
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const std::string wrapped = StartsWithZipSignature(input) ? std::string() : Package(input);
    const std::string_view data = wrapped.empty() ? input : std::string_view(wrapped);

    TsWorkbook workbook;
    if (!Read(workbook, data, {})) return 0;
    const int count = workbook.GetWorksheetCount();

    TsWorkbook preview;
    if (!Read(preview, data, {.Sheet = 0, .FirstRows = 1})) std::abort();
    if (count > 0) {
        // A package's settings.xml may name sheets of its own after the first; a wrapped part has none.
        if (!wrapped.empty() && preview.GetWorksheetCount() != count) std::abort();
        const TsWorksheet& sheet = *preview.GetWorksheetByIndex(0);
        for (const TCell& cell : sheet.Cells())
            if (cell.Row != 0) std::abort();
        if (!SameCells(sheet, *workbook.GetWorksheetByIndex(0))) std::abort();
    }

    TsWorkbook first;
    if (!Read(first, data, {.Sheet = 0})) std::abort();
    if (first.GetWorksheetCount() != count) std::abort();
    if (count > 0) {
        const TsWorksheet& a = *workbook.GetWorksheetByIndex(0);
        const TsWorksheet& b = *first.GetWorksheetByIndex(0);
        if (a.GetCellCount() != b.GetCellCount() || !SameCells(b, a)) std::abort();
        for (int i = 1; i < count; ++i)
            if (first.GetWorksheetByIndex(i)->GetCellCount() != 0) std::abort();
    }

    // The first sheet's rows handed out batch by batch, each batch dropped for the next, as a
    // conversion reads them: the cells and texts of the whole read, as many as announced, and (a
    // workbook of one sheet) the same log at the end.
    if (count > 0) {
        TsWorkbook batches;
        batches.SetRequest({.Sheet = 0});
        uint64_t cells = 0;
        try {
            batches.ReadFromStream(data, sfidODS);
            const uint64_t announced = batches.SheetRows()->CellCount();
            const TsWorksheet& b = *batches.GetWorksheetByIndex(0);
            do {
                if (!SameCells(b, *workbook.GetWorksheetByIndex(0))) std::abort();
                cells += b.GetCellCount();
            } while (batches.ReadMoreRows(true));
            if (announced != cells) std::abort();
        } catch (const std::exception&) {
            std::abort();
        }
        if (cells != workbook.GetWorksheetByIndex(0)->GetCellCount()) std::abort();
        if (count == 1 && batches.ErrorLog() != workbook.ErrorLog()) std::abort();
    }

    for (int i = 0; i < count; ++i) {
        TsWorksheet* sheet = workbook.GetWorksheetByIndex(i);
        const uint32_t lastRow = sheet->GetLastRowIndex(), lastCol = sheet->GetLastColIndex();
        if (uint64_t(lastRow + 1) * (uint64_t(lastCol) + 1) > 100000) continue;
        for (uint32_t r = 0; r <= lastRow; ++r)
            for (uint32_t c = 0; c <= lastCol; ++c) (void)sheet->ReadAsText(r, c);
    }
    return 0;
}
