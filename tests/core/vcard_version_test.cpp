#include "core/vcard_out/vcard_version.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/quoted_printable.h"
#include "core/text_file.h"
#include "base/charset.h"
#include "base/errors.h"

namespace {

std::vector<std::string> PhysicalLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

// A property for a test card: name, components (each a list of values), parameters, group.
struct TProp {
    std::string name;
    std::vector<std::vector<std::string>> components;
    std::vector<std::pair<std::string, std::vector<std::string>>> params = {};
    std::string group = {};
};

TCard MakeCard(const std::vector<TProp>& properties) {
    TCard card;
    for (const TProp& p : properties) {
        card.AddProperty(p.group, p.name);
        for (const auto& [name, values] : p.params) {
            card.AddParam(name);
            for (const std::string& value : values) card.AddParamValue(value);
        }
        for (const auto& component : p.components) {
            card.AddComponent();
            for (const std::string& value : component) card.AddValue(value);
        }
    }
    return card;
}

std::string Encode(TVcardVersion version, const std::vector<TProp>& properties,
                   TVcardCharset charset = TVcardCharset::Utf8) {
    std::string out;
    TVcardWriter(version, charset).Append(out, MakeCard(properties), 1);
    return out;
}

}  // namespace

// Every quoted-printable line is at most 76 characters, ends in CRLF, carries its soft break as
// its last character, never splits a character, and the whole decodes back to the bytes.
TEST(QuotedPrintable21, LinesSoftBreaksAndCharacters) {
    struct Case {
        const char* name;
        std::string head;
        std::string bytes;
        bool utf8;
        size_t lines;
    };
    const std::string cyrillic = "Кузнецов Сергей Петрович, ул. Ленина, д. 1, Екатеринбург, Россия";
    const std::string emoji = "Party 🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉";
    std::string cp1251;
    std::string unmappable;
    ASSERT_TRUE(Utf8ToWindows1251(cyrillic, cp1251, unmappable));
    const Case cases[] = {
        {"short ascii with '='", "NOTE;ENCODING=QUOTED-PRINTABLE:", "a=b", true, 1},
        {"line break and trailing space", "NOTE;ENCODING=QUOTED-PRINTABLE:", "one\r\ntwo\nthree ", true, 1},
        {"long Cyrillic UTF-8", "ADR;WORK;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:", cyrillic, true, 5},
        {"four-byte characters", "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:", emoji, true, 4},
        {"long Cyrillic Windows-1251", "ADR;WORK;CHARSET=WINDOWS-1251;ENCODING=QUOTED-PRINTABLE:", cp1251, false, 3},
        {"long ascii", "NOTE;ENCODING=QUOTED-PRINTABLE:", std::string(200, 'x'), true, 4},
        {"a space where the line breaks", "NOTE;ENCODING=QUOTED-PRINTABLE:", std::string(43, 'x') + "  y", true, 2},
        {"separators and escapes where the line breaks", "ADR;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:",
         ";офис 12;Тверская ул.\\, д. 7;Москва;;125009;Россия;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;x", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        AppendQuotedPrintableLines(out, c.head, c.bytes, c.utf8);
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
        const std::vector<std::string> lines = PhysicalLines(out.substr(0, out.size() - 2));
        EXPECT_EQ(lines.size(), c.lines);
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            EXPECT_LE(line.size(), 76u) << line;
            std::string body = i == 0 ? line.substr(c.head.size()) : line;
            if (i + 1 < lines.size()) {
                ASSERT_EQ(body.back(), '=') << line;
                body.pop_back();
                // The character before a soft break is an encoded one.
                EXPECT_TRUE(body.size() >= 3 && body[body.size() - 3] == '=') << line;
            }
            // Each physical line decodes on its own to whole characters.
            if (c.utf8) EXPECT_TRUE(IsValidUtf8(DecodeQuotedPrintable(body))) << line;
            joined += body;
        }
        // Separators and escapes stay as they are: readers find them before they decode.
        for (const char* encoded : {"=3B", "=2C", "=5C"}) EXPECT_EQ(out.find(encoded), std::string::npos) << encoded;
        std::string expected = c.bytes;
        std::string decoded = DecodeQuotedPrintable(joined);
        if (c.name == std::string("line break and trailing space")) expected = "one\r\ntwo\r\nthree ";
        EXPECT_EQ(decoded, expected);
    }
}

