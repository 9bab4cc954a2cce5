// xl/styles.xml
#include "formats/xlsx/xlsx_write_parts.h"

#include "formats/xlsx/xlsx_styles.h"
#include "base/ascii_case.h"
#include "workbook/numformat_builders.h"
#include "workbook/workbook.h"

namespace {

void AppendHex2(std::string& out, uint32_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(byte >> 4) & 0xF];
    out += kDigits[byte & 0xF];
}

// The number of a cell format's number format: its index in the writer's list (0, "General", when
// it is not listed).
int NumFormatIdOf(const TsWorkbook& workbook, const std::vector<std::string>& numFormats, int numberFormatIndex) {
    const TsNumFormatParams* params = workbook.GetNumberFormat(numberFormatIndex);
    if (params == nullptr) return 0;
    const std::string text = params->NumFormatStr();
    for (size_t i = 0; i < numFormats.size(); ++i)
        if (AsciiEqualsIgnoreCase(numFormats[i], text)) return static_cast<int>(i);
    return 0;
}

// The textRotation values of the rotations the styles part can hold.
constexpr std::pair<const char*, TsTextRotation> kTextRotations[] = {
    {"90", rt90DegreeCounterClockwiseRotation}, {"180", rt90DegreeClockwiseRotation}, {"255", rtStacked}};

const char* TextRotationValue(const TsCellFormat& fmt) {
    return fmt.IsUsed(uffTextRotation) ? XlsxNameOf(kTextRotations, fmt.TextRotation) : nullptr;
}

const char* HorizontalValue(const TsCellFormat& fmt) {
    return fmt.IsUsed(uffHorAlign) ? XlsxNameOf(kXlsxHorAlignments, fmt.HorAlignment) : nullptr;
}

const char* VerticalValue(const TsCellFormat& fmt) {
    return fmt.IsUsed(uffVertAlign) ? XlsxNameOf(kXlsxVertAlignments, fmt.VertAlignment) : nullptr;
}

const char* ReadingOrderValue(const TsCellFormat& fmt) {
    if (!fmt.IsUsed(uffBiDi) || fmt.BiDiMode == bdDefault) return nullptr;
    return fmt.BiDiMode == bdRTL ? "2" : "1";
}

void WriteCellFormat(TXmlWriter& xml, const TsWorkbook& workbook, const std::vector<std::string>& numFormats,
                     const TsCellFormat& fmt) {
    const char* rotation = TextRotationValue(fmt);
    const char* horizontal = HorizontalValue(fmt);
    const char* vertical = VerticalValue(fmt);
    const char* readingOrder = ReadingOrderValue(fmt);
    const bool wrap = fmt.IsUsed(uffWordWrap);
    const bool alignment = rotation || horizontal || vertical || readingOrder || wrap;
    const bool unlocked = (fmt.Protection & cpLockCell) == 0;
    const bool hidden = (fmt.Protection & cpHideFormulas) != 0;
    const bool protection = unlocked || hidden;
    const int fontId = fmt.IsUsed(uffFont) ? fmt.FontIndex : 0;

    xml.Start("xf");
    if (fmt.IsUsed(uffNumberFormat))
        xml.Attr("numFmtId", NumFormatIdOf(workbook, numFormats, fmt.NumberFormatIndex)).Attr("applyNumberFormat", 1);
    else
        xml.Attr("numFmtId", 0);
    xml.Attr("fontId", fontId);
    if (fontId > 0) xml.Attr("applyFont", 1);
    xml.Attr("xfId", 0);
    if (alignment) xml.Attr("applyAlignment", 1);
    if (protection) xml.Attr("applyProtection", 1);
    if (!alignment && !protection) {
        xml.Empty();
        return;
    }
    xml.End();
    if (alignment) {
        xml.Start("alignment");
        if (rotation) xml.Attr("textRotation", rotation);
        if (horizontal) xml.Attr("horizontal", horizontal);
        if (vertical) xml.Attr("vertical", vertical);
        if (wrap) xml.Attr("wrapText", 1);
        if (readingOrder) xml.Attr("readingOrder", readingOrder);
        xml.Empty();
    }
    if (protection) {
        xml.Start("protection");
        if (unlocked) xml.Attr("locked", 0);
        if (hidden) xml.Attr("hidden", 1);
        xml.Empty();
    }
    xml.Close("xf");
}

