#include "formats/xlsx/xlsx_reader.h"

#include <string>
#include <vector>

#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_shared_strings.h"
#include "formats/xlsx/xlsx_sheet_reader.h"
#include "formats/xlsx/xlsx_styles.h"
#include "formats/xlsx/xlsx_workbook_part.h"
#include "workbook/errors.h"
#include "workbook/job_progress.h"
#include "workbook/numformat_builders.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

constexpr int kLastBuiltinNumFormat = 163;

// The target of the first relationship of that kind inside the package, else fallback.
std::string PartOfKind(const TXlsxRelationshipList& rels, std::string_view kind, std::string fallback) {
    const TXlsxRelationship* rel = rels.FindKind(kind);
    return rel != nullptr && !rel->External ? rel->Target : fallback;
}

}  // namespace

TsSpreadOOXMLReader::TsSpreadOOXMLReader(TsWorkbook& workbook) : TsCustomSpreadReader(workbook) {
    FLimitations.MaxRowCount = 1048576;
    FLimitations.MaxColCount = 16384;
    FLimitations.MaxSheetNameLength = 31;
    FLimitations.MaxCharsInTextCell = 32767;
}

TsSpreadOOXMLReader::~TsSpreadOOXMLReader() = default;

bool TsSpreadOOXMLReader::CheckFileFormat(std::string_view data) { return StartsWithZipHeader(data); }

bool TsSpreadOOXMLReader::NeedsPassword(std::string_view data) {
    return data.size() >= 4 && data.substr(0, 4) == BIFF58_HEADER.substr(0, 4);
}

void TsSpreadOOXMLReader::AddBuiltinNumFormats() {
    AddBuiltinBiffFormats(FNumFormatList, FWorkbook.FormatSettings, kLastBuiltinNumFormat);
}

void TsSpreadOOXMLReader::ReadFromStream(std::string_view data, const std::string& password, TsStreamParams) {
    CheckPassword(data, password);
    AddBuiltinNumFormats();
    TXlsxPackage package(data);

    TXlsxRelationshipList packageRels;
    package.ReadRelationships("", packageRels);
    const std::string workbookPart = PartOfKind(packageRels, "officeDocument", "xl/workbook.xml");
    TXlsxWorkbookPart book;
    book.Read(package, workbookPart);
    for (const TXlsxSheetEntry& sheet : book.Sheets) {
        TsWorksheet* ws = FWorkbook.AddWorksheet(sheet.Name, true);
        if (sheet.Hidden) ws->Options |= soHidden;
    }
    const int count = static_cast<int>(book.Sheets.size());
    if (book.ActiveTab >= 0 && book.ActiveTab < count) FWorkbook.SelectWorksheet(FWorkbook.GetWorksheetByIndex(book.ActiveTab));

    TXlsxRelationshipList workbookRels;
    package.ReadRelationships(workbookPart, workbookRels);
    const std::string folder(PartFolder(workbookPart));
    TXlsxStyles styles(FWorkbook, FNumFormatList);
    styles.Read(package, PartOfKind(workbookRels, "styles", folder + "styles.xml"));
    // A workbook that keeps only the first rows (a preview) reads only the start of the worksheet
    // and of the shared strings, each inflated as it is read: the time and memory do not grow with
    // the sheet. Otherwise every part is inflated whole and read where it lies.
    const bool firstRowsOnly = FWorkbook.KeptRows != UNASSIGNED_INDEX;
    TXlsxSharedStrings strings;
    const std::string stringsPart = PartOfKind(workbookRels, "sharedStrings", folder + "sharedStrings.xml");
    if (count > 0 && firstRowsOnly) {
        strings.ReadAsNeeded(package, stringsPart, FWorkbook);
    } else if (count > 0) {
        // Of a job reading the workbook, the shared strings are about the first half.
        const TJobStage stage(0, 500);
        strings.Read(package, stringsPart, FWorkbook);
    }

    int only = FWorkbook.CellsOfSheet;
    if (only >= count) only = 0;
    std::vector<std::string> drawings;
    for (int i = 0; i < count; ++i) {
        if (only >= 0 && i != only) continue;
        const TXlsxRelationship* rel = workbookRels.Find(book.Sheets[static_cast<size_t>(i)].RelId);
        const std::string partName = rel != nullptr && !rel->External
                                         ? rel->Target
                                         : folder + "worksheets/sheet" + std::to_string(i + 1) + ".xml";
        TsWorksheet& ws = *FWorkbook.GetWorksheetByIndex(i);
        TXlsxRelationshipList sheetRels;
        package.ReadRelationships(partName, sheetRels);
        {
            TXlsxPartParser part;
            const bool found = firstRowsOnly ? package.OpenStreamed(partName, part) : package.Open(partName, part);
            if (!found) continue;  // a missing worksheet part leaves the sheet empty
            const TJobStage stage(500, 1000);
            TXlsxSheetReader reader(FWorkbook, styles, strings, book.DateMode);
            reader.Read(*part.Xml, sheetRels, ws, drawings, firstRowsOnly);
        }
        TXlsxSheetReader::ReadComments(package, sheetRels, ws);
        FixCols(ws);
        FixRows(ws);
        // Drawings named by the worksheet must exist.
        for (const std::string& drawing : drawings)
            if (!package.Has(drawing)) throw EWorkbookReadError("Defective internal structure of xlsx file.");
        drawings.clear();
    }
}
