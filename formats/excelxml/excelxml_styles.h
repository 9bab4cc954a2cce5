#pragma once
// The <Styles> of a SpreadsheetML workbook as far as cell texts need them: each style's number
// format (<NumberFormat ss:Format>), found through the style's ss:Parent chain when it names none
// itself, as a cell format of the workbook. The format is a format code, or one of the names the
// format offers ("General Date", "Short Date", "Fixed", "Percent", "Yes/No" ...), each read as the
// code it stands for.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TsWorkbook;
class TXmlPullParser;

class TExcelXmlStyles {
public:
    // builtin: the built-in format strings by number (the reader's list), which the date and time
    // names stand for.
    TExcelXmlStyles(TsWorkbook& workbook, const std::vector<std::string>& builtin) : FWorkbook(workbook), FBuiltin(builtin) {}

    // After xeStart of <Styles>: reads to its end.
    void Read(TXmlPullParser& xml);
    // Workbooks written by the OpenDocument spreadsheet transformation (LibreOffice's export) mark
    // every cell without a number format of its own "Fixed", a real two-decimal format alike: there
    // "Fixed" is read as General, so that phone numbers and counts keep no ".00".
    void SetFixedMeansGeneral(bool on) { FFixedMeansGeneral = on; }
    bool FixedMeansGeneral() const { return FFixedMeansGeneral; }

    // The workbook's cell-format index of the style with that ID; 0 (the default format) for a
    // style without a number format, -1 for an ID no style has.
    int FormatIndexOf(std::string_view id);
    // Whether the style's number format is "Fixed" (see SetFixedMeansGeneral).
    bool IsFixed(std::string_view id);

private:
    struct TStyle {
        std::string Parent;
        std::string Format;  // as written; "" when the style names none
        int Index = -2;      // the cell format, -2 before it is asked for
    };
    const TStyle* Resolved(std::string_view id, std::string& format);
    int FormatIndexOfCode(const std::string& format);

    TsWorkbook& FWorkbook;
    const std::vector<std::string>& FBuiltin;
    std::unordered_map<std::string, TStyle> FStyles;
    bool FFixedMeansGeneral = false;
};

// The attribute with that local name (any prefix: "ss:Index" and "Index" alike); empty when absent.
std::string_view ExcelXmlAttr(const TXmlPullParser& xml, std::string_view localName);