TEST(QuotedPrintable21, ExactForms) {
    std::string out;
    AppendQuotedPrintableLines(out, "N:", "a=b \t", true);
    EXPECT_EQ(out, "N:a=3Db =09\r\n");
    out.clear();
    AppendQuotedPrintableLines(out, "FN:", "Иван\nX", true);
    EXPECT_EQ(out, "FN:=D0=98=D0=B2=D0=B0=D0=BD=0D=0AX\r\n");
}

TEST(VcardVersion21, PropertiesParametersAndCharsets) {
    const std::vector<TProp> card = {
        {"N", {{"Иванов"}, {"Иван"}, {""}, {""}, {""}}},
        {"FN", {{"Иван Иванов"}}},
        {"TEL", {{"+7 916 123-45-67"}}, {{"TYPE", {"CELL", "PREF"}}}},
        {"EMAIL", {{"ivan@example.ru"}}, {{"TYPE", {"INTERNET"}}, {"TYPE", {"WORK"}}}},
        {"ORG", {{"ООО \"Ромашка\", филиал; Москва"}}},
        {"NICKNAME", {{"Ваня"}}},
        {"CATEGORIES", {{"Друзья", "Работа"}}},
        {"NOTE", {{"Строка 1\nСтрока 2\\конец"}}},
        {"URL", {{"https://example.ru"}}, {}, "item1"},
        {"X-SKYPE", {{"ivan.ivanov"}}},
    };
    EXPECT_EQ(Encode(TVcardVersion::V21, card),
              "BEGIN:VCARD\r\nVERSION:2.1\r\n"
              "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=D0=BE=\r\n"
              "=D0=B2;=D0=98=D0=B2=D0=B0=D0=BD;;;\r\n"
              "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD =D0=98=\r\n"
              "=D0=B2=D0=B0=D0=BD=D0=BE=D0=B2\r\n"
              "TEL;CELL;PREF:+7 916 123-45-67\r\n"
              "EMAIL;INTERNET;WORK:ivan@example.ru\r\n"
              "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=9E=D0=9E=D0=9E \"=D0=A0=\r\n"
              "=D0=BE=D0=BC=D0=B0=D1=88=D0=BA=D0=B0\"\\, =D1=84=D0=B8=D0=BB=D0=B8=D0=B0=\r\n"
              "=D0=BB\\; =D0=9C=D0=BE=D1=81=D0=BA=D0=B2=D0=B0\r\n"
              "X-NICKNAME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=92=D0=B0=D0=BD=D1=8F\r\n"
              "X-CATEGORIES;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=94=D1=80=D1=83=\r\n"
              "=D0=B7=D1=8C=D1=8F\\,=D0=A0=D0=B0=D0=B1=D0=BE=D1=82=D0=B0\r\n"
              "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=A1=D1=82=D1=80=D0=BE=D0=BA=\r\n"
              "=D0=B0 1=0D=0A=D0=A1=D1=82=D1=80=D0=BE=D0=BA=D0=B0 2\\\\=D0=BA=D0=BE=D0=BD=\r\n"
              "=D0=B5=D1=86\r\n"
              "item1.URL:https://example.ru\r\n"
              "X-SKYPE:ivan.ivanov\r\n"
              "END:VCARD\r\n");

    const std::string cp1251 = Encode(TVcardVersion::V21, card, TVcardCharset::Windows1251);
    EXPECT_NE(cp1251.find("FN;CHARSET=WINDOWS-1251;ENCODING=QUOTED-PRINTABLE:=C8=E2=E0=ED =C8=E2=E0=ED=\r\n=EE=E2\r\n"),
              std::string::npos)
        << cp1251;
    EXPECT_EQ(cp1251.find("UTF-8"), std::string::npos);
}

