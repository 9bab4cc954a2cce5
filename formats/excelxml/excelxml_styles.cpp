#include "formats/excelxml/excelxml_styles.h"

#include "base/ascii_case.h"
#include "formats/xlsx/xlsx_xml_pull.h"
#include "workbook/cell_format.h"
#include "workbook/workbook.h"

namespace {

// A named format and what it stands for: a built-in format number, or a code of its own. The
// system's short date (and date with time) is the one layout that needs no locale: year, month, day.
struct TNamedFormat {
    std::string_view Name;
    int Builtin;  // -1: Code
    std::string_view Code;
};

constexpr TNamedFormat kNamedFormats[] = {
    {"General", 0, {}},
    {"General Number", 0, {}},
    {"General Date", -1, "yyyy-mm-dd hh:mm"},
    {"Long Date", -1, "dddd, mmmm d, yyyy"},
    {"Medium Date", 15, {}},
    {"Short Date", -1, "yyyy-mm-dd"},
    {"Long Time", 19, {}},
    {"Medium Time", 18, {}},
    {"Short Time", 20, {}},
    {"Currency", -1, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {"Euro Currency", -1, "[$\xE2\x82\xAC-2]\\ #,##0.00"},
    {"Fixed", 2, {}},
    {"Standard", 4, {}},
    {"Percent", 10, {}},
    {"Scientific", 11, {}},
    {"Yes/No", -1, "\"Yes\";\"Yes\";\"No\""},
    {"True/False", -1, "\"True\";\"True\";\"False\""},
    {"On/Off", -1, "\"On\";\"On\";\"Off\""},
};

// How many parents a style's number format is looked for in.
constexpr int kMaxParentDepth = 16;

}  // namespace

std::string_view ExcelXmlAttr(const TXmlPullParser& xml, std::string_view localName) {
    for (size_t i = 0; i < xml.AttrCount(); ++i)
        if (XmlLocalName(xml.AttrName(i)) == localName) return xml.AttrValue(i);
    return {};
}

void TExcelXmlStyles::Read(TXmlPullParser& xml) {
    while (xml.NextChild()) {
        if (xml.LocalName() != "Style") {
            xml.SkipElement();
            continue;
        }
        const std::string id(ExcelXmlAttr(xml, "ID"));
        TStyle style;
        style.Parent = std::string(ExcelXmlAttr(xml, "Parent"));
        while (xml.NextChild()) {
            if (xml.LocalName() == "NumberFormat") {
                style.Format = std::string(ExcelXmlAttr(xml, "Format"));
                // A NumberFormat without ss:Format is General.
                if (style.Format.empty()) style.Format = "General";
            }
            xml.SkipElement();
        }
        FStyles.emplace(id, std::move(style));  // the first style of an ID counts
    }
}

const TExcelXmlStyles::TStyle* TExcelXmlStyles::Resolved(std::string_view id, std::string& format) {
    const auto it = FStyles.find(std::string(id));
    if (it == FStyles.end()) return nullptr;
    format.clear();
    const TStyle* s = &it->second;
    for (int depth = 0; s != nullptr && depth < kMaxParentDepth; ++depth) {
        if (!s->Format.empty()) {
            format = s->Format;
            break;
        }
        const auto parent = s->Parent.empty() ? FStyles.end() : FStyles.find(s->Parent);
        s = parent == FStyles.end() ? nullptr : &parent->second;
    }
    return &it->second;
}

bool TExcelXmlStyles::IsFixed(std::string_view id) {
    std::string format;
    return Resolved(id, format) != nullptr && AsciiEqualsIgnoreCase(format, "Fixed");
}

int TExcelXmlStyles::FormatIndexOf(std::string_view id) {
    const auto it = FStyles.find(std::string(id));
    if (it == FStyles.end()) return -1;
    if (it->second.Index != -2) return it->second.Index;
    std::string format;
    Resolved(id, format);
    const int index = FormatIndexOfCode(format);
    it->second.Index = index;
    return index;
}

int TExcelXmlStyles::FormatIndexOfCode(const std::string& format) {
    std::string code = format;
    for (const TNamedFormat& named : kNamedFormats)
        if (AsciiEqualsIgnoreCase(format, named.Name)) {
            code = named.Builtin < 0 ? std::string(named.Code)
                   : static_cast<size_t>(named.Builtin) < FBuiltin.size() ? FBuiltin[static_cast<size_t>(named.Builtin)]
                                                                         : std::string();
            break;
        }
    if (code.empty() || AsciiEqualsIgnoreCase(code, "General")) return 0;
    const int numberFormat = FWorkbook.AddNumberFormat(code);
    const TsNumFormatParams* params = FWorkbook.GetNumberFormat(numberFormat);
    if (params == nullptr) return 0;
    TsCellFormat cellFormat;
    InitFormatRecord(cellFormat);
    cellFormat.NumberFormatIndex = numberFormat;
    cellFormat.NumberFormat = params->NumFormat();
    cellFormat.NumberFormatStr = code;
    cellFormat.SetUsed(uffNumberFormat, true);
    return FWorkbook.AddCellFormat(cellFormat);
}