// The properties of a font inside <font>.
void WriteFontProperties(TXmlWriter& xml, const TsWorkbook& workbook, int fontIndex) {
    const TsFont* font = workbook.GetFont(fontIndex);
    if (font == nullptr) return;
    if (font->Size > 0) xml.Start("sz").AttrShortest("val", font->Size).Empty();
    if (!font->FontName.empty()) xml.Start("name").Attr("val", font->FontName).Empty();
    if (font->Style & fssBold) xml.Raw("<b/>");
    if (font->Style & fssItalic) xml.Raw("<i/>");
    if (font->Style & fssUnderline) xml.Raw("<u/>");
    if (font->Style & fssStrikeOut) xml.Raw("<strike/>");
    if (font->Color != 0) {
        // Colours are kept as 0x00BBGGRR; the file wants ARGB.
        std::string argb = "FF";
        AppendHex2(argb, font->Color & 0xFF);
        AppendHex2(argb, (font->Color >> 8) & 0xFF);
        AppendHex2(argb, (font->Color >> 16) & 0xFF);
        xml.Start("color").Attr("rgb", argb).Empty();
    }
    if (font->Position == fpSuperscript) xml.Start("vertAlign").Attr("val", "superscript").Empty();
    if (font->Position == fpSubscript) xml.Start("vertAlign").Attr("val", "subscript").Empty();
}

}  // namespace

std::vector<std::string> XlsxNumFormatList(const TsWorkbook& workbook) {
    std::vector<std::string> list;
    AddBuiltinBiffFormats(list, workbook.FormatSettings, xlsx::kFirstCustomNumFormatId - 1);
    for (int i = 0; i < workbook.GetNumberFormatCount(); ++i) {
        const TsNumFormatParams* params = workbook.GetNumberFormat(i);
        if (params == nullptr) continue;
        const std::string text = params->NumFormatStr();
        bool listed = false;
        for (const std::string& existing : list)
            if (AsciiEqualsIgnoreCase(existing, text)) {
                listed = true;
                break;
            }
        if (!listed) list.push_back(text);
    }
    return list;
}

void WriteStylesPart(TXmlWriter& xml, const TsWorkbook& workbook, const std::vector<std::string>& numFormats) {
    xml.Declaration();
    xml.Start("styleSheet").Attr("xmlns", xlsx::kSpreadsheetNs).End();
    const size_t firstCustom = xlsx::kFirstCustomNumFormatId;
    if (numFormats.size() > firstCustom) {
        xml.Start("numFmts").Attr("count", static_cast<int64_t>(numFormats.size() - firstCustom)).End();
        for (size_t id = firstCustom; id < numFormats.size(); ++id)
            xml.Start("numFmt").Attr("numFmtId", static_cast<int64_t>(id)).Attr("formatCode", numFormats[id]).Empty();
        xml.Close("numFmts");
    }
    xml.Start("fonts").Attr("count", workbook.GetFontCount()).End();
    for (int i = 0; i < workbook.GetFontCount(); ++i) {
        xml.Start("font").End();
        WriteFontProperties(xml, workbook, i);
        xml.Close("font");
    }
    xml.Close("fonts");
    xml.Raw("<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
    xml.Start("cellXfs").Attr("count", workbook.GetNumCellFormats()).End();
    for (int k = 0; k < workbook.GetNumCellFormats(); ++k)
        WriteCellFormat(xml, workbook, numFormats, *workbook.GetPointerToCellFormat(k));
    xml.Close("cellXfs");
    xml.Raw("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "<dxfs count=\"0\"/>"
            "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>");
    xml.Close("styleSheet");
}