TEST(VcardVersion21, CharacterWindows1251CannotHoldIsAnError) {
    const std::vector<TProp> card = {{"N", {}}, {"FN", {{"Zoë 🎉"}}}};
    std::string out;
    try {
        TVcardWriter(TVcardVersion::V21, TVcardCharset::Windows1251).Append(out, MakeCard(card), 7);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // Windows-1251 holds Cyrillic ё but not Latin ë: the first character it cannot hold is named.
        EXPECT_EQ(std::string(e.what()), "Символ «ë» в свойстве FN контакта 7 нельзя записать в кодировке Windows-1251");
    }
    // The same card is fine in UTF-8.
    EXPECT_NO_THROW(Encode(TVcardVersion::V21, card));
}

TEST(VcardVersion40, Rfc6350Forms) {
    const std::vector<TProp> card = {
        {"N", {{"Smith"}, {"John"}, {""}, {""}, {""}}},
        {"FN", {{"John Smith"}}},
        {"TEL", {{"+1 425 555 0100"}}, {{"TYPE", {"WORK"}}, {"TYPE", {"VOICE", "PREF"}}}},
        {"BDAY", {{"1985-04-12"}}},
        {"ANNIVERSARY", {{"--03-08"}}},
        {"X-ANNIVERSARY", {{"2001-06-30"}}},
        {"BDAY", {{"spring"}}},
        {"X-JABBER", {{"john@jabber.example"}}},
        {"X-SKYPE", {{"skype:john.s"}}},
        {"LABEL", {{"1 Main St\nSpringfield \"Old\""}}, {{"TYPE", {"HOME"}}}},
        {"AGENT", {{"Jane"}}},
        {"GEO", {{"55.75;37.62"}}},
        {"TZ", {{"+03:00"}}},
        {"PHOTO", {{"/9j/4AAQ"}}, {{"ENCODING", {"b"}}, {"TYPE", {"JPEG"}}}},
        {"NOTE", {{std::string(100, 'n')}}},
    };
    EXPECT_EQ(Encode(TVcardVersion::V40, card),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:individual\r\nN:Smith;John;;;\r\nFN:John Smith\r\n"
              "TEL;TYPE=work,voice;PREF=1:+1 425 555 0100\r\n"
              "BDAY:19850412\r\nANNIVERSARY:--0308\r\nANNIVERSARY:20010630\r\nBDAY;VALUE=text:spring\r\n"
              "IMPP:xmpp:john@jabber.example\r\nIMPP:skype:john.s\r\n"
              "ADR;LABEL=\"1 Main St^nSpringfield ^'Old^'\";TYPE=home:;;;;;;\r\n"
              "RELATED;VALUE=text;TYPE=agent:Jane\r\nGEO:geo:55.75,37.62\r\nTZ;VALUE=utc-offset:+0300\r\n"
              "PHOTO:data:image/jpeg;base64,/9j/4AAQ\r\n"
              "NOTE:" + std::string(70, 'n') + "\r\n " + std::string(30, 'n') + "\r\n"
              "END:VCARD\r\n");
}

