#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/convert.h"
#include "core/csv/csv.h"
#include "core/vcard_in/vcf_full_column.h"
#include "core/vcard_in/vcf_full_table.h"
#include "test_util.h"
#include "base/errors.h"

namespace {

// A table as one text: the headers, then each row, cells joined by " | ".
std::string Show(const TTableData& table) {
    std::string text;
    auto line = [&](const TStringArray& cells, size_t count) {
        for (size_t c = 0; c < count; ++c) {
            if (c > 0) text += " | ";
            text += GetCell(cells, static_cast<int64_t>(c));
        }
        text += "\n";
    };
    line(table.Headers, table.Headers.size());
    for (const TStringArray& row : table.Rows) line(row, table.Headers.size());
    return text;
}

// The full table of a file holding the text.
TTableData ReadFull(const std::string& vcf, size_t maxCells = kVcfMaxTableCells, size_t maxRows = 0) {
    ScratchDir dir;
    return ReadVcfFullFile(dir.Write("in.vcf", vcf), maxCells, maxRows);
}

struct TLayoutCase {
    const char* Name;
    const char* Vcf;
    const char* Table;
};

const TLayoutCase kLayoutCases[] = {
    {"LabelsByGroup",
     "BEGIN:VCARD\nVERSION:3.0\nFN:A\n"
     "item1.TEL:1\nitem1.X-ABLabel:Дача\n"
     "item2.X-ABLabel:WhatsApp\nitem2.TEL;type=CELL:2\n"      // a label before the line it names
     "item3.EMAIL:a@b\nitem3.X-ABLabel:мобильный\n"            // a label that is a TYPE word
     "item4.X-ABLabel:Alone\n"                                 // a label naming nothing stays a property
     "END:VCARD\n",
     "Полное имя | Телефон (Дача) | Телефон (мобильный, WhatsApp) | Эл. почта («мобильный») | X-ABLABEL\n"
     "A | 1 | 2 | a@b | Alone\n"},
    {"RepeatedTypesTakeTheNextColumnOfTheirKind",
     "BEGIN:VCARD\nFN:A\nTEL;TYPE=WORK:1\nTEL;TYPE=CELL:2\nTEL;TYPE=CELL:3\nTEL:4\nEND:VCARD\n"
     "BEGIN:VCARD\nFN:B\nTEL;CELL:5\nTEL;CELL:6\nTEL;CELL:7\nEND:VCARD\n",
     "Полное имя | Телефон (рабочий) | Телефон (мобильный) | Телефон 2 (мобильный) | Телефон 3 (мобильный) | "
     "Телефон (другой)\n"
     "A | 1 | 2 | 3 |  | 4\n"
     "B |  | 5 | 6 | 7 | \n"},
    {"ComponentsOfNameAddressAndOrganisation",
     "BEGIN:VCARD\nN:Петров;Иван;Сергеевич;;\nORG:ООО \"Ромашка\";Продажи;Опт\n"
     "ADR;TYPE=HOME:;;ул. Ленина\\, 1;Москва;;101000;Россия\nADR;TYPE=HOME:;;Садовая 5;Тверь\nEND:VCARD\n",
     "Фамилия | Имя | Отчество | Организация | Организация: отдел | Организация: отдел 2 | "
     "Адрес (домашний): улица | Адрес (домашний): город | Адрес (домашний): индекс | Адрес (домашний): страна | "
     "Адрес 2 (домашний): улица | Адрес 2 (домашний): город\n"
     "Петров | Иван | Сергеевич | ООО \"Ромашка\" | Продажи | Опт | ул. Ленина, 1 | Москва | 101000 | Россия | "
     "Садовая 5 | Тверь\n"},
    {"CardWithNothingButFn",
     "BEGIN:VCARD\nVERSION:2.1\nFN:Только имя\nEND:VCARD\n",
     "Полное имя\nТолько имя\n"},
    {"NestedCardsAreRowsInTheOrderTheyBegin",
     "BEGIN:VCARD\nFN:Outer\nAGENT:\nBEGIN:VCARD\nFN:Inner\nTEL;CELL:2\nEND:VCARD\nTEL;CELL:1\nEND:VCARD\n"
     "BEGIN:VCARD\nFN:Cut off\nTEL:3",
     "Полное имя | Телефон (мобильный) | Телефон (другой)\n"
     "Outer | 1 | \n"
     "Inner | 2 | \n"
     "Cut off |  | 3\n"},
    {"AndroidLabelsAndOtherParametersAreKept",
     "BEGIN:VCARD\nVERSION:2.1\n"
     "TEL;X-CUSTOM(CHARSET=UTF-8,ENCODING=QUOTED-PRINTABLE,=D0=94=D0=B0=D1=87=D0=B0):1\n"
     "TEL;X-Work2:2\n"
     "IMPP;X-SERVICE-TYPE=Skype;TYPE=pref:skype:a\n"
     "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=90\n"
     "EMAIL;TYPE=work;X-NOTE=\"a;b:c\":a@b\n"
     "END:VCARD\n",
     "Телефон (Дача) | Телефон (другой) [TYPE=X-Work2] | Эл. почта (рабочий) [X-NOTE=\"a;b:c\"] | Примечание | "
     "Мессенджер (основной) [X-SERVICE-TYPE=Skype]\n"
     "1 | 2 | a@b | А | skype:a\n"},
    {"LabelsTheProGridWouldTakeForOneAreTold",
     "BEGIN:VCARD\nitem1.TEL:1\nitem1.X-ABLabel:Дача\nitem2.TEL:2\nitem2.X-ABLabel:дача\nEND:VCARD\n",
     "Телефон (Дача) | Телефон («дача»)\n"
     "1 | 2\n"},
    {"BlankValuesMakeNoColumnAndTheRestFollowsInOrderOfFirstAppearance",
     "BEGIN:VCARD\nX-B:1\nN:;;;;\nNOTE: \nX-A:2\nFN:A\nX-B;TYPE=HOME:3\nEND:VCARD\n",
     "Полное имя | X-B | X-B (домашний) | X-A\n"
     "A | 1 | 3 | 2\n"},
};

// The table a file gives when its rows are streamed in two passes.
class TCollectingSink : public TVcfRowSink {
public:
    void Headers(const TStringArray& headers, size_t) override { table.Headers = headers; }
    void Row(TStringArray& row) override { table.Rows.push_back(row); }
    TTableData table;
};

TTableData StreamedFullTable(const std::string& vcf) {
    ScratchDir dir;
    TCollectingSink sink;
    StreamVcfFullFile(dir.Write("in.vcf", vcf), sink);
    for (const TStringArray& row : sink.table.Rows) EXPECT_EQ(row.size(), sink.table.Headers.size());
    return sink.table;
}

class FullLayout : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(FullLayout, Table) {
    EXPECT_EQ(Show(ReadFull(GetParam().Vcf)), GetParam().Table);
    EXPECT_EQ(Show(StreamedFullTable(GetParam().Vcf)), GetParam().Table);
}

// Rows are streamed in the order cards begin, whatever their nesting and however the file ends.
TEST(FullLayout, StreamedRowsKeepCardOrder) {
    for (const char* text : {
             "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n",
             "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nBEGIN:VCARD\nFN:C\nEND:VCARD\nEND:VCARD\nEND:VCARD\n"
             "BEGIN:VCARD\nEND:VCARD\nBEGIN:VCARD\nFN:D\nBEGIN:VCARD\nFN:E",
             "BEGIN:VCARD\nN:;\n",  // cut off, holding a line whose components are all blank: an empty row
             "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nN:;\nEND:VCARD\nBEGIN:VCARD\nNOTE:\\n",
             "",
         })
        EXPECT_EQ(Show(StreamedFullTable(text)), Show(ReadFull(text))) << text;
}

INSTANTIATE_TEST_SUITE_P(Cards, FullLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FullLayout, RowsEndAtTheirLastValueAndThePreviewKeepsTheWholeFilesHeaders) {
    const char* text = "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\nNOTE:n\nEND:VCARD\n";
    TTableData table = ReadFull(text);
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Rows[0].size(), 1u);
    TTableData preview = ReadFull(text, kVcfMaxTableCells, 1);
    EXPECT_EQ(preview.Headers, table.Headers);
    EXPECT_EQ(preview.Rows.size(), 1u);
    EXPECT_THROW(ReadFull(text, 2), Exception);

