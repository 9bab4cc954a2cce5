#include "formats/ods/ods_number_styles.h"

#include <algorithm>
#include <cstdint>

#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_xml_pull.h"

namespace {

// Digits asked for by an attribute, bounded so that a hostile count makes no huge format.
int DigitsAttr(const TXmlPullParser& xml, std::string_view name, int fallback) {
    int64_t v = 0;
    if (!TryParseInt(xml.Attr(name), v)) return fallback;
    return static_cast<int>(std::clamp<int64_t>(v, 0, 30));
}

bool IsLong(const TXmlPullParser& xml) { return xml.Attr("number:style") == "long"; }

// Literal text in a format string: quoted, a quote itself escaped. In a percentage style the
// percent sign stays a sign, which scales the value.
void AppendLiteral(std::string& code, std::string_view text, bool percentSign) {
    bool open = false;
    for (char c : text) {
        if (c == '"' || (percentSign && c == '%')) {
            if (open) code += '"';
            open = false;
            code += c == '"' ? "\\\"" : "%";
            continue;
        }
        if (!open) code += '"';
        open = true;
        code += c;
    }
    if (open) code += '"';
}

void AppendNumber(std::string& code, const TXmlPullParser& xml) {
    if (xml.Attr("number:decimal-places").empty() && xml.Attr("number:min-decimal-places").empty()) {
        code += "General";  // a number shown as it is
        return;
    }
    const int places = DigitsAttr(xml, "number:decimal-places", 0);
    const int minPlaces = std::min(places, DigitsAttr(xml, "number:min-decimal-places", places));
    const int integers = DigitsAttr(xml, "number:min-integer-digits", 1);
    if (IsTrue(xml.Attr("number:grouping"))) {
        code += integers == 0 ? "#,###" : "#,##0";
        if (integers > 4) code.insert(code.size() - 5, std::string(static_cast<size_t>(integers - 4), '0'));
    } else {
        code += integers == 0 ? std::string("#") : std::string(static_cast<size_t>(integers), '0');
    }
    if (places > 0) {
        code += '.';
        code.append(static_cast<size_t>(minPlaces), '0');
        code.append(static_cast<size_t>(places - minPlaces), '#');
    }
}

void AppendScientific(std::string& code, const TXmlPullParser& xml) {
    const int integers = std::max(1, DigitsAttr(xml, "number:min-integer-digits", 1));
    const int places = DigitsAttr(xml, "number:decimal-places", 0);
    const int exponent = std::max(1, DigitsAttr(xml, "number:min-exponent-digits", 2));
    code.append(static_cast<size_t>(integers), '0');
    if (places > 0) {
        code += '.';
        code.append(static_cast<size_t>(places), '0');
    }
    code += "E+";
    code.append(static_cast<size_t>(exponent), '0');
}

void AppendFraction(std::string& code, const TXmlPullParser& xml) {
    if (DigitsAttr(xml, "number:min-integer-digits", 0) > 0) code += "# ";
    code.append(static_cast<size_t>(std::max(1, DigitsAttr(xml, "number:min-numerator-digits", 1))), '?');
    code += '/';
    int64_t denominator = 0;
    if (TryParseInt(xml.Attr("number:denominator-value"), denominator) && denominator > 0 && denominator < 1000000)
        code += std::to_string(denominator);
    else
        code.append(static_cast<size_t>(std::max(1, DigitsAttr(xml, "number:min-denominator-digits", 1))), '?');
}

// A date or time element; false for any other element name.
bool AppendDatePart(std::string& code, std::string_view name, const TXmlPullParser& xml, bool& elapsedHours) {
    const bool isLong = IsLong(xml);
    if (name == "number:day") {
        code += isLong ? "dd" : "d";
    } else if (name == "number:month") {
        if (IsTrue(xml.Attr("number:textual"))) code += isLong ? "mmmm" : "mmm";
        else code += isLong ? "mm" : "m";
    } else if (name == "number:year") {
        // The year of another calendar (an era's) is shown as the Gregorian year, in full.
        const std::string_view calendar = xml.Attr("number:calendar");
        code += isLong || (!calendar.empty() && calendar != "gregorian") ? "yyyy" : "yy";
    } else if (name == "number:day-of-week") {
        code += isLong ? "dddd" : "ddd";
    } else if (name == "number:hours") {
        code += elapsedHours ? (isLong ? "[hh]" : "[h]") : (isLong ? "hh" : "h");
        elapsedHours = false;
    } else if (name == "number:minutes") {
        code += isLong ? "mm" : "m";
    } else if (name == "number:seconds") {
        code += isLong ? "ss" : "s";
        const int places = DigitsAttr(xml, "number:decimal-places", 0);
        if (places > 0) {
            code += '.';
            code.append(static_cast<size_t>(std::min(places, 3)), '0');
        }
    } else if (name == "number:am-pm") {
        code += "AM/PM";
    } else if (name == "number:era" || name == "number:quarter" || name == "number:week-of-year") {
        // Shown by no format of the workbook: left out.
    } else {
        return false;
    }
    return true;
}

// The comparison of a map's condition ("value()>=0"): its operator and number, else false.
bool ParseCondition(std::string_view condition, std::string& op, double& number) {
    constexpr std::string_view kValue = "value()";
    size_t pos = condition.find(kValue);
    if (pos == std::string_view::npos) return false;
    std::string_view rest = condition.substr(pos + kValue.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    size_t n = 0;
    while (n < rest.size() && n < 2 && (rest[n] == '<' || rest[n] == '>' || rest[n] == '=' || rest[n] == '!')) ++n;
    if (n == 0) return false;
    op = std::string(rest.substr(0, n));
    if (op == "!=") op = "<>";
    return TryParseNumber(rest.substr(n), number);
}

}  // namespace

bool TOdsNumberStyles::ReadIfDataStyle(TXmlPullParser& xml) {
    static constexpr std::pair<std::string_view, TOdsDataKind> kKinds[] = {
        {"number:number-style", TOdsDataKind::Number},     {"number:percentage-style", TOdsDataKind::Percentage},
        {"number:currency-style", TOdsDataKind::Currency}, {"number:date-style", TOdsDataKind::Date},
        {"number:time-style", TOdsDataKind::Time},         {"number:boolean-style", TOdsDataKind::Boolean},
        {"number:text-style", TOdsDataKind::Text}};
    const std::string_view element = xml.Name();
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return k.first == element; });
    if (kind == std::end(kKinds)) return false;
    TStyle style;
    style.Kind = kind->second;
    const std::string name(xml.Attr("style:name"));
    bool elapsedHours = style.Kind == TOdsDataKind::Time && IsFalse(xml.Attr("number:truncate-on-overflow"));
    std::string text;
    while (xml.NextChild()) {
        const std::string child(xml.Name());
        if (child == "number:text" || child == "number:currency-symbol") {
            text.clear();
            AppendXmlElementText(xml, text);
            AppendLiteral(style.Section, text, style.Kind == TOdsDataKind::Percentage && child == "number:text");
            continue;
        }
        if (child == "number:number") AppendNumber(style.Section, xml);
        else if (child == "number:scientific-number") AppendScientific(style.Section, xml);
        else if (child == "number:fraction") AppendFraction(style.Section, xml);
        else if (child == "number:text-content") style.Section += '@';
        else if (child == "style:map") style.Maps.push_back({std::string(xml.Attr("style:condition")), std::string(xml.Attr("style:apply-style-name"))});
        else AppendDatePart(style.Section, child, xml, elapsedHours);
        xml.SkipElement();
    }
    if (!name.empty()) FStyles[name] = std::move(style);
    return true;
}

