#include "core/vcard_out/vcf_writer.h"

#include <gtest/gtest.h>

#include "core/convert.h"
#include "core/vcard_out/vcard_version.h"
#include "tests/core/test_util.h"
#include "tests/xlsx_table_file.h"
#include "base/errors.h"

namespace {

// Column indexes count from 0, and an item is enabled and without parameters unless a test says
// otherwise.
TVcfMapItem Item(int32_t column, const std::string& name, const std::string& params = "", bool enabled = true) {
    TVcfMapItem item;
    item.ColumnIndex = column;
    item.PropName = name;
    item.PropParams = params;
    item.Enabled = enabled;
    return item;
}

// Sets only the mapping and leaves the other options at their defaults, under which the first line
// is a header and the ';' between cells is recognised. Each call has its own directory, so no
// output of an earlier call can be read by mistake.
std::string Convert(const std::string& csv, const TVcfMapArray& items) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = items;
    std::string out = dir.File("out.vcf");
    WriteVcfFile(dir.Write("in.csv", csv), out, options);
    return ReadAll(out);
}

// An empty result means that nothing was thrown. Existence is looked up after the catch, while the
// scratch directory is still there, so it is reported for both outcomes.
std::string ErrorOf(const std::string& csv, const TVcfMapArray& items, bool* outputExists) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = items;
    std::string out = dir.File("out.vcf");
    std::string message;
    try {
        WriteVcfFile(dir.Write("in.csv", csv), out, options);
    } catch (const Exception& e) {
        message = e.what();
    }
    *outputExists = std::filesystem::exists(out);
    return message;
}

// The card of a row, as vCard 3.0.
std::string CardOf(const TVcfMapArray& items, const TStringArray& row, int64_t rowIndex = 0) {
    TCard card;
    TVcfCardWriter(items).BuildCard(card, row, rowIndex);
    std::string out;
    TVcardWriter(TVcardVersion::V30).Append(out, card, rowIndex + 1);
    return out;
}

}  // namespace

// Without an FN value the display name is the first mapped cell with a value, else the first cell
// with a value, trimmed of white space of any kind.
TEST(VcfDisplayName, FallsBackInOrder) {
    const TVcfMapArray items = {Item(2, "FN"), Item(1, "TEL"), Item(7, "EMAIL")};
    const struct {
        TVcfMapArray items;
        TStringArray row;
        int64_t rowIndex;
        std::string fn;
    } cases[] = {
        {items, {"a", "b", " c "}, 0, "c"},
        {items, {"a", " b ", ""}, 0, "b"},
        {{Item(0, "FN")}, {" ", "", "", " z "}, 0, "z"},
        {items, {"a", "\xC2\xA0" "b\xE2\x80\x8B", "\xE3\x80\x80"}, 0, "b"},
    };
    for (const auto& c : cases) {
        const std::string card = CardOf(c.items, c.row, c.rowIndex);
        EXPECT_NE(card.find("\nFN:" + c.fn + "\n"), std::string::npos) << card;
    }
}

