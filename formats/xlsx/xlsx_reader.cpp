#include "formats/xlsx/xlsx_reader.h"

#include <memory>
#include <string>
#include <vector>

#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_shared_strings.h"
#include "formats/xlsx/xlsx_sheet_batches.h"
#include "formats/xlsx/xlsx_sheet_reader.h"
#include "formats/xlsx/xlsx_styles.h"
#include "formats/xlsx/xlsx_workbook_part.h"
#include "formats/xlsx/zip_format.h"
#include "base/errors.h"
#include "base/job_progress.h"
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
    FLimitations = XlsxLimitations();
}

TsSpreadOOXMLReader::~TsSpreadOOXMLReader() = default;

bool TsSpreadOOXMLReader::CheckFileFormat(std::string_view data) { return StartsWithZipSignature(data); }

void TsSpreadOOXMLReader::AddBuiltinNumFormats() {
    AddBuiltinBiffFormats(FNumFormatList, FWorkbook.FormatSettings, kLastBuiltinNumFormat);
}

void TsSpreadOOXMLReader::ReadFromStream(std::string_view data) {
    AddBuiltinNumFormats();
    TXlsxPackage package(data, FWorkbook.Request().MappedBytes);

    TXlsxRelationshipList packageRels;
    ReadXlsxPart(RelationshipPartOf(""), [&] { package.ReadRelationships("", packageRels); });
    const std::string workbookPart = PartOfKind(packageRels, "officeDocument", "xl/workbook.xml");
    TXlsxWorkbookPart book;
    ReadXlsxPart(workbookPart, [&] { book.Read(package, workbookPart); });
    for (const TXlsxSheetEntry& sheet : book.Sheets) {
        TsWorksheet* ws = FWorkbook.AddWorksheet(sheet.Name, true);
        if (sheet.Hidden) ws->Options |= soHidden;
    }
    const int count = static_cast<int>(book.Sheets.size());
    if (book.ActiveTab >= 0 && book.ActiveTab < count) FWorkbook.SelectWorksheet(FWorkbook.GetWorksheetByIndex(book.ActiveTab));

    TXlsxRelationshipList workbookRels;
    ReadXlsxPart(RelationshipPartOf(workbookPart), [&] { package.ReadRelationships(workbookPart, workbookRels); });
    const std::string folder(PartFolder(workbookPart));
    const auto stylesHeld = std::make_shared<TXlsxStyles>(FWorkbook, FNumFormatList);
    TXlsxStyles& styles = *stylesHeld;
    const std::string stylesPart = PartOfKind(workbookRels, "styles", folder + "styles.xml");
    ReadXlsxPart(stylesPart, [&] { styles.Read(package, stylesPart); });
    // A workbook that keeps only the first rows (a preview) reads only the start of the worksheet
    // and of the shared strings, each inflated as it is read: the time and memory do not grow with
    // the sheet. Otherwise every part is inflated whole and read where it lies.
    const bool firstRowsOnly = FWorkbook.Request().FirstRows != UNASSIGNED_INDEX;
    TXlsxSharedStrings strings;
    const std::string stringsPart = PartOfKind(workbookRels, "sharedStrings", folder + "sharedStrings.xml");
    int only = FWorkbook.Request().Sheet;
    if (only >= count) only = 0;
    auto sheetPartOf = [&](int i) {
        const TXlsxRelationship* rel = workbookRels.Find(book.Sheets[static_cast<size_t>(i)].RelId);
        return rel != nullptr && !rel->External ? rel->Target : folder + "worksheets/sheet" + std::to_string(i + 1) + ".xml";
    };
    auto readStrings = [&] {
        if (firstRowsOnly) {
            ReadXlsxPart(stringsPart, [&] { strings.ReadAsNeeded(package, stringsPart, FWorkbook); });
        } else {
            // Of a job reading the workbook, the shared strings are about the first half.
            const TJobStage stage(0, 500);
            ReadXlsxPart(stringsPart, [&] { strings.Read(package, stringsPart, FWorkbook); });
        }
    };
    auto readSheet = [&](int i) {
        const std::string partName = sheetPartOf(i);
        TsWorksheet& ws = *FWorkbook.GetWorksheetByIndex(i);
        TXlsxRelationshipList sheetRels;
        ReadXlsxPart(RelationshipPartOf(partName), [&] { package.ReadRelationships(partName, sheetRels); });
        bool present = true;
        std::vector<std::string> drawings;
        ReadXlsxPart(partName, [&] {
            TXlsxPartParser part;
            present = firstRowsOnly ? package.OpenStreamed(partName, part) : package.Open(partName, part);
            if (!present) return;  // a missing worksheet part leaves the sheet empty
            const TJobStage stage(500, 1000);
            TXlsxSheetReader reader(FWorkbook, styles, strings, book.DateMode);
            reader.Read(*part.Xml, sheetRels, ws, drawings, firstRowsOnly);
        });
        if (!present) return;
        FixCols(ws);
        FixRows(ws);
        // Drawings named by the worksheet must exist.
        for (const std::string& drawing : drawings)
            if (!package.Has(drawing)) throw EWorkbookReadError("Defective internal structure of xlsx file.");
    };
    if (count == 0) return;
    if (only >= 0 && !firstRowsOnly) {
        // Every row of one sheet: its rows are handed out as they are asked for, in batches where
        // the sheet's shape lets batches give what a whole read gives. A fault found on the way
        // ends the read as it would end a whole read.
        FWorkbook.SetSheetRows(TXlsxSheetBatches::Open(*this, data, stylesHeld, book.DateMode, stringsPart,
                                                       sheetPartOf(only), *FWorkbook.GetWorksheetByIndex(only), [&] {
                                                           readStrings();
                                                           readSheet(only);
                                                       }));
        return;
    }
    readStrings();
    for (int i = 0; i < count; ++i)
        if (only < 0 || i == only) readSheet(i);
}
