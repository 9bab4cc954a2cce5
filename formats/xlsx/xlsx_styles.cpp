/*
 * Turns the styles part of a package into cell formats and maps a cell's style number to one of
 * them. Read must come first: it gathers the fonts and number formats, then resolves the entries
 * of cellXfs against them into TsCellFormat records kept in file order. FormatIndexOfStyle adds
 * such a record to the workbook the first time a cell asks for it and remembers the index. Fonts
 * are built from the workbook's default name and size, changed property by property.
 */
#include "formats/xlsx/xlsx_styles.h"

#include <charconv>
#include <utility>

#include <pugixml.hpp>

#include "formats/xlsx/xlsx_package.h"
#include "base/ascii_case.h"
#include "workbook/workbook.h"

// An unknown name leaves font as it was. Style bits are only set here and not cleared, so a false
// "b" or "i" gives a plain font only if the caller started from one.
void ApplyFontProperty(TsFont& font, std::string_view name, std::string_view val, std::string_view rgb) {
    if (name == "name" || name == "rFont") {
        if (!val.empty()) font.FontName = val;
    } else if (name == "sz") {
        double size = 0;
        // A size that is no number, or not between 0 and 1000 (both excluded), keeps the size the
        // font already had.
        if (TryParseNumber(val, size) && size > 0 && size < 1000) font.Size = static_cast<float>(size);
    } else if (name == "b") {
        if (!IsFalse(val)) font.Style |= fssBold;
    } else if (name == "i") {
        if (!IsFalse(val)) font.Style |= fssItalic;
    } else if (name == "u") {
        if (val != "none") font.Style |= fssUnderline;
    } else if (name == "strike") {
        if (!IsFalse(val)) font.Style |= fssStrikeOut;
    } else if (name == "vertAlign") {
        if (val == "superscript") font.Position = fpSuperscript;
        if (val == "subscript") font.Position = fpSubscript;
    } else if (name == "color") {
        uint32_t argb = 0;
        // All eight hex digits must parse, or the colour stays as it was. The alpha byte is
        // dropped and red and blue change places: "FF112233" becomes 0x332211.
        if (rgb.size() == 8 && std::from_chars(rgb.data(), rgb.data() + 8, argb, 16).ptr == rgb.data() + 8)
            font.Color = ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
    }
}

TsFont DefaultXlsxFont(const TsWorkbook& workbook) {
    // Only name and size are taken over, so a style, colour or position of the workbook's default
    // font does not leak into fonts read from the file.
    TsFont font;
    font.FontName = workbook.GetDefaultFont().FontName;
    font.Size = workbook.GetDefaultFont().Size;
    return font;
}

int FontIndexIn(TsWorkbook& workbook, const TsFont& font) {
    const int index = workbook.FindFont(font.FontName, font.Size, font.Style, font.Color, font.Position);
    return index >= 0 ? index : workbook.AddFont(font);
}

TXlsxStyles::TXlsxStyles(TsWorkbook& workbook, std::vector<std::string> numFormats)
    : FWorkbook(workbook), FNumFormats(std::move(numFormats)) {}

