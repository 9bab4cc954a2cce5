#include "formats/ods/ods_reader.h"

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/job_progress.h"
#include "base/text.h"
#include "formats/ods/ods_content_reader.h"
#include "formats/ods/ods_sheet_rows.h"
#include "formats/ods/ods_styles.h"
#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/zip_format.h"
#include "formats/xlsx/zip_reader.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

constexpr std::string_view kSpreadsheetMime = "application/vnd.oasis.opendocument.spreadsheet";

// False when the package's mimetype entry names another kind of document (only its start is read).
bool MimetypeNamesSpreadsheet(std::string_view data) {
    TZipEntryReader mimetype(data, "mimetype");
    if (!mimetype.Found()) return true;
    std::string head;
    while (head.size() < 256 && mimetype.ReadMore(head, 256 - head.size())) {
    }
    return TrimView(head).starts_with(kSpreadsheetMime);
}

std::vector<std::string> ReadSettingsSheetNames(TXlsxPackage& package) {
    std::vector<std::string> names;
    TXlsxPartParser part;
    if (!package.OpenStreamed("settings.xml", part)) return names;
    TXmlPullParser& xml = *part.Xml;
    for (TXmlPullParser::TEvent e = xml.Next(); e != TXmlPullParser::xeEof; e = xml.Next()) {
        if (e != TXmlPullParser::xeStart || xml.Name() != "config:config-item-map-named" ||
            xml.Attr("config:name") != "Tables")
            continue;
        while (xml.NextChild()) {
            if (xml.Name() == "config:config-item-map-entry") names.emplace_back(xml.Attr("config:name"));
            xml.SkipElement();
        }
        break;
    }
    return names;
}

// The sheet names settings.xml lists (the entries of its "Tables" map), in order; empty without them.
// They only spare a preview the reading of content.xml to its end: a settings part that cannot be
// read gives none, and the sheets are then found in content.xml, whose faults are the ones reported.
std::vector<std::string> SettingsSheetNames(TXlsxPackage& package) {
    try {
        return ReadSettingsSheetNames(package);
    } catch (const EJobCancelled&) {
        throw;
    } catch (const Exception&) {
        return {};
    }
}

}  // namespace

TsSpreadOpenDocReader::TsSpreadOpenDocReader(TsWorkbook& workbook) : TsCustomSpreadReader(workbook) {
    FLimitations = XlsxLimitations();
}

TsSpreadOpenDocReader::~TsSpreadOpenDocReader() = default;

bool TsSpreadOpenDocReader::CheckFileFormat(std::string_view data) { return StartsWithZipSignature(data); }

void TsSpreadOpenDocReader::ReadFromStream(std::string_view data) {
    TXlsxPackage package(data, FWorkbook.Request().MappedBytes);
    if (!MimetypeNamesSpreadsheet(data))
        throw EWorkbookReadError("The package is not an OpenDocument spreadsheet.", TErrorKind::NotSpreadsheet);
    if (!package.Has("content.xml"))
        throw EWorkbookReadError("Defective internal structure of ods file: content.xml is missing.");
    // Encrypted parts are described in the manifest.
    if (package.Extract("META-INF/manifest.xml") && package.Text().find("encryption-data") != std::string::npos)
        throw EFileEncrypted();

    const bool firstRowsOnly = FWorkbook.Request().FirstRows != UNASSIGNED_INDEX;
    const int only = FWorkbook.Request().Sheet;
    std::vector<std::string> knownSheets;
    if (firstRowsOnly && only >= 0) knownSheets = SettingsSheetNames(package);

    // Every row of one sheet is handed out batch by batch (TOdsSheetRows) after a read that stores
    // no cells; otherwise the cells are stored as they are read.
    const bool inBatches = only >= 0 && !firstRowsOnly;
    TOdsSheetShape shape;
    auto readContent = [&](int sheet) {
        TOdsStyles styles(FWorkbook);
        ReadXlsxPart("styles.xml", [&] { ReadOdsStylesPart(package, styles); });
        bool spreadsheet = false;
        ReadXlsxPart("content.xml", [&] {
            TXlsxPartParser part;
            if (firstRowsOnly) package.OpenStreamed("content.xml", part);
            else package.Open("content.xml", part);
            TOdsContentReader reader(FWorkbook, styles, knownSheets);
            spreadsheet = inBatches ? reader.ReadShape(*part.Xml, sheet) : reader.Read(*part.Xml, sheet);
            shape = reader.Shape();
        });
        if (!spreadsheet) throw EWorkbookReadError("The package holds no spreadsheet.", TErrorKind::NotSpreadsheet);
    };
    int sheet = only;
    readContent(sheet);
    const int count = FWorkbook.GetWorksheetCount();
    if (sheet >= count && count > 0) {
        // A read naming a sheet the file does not have reads the first one.
        FWorkbook.RemoveAllWorksheets();
        sheet = 0;
        readContent(sheet);
    }
    if (inBatches && count > 0) {
        FWorkbook.SetSheetRows(TOdsSheetRows::Open(FWorkbook, data, sheet, shape));
        return;
    }
    for (int i = 0; i < FWorkbook.GetWorksheetCount(); ++i) {
        FixCols(*FWorkbook.GetWorksheetByIndex(i));
        FixRows(*FWorkbook.GetWorksheetByIndex(i));
    }
}
