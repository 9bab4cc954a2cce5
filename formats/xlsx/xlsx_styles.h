#pragma once
// The styles part: number formats, fonts and the cell formats (cellXfs) a cell's "s" attribute
// points at. A reference that points nowhere gives the default format and an error-log line.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/cell_format.h"
#include "workbook/font.h"

class TsWorkbook;
class TXlsxPackage;
namespace pugi {
class xml_node;
}

// The names alignments have in the styles part, read and written alike.
inline constexpr std::pair<const char*, TsHorAlignment> kXlsxHorAlignments[] = {
    {"left", haLeft}, {"center", haCenter}, {"right", haRight},
    {"justify", haJustified}, {"distributed", haDistributed}, {"fill", haFilled}};
inline constexpr std::pair<const char*, TsVertAlignment> kXlsxVertAlignments[] = {
    {"top", vaTop}, {"center", vaCenter}, {"bottom", vaBottom}};

// The name of value in one of those tables; nullptr when it has none.
template <class TValue, size_t N>
const char* XlsxNameOf(const std::pair<const char*, TValue> (&names)[N], TValue value) {
    for (const auto& [text, v] : names)
        if (v == value) return text;
    return nullptr;
}

// One property element of a font ("b", "sz", "rFont", "color", ...) applied to font.
void ApplyFontProperty(TsFont& font, std::string_view name, std::string_view val, std::string_view rgb);
// A font with the workbook's default name and size, to apply properties to.
TsFont DefaultXlsxFont(const TsWorkbook& workbook);
// The index of font in the workbook's font list, added when missing.
int FontIndexIn(TsWorkbook& workbook, const TsFont& font);

class TXlsxStyles {
public:
    // numFormats: the format strings of the built-in ids (0 to 163); the part's own are added to them.
    TXlsxStyles(TsWorkbook& workbook, std::vector<std::string> numFormats);

    void Read(TXlsxPackage& package, std::string_view partName);

    // The workbook's cell-format index for a cell's "s" attribute (each style is added once).
    // -1 when s names no cell format of the file.
    int FormatIndexOfStyle(std::string_view s);
    size_t Count() const { return FXfs.size(); }

private:
    std::string NumFormatString(int64_t id, bool& defined) const;
    int FontOf(const pugi::xml_node& fontNode);

    TsWorkbook& FWorkbook;
    std::vector<std::string> FNumFormats;
    std::map<int64_t, std::string> FCustomNumFormats;  // ids past the built-in ones
    std::vector<TsCellFormat> FXfs;
    std::vector<int> FXfIndexes;  // workbook index of each xf, -1 until first used
};
