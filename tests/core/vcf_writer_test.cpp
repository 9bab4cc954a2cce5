#include "core/vcf_writer.h"

#include <gtest/gtest.h>

#include "core/convert.h"
#include "tests/core/test_util.h"
#include "workbook/errors.h"

namespace {

TVcfMapItem Item(int32_t column, const std::string& name, const std::string& params = "", bool enabled = true) {
    TVcfMapItem item;
    item.ColumnIndex = column;
    item.PropName = name;
    item.PropParams = params;
    item.Enabled = enabled;
    return item;
}

std::string Convert(const std::string& csv, const TVcfMapArray& items) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = items;
    std::string out = dir.File("out.vcf");
    WriteVcfFile(dir.Write("in.csv", csv), out, options);
    return ReadAll(out);
}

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

}  // namespace

TEST(VcfEscape, BackslashSeparatorsAndLineBreaks) {
    EXPECT_EQ(EscapeVcfValue("a;b,c\\d"), "a\\;b\\,c\\\\d");
    EXPECT_EQ(EscapeVcfValue("one\r\ntwo\nthree\rfour\n\r"), "one\\ntwo\\nthree\\nfour\\n\\n");
    EXPECT_EQ(EscapeVcfValue("Иван: \"x\""), "Иван: \"x\"");
}

TEST(VcfLine, NameUpperCasedParamsTrimmed) {
    EXPECT_EQ(BuildVcfLine(" x-skype ", "", "id"), "X-SKYPE:id");
    EXPECT_EQ(BuildVcfLine("tel", "  TYPE=HOME ", "+1"), "TEL;TYPE=HOME:+1");
    EXPECT_EQ(BuildVcfLine("tel", "type=cell", "a,b"), "TEL;type=cell:a\\,b");
    EXPECT_EQ(BuildVcfLine("имя x", " ", "v"), "имя X:v");  // only ASCII letters change case
}

TEST(VcfDisplayName, FallsBackInOrder) {
    TVcfMapArray items = {Item(2, "FN"), Item(1, "TEL"), Item(7, "EMAIL")};
    EXPECT_EQ(MakeDisplayName({"a", "b", " c "}, items, 0), "c");
    EXPECT_EQ(MakeDisplayName({"a", " b ", ""}, items, 0), "b");
    EXPECT_EQ(MakeDisplayName({" ", "", "", " z "}, {Item(0, "FN")}, 0), "z");
    EXPECT_EQ(MakeDisplayName({" ", ""}, items, 4), "Contact 5");
    EXPECT_EQ(MakeDisplayName({}, {}, 0), "Contact 1");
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
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Contact 3\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Bob\nEMAIL:bob@example.org\nEND:VCARD\n");
}

TEST(VcfWriter, RepeatedPropertiesAndStructuredValues) {
    const std::string csv = "a;b;c\nX;1;2\n\"Doe;John\";;\"multi\nline\"\n";
    TVcfMapArray items = {Item(1, "TEL"), Item(2, "TEL"), Item(0, "N"), Item(2, "NOTE")};
    EXPECT_EQ(Convert(csv, items),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:1\nTEL:1\nTEL:2\nN:X\nNOTE:2\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:multi\\nline\nTEL:multi\\nline\nN:Doe\\;John\nNOTE:multi\\nline\nEND:VCARD\n");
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
        bool exists = true;
        EXPECT_EQ(ErrorOf(c.csv, c.items, &exists), c.message) << c.csv;
        EXPECT_FALSE(exists);
    }
}

TEST(VcfWriter, HeaderOptionOffMakesFirstLineACard) {
    ScratchDir dir;
    TConvertOptions options;
    options.FirstRowIsHeader = false;
    options.Delimiter = ',';
    options.MapItems = {Item(0, "FN")};
    std::string out = dir.File("out.vcf");
    WriteVcfFile(dir.Write("in.CSV", "Ann,1\nBob,2"), out, options);
    EXPECT_EQ(ReadAll(out),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Bob\nEND:VCARD\n");
}

// A file that looks like UTF-8 for megabytes and then is not: "auto" takes all of it as
// Windows-1251, as it would had it been checked first; the cards already written for the UTF-8
// reading are thrown away with their temporary file.
TEST(VcfWriter, LateWindows1251ByteDecidesTheWholeFile) {
    std::string csv = "Name;Phone\n";
    for (int i = 0; i < 60000; ++i) csv += "Имя " + std::to_string(i) + ";+7 900 " + std::to_string(i) + "\n";
    csv += "\xC0\xED\xED\xE0;1\n";  // "Анна" in Windows-1251
    ScratchDir dir;
    const std::string in = dir.Write("in.csv", csv);
    TConvertOptions options;
    options.MapItems = {Item(0, "FN"), Item(1, "TEL")};
    options.EncodingName = "auto";
    WriteVcfFile(in, dir.File("auto.vcf"), options);
    options.EncodingName = "cp1251";
    WriteVcfFile(in, dir.File("cp1251.vcf"), options);
    const std::string got = ReadAll(dir.File("auto.vcf"));
    EXPECT_EQ(got, ReadAll(dir.File("cp1251.vcf")));
    EXPECT_NE(got.find("FN:\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0\n"), std::string::npos);  // "Анна"
    EXPECT_EQ(dir.EntryCount(), 3u);  // the input and the two cards files, no temporary file
}