    // An empty card cut off by the end drops out; the card inside it moves up into the preview.
    const char* cut = "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n";
    EXPECT_EQ(Show(ReadFull(cut, kVcfMaxTableCells, 2)), "Полное имя\nA\nC\n");
}

// Every header the layout writes reads back into the same column, whatever its label and parameters.
TEST(FullColumnHeader, ReadsBackIntoTheSameColumn) {
    struct TCase {
        TVcfFullColumn Column;
        const char* Header;
    };
    const TCase cases[] = {
        {{{"TEL", {"CELL", "PREF"}, "", ""}, -1, 2}, "Телефон 2 (мобильный, основной)"},
        {{{"TEL", {}, "Дача", ""}, -1, 1}, "Телефон (Дача)"},
        {{{"TEL", {}, "", ""}, -1, 1}, "Телефон (другой)"},
        {{{"EMAIL", {"HOME"}, "другой", ""}, -1, 1}, "Эл. почта (домашний, «другой»)"},
        {{{"URL", {}, "a, b (c): [d]", ""}, -1, 1}, "Сайт («a, b (c): [d]»)"},
        {{{"ADR", {"WORK"}, "Офис", "LABEL=\"1 Main St, Town\""}, 3, 2},
         "Адрес 2 (рабочий, Офис): город [LABEL=\"1 Main St, Town\"]"},
        {{{"N", {}, "", ""}, 0, 1}, "Фамилия"},
        {{{"ORG", {}, "", ""}, 0, 1}, "Организация"},
        {{{"ORG", {}, "", ""}, 2, 1}, "Организация: отдел 2"},
        {{{"TEL", {"X-a:b"}, "", "VALUE=uri"}, -1, 1}, "Телефон (другой) [TYPE=\"X-a:b\";VALUE=uri]"},
        {{{"X-SKYPE", {}, "", ""}, -1, 3}, "X-SKYPE 3"},
        {{{"X-WAB-WEDDING_ANNIVERSARY", {}, "", ""}, -1, 1}, "X-WAB-WEDDING_ANNIVERSARY"},
        {{{"X-MS_CUSTOM", {"WORK"}, "", ""}, -1, 1}, "X-MS_CUSTOM (рабочий)"},
        {{{"PHOTO", {"JPEG"}, "", "BASE64"}, -1, 1}, "PHOTO [TYPE=JPEG;BASE64]"},
    };
    for (const TCase& c : cases) {
        const std::string header = FullColumnHeader(c.Column);
        EXPECT_EQ(header, c.Header);
        TVcfFullColumn back;
        bool marked = false;
        ASSERT_TRUE(ParseFullColumnHeader(header, back, marked)) << header;
        EXPECT_EQ(back.Kind.Property, c.Column.Kind.Property) << header;
        EXPECT_EQ(back.Kind.Types, c.Column.Kind.Types) << header;
        EXPECT_EQ(back.Kind.Label, c.Column.Kind.Label) << header;
        EXPECT_EQ(back.Kind.Params, c.Column.Kind.Params) << header;
        EXPECT_EQ(back.Component, c.Column.Component) << header;
        EXPECT_EQ(back.Occurrence, c.Column.Occurrence) << header;
    }
}

