#include "formats/xlsx/xml_writer.h"

#include <charconv>

#include "formats/xlsx/xlsx_xml_text.h"

TXmlWriter& TXmlWriter::Attr(std::string_view name, std::string_view value) {
    AttrStart(name);
    AppendXMLText(FOut, value, false);
    FOut += '"';
    return *this;
}

TXmlWriter& TXmlWriter::Attr(std::string_view name, int64_t value) {
    AttrStart(name);
    char buf[24];
    FOut.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    FOut += '"';
    return *this;
}

namespace {

// ` name="number"`, the number as std::to_chars writes it with the given format arguments.
template <class... Format>
void AppendNumberAttr(std::string& out, std::string_view name, double value, Format... format) {
    out += ' ';
    out += name;
    out += "=\"";
    char buf[64];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, value, format...).ptr);
    out += '"';
}

}  // namespace

TXmlWriter& TXmlWriter::AttrFixed2(std::string_view name, double value) {
    AppendNumberAttr(FOut, name, value, std::chars_format::fixed, 2);
    return *this;
}

TXmlWriter& TXmlWriter::AttrShortest(std::string_view name, double value) {
    AppendNumberAttr(FOut, name, value);
    return *this;
}

void TXmlWriter::Text(std::string_view text) { AppendXMLText(FOut, text, false); }
