#pragma once
// The data styles of an OpenDocument spreadsheet (number:number-style, number:date-style and their
// kin, in styles.xml and in content.xml's automatic styles), each turned into the number-format
// string the workbook's cell text is rendered with. A style that maps values to other styles
// (style:map, as for a red negative part) becomes a format of several sections.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TXmlPullParser;

enum class TOdsDataKind { Number, Percentage, Currency, Date, Time, Boolean, Text };

class TOdsNumberStyles {
public:
    // True when the element the parser has just started is a data style: it is read to its end and
    // kept under its style:name (a later style of the same name replaces an earlier one).
    bool ReadIfDataStyle(TXmlPullParser& xml);

    // The format string of a data style, with the sections its maps name; "" for an unknown name.
    std::string FormatString(std::string_view name) const;
    // Whether the named style shows a boolean (a number cell with it holds TRUE or FALSE).
    bool IsBoolean(std::string_view name) const;

private:
    struct TMap {
        std::string Condition;  // as written, e.g. "value()>=0"
        std::string Style;
    };
    struct TStyle {
        TOdsDataKind Kind = TOdsDataKind::Number;
        std::string Section;  // the style's own section
        std::vector<TMap> Maps;
    };
    std::unordered_map<std::string, TStyle> FStyles;
};
