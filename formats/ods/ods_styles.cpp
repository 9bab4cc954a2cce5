#include "formats/ods/ods_styles.h"

#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_xml_pull.h"
#include "workbook/workbook.h"

namespace {

// Parents followed at most from one style (a loop of parents ends there).
constexpr int kMaxParentDepth = 32;

}  // namespace

void TOdsStyles::ReadStyles(TXmlPullParser& xml) {
    while (xml.NextChild()) {
        if (FNumbers.ReadIfDataStyle(xml)) continue;
        if (xml.Name() != "style:style") {
            xml.SkipElement();
            continue;
        }
        const std::string_view family = xml.Attr("style:family");
        std::string name(xml.Attr("style:name"));
        if (family == "table-cell") {
            TCellStyle style{std::string(xml.Attr("style:parent-style-name")), std::string(xml.Attr("style:data-style-name"))};
            FCellStyles[std::move(name)] = std::move(style);
            xml.SkipElement();
        } else if (family == "table") {
            bool hidden = false;
            while (xml.NextChild()) {
                if (xml.Name() == "style:table-properties" && xml.Attr("table:display") == "false") hidden = true;
                xml.SkipElement();
            }
            if (hidden) FHiddenTables.insert(std::move(name));
            else FHiddenTables.erase(name);
        } else {
            xml.SkipElement();
        }
    }
}

const std::string* TOdsStyles::DataStyleOf(std::string_view styleName) const {
    std::string name(styleName);
    for (int depth = 0; depth < kMaxParentDepth; ++depth) {
        const auto it = FCellStyles.find(name);
        if (it == FCellStyles.end()) return nullptr;
        if (!it->second.DataStyle.empty()) return &it->second.DataStyle;
        if (it->second.Parent.empty()) return nullptr;
        name = it->second.Parent;
    }
    return nullptr;
}

const TOdsStyles::TCellFormat& TOdsStyles::FormatOf(std::string_view styleName) {
    if (FLast != nullptr && styleName == FLastName) return *FLast;
    auto it = FFormats.find(std::string(styleName));
    if (it == FFormats.end()) {
        TCellFormat format;
        const std::string* data = DataStyleOf(styleName);
        const std::string code = data != nullptr ? FNumbers.FormatString(*data) : std::string();
        format.Boolean = data != nullptr && FNumbers.IsBoolean(*data);
        if (!code.empty() && code != "General") {
            const int numIndex = FWorkbook.AddNumberFormat(code);
            if (const TsNumFormatParams* params = FWorkbook.GetNumberFormat(numIndex)) {
                TsCellFormat fmt;
                fmt.NumberFormatIndex = numIndex;
                fmt.NumberFormat = params->NumFormat();
                fmt.NumberFormatStr = code;
                fmt.SetUsed(uffNumberFormat, true);
                format.Index = FWorkbook.AddCellFormat(fmt);
                format.Date = IsDateTimeFormat(params);
                format.Text = IsTextFormat(params);
            }
        }
        it = FFormats.emplace(std::string(styleName), format).first;
    }
    FLastName.assign(styleName);
    FLast = &it->second;  // elements of the map keep their place
    return *FLast;
}

void ReadOdsStylesPart(TXlsxPackage& package, TOdsStyles& styles) {
    TXlsxPartParser part;
    if (!package.Open("styles.xml", part)) return;
    TXmlPullParser& xml = *part.Xml;
    if (xml.Next() != TXmlPullParser::xeStart) return;
    while (xml.NextChild()) {
        if (xml.Name() == "office:styles" || xml.Name() == "office:automatic-styles") styles.ReadStyles(xml);
        else xml.SkipElement();
    }
}