// Damaged parameters (quotes left open, lists inside quotes) still give headers that read back as
// they were written.
// Only what the layout writes reads back as its column, case aside: a card's property whose own
// name looks like a qualified column, or qualifiers in another order, are some other table's columns.
TEST(FullColumnHeader, OnlyHeadersTheLayoutWritesReadBack) {
    TVcfFullColumn column;
    bool marked = false;
    for (const char* header : {"X-ODD (a,b)", "Телефон (основной, мобильный)", "Организация: Отдел 2x", "FIRST_NAME"})
        EXPECT_FALSE(ParseFullColumnHeader(header, column, marked)) << header;
    EXPECT_TRUE(ParseFullColumnHeader("телефон (МОБИЛЬНЫЙ)", column, marked));
    EXPECT_EQ(column.Kind.Types, TStringArray{"CELL"});
}

TEST(FullColumnHeader, DamagedParametersStillReadBack) {
    const TTableData table = ReadFull(
        "BEGIN:VCARD\nTEL;TYPE=\"a,b:c;X-N=\"d;e:f\":1\nEMAIL;TYPE=\"x;y\",WORK;X-Q=\"open:2\nEND:VCARD\n");
    ASSERT_FALSE(table.Headers.empty());
    for (const std::string& header : table.Headers) {
        TVcfFullColumn column;
        bool marked = false;
        ASSERT_TRUE(ParseFullColumnHeader(header, column, marked)) << header;
        EXPECT_TRUE(FullColumnHeader(column) == header || FullColumnHeader(column, true) == header) << header;
    }
}

