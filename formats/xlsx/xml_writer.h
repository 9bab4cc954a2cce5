#pragma once
// Appends XML to a string: start tags with escaped attribute values, escaped text, end tags.
// Nothing is indented and no blank precedes "/>" or ">": what the parts of a package need, and
// one place where the markup is spelt.
//
//   TXmlWriter xml(out);
//   xml.Start("sheet").Attr("name", name).Attr("sheetId", 1).Empty();   // <sheet name=".." sheetId="1"/>
//   xml.Start("sheets").End(); ... xml.Close("sheets");                 // <sheets>..</sheets>
#include <cstdint>
#include <string>
#include <string_view>

class TXmlWriter {
public:
    explicit TXmlWriter(std::string& out) : FOut(out) {}

    // The XML declaration every part starts with.
    void Declaration() { FOut += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"; }
    // "<name"; attributes follow, then End() or Empty().
    TXmlWriter& Start(std::string_view name) {
        FOut += '<';
        FOut += name;
        return *this;
    }
    // ` name="value"`, the value escaped.
    TXmlWriter& Attr(std::string_view name, std::string_view value);
    TXmlWriter& Attr(std::string_view name, int64_t value);
    // A number with two decimals ("13.13"), independent of the locale.
    TXmlWriter& AttrFixed2(std::string_view name, double value);
    // A number in its shortest form that reads back ("10", "11.5").
    TXmlWriter& AttrShortest(std::string_view name, double value);
    void End() { FOut += '>'; }
    void Empty() { FOut += "/>"; }
    // "</name>"
    void Close(std::string_view name) {
        FOut += "</";
        FOut += name;
        FOut += '>';
    }
    // Text content, escaped.
    void Text(std::string_view text);
    // Markup written as it is (fixed markup of a part, or text escaped already).
    void Raw(std::string_view xml) { FOut += xml; }

private:
    void AttrStart(std::string_view name) {
        FOut += ' ';
        FOut += name;
        FOut += "=\"";
    }
    std::string& FOut;
};