bool TOdsNumberStyles::IsBoolean(std::string_view name) const {
    const auto it = FStyles.find(std::string(name));
    return it != FStyles.end() && it->second.Kind == TOdsDataKind::Boolean;
}

std::string TOdsNumberStyles::FormatString(std::string_view name) const {
    const auto it = FStyles.find(std::string(name));
    if (it == FStyles.end()) return {};
    const TStyle& own = it->second;
    if (own.Kind == TOdsDataKind::Boolean) return "\"TRUE\";\"TRUE\";\"FALSE\"";
    // The sections of the values the maps name: positive, negative, zero; a map that takes every
    // number (a text style showing its numbers as dates) is the number section itself.
    std::string positive, negative, zero, every;
    for (const TMap& map : own.Maps) {
        const auto target = FStyles.find(map.Style);
        if (target == FStyles.end()) continue;
        std::string op;
        double number = 0;
        if (!ParseCondition(map.Condition, op, number)) continue;
        const std::string& section = target->second.Section;
        if (number == 0 && (op == ">=" || op == ">")) positive = section;
        else if (number == 0 && op == "<") negative = section;
        else if (number == 0 && op == "=") zero = section;
        else if ((op == "<=" || op == "<") && number > 1e300) every = section;
        else if ((op == ">=" || op == ">") && number < -1e300) every = section;
    }
    const bool ownIsText = own.Kind == TOdsDataKind::Text;
    if (!every.empty()) return ownIsText ? every + ";" + every + ";" + every + ";" + own.Section : every;
    if (positive.empty() && negative.empty() && zero.empty()) return own.Section.empty() ? "General" : own.Section;
    if (ownIsText) {
        return (positive.empty() ? "General" : positive) + ";" + (negative.empty() ? "General" : negative) + ";" +
               (zero.empty() ? "General" : zero) + ";" + own.Section;
    }
    if (positive.empty()) positive = own.Section;
    if (negative.empty()) negative = own.Section;
    std::string code = positive + ";" + negative;
    if (!zero.empty()) code += ";" + zero;
    return code;
}
