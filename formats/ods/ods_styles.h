#pragma once
// The styles of an OpenDocument spreadsheet as far as the cell text and the sheet list need them:
// the cell styles (style:family="table-cell") with their parent and data style, the table styles
// that hide a sheet, and the data styles (ods_number_styles). Common styles come from styles.xml,
// automatic ones from the same part or from content.xml.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "formats/ods/ods_number_styles.h"

class TsWorkbook;
class TXlsxPackage;
class TXmlPullParser;

class TOdsStyles {
public:
    explicit TOdsStyles(TsWorkbook& workbook) : FWorkbook(workbook) {}

    // Reads the children of a styles element (office:styles, office:automatic-styles) the parser
    // has just started, up to its end.
    void ReadStyles(TXmlPullParser& xml);

    // What a cell style does to a number: the workbook's cell-format index (0, the default format,
    // for a style that names no data style or is no cell style of the file), and whether its number
    // format shows dates, is a text format, or shows a boolean.
    struct TCellFormat {
        int Index = 0;
        bool Date = false, Text = false, Boolean = false;
    };
    const TCellFormat& FormatOf(std::string_view styleName);
    // Whether the table style hides its sheet (table:display="false").
    bool HidesTable(std::string_view styleName) const { return FHiddenTables.count(std::string(styleName)) > 0; }

private:
    struct TCellStyle {
        std::string Parent;
        std::string DataStyle;
    };
    // The data style a cell style shows numbers with, looked up through its parents.
    const std::string* DataStyleOf(std::string_view styleName) const;

    TsWorkbook& FWorkbook;
    TOdsNumberStyles FNumbers;
    std::unordered_map<std::string, TCellStyle> FCellStyles;
    std::unordered_set<std::string> FHiddenTables;
    std::unordered_map<std::string, TCellFormat> FFormats;  // cell styles used so far
    std::string FLastName;  // the last style asked for, and its answer
    const TCellFormat* FLast = nullptr;
};

// Reads the common and automatic styles of styles.xml (none when the package has no such part).
void ReadOdsStylesPart(TXlsxPackage& package, TOdsStyles& styles);