// The writer is told the property with its component and occurrence, the TYPE values, the other
// parameters and the label last; a table of bare names is no full table.
TEST(FullColumnHeader, MapsFullTablesOnly) {
    const std::vector<TVcfFullMapping> mappings = FullLayoutMappings(
        {"Полное имя", "фамилия", "Адрес 2 (домашний, Дача): город", "Мессенджер (основной) [X-SERVICE-TYPE=Skype]",
         "Организация: отдел", "X-ABADR"});
    std::vector<std::string> got;
    for (const TVcfFullMapping& mapping : mappings) got.push_back(mapping.PropName + " " + mapping.PropParams);
    EXPECT_EQ(got, (std::vector<std::string>{"FN ", "N.FAMILY ", "ADR.LOCALITY.2 TYPE=HOME;X-ABLABEL=Дача",
                                             "IMPP TYPE=PREF;X-SERVICE-TYPE=Skype", "ORG.UNIT ", "X-ABADR "}));

    // A table of words only: ours when a word names what no Simple field carries.
    EXPECT_EQ(FullLayoutMappings({"Полное имя", "Организация", "Примечание"}).size(), 3u);
    EXPECT_TRUE(FullLayoutMappings({"Полное имя", "Организация"}).empty());
    EXPECT_TRUE(FullLayoutMappings({"Фамилия", "Имя", "Телефон"}).empty());   // the layout never writes a bare "Телефон"
    EXPECT_TRUE(FullLayoutMappings({"Фамилия", "Email"}).empty());           // "Email" is a person's word
    EXPECT_TRUE(FullLayoutMappings({"FN", "TEL", "NOTE"}).empty());           // the property table
    EXPECT_TRUE(FullLayoutMappings({"Телефон (мобильный)", "Phone 1 - Value"}).empty());
    EXPECT_TRUE(FullLayoutMappings({"Адрес (домашний): подъезд"}).empty());  // no such component
    // An extension's name keeps its '_' (real cards write X-WAB-WEDDING_ANNIVERSARY); a person's
    // FIRST_NAME is no property of ours.
    EXPECT_EQ(FullLayoutMappings({"Полное имя", "Телефон (мобильный)", "X-WAB-WEDDING_ANNIVERSARY"}).back().PropName,
              "X-WAB-WEDDING_ANNIVERSARY");
    EXPECT_TRUE(FullLayoutMappings({"Телефон (мобильный)", "FIRST_NAME"}).empty());
}

// With --csv-bom the CSV starts with the UTF-8 byte order mark; our reader skips it, so the table
// reads back as the same table, whatever encoding is chosen (the mark decides).
TEST(FullLayout, ByteOrderMarkedCsvReadsBackUnchanged) {
    ScratchDir dir;
    const std::string vcf = dir.Write("in.vcf", "BEGIN:VCARD\nFN:Пётр\nTEL;CELL:1\nEND:VCARD\n");
    TConvertOptions options;
    options.VcfTable = TVcfTableLayout::Full;
    ConvertFile(vcf, dir.File("plain.csv"), options);
    options.CsvBom = true;
    ConvertFile(vcf, dir.File("bom.csv"), options);
    const std::string plain = ReadAll(dir.File("plain.csv"));
    EXPECT_EQ(ReadAll(dir.File("bom.csv")), "\xEF\xBB\xBF" + plain);
    const TTableData without = LoadCsvTable(dir.File("plain.csv"), TConvertOptions(), 0);
    EXPECT_EQ(without.Headers, (TStringArray{"Полное имя", "Телефон (мобильный)"}));
    for (const TTextEncoding encoding : {TTextEncoding::Auto, TTextEncoding::Utf8, TTextEncoding::Cp1251}) {
        TConvertOptions reading;
        reading.Encoding = encoding;
        const TTableData withMark = LoadCsvTable(dir.File("bom.csv"), reading, 0);
        EXPECT_EQ(withMark.Headers, without.Headers) << int(encoding);
        EXPECT_EQ(withMark.Rows, without.Rows) << int(encoding);
    }
}

}  // namespace
