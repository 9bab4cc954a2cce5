#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "formats/xlsx/xlsx_xml_pull.h"

namespace {

// Every event as text: start tags with their attributes, end tags, text nodes in brackets (a node
// handed out in pieces is one node all the same), then the error that ended the text, if any.
std::string Events(TXmlPullParser& xml) {
    std::string out;
    bool inText = false;
    try {
        for (;;) {
            const TXmlPullParser::TEvent e = xml.Next();
            if (e == TXmlPullParser::xeEof) break;
            if (e == TXmlPullParser::xeStart) {
                out += "<" + std::string(xml.Name());
                for (size_t i = 0; i < xml.AttrCount(); ++i)
                    out += " " + std::string(xml.AttrName(i)) + "=" + std::string(xml.AttrValue(i));
                out += ">";
            } else if (e == TXmlPullParser::xeEnd) {
                out += "</" + std::string(xml.Name()) + ">";
            } else {
                if (!inText) out += xml.Cdata() ? "[C:" : "[";
                out += xml.Text();
                inText = xml.TextGoesOn();
                if (!inText) out += "]";
            }
        }
    } catch (const std::exception& e) {
        out += std::string(" error: ") + e.what();
    }
    return out;
}

// A parser through the smallest window over text whose source hands out `first` bytes, then
// `step` bytes at a time (as many as the window has room for when step is 0).
TXmlPullParser Fed(const std::string& text, size_t first, size_t step) {
    auto pos = std::make_shared<size_t>(0);
    return TXmlPullParser(
        [&text, pos, first, step](char* out, size_t room) {
            const size_t want = *pos < first ? first - *pos : (step == 0 ? room : step);
            const size_t n = std::min({want, room, text.size() - *pos});
            std::memcpy(out, text.data() + *pos, n);
            *pos += n;
            return n;
        },
        64);
}

}  // namespace

// The events of a text, against what they must be, whole and a few bytes at a time through the
// smallest window.
TEST(XmlPull, EventsDoNotDependOnTheWindow) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<?xml version=\"1.0\"?>\r\n<a x='1 &amp;\t2' y=\"&#x41;&#66;\">t&lt;\r\nu<![CDATA[<c>\r]]><b/><!-- <d> --></a>",
         "<a x=1 & 2 y=AB>[t<\nu][C:<c>\n]<b></b></a>"},
        {"<a><b>" + std::string(300, 'z') + "</b><c q=\"" + std::string(200, '>') + "\"/></a>",
         "<a><b>[" + std::string(300, 'z') + "]</b><c q=" + std::string(200, '>') + "></c></a>"},
        // Long texts with references and line ends wherever a window may end; a long comment.
        {"<a>" + std::string(61, 'y') + "&amp;&#x42f;\r\n" + std::string(100, ' ') + "&lt;\r\r" + std::string(70, 'w') + "<!--" +
             std::string(500, '-') + "x-->" + "</a>",
         "<a>[" + std::string(61, 'y') + "&Я\n" + std::string(100, ' ') + "<\n\n" + std::string(70, 'w') + "]</a>"},
        // A window full of text that ends with a whole reference or a CR LF: the piece handed out
        // leaves a byte behind without cutting either (found by fuzzing).
        {"<a>" + std::string(60, 'z') + "&#6;" + std::string(10, 'z') + "</a>",
         "<a>[" + std::string(60, 'z') + "\x06" + std::string(10, 'z') + "]</a>"},
        {"<a>" + std::string(62, 'z') + "\r\n" + std::string(10, 'z') + "</a>",
         "<a>[" + std::string(62, 'z') + "\n" + std::string(10, 'z') + "]</a>"},
        {"<a>&#0;&#xD800;&nope;&#x110000;&#0000000065;&#00000000065;</a>",
         "<a>[&#0;&#xD800;&nope;&#x110000;A&#00000000065;]</a>"},
        // Texts ending where a window may end, before a tag and before a broken tag.
        {"<a>" + std::string(64, 't') + "<b/>" + std::string(63, 'u') + "<c/>" + std::string(65, 'v') + "</a>",
         "<a>[" + std::string(64, 't') + "]<b></b>[" + std::string(63, 'u') + "]<c></c>[" + std::string(65, 'v') + "]</a>"},
        {"<a>" + std::string(64, 't') + "<c t></a>", "<a>[" + std::string(64, 't') + "] error: attribute without value at offset 67"},
        // Quotes of the other kind inside values, blanks around "=" and in an end tag.
        {"<a x=\"it's\" y = 'say \"hi\"'><v>1</v ><w z=\"a&amp;b\"/></a>",
         "<a x=it's y=say \"hi\"><v>[1]</v><w z=a&b></w></a>"},
        // A processing instruction inside text near the window's end (found by fuzzing).
        {"<r>" + std::string(52, '>') + "<?>>FFFF customHeightyN\x8b\x92\x9d\x9drFo>>>><?>>FFFF c</r>",
         "<r>[" + std::string(52, '>') + "][>FFFF c]</r>"},
        {"<a><b></a>", "<a><b> error: mismatched end tag at offset 6"},
        {"<a b=\"1\"c=\"2\"/>", " error: invalid attribute at offset 0"},
        {"<a>", "<a> error: unexpected end of text at offset 3"},
        {"x<a/>", " error: text before the root element at offset 0"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        TXmlPullParser whole = TXmlPullParser::OfText(text);
        EXPECT_EQ(Events(whole), expected);
        for (size_t step : {1, 3, 7}) {
            TXmlPullParser dribbled = Fed(text, 0, step);
            EXPECT_EQ(Events(dribbled), expected) << step;
        }
    }
}

