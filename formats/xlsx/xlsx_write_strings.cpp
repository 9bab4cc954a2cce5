// xl/sharedStrings.xml
#include "formats/xlsx/xlsx_write_parts.h"

#include "formats/xlsx/xlsx_xml_text.h"

void WriteSharedStringsStart(TXmlWriter& xml, uint32_t count) {
    xml.Declaration();
    xml.Start("sst").Attr("xmlns", xlsx::kSpreadsheetNs).Attr("count", count).Attr("uniqueCount", count).End();
}

bool AppendSharedStringItem(std::string& out, std::string_view text) {
    out += "<si><t xml:space=\"preserve\">";
    const bool exact = AppendXStringText(out, text);
    out += "</t></si>";
    return exact;
}
