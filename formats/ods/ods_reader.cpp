#include "formats/ods/ods_reader.h"

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/job_progress.h"
#include "base/text.h"
#include "formats/ods/ods_content_reader.h"
#include "formats/ods/ods_styles.h"
#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/zip_format.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

constexpr std::string_view kSpreadsheetMime = "application/vnd.oasis.opendocument.spreadsheet";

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

void ReadStylesPart(TXlsxPackage& package, TOdsStyles& styles) {
    TXlsxPartParser part;
    if (!package.Open("styles.xml", part)) return;
    TXmlPullParser& xml = *part.Xml;
    if (xml.Next() != TXmlPullParser::xeStart) return;
    while (xml.NextChild()) {
        if (xml.Name() == "office:styles" || xml.Name() == "office:automatic-styles") styles.ReadStyles(xml);
        else xml.SkipElement();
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
    if (package.Extract("mimetype") && !TrimView(package.Text()).starts_with(kSpreadsheetMime))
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

    auto readContent = [&](int sheet) {
        TOdsStyles styles(FWorkbook);
        ReadXlsxPart("styles.xml", [&] { ReadStylesPart(package, styles); });
        bool spreadsheet = false;
        ReadXlsxPart("content.xml", [&] {
            TXlsxPartParser part;
            if (firstRowsOnly) package.OpenStreamed("content.xml", part);
            else package.Open("content.xml", part);
            TOdsContentReader reader(FWorkbook, styles, knownSheets);
            spreadsheet = reader.Read(*part.Xml, sheet);
        });
        if (!spreadsheet) throw EWorkbookReadError("The package holds no spreadsheet.", TErrorKind::NotSpreadsheet);
    };
    readContent(only);
    const int count = FWorkbook.GetWorksheetCount();
    if (only >= count && count > 0) {
        // A read naming a sheet the file does not have reads the first one.
        FWorkbook.RemoveAllWorksheets();
        readContent(0);
    }
    for (int i = 0; i < FWorkbook.GetWorksheetCount(); ++i) {
        FixCols(*FWorkbook.GetWorksheetByIndex(i));
        FixRows(*FWorkbook.GetWorksheetByIndex(i));
    }
}