// Every piece of markup placed at every distance from where the window fills, and the text fed in
// two parts cut at every byte: the events are those of the whole text. The pieces hold what
// decoding or a careful scan must see whole (references, CR LF, quotes, comments, CDATA) and bytes
// that are nothing special to the parser (NUL, bytes that are not UTF-8).
TEST(XmlPull, EventsDoNotDependOnWhereTheTextIsCut) {
    const std::vector<std::string> pieces = {
        "&amp;", "&#6;", "&#x42f;", "&#0000000065;", "&#6&&*&#6;&&", "&nope;", "&", "\r\n", "\r\r\n", "\r&lt;",
        std::string("\0\0&#6;\0", 7), "\xff\xfe\x80\xc3", "Я\r",
        "<b x=\"a&amp;b\r\n c\" y='&#6;' z=\"\xff\"/>", "<b\tx = 'q\"q' >t</b >", "<b>&gt;</b>",
        "<!-- a -- > -->", "<!---->", "<?p x?>", "<![CDATA[x]]]>", "<![CDATA[\r\n]]>",
        "<b x=\"" + std::string(80, 'v') + "\"/>", "<!--" + std::string(80, '-') + "-->",
    };
    for (const std::string& piece : pieces) {
        for (size_t pad = 0; pad <= 70; ++pad) {
            const std::string text = "<a>" + std::string(pad, 'p') + piece + std::string(70 - pad, 'q') + piece + "</a>";
            TXmlPullParser whole = TXmlPullParser::OfText(text);
            const std::string expected = Events(whole);
            ASSERT_EQ(expected.find("error"), std::string::npos) << text << "\n" << expected;
            for (size_t cut = 0; cut <= text.size(); ++cut) {
                TXmlPullParser fed = Fed(text, cut, 0);
                ASSERT_EQ(Events(fed), expected) << "cut at " << cut << " of " << text;
            }
            TXmlPullParser dribbled = Fed(text, 0, 1);
            ASSERT_EQ(Events(dribbled), expected) << text;
        }
    }
}