int TXlsxStyles::FontOf(const pugi::xml_node& fontNode) {
    TsFont font = DefaultXlsxFont(FWorkbook);
    // Starting from the defaults means that a font element without a name or size still gives a
    // complete font.
    for (pugi::xml_node c = fontNode.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            ApplyFontProperty(font, XmlLocalName(c.name()), Attr(c, "val"), Attr(c, "rgb"));
    return FontIndexIn(FWorkbook, font);
}

// The flag defined tells an id with an empty format string from an id nobody declared; both return
// an empty string. Ids inside the vector are looked up there, the others in the map.
std::string TXlsxStyles::NumFormatString(int64_t id, bool& defined) const {
    defined = true;
    if (id >= 0 && id < static_cast<int64_t>(FNumFormats.size())) return FNumFormats[static_cast<size_t>(id)];
    auto it = FCustomNumFormats.find(id);
    if (it != FCustomNumFormats.end()) return it->second;
    defined = false;
    return {};
}

void TXlsxStyles::Read(TXlsxPackage& package, std::string_view partName) {
    pugi::xml_document doc;
    const pugi::xml_node root = package.Load(partName, doc);
    if (!root) return;
    // These nodes point into doc, so they can be used only while Read runs; fonts are therefore
    // resolved below and not on later demand.
    std::vector<pugi::xml_node> fonts;
    if (pugi::xml_node list = ChildNamed(root, "fonts"))
        for (pugi::xml_node f = list.first_child(); f; f = f.next_sibling())
            if (f.type() == pugi::node_element && IsNamed(f, "font")) fonts.push_back(f);
    if (pugi::xml_node list = ChildNamed(root, "numFmts")) {
        for (pugi::xml_node f = list.first_child(); f; f = f.next_sibling()) {
            if (f.type() != pugi::node_element || !IsNamed(f, "numFmt")) continue;
            int64_t id = 0;
            if (!TryParseInt(Attr(f, "numFmtId"), id) || id < 0) {
                FWorkbook.AddErrorMsg("Error reading styles: invalid number format id \"" +
                                      std::string(Attr(f, "numFmtId")) + "\".");
                continue;
            }
            // The part may redefine an id the constructor supplied, as its string replaces the one
            // in that slot. This has to happen before the cell formats are read, since they look
            // their codes up at once.
            if (id < static_cast<int64_t>(FNumFormats.size()))
                FNumFormats[static_cast<size_t>(id)] = Attr(f, "formatCode");
            else
                FCustomNumFormats[id] = Attr(f, "formatCode");
        }
    }
    std::vector<int> fontIndexes(fonts.size(), -1);
    const pugi::xml_node xfs = ChildNamed(root, "cellXfs");
    for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling()) {
        if (x.type() != pugi::node_element || !IsNamed(x, "xf")) continue;
        TsCellFormat fmt;
        InitFormatRecord(fmt);
        fmt.ID = static_cast<int32_t>(FXfs.size());
        const std::string_view numFmtId = Attr(x, "numFmtId");
        // Number format and font are skipped when their apply flag reads as false, while alignment
        // further down is taken only when its flag reads as true.
        if (!numFmtId.empty() && !IsFalse(Attr(x, "applyNumberFormat"))) {
            int64_t id = -1;
            bool defined = TryParseInt(numFmtId, id);
            const std::string code = defined ? NumFormatString(id, defined) : std::string();
            if (!defined) {
                FWorkbook.AddErrorMsg("Error reading styles: number format " + std::string(numFmtId) +
                                      " of cell format " + std::to_string(FXfs.size()) + " is not defined.");
            } else if (!code.empty() && !AsciiEqualsIgnoreCase(code, "general")) {
                const int index = FWorkbook.AddNumberFormat(code);
                if (const TsNumFormatParams* params = FWorkbook.GetNumberFormat(index)) {
                    fmt.NumberFormatIndex = index;
                    fmt.NumberFormat = params->NumFormat();
                    fmt.NumberFormatStr = code;
                    fmt.SetUsed(uffNumberFormat, true);
                }
            }
        }
        const std::string_view fontId = Attr(x, "fontId");
        int64_t fid = -1;
        if (!fontId.empty() && !IsFalse(Attr(x, "applyFont")) && TryParseInt(fontId, fid) && fid >= 0 &&
            fid < static_cast<int64_t>(fonts.size())) {
            // Fonts are resolved once per font id, however many cell formats share it. Index 0
            // sets no font of its own on the format.
            int& cached = fontIndexes[static_cast<size_t>(fid)];
            if (cached < 0) cached = FontOf(fonts[static_cast<size_t>(fid)]);
            if (cached > 0) {
                fmt.FontIndex = cached;
                fmt.SetUsed(uffFont, true);
            }
        }
        if (IsTrue(Attr(x, "applyAlignment"))) {
            if (pugi::xml_node a = ChildNamed(x, "alignment")) {
                if (IsTrue(Attr(a, "wrapText"))) fmt.SetUsed(uffWordWrap, true);
                const std::string_view h = Attr(a, "horizontal");
                for (const auto& [text, value] : kXlsxHorAlignments)
                    if (h == text) {
                        fmt.HorAlignment = value;
                        fmt.SetUsed(uffHorAlign, true);
                    }
                const std::string_view v = Attr(a, "vertical");
                for (const auto& [text, value] : kXlsxVertAlignments)
                    if (v == text) {
                        fmt.VertAlignment = value;
                        fmt.SetUsed(uffVertAlign, true);
                    }
            }
        }
        FXfs.push_back(std::move(fmt));
    }
    // One slot per cell format, all unresolved; FormatIndexOfStyle relies on both vectors having
    // the same length.
    FXfIndexes.assign(FXfs.size(), -1);
}

// Cell formats reach the workbook only when used. With three of them read, "2" adds the third on
// its first call and returns the stored index afterwards, while "3" is out of range and gives -1.
int TXlsxStyles::FormatIndexOfStyle(std::string_view s) {
    int64_t id = 0;
    if (!TryParseIndex(s, id)) return -1;
    if (id < 0 || id >= static_cast<int64_t>(FXfs.size())) return -1;
    int& cached = FXfIndexes[static_cast<size_t>(id)];
    if (cached < 0) cached = FWorkbook.AddCellFormat(FXfs[static_cast<size_t>(id)]);
    return cached;
}
