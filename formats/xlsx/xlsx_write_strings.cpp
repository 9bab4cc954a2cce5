// xl/sharedStrings.xml
#include "formats/xlsx/xlsx_write_parts.h"

#include <algorithm>

#include "formats/xlsx/xlsx_xml_text.h"
#include "formats/xlsx/zip_entry.h"
#include "base/charset.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// Room for the declaration and the opening element with two 10-digit counts.
constexpr size_t kHeaderRoom = 128 + xlsx::kSpreadsheetNs.size();

// Byte offset of the 0-based character index (the text's end when beyond it).
size_t Utf8Offset(std::string_view text, size_t charIndex) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (n == charIndex) return i;
            ++n;
        }
    }
    return text.size();
}

}  // namespace

void TXlsxSharedStringsPart::Start(const TsWorkbook& workbook) {
    FCount = 0;
    size_t textBytes = 0, textCells = 0;
    for (int i = 0; i < workbook.GetWorksheetCount(); ++i)
        for (const TCell& cell : workbook.GetWorksheetByIndex(i)->Cells())
            if (cell.ContentKind == ckText && !(cell.Flags & cflFormula)) {
                textBytes += cell.TextValue().size();
                ++textCells;
            }
    FBuffer.clear();
    FBuffer.reserve(kHeaderRoom + textBytes + textBytes / 8 + textCells * 40 + 16);
    AdviseLargeBuffer(FBuffer.data(), FBuffer.capacity());
    FBuffer.append(kHeaderRoom, ' ');
}

uint32_t TXlsxSharedStringsPart::Add(std::string_view text, const TsRichTextParams* runs, const TsWorkbook& workbook,
                                     bool& exact) {
    exact = true;
    if (runs == nullptr || runs->empty()) {
        exact = AppendSharedStringItem(FBuffer, text);
        return FCount++;
    }
    TXmlWriter xml(FBuffer);
    xml.Raw("<si>");
    const size_t chars = Utf8CharCount(text);
    if ((*runs)[0].FirstIndex > 1) {
        xml.Raw("<r><t xml:space=\"preserve\">");
        exact &= AppendXStringText(FBuffer, text.substr(0, Utf8Offset(text, (*runs)[0].FirstIndex - 1)));
        xml.Raw("</t></r>");
    }
    for (size_t i = 0; i < runs->size(); ++i) {
        const size_t from = static_cast<size_t>(std::max(1, (*runs)[i].FirstIndex)) - 1;
        size_t to = i + 1 < runs->size() ? static_cast<size_t>(std::max(1, (*runs)[i + 1].FirstIndex)) - 1 : chars;
        if (to < from) to = from;
        const size_t a = Utf8Offset(text, from), b = Utf8Offset(text, to);
        xml.Raw("<r><rPr>");
        WriteFontProperties(xml, workbook, (*runs)[i].FontIndex, true);
        xml.Raw("</rPr><t xml:space=\"preserve\">");
        exact &= AppendXStringText(FBuffer, text.substr(a, b - a));
        xml.Raw("</t></r>");
    }
    xml.Raw("</si>");
    return FCount++;
}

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

std::string_view TXlsxSharedStringsPart::Finish() {
    std::string header;
    TXmlWriter xml(header);
    WriteSharedStringsStart(xml, FCount);
    const size_t start = kHeaderRoom - header.size();
    FBuffer.replace(start, header.size(), header);
    FBuffer += "</sst>";
    return std::string_view(FBuffer).substr(start);
}