// An element's text is the same whether the parser holds the whole text (plain content taken in one
// step) or reads it a few bytes at a time.
TEST(XmlPull, ElementTextDoesNotDependOnTheWindow) {
    const std::string text = "<a><t>plain</t><t>x&amp;y</t><t>  </t><t> <b/>c</t><t/><t>r\r\n</t ><t>" +
                             std::string(100, 'q') + "</t></a>";
    const std::string expected = "plain|x&y|  |c||r\n|" + std::string(100, 'q') + "|";
    auto texts = [](TXmlPullParser& xml) {
        std::string out;
        xml.Next();
        while (xml.Next() == TXmlPullParser::xeStart) {
            AppendXmlElementText(xml, out);
            out += "|";
        }
        return out;
    };
    TXmlPullParser whole = TXmlPullParser::OfText(text);
    EXPECT_EQ(texts(whole), expected);
    TXmlPullParser dribbled = Fed(text, 0, 5);
    EXPECT_EQ(texts(dribbled), expected);
}

// NextChild passes over text between elements, stops at each child's start and, once the open
// element ends, consumes its end and leaves the parser in the parent; at the end of the text it
// stays false.
TEST(XmlPull, NextChildWalksTheChildrenOfTheOpenElement) {
    const std::string text = "<root>lead<a>in a<deep/></a> between <b x=\"1\"/>tail</root>";
    for (size_t window : {size_t(0), size_t(3)}) {
        TXmlPullParser xml = window == 0 ? TXmlPullParser::OfText(text) : Fed(text, 0, window);
        ASSERT_TRUE(xml.NextChild());
        EXPECT_EQ(xml.Name(), "root");
        ASSERT_TRUE(xml.NextChild());
        EXPECT_EQ(xml.Name(), "a");
        ASSERT_TRUE(xml.NextChild());
        EXPECT_EQ(xml.Name(), "deep");
        EXPECT_FALSE(xml.NextChild());  // the end of the empty <deep/>
        EXPECT_FALSE(xml.NextChild());  // the end of <a>, text "in a" passed over
        ASSERT_TRUE(xml.NextChild());
        EXPECT_EQ(xml.Name(), "b");
        EXPECT_EQ(xml.Attr("x"), "1");
        xml.SkipElement();
        EXPECT_FALSE(xml.NextChild());  // "tail", then the end of <root>
        EXPECT_FALSE(xml.NextChild());  // the end of the text
        EXPECT_FALSE(xml.NextChild());
    }
}

// A text of megabytes, read ahead of the parser once it is under way: the events are those of the
// whole text, and a source that fails gives the events of the bytes before the fault and then its
// error, wherever the fault falls (the parser still reading for itself, the read ahead just begun,
// well under way, at the end).
TEST(XmlPull, LongTextsReadAheadKeepTheEventsAndTheSourceFault) {
    std::string text = "<r>";
    for (int i = 0; text.size() < (size_t{3} << 20); ++i) text += "<c a=\"" + std::to_string(i) + "\">v" + std::to_string(i % 97) + "</c>";
    text += "</r>";
    // A source of 64 KB pieces that raises an error once it has handed out `failAt` bytes.
    auto feed = [&text](size_t failAt) {
        return TXmlPullParser(
            [&text, failAt, pos = size_t{0}](char* out, size_t room) mutable {
                if (pos == failAt) throw std::runtime_error("source broke");
                const size_t n = std::min({room, text.size() - pos, failAt - pos});
                std::memcpy(out, text.data() + pos, n);
                pos += n;
                return n;
            },
            64 * 1024);
    };
    TXmlPullParser whole = TXmlPullParser::OfText(text);
    const std::string all = Events(whole);
    TXmlPullParser read = feed(SIZE_MAX);
    EXPECT_EQ(Events(read), all);
    // Faults just after an end tag, so that the events before them are those of the text cut there.
    for (size_t near : {size_t{0}, size_t{100}, size_t{1} << 20, (size_t{1} << 20) + 3 * 65536 + 5, text.size() - 100}) {
        const size_t failAt = near == 0 ? 0 : text.find("</c>", near) + 4;
        SCOPED_TRACE(failAt);
        TXmlPullParser cut = TXmlPullParser::OfText(std::string_view(text).substr(0, failAt));
        std::string expected = Events(cut);
        expected = expected.substr(0, expected.find(" error: ")) + " error: source broke";
        TXmlPullParser broken = feed(failAt);
        EXPECT_EQ(Events(broken), expected);
    }
}