TEST(VcardVersion40, KindAndFoldingOfCyrillic) {
    // An organisation's card: its only name is the organisation's.
    const std::vector<TProp> org = {{"N", {}}, {"FN", {{"Plumbing Co"}}}, {"ORG", {{"Plumbing Co"}}}};
    EXPECT_EQ(Encode(TVcardVersion::V40, org),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nN:;;;;\r\nFN:Plumbing Co\r\nORG:Plumbing Co\r\nEND:VCARD\r\n");
    // Neither: no KIND. A long Cyrillic line folds between characters, at most 75 bytes a line.
    std::string note(20, 'a');
    for (int i = 0; i < 60; ++i) note += "ж";
    const std::string out = Encode(TVcardVersion::V40, {{"N", {}}, {"FN", {{"x"}}}, {"NOTE", {{note}}}});
    EXPECT_EQ(out.find("KIND"), std::string::npos);
    std::string unfolded;
    for (const std::string& line : PhysicalLines(out)) {
        EXPECT_LE(line.size(), 75u);
        EXPECT_TRUE(IsValidUtf8(line)) << line;
        unfolded += line[0] == ' ' ? line.substr(1) : (unfolded.empty() ? "" : "\n") + line;
    }
    EXPECT_NE(unfolded.find("\nNOTE:" + note + "\n"), std::string::npos) << unfolded;
}

TEST(VcardVersion40, LabelGoesWithTheAddressOfItsType) {
    const std::vector<TProp> card = {
        {"N", {}},
        {"FN", {{"x"}}},
        {"LABEL", {{"1 Main St\nSpringfield"}}, {{"TYPE", {"WORK"}}}},
        {"ADR", {{""}, {""}, {"2 Elm St"}, {"Shelbyville"}, {""}, {""}, {""}}, {{"TYPE", {"HOME"}}}},
        {"ADR", {{""}, {""}, {"1 Main St"}, {"Springfield"}, {""}, {""}, {""}}, {{"TYPE", {"WORK"}}}},
    };
    EXPECT_EQ(Encode(TVcardVersion::V40, card),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nN:;;;;\r\nFN:x\r\nADR;TYPE=home:;;2 Elm St;Shelbyville;;;\r\n"
              "ADR;LABEL=\"1 Main St^nSpringfield\";TYPE=work:;;1 Main St;Springfield;;;\r\nEND:VCARD\r\n");
}

// One property in each version: escapes, list and component separators, bare and quoted parameters.
TEST(VcardWriters, OnePropertyInEachVersion) {
    const struct {
        const char* name;
        TProp property;
        std::string v30, v21, v40;
    } cases[] = {
        {"escapes and a line break",
         {"NOTE", {{"a;b,c\\d\r\nx"}}},
         "NOTE:a\\;b\\,c\\\\d\\nx",
         "NOTE;ENCODING=QUOTED-PRINTABLE:a\\;b\\,c\\\\d=0D=0Ax",
         "NOTE:a\\;b\\,c\\\\d\\nx"},
        {"components and a list of values",
         {"ADR", {{""}, {""}, {"1 Main St", "Apt 2"}, {"Springfield"}}, {{"TYPE", {"HOME"}}}},
         "ADR;TYPE=HOME:;;1 Main St,Apt 2;Springfield",
         "ADR;HOME:;;1 Main St,Apt 2;Springfield",
         "ADR;TYPE=home:;;1 Main St,Apt 2;Springfield"},
        {"a list 2.1 does not define is one text",
         {"CATEGORIES", {{"a", "b,c"}}},
         "CATEGORIES:a,b\\,c",
         "X-CATEGORIES:a\\,b\\,c",
         "CATEGORIES:a,b\\,c"},
        {"group, bare and quoted parameters",
         {"TEL", {{"+1"}}, {{"CELL", {}}, {"X-Q", {"\"a;b\""}}, {"CHARSET", {"UTF-8"}}}, "item1"},
         "item1.TEL;CELL;X-Q=\"a;b\";CHARSET=UTF-8:+1",
         "item1.TEL;CELL;X-Q=\"a;b\":+1",
         "item1.TEL;TYPE=cell;X-Q=\"a;b\":+1"},
        {"a messenger",
         {"X-JABBER", {{"a,b@x"}}},
         "X-JABBER:a\\,b@x",
         "X-JABBER:a\\,b@x",
         "IMPP:xmpp:a,b@x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TProp> card = {{"FN", {{"x"}}}, c.property};
        EXPECT_EQ(Encode(TVcardVersion::V30, card), "BEGIN:VCARD\nVERSION:3.0\nFN:x\n" + c.v30 + "\nEND:VCARD\n");
        EXPECT_EQ(Encode(TVcardVersion::V21, card),
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:x\r\n" + c.v21 + "\r\nEND:VCARD\r\n");
        EXPECT_EQ(Encode(TVcardVersion::V40, card),
                  "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\n" + c.v40 + "\r\nEND:VCARD\r\n");
    }
}

// What a target program asks of 3.0 cards, each part alone; no part asked is the plain 3.0 form.
TEST(VcardTargetForm, EachPartAsked) {
    const std::vector<TProp> card = {
        {"FN", {{"Анна"}}},
        {"TEL", {{"+7 900 000-11-22"}}, {{"TYPE", {"CAR"}}}},
        {"TEL", {{"+7 903 765-43-21"}}, {{"TYPE", {"CELL", "X-Дача"}}}},
        {"TEL", {{"+7 496 222-33-44"}}, {}, "item1"},
        {"X-ABLabel", {{"Дача"}}, {}, "item1"},
        {"PHOTO", {{"/9j/4AAQ"}}, {{"ENCODING", {"b"}}, {"TYPE", {"JPEG"}}}},
        {"NOTE", {{"ok"}}},
    };
    const std::string plain =
        "BEGIN:VCARD\nVERSION:3.0\nFN:Анна\nTEL;TYPE=CAR:+7 900 000-11-22\nTEL;TYPE=CELL,X-Дача:+7 903 765-43-21\n"
        "item1.TEL:+7 496 222-33-44\nitem1.X-ABLabel:Дача\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\nNOTE:ok\nEND:VCARD\n";
    struct TCase {
        const char* name;
        TVcardTargetForm form;
        std::string expected;
    };
    const TCase cases[] = {
        {"none", {}, plain},
        {"crlf", {true, false, false, false},
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Анна\r\nTEL;TYPE=CAR:+7 900 000-11-22\r\nTEL;TYPE=CELL,X-Дача:+7 903 765-43-21\r\n"
         "item1.TEL:+7 496 222-33-44\r\nitem1.X-ABLabel:Дача\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nNOTE:ok\r\n"
         "END:VCARD\r\n"},
        // A parameter CHARSET on every value (and only those) holding non-ASCII text.
        {"charset", {false, true, false, false},
         "BEGIN:VCARD\nVERSION:3.0\nFN;CHARSET=UTF-8:Анна\nTEL;TYPE=CAR:+7 900 000-11-22\n"
         "TEL;TYPE=CELL,X-Дача:+7 903 765-43-21\nitem1.TEL:+7 496 222-33-44\nitem1.X-ABLabel;CHARSET=UTF-8:Дача\n"
         "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\nNOTE:ok\nEND:VCARD\n"},
        // A TYPE without a name of its own becomes the label of a group numbered after the card's
        // own; a named TYPE beside it stays; a format's TYPE (PHOTO) is no label.
        {"labels", {false, false, true, false},
         "BEGIN:VCARD\nVERSION:3.0\nFN:Анна\nitem2.TEL:+7 900 000-11-22\nitem2.X-ABLabel:автомобильный\n"
         "item3.TEL;TYPE=CELL:+7 903 765-43-21\nitem3.X-ABLabel:X-Дача\nitem1.TEL:+7 496 222-33-44\n"
         "item1.X-ABLabel:Дача\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\nNOTE:ok\nEND:VCARD\n"},
        {"base64 blank line", {false, false, false, true},
         "BEGIN:VCARD\nVERSION:3.0\nFN:Анна\nTEL;TYPE=CAR:+7 900 000-11-22\nTEL;TYPE=CELL,X-Дача:+7 903 765-43-21\n"
         "item1.TEL:+7 496 222-33-44\nitem1.X-ABLabel:Дача\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\n\nNOTE:ok\nEND:VCARD\n"},
    };
    for (const TCase& c : cases) {
        std::string out;
        TVcardWriter(TVcardVersion::V30, TVcardCharset::Utf8, c.form).Append(out, MakeCard(card), 1);
        EXPECT_EQ(out, c.expected) << c.name;
    }
    EXPECT_EQ(Encode(TVcardVersion::V30, card), plain);
}