// The head of a mapping item becomes the property's group, name and parameters as they are written:
// the name trimmed and upper-cased, the parameters trimmed as a whole; values are escaped.
TEST(VcfWriter, MappingHeadsAndEscapedValues) {
    const struct {
        std::string name;
        std::string params;
        std::string cell;
        std::string line;
    } cases[] = {
        {" x-skype ", "", "id", "X-SKYPE:id"},
        {"tel", "  TYPE=HOME ", "+1", "TEL;TYPE=HOME:+1"},
        {"tel", "type=cell", "a,b", "TEL;type=cell:a\\,b"},
        {"имя x", " ", "v", "имя X:v"},  // only ASCII letters change case
        {"foo.tel", "TYPE=A, B;;X-Q=\"a;b\";PREF", "1", "FOO.TEL;TYPE=A, B;;X-Q=\"a;b\";PREF:1"},
        {"NOTE", "", "a;b,c\\d", "NOTE:a\\;b\\,c\\\\d"},
        {"NOTE", "", "one\r\ntwo\nthree\rfour", "NOTE:one\\ntwo\\nthree\\nfour"},
        {"NOTE", "", "Иван: \"x\"", "NOTE:Иван: \"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string card = CardOf({Item(0, "FN"), Item(1, c.name, c.params)}, {"x", c.cell});
        EXPECT_EQ(card, "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:x\n" + c.line + "\nEND:VCARD\n");
    }
}

TEST(VcfWriter, CardsInMappingOrderWithGeneratedNames) {
    const std::string csv =
        "Name;Phone;Mail;Org\n"
        "Анна Петрова;+7 900 1;anna@example.org;ООО \"Рога; и копыта\"\n"
        ";+7 900 2;;\n"
        " ; ;;\n"
        "Bob;;\" bob@example.org \";line1\r\n";
    TVcfMapArray items = {Item(0, "fn"), Item(1, "TEL", "TYPE=CELL"), Item(2, "email"), Item(3, "ORG", "", false),
                          Item(3, " "), Item(9, "NOTE")};
    EXPECT_EQ(Convert(csv, items),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Анна Петрова\nTEL;TYPE=CELL:+7 900 1\nEMAIL:anna@example.org\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:+7 900 2\nTEL;TYPE=CELL:+7 900 2\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Bob\nEMAIL:bob@example.org\nEND:VCARD\n");
}

TEST(VcfWriter, RepeatedPropertiesAndStructuredValues) {
    const std::string csv = "a;b;c\nX;1;2\n\"Doe;John\";;\"multi\nline\"\n";
    TVcfMapArray items = {Item(1, "TEL"), Item(2, "TEL"), Item(0, "N"), Item(2, "NOTE")};
    // N goes to the head although it is mapped third, and its semicolons stay bare because they
    // separate the parts of the name. In the second row the first TEL is blank and gives no line,
    // so the second TEL supplies the display name, ahead of the unmapped-cell fallback that would
    // have found "Doe;John".
    EXPECT_EQ(Convert(csv, items),
              "BEGIN:VCARD\nVERSION:3.0\nN:X\nFN:1\nTEL:1\nTEL:2\nNOTE:2\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John\nFN:multi\\nline\nTEL:multi\\nline\nNOTE:multi\\nline\nEND:VCARD\n");
}

// " | " separates repeated values only in our own property tables (every header a property name);
// in any other table, the full table of a vCard file included, it is part of the value.
TEST(VcfWriter, JoinedValuesOnlyInPropertyTables) {
    const TVcfMapArray items = {Item(0, "FN"), Item(1, "TEL"), Item(2, "NOTE")};
    const struct {
        std::string headers;
        std::string cards;
    } cases[] = {
        {"FN;TEL;NOTE", "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nTEL:1\nTEL:2\nNOTE:a\nNOTE:b\nEND:VCARD\n"},
        {"FN;TEL;NOTE;X-ABLABEL", "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nTEL:1\nTEL:2\nNOTE:a\nNOTE:b\nEND:VCARD\n"},
        {"Полное имя;Телефон (мобильный);Заметка",
         "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nTEL:1 | 2\nNOTE:a | b\nEND:VCARD\n"},
        {"Name;Phone;Note", "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nTEL:1 | 2\nNOTE:a | b\nEND:VCARD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        // Row and mapping are the same in every case, so the headers alone decide whether "1 | 2"
        // is split. X-ABLABEL is not mapped, yet it is a property name and keeps the table a
        // property table.
        EXPECT_EQ(Convert(c.headers + "\nAnn;1 | 2;a | b\n", items), c.cards);
    }
}

TEST(VcfWriter, ErrorsComeBeforeAnyOutput) {
    struct Case {
        std::string csv;
        TVcfMapArray items;
        std::string message;
    } cases[] = {
        {"", {Item(0, "FN")}, "В исходной таблице нет данных для конвертации"},
        {"Name;Phone\n\n  \n", {Item(0, "FN")}, "В исходной таблице нет данных для конвертации"},
        {"Name;Phone\n", {}, "В исходной таблице нет данных для конвертации"},  // rows are checked first
        {"Name;Phone\nAnn;1\n", {}, "Не задан маппинг полей для экспорта в VCF"},
    };
    for (const Case& c : cases) {
        // Starts as true so that the check below passes only if the helper has really looked and
        // found no file.
        bool exists = true;
        EXPECT_EQ(ErrorOf(c.csv, c.items, &exists), c.message) << c.csv;
        EXPECT_FALSE(exists);
    }
}

TEST(VcfWriter, HeaderOptionOffMakesFirstLineACard) {
    ScratchDir dir;
    TConvertOptions options;
    // Without a header the first line is data and must come out as the first card. The last line
    // has no line break and still gives a card, and the extension is written in capitals to show
    // that its case does not matter.
    options.FirstRowIsHeader = false;
    options.Delimiter = ',';
    options.MapItems = {Item(0, "FN")};
    std::string out = dir.File("out.vcf");
    WriteVcfFile(dir.Write("in.CSV", "Ann,1\nBob,2"), out, options);
    EXPECT_EQ(ReadAll(out),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Bob\nEND:VCARD\n");
}

// A file that is UTF-8 for megabytes and then has a line in Windows-1251 (added in another
// editor): "auto" decodes each line by itself, so both kinds of line come out right.
TEST(VcfWriter, LateWindows1251LineDecodedByItself) {
    std::string csv = "Name;Phone\n";
    for (int i = 0; i < 60000; ++i) csv += "Имя " + std::to_string(i) + ";+7 900 " + std::to_string(i) + "\n";
    csv += "\xC0\xED\xED\xE0;1\n";  // "Анна" in Windows-1251
    ScratchDir dir;
    const std::string in = dir.Write("in.csv", csv);
    TConvertOptions options;
    options.MapItems = {Item(0, "FN"), Item(1, "TEL")};
    options.Encoding = TTextEncoding::Auto;
    WriteVcfFile(in, dir.File("auto.vcf"), options);
    const std::string got = ReadAll(dir.File("auto.vcf"));
    EXPECT_NE(got.find("FN:Имя 0\n"), std::string::npos);
    EXPECT_NE(got.find("FN:Имя 59999\n"), std::string::npos);
    EXPECT_NE(got.find("FN:Анна\n"), std::string::npos);
    EXPECT_EQ(dir.EntryCount(), 2u);  // the input and the cards file, no temporary file
}

namespace {

// Builds an item with two sources of parameters: fixed text, the same in every card, and a named
// parameter whose value is read from another column of the same row.
TVcfMapItem FromColumn(int32_t column, const std::string& name, const std::string& params, const std::string& paramName,
                       int32_t paramColumn) {
    TVcfMapItem item = Item(column, name, params);
    item.ParamName = paramName;
    item.ParamColumn = paramColumn;
    return item;
}

}  // namespace

// Components of one property, joined at the place of the first of them; N takes the head's place.
TEST(VcfWriter, NameAndAddressComponents) {
    const std::string csv =
        "Family;Given;Middle;Prefix;Street;Street2;City;Phone;Full;HomeCity\n"
        "Doe;Jane;Q;Dr.;1 Main St;Apt 2;Spring;1;;Rome\n"
        "Иванов;Иван;;;;;;2;Ваня;\n"
        ";;;;;;;3;;\n"
        "O;Ann;;;Hay; Lane;;;;\n";
    // Components are matched without regard to letter case, and parameters are trimmed before
    // comparing, so " TYPE=WORK " joins the same address as "TYPE=WORK". TYPE=HOME differs and
    // makes an address of its own.
    const TVcfMapArray items = {Item(7, "TEL"),           Item(4, "adr.street", "TYPE=WORK"), Item(1, "N.GIVEN"),
                                Item(0, "N.FAMILY"),      Item(6, "ADR.LOCALITY", "TYPE=WORK"), Item(2, "N.ADDITIONAL"),
                                Item(3, "N.PREFIX"),      Item(5, "ADR.STREET", " TYPE=WORK "), Item(9, "ADR.LOCALITY", "TYPE=HOME"),
                                Item(8, "FN"),            Item(0, "N")};
    // Each component has a fixed place: N has five fields and ADR seven, with empty ones kept, so
    // the street is always third and the city fourth. The work address stands where adr.street was
    // mapped, though its city and second street come later in the list.
    EXPECT_EQ(Convert(csv, items),
              // no FN value: the name from its parts; the work address in one line, street values joined by ','
              "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane;Q;Dr.;\nFN:Dr. Jane Q Doe\nTEL:1\n"
              "ADR;TYPE=WORK:;;1 Main St,Apt 2;Spring;;;\nADR;TYPE=HOME:;;;Rome;;;\nEND:VCARD\n"
              // a mapped FN wins over the parts
              "BEGIN:VCARD\nVERSION:3.0\nN:Иванов;Иван;;;\nTEL:2\nFN:Ваня\nEND:VCARD\n"
              // no part has a value: the empty head, the general display name, and a plain N item as today
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:3\nTEL:3\nEND:VCARD\n"
              // each component escaped
              "BEGIN:VCARD\nVERSION:3.0\nN:O;Ann;;;\nFN:Ann O\nADR;TYPE=WORK:;;Hay,Lane;;;;\nEND:VCARD\n");
    // A plain N item next to components: written only when the parts give no N line.
    EXPECT_EQ(Convert("A;B\nx;y\n;z\n", {Item(0, "N.FAMILY"), Item(1, "N")}),
              "BEGIN:VCARD\nVERSION:3.0\nN:x;;;;\nFN:x\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:z\nFN:z\nEND:VCARD\n");
    // Names that are not components stay plain properties.
    EXPECT_EQ(Convert("A;B\nx;y\n", {Item(0, "item1.TEL"), Item(1, "N.NICK")}),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:x\nITEM1.TEL:x\nN.NICK:y\nEND:VCARD\n");
}

TEST(VcfWriter, ParameterFromLabelColumn) {
    const std::string csv =
        "Label;Phone;Mail label;Mail;Event\n"
        "Mobile;1;* Work;a@x;Mother's day, \"2nd\"\n"
        "Work Fax;2;Other;b@x;Day\n"
        "* Main;3;;c@x;\n"
        "Pager;4;* Other;;\n";
    const TVcfMapArray items = {FromColumn(1, "TEL", "", "TYPE", 0), FromColumn(3, "EMAIL", "X-A=1", "type", 2),
                                FromColumn(1, "X-EVENT", "", "X-LABEL", 4)};
    EXPECT_EQ(Convert(csv, items),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:1\nTEL;TYPE=CELL:1\nEMAIL;X-A=1;type=WORK,PREF:a@x\n"
              "X-EVENT;X-LABEL=\"Mother's day, 2nd\":1\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:2\nTEL;TYPE=FAX:2\nEMAIL;X-A=1:b@x\nX-EVENT;X-LABEL=Day:2\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:3\nTEL;TYPE=PREF:3\nEMAIL;X-A=1:c@x\nX-EVENT:3\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:4\nTEL:4\nX-EVENT:4\nEND:VCARD\n");
    // A type the item's own parameters already give is not written twice.
    EXPECT_EQ(Convert("Phone;Kind\n1;work\n2;mobile\n", {FromColumn(0, "TEL", "TYPE=WORK", "TYPE", 1)}),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:1\nTEL;TYPE=WORK:1\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:2\nTEL;TYPE=WORK;TYPE=CELL:2\nEND:VCARD\n");
}

TEST(VcfWriter, LabelsToTypes) {
    const struct {
        const char* Label;
        const char* Type;
    } cases[] = {
        {"Mobile", "CELL"}, {"mobile", "CELL"}, {"Work", "WORK"}, {"Home", "HOME"}, {"Main", "PREF"},
        {"* Main", "PREF"}, {"Home Fax", "FAX"}, {"Work Fax", "FAX"}, {"Other Fax", "FAX"}, {"* Mobile", "CELL,PREF"},
        {" * Home ", "HOME,PREF"}, {"* Other", "PREF"}, {"Other", ""}, {"Pager", ""}, {"Custom label", ""},
        {"", ""}, {"SMTP", ""}, {"Мобильный", "CELL"}, {"Рабочий", "WORK"}, {"*Mobile", ""},
    };
    // A star followed by a space adds PREF, so "*Mobile" without the space is an unknown label. "*
    // Main" gives PREF only once, any of the fax labels gives plain FAX, and unknown labels give
    // an empty type instead of their own text.
    for (const auto& c : cases) EXPECT_EQ(TypeFromLabel(c.Label), c.Type) << c.Label;
}

TEST(VcfWriter, Dates) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"01.05.1990", "1990-05-01"}, {"1.5.1990", "1990-05-01"},  {" 1990-05-01 ", "1990-05-01"},
        {"1990.5.1", "1990-05-01"},   {"01/05/1990", "1990-05-01"}, {"12/31/1980", "1980-12-31"},  // only m/d reads
        {"29.02.2000", "2000-02-29"}, {"29.02.1900", "29.02.1900"}, {"31.04.1990", "31.04.1990"},
        {"--03-08", "--03-08"},       {"1990-05", "1990-05"},       {"05-01-1990", "1990-01-05"},
        {"1990/05/01", "1990-05-01"}, {"01.05.90", "1990-05-01"},   {"1990-05-01 0:00:00", "1990-05-01"},
        {"May 1, 1990", "1990-05-01"}, {"1 мая 1990 г.", "1990-05-01"}, {"32874", "1990-01-01"},
        {"13/13/1990", "13/13/1990"}, {"0/0/00", ""}, {"00.00.0000", ""},
    };
    // The day is read first and the month first only if that fails: 01/05/1990 is 1 May, while
    // 12/31/1980 has no month 31. A date that cannot exist comes back unchanged, as 29.02.1900
    // does because 1900 was no leap year. An all-zero date becomes empty, and a bare number is
    // taken as a spreadsheet day count.
    for (const auto& c : cases) EXPECT_EQ(NormalizeVcfDate(c.In), c.Out) << c.In;
    // Only the date properties are converted; NOTE and the display name show the cell as written.
    // In the second row the zero date becomes empty, so BDAY gets no line, while "x" is no date
    // and is kept.
    EXPECT_EQ(Convert("B;A\n01.05.1990;01.05.1990\n0/0/00;x\n", {Item(0, "bday"), Item(1, "ANNIVERSARY"), Item(1, "NOTE")}),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:01.05.1990\nBDAY:1990-05-01\nANNIVERSARY:1990-05-01\nNOTE:01.05.1990\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:0/0/00\nANNIVERSARY:x\nNOTE:x\nEND:VCARD\n");
}

TEST(VcfWriter, GoogleLabelLists) {
    // Only CATEGORIES is split at ":::", and X-RAW shows the same cell untouched. The star marks
    // and the myContacts label are removed, so a cell holding nothing else gives no line. The
    // commas between labels are written bare, but a comma inside a label is escaped: "a,b ::: c"
    // becomes a\,b,c.
    EXPECT_EQ(Convert("L\n* myContacts ::: Friends ::: * starred\n* myContacts\n\"Work;Family\"\n\"a,b ::: c\"\n",
                      {Item(0, "CATEGORIES"), Item(0, "X-RAW")}),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:* myContacts ::: Friends ::: * starred\nCATEGORIES:Friends,starred\n"
              "X-RAW:* myContacts ::: Friends ::: * starred\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:* myContacts\nX-RAW:* myContacts\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Work\\;Family\nCATEGORIES:Work\\;Family\nX-RAW:Work\\;Family\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:a\\,b ::: c\nCATEGORIES:a\\,b,c\nX-RAW:a\\,b ::: c\nEND:VCARD\n");
}

TEST(VcfWriter, GoogleValueListsGiveALineEach) {
    // TEL and EMAIL give a line for each part, with the parameters repeated, and the empty part
    // after the last ":::" gives none. The property name decides, so NOTE and X-TEL keep the list
    // whole, as does the display name.
    EXPECT_EQ(Convert("P;M;N\n\"1 ::: 2 ::: \";\"a@x ::: b@x\";\"x ::: y\"\n",
                      {Item(0, "TEL", "TYPE=CELL"), Item(1, "email"), Item(2, "NOTE"), Item(0, "X-TEL")}),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:1 ::: 2 :::\nTEL;TYPE=CELL:1\nTEL;TYPE=CELL:2\nEMAIL:a@x\nEMAIL:b@x\n"
              "NOTE:x ::: y\nX-TEL:1 ::: 2 :::\nEND:VCARD\n");
}

namespace {

struct TConverted {
    std::string cards;
    TStringArray warnings;
};

TConverted ConvertFile(const std::string& name, const std::string& bytes, const TVcfMapArray& items) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = items;
    const std::string out = dir.File("out.vcf");
    const TStringArray warnings = WriteVcfFile(dir.Write(name, bytes), out, options);
    return {ReadAll(out), warnings};
}

std::string CardsOfXlsx(const TTableData& table, const TVcfMapArray& items, TStringArray& warnings) {
    ScratchDir dir;
    const std::string in = dir.File("in.xlsx");
    WriteXlsxFile(table, in);
    TConvertOptions options;
    options.MapItems = items;
    const std::string out = dir.File("out.vcf");
    warnings = WriteVcfFile(in, out, options);
    return ReadAll(out);
}

}  // namespace

// Several values in a cell of a repeatable property: a property each, every one with the item's
// parameters, its label group and the type from its parameter column.
TEST(VcfWriter, SeveralValuesInACellEachWithTheItemsParameters) {
    const std::string csv =
        "Name;Phones;Kind;Mail;IM;Social;Note\n"
        "Anna;+7 916 111-22-33, +7 495 222-33-44;Mobile;\"a@example.ru; b@example.ru\";anna.p, anna_p2;"
        "https://vk.com/anna ::: https://t.me/anna;x, y\n";
    const TVcfMapArray items = {Item(0, "FN"),
                                FromColumn(1, "TEL", "X-ABLABEL=Дача", "TYPE", 2),
                                Item(3, "EMAIL", "TYPE=WORK"),
                                Item(4, "IMPP", "X-SERVICE-TYPE=Skype"),
                                Item(5, "X-SOCIALPROFILE", "TYPE=vk"),
                                Item(6, "NOTE")};
    EXPECT_EQ(Convert(csv, items),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Anna\n"
              "item1.TEL;TYPE=CELL:+7 916 111-22-33\nitem1.X-ABLabel:Дача\n"
              "item2.TEL;TYPE=CELL:+7 495 222-33-44\nitem2.X-ABLabel:Дача\n"
              "EMAIL;TYPE=WORK:a@example.ru\nEMAIL;TYPE=WORK:b@example.ru\n"
              "IMPP;X-SERVICE-TYPE=Skype:skype:anna.p\nIMPP;X-SERVICE-TYPE=Skype:skype:anna_p2\n"
              "X-SOCIALPROFILE;TYPE=vk:https://vk.com/anna\nX-SOCIALPROFILE;TYPE=vk:https://t.me/anna\n"
              "NOTE:x\\, y\nEND:VCARD\n");
}

// A property table of our own holds one value per " | ": commas and semicolons in it are the
// value's, so the card comes back as it was.
TEST(VcfWriter, OwnPropertyTablesKeepCommasInValues) {
    EXPECT_EQ(Convert("FN;TEL;EMAIL\nAnn;\"+7 916 111-22-33, +7 495 222-33-44 | 3\";a@b.ru, c@d.ru\n",
                      {Item(0, "FN"), Item(1, "TEL"), Item(2, "EMAIL")}),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nTEL:+7 916 111-22-33\\, +7 495 222-33-44\nTEL:3\n"
              "EMAIL:a@b.ru\\, c@d.ru\nEND:VCARD\n");
}

// A row with nothing but white space of any kind in its cells is no card; a value loses such white
// space at both ends.
TEST(VcfWriter, RowsOfWhiteSpaceMakeNoCard) {
    const TVcfMapArray items = {Item(0, "FN"), Item(1, "TEL", "TYPE=CELL"), Item(2, "BDAY")};
    const struct {
        TStringArray row;
        bool card;
    } cases[] = {
        {{"", "", ""}, false},
        {{"\xC2\xA0", "\xC2\xA0\xC2\xA0", "\xE2\x80\x8B"}, false},
        {{"\xE3\x80\x80", "\xEF\xBB\xBF", "\xE2\x80\x83\xE2\x80\x8D\xE2\x81\x9F\xE2\x80\xAF"}, false},
        {{"", "", "", "\xC2\xA0"}, false},
        {{"", "", "", "an unmapped cell"}, true},
        {{"\xC2\xA0", "1", ""}, true},
    };
    for (const auto& c : cases) {
        TCard card;
        EXPECT_EQ(TVcfCardWriter(items).BuildCard(card, c.row, 1), c.card) << c.row[1];
        EXPECT_EQ(card.PropertyCount() > 0, c.card);
    }
    EXPECT_EQ(Convert("Name;Phone;Birthday\n\xC2\xA0\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0\xE2\x80\x8B;\xC2\xA0;\xC2\xA0\n"
                      "\xC2\xA0;\xC2\xA0;\xC2\xA0\n",
                      items),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Анна\nEND:VCARD\n");
}

// Rows below the last contact that read as a report's footer are no cards and are named in a
// warning; the same text among contacts, before any, or with a phone or address, is a contact's.
TEST(VcfWriter, FooterRowsBelowTheLastContact) {
    const TVcfMapArray items = {Item(1, "FN"), Item(2, "TEL"), Item(3, "EMAIL")};
    const std::string head = "№;Name;Phone;Mail;Sum\n1;Ann;+7 916 111-22-33;;10\n";
    const char* const kWarning = "Строки под таблицей, не похожие на контакты (итоги, подписи), пропущены: ";
    const struct {
        std::string rows;
        std::vector<std::string> names;  // FN of the cards after Ann's
        std::string left;                // the rows named in the warning
    } cases[] = {
        {";Итого: 2;;;20\n;;;;20\n;3;;;\n", {}, "2 «Итого: 2», 3 «20», 4 «3»"},
        {";Total;;;\n\n;Подпись ________ / А. Б. /;;;\n", {}, "2 «Total», 3 «Подпись ________ / А. Б. /»"},
        {";Всего;;;\n2;Bob;;;\n", {"Всего", "Bob"}, ""},
        {";Итого;+7 495 000-00-00;;\n", {"Итого"}, ""},
        {";Итого;;total@example.ru;\n", {"Итого"}, ""},
        {";Итого;12;;\n", {"Итого"}, ""},
        {";Total Fitness;;;\n;Итоговая;;;\n", {"Total Fitness", "Итоговая"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        const TConverted got = ConvertFile("in.csv", head + c.rows, items);
        std::string want = "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nTEL:+7 916 111-22-33\nEND:VCARD\n";
        for (const std::string& name : c.names) {
            want += "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:" + name + "\n";
            if (c.rows.find("+7 495") != std::string::npos) want += "TEL:+7 495 000-00-00\n";
            if (c.rows.find("total@") != std::string::npos) want += "EMAIL:total@example.ru\n";
            if (c.rows.find(";12;") != std::string::npos) want += "TEL:12\n";
            want += "END:VCARD\n";
        }
        EXPECT_EQ(got.cards, want);
        EXPECT_EQ(got.warnings, c.left.empty() ? TStringArray() : TStringArray{kWarning + c.left});
    }
    // A position in the first column with a name beside it is a contact.
    EXPECT_EQ(ConvertFile("in.csv", "Position;Name\nДиректор;Ann\nИтого: 1;Bob\nИсполнитель:;\n",
                          {Item(0, "TITLE"), Item(1, "FN")})
                  .cards,
              "BEGIN:VCARD\nVERSION:3.0\nN:\nTITLE:Директор\nFN:Ann\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nTITLE:Итого: 1\nFN:Bob\nEND:VCARD\n");
    // In a list of numbers the last ones are numbers too, not sums.
    EXPECT_EQ(ConvertFile("in.csv", "ID;Note\n1;\n2;\n", {Item(0, "X-ID")}).cards,
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:1\nX-ID:1\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:2\nX-ID:2\nEND:VCARD\n");
    // A table of footers alone has no contact to be below: its rows stay cards.
    EXPECT_EQ(ConvertFile("in.csv", "Name\nTotal\n", {Item(0, "FN")}).cards,
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Total\nEND:VCARD\n");
}

TEST(VcfWriter, FooterRowsOfAWorkbook) {
    TTableData table;
    table.Headers = {"ФИО", "Телефон"};
    table.Rows = {{"Петрова Анна", "+7 916 111-22-33"}, {"\xC2\xA0", "\xC2\xA0"}, {"Итого: 1", ""}};
    TStringArray warnings;
    EXPECT_EQ(CardsOfXlsx(table, {Item(0, "FN"), Item(1, "TEL")}, warnings),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Петрова Анна\nTEL:+7 916 111-22-33\nEND:VCARD\n");
    EXPECT_EQ(warnings, TStringArray{"Строки под таблицей, не похожие на контакты (итоги, подписи), пропущены: 3 «Итого: 1»"});
}
