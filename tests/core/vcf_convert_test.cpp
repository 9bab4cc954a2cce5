#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "contacts/proposal.h"
#include "core/convert.h"
#include "core/csv/csv.h"
#include "core/text_file.h"
#include "core/vcard_in/vcf_reader.h"
#include "core/tables/workbook_table.h"
#include "test_util.h"
#include "base/charset.h"
#include "base/errors.h"

namespace {

const std::string kFixtures = std::string(TESSARO_FIXTURES) + "/vcf/";

TEST(VcfConvert, WritesTheCardsAsSemicolonCsv) {
    ScratchDir dir;
    std::string out = dir.File("out.csv");
    TConvertOptions options;
    options.Delimiter = ',';  // ignored for vCard input
    ConvertFile(kFixtures + "simple.vcf", out, options);
    EXPECT_EQ(ReadAll(out),
              "FN;N;TEL;EMAIL;CATEGORIES;ORG;NOTE;X-SKYPE\n"
              "John Doe;\"Doe;John;;;\";+1 555 0100 | +1 555 0199;john@example.com;;Acme, Inc.;"
              "\"Line one\nLine two; with \"\"quotes\"\" and C:\\new\";john.doe\n"
              "Анна Смирнова;;;anna@example.ru;Друзья,Работа;;;\n");
}

TEST(VcfConvert, DecodedCardsReachTheCsvAsUtf8) {
    ScratchDir dir;
    std::string out = dir.File("android.csv");
    ConvertFile(kFixtures + "android_qp.vcf", out, TConvertOptions{});
    EXPECT_EQ(ReadAll(out),
              "FN;N;TEL;NOTE\n"
              "Иван Иванов;\"Иванов;Иван;;;\";+79161234567;Позвонить вечером после 7\n"
              "Анна Петрова;\"Петрова;Анна;;;\";+74951112233;\n");
}

TEST(VcfConvert, NoCompleteCardIsAnErrorAndWritesNothing) {
    ScratchDir dir;
    for (const char* text : {"", "BEGIN:VCARD\nVERSION:3.0\n", "FN:outside\nEND:VCARD\n",
                             "BEGIN:VCARD\r\nBEGIN:VCARD\r\nNOTE:  \r\nFN;CHARSET=UTF-8:\r\n"}) {
        std::string in = dir.Write("in.vcf", text);
        std::string out = dir.File("out.csv");
        try {
            ConvertFile(in, out, TConvertOptions{});
            ADD_FAILURE() << "no error for: " << text;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "В VCF не найдено контактов");
        }
        EXPECT_EQ(dir.EntryCount(), 1u) << text;
    }
}

TEST(VcfConvert, CardsWithoutPropertiesGiveEmptyLines) {
    ScratchDir dir;
    std::string in = dir.Write("in.VCF", "BEGIN:VCARD\nVERSION:2.1\nEND:VCARD\nBEGIN:VCARD\nREV:1\nEND:VCARD\n");
    std::string out = dir.File("out.csv");
    ConvertFile(in, out, TConvertOptions{});
    EXPECT_EQ(ReadAll(out), "\n\n\n");
    TTableData preview = LoadPreviewData(in, TConvertOptions{}, 8);
    EXPECT_TRUE(preview.Headers.empty() && preview.SheetNames.empty());
    EXPECT_EQ(preview.Rows, (TStringMatrix{{}, {}}));
}

TEST(VcfConvert, VcfToCsvToVcfKeepsEveryValue) {
    ScratchDir dir;
    std::string csv = dir.File("table.csv");
    std::string vcf = dir.File("again.vcf");
    ConvertFile(kFixtures + "simple.vcf", csv, TConvertOptions{});

    TTableData original = ReadVcfTable(kFixtures + "simple.vcf");
    TConvertOptions back;
    back.Delimiter = ';';
    for (size_t i = 0; i < original.Headers.size(); ++i)
        back.MapItems.push_back(TVcfMapItem{static_cast<int32_t>(i), original.Headers[i], "", true});
    ConvertFile(csv, vcf, back);

    TTableData again = ReadVcfTable(vcf);
    EXPECT_EQ(again.Headers, original.Headers);
    EXPECT_EQ(again.Rows, original.Rows);
}

// CATEGORIES and NICKNAME are lists: our own tables hold their values joined by ',', and the cards
// read back from either layout have the same values, not one value with its commas escaped.
TEST(VcfConvert, TextListsComeBackAsLists) {
    for (const TVcfTableLayout layout : {TVcfTableLayout::Property, TVcfTableLayout::Full}) {
        ScratchDir dir;
        TConvertOptions there;
        there.VcfTable = layout;
        ConvertFile(kFixtures + "text_lists.vcf", dir.File("table.csv"), there);
        const TVcfMapRule automatic = [](const TStringArray& headers) {
            const TMappingProposal proposal = ProposeMapping(headers);
            return proposal.UsePro ? BuildProMapItems(headers, proposal.ProRows) : BuildSimpleMapItems(proposal.Simple);
        };
        ConvertFileWithMapRule(dir.File("table.csv"), dir.File("again.vcf"), TConvertOptions{}, automatic);
        const std::string cards = ReadAll(dir.File("again.vcf"));
        EXPECT_NE(cards.find("\nCATEGORIES:Друзья,Работа,Дача\n"), std::string::npos) << cards;
        EXPECT_NE(cards.find("\nNICKNAME:Аня,Анечка\n"), std::string::npos) << cards;
        EXPECT_NE(cards.find("\nCATEGORIES:VIP\n"), std::string::npos) << cards;
    }
}

// Files as phones and mail programs export them (made by make_device_cards.py), each through the
// conversion to CSV and to XLSX: the exact table comes out of both.
TEST(VcfConvert, DeviceExportsGiveExactTables) {
    struct Case {
        const char* file;
        TTableData table;
    };
    const Case cases[] = {
        {"agent_embedded_card.vcf",
         {{"FN", "N", "TEL", "EMAIL", "ORG"},
          {{"Anne Smith", "Smith;Anne", "+1 555 0100", "anne@example.com", "Example Corp."},
           {"Fred Friday", "Friday;Fred", "+1 555 0111", "fred@example.com", ""},
           {"Bob Jones", "Jones;Bob", "+1 555 0122", "", ""}},
          {}}},
        {"android_cut_off.vcf",
         {{"FN", "N", "TEL"},
          {{"Ivan Ivanov", "Ivanov;Ivan;;;", "+79161234567"}, {"Анна Петрова", "Петрова;Анна;;;", "+7916"}},
          {}}},
        {"outlook_cp1251_no_charset.vcf",
         {{"FN", "N", "TEL", "EMAIL", "ORG", "ADR", "LABEL"},
          {{"Пётр Сидоров", "Сидоров;Пётр", "+7 495 123-45-67", "petr@example.ru", "ООО \"Ромашка\"",
            ";;ул. Ленина, 1;Москва;;101000;Россия", "ул. Ленина, 1\nМосква 101000\nРоссия"}},
          {}}},
        {"feature_phone_shift_jis.vcf",
         {{"FN", "N", "TEL", "EMAIL", "NOTE", "SOUND", "ADR", "X-FOLDER"},
          {{"山田 太郎", "山田;太郎;;;", "090-1234-5678", "taro@example.jp", "ソフト表示能力\n次の行", "ﾔﾏﾀﾞ;ﾀﾛｳ;;;",
            ";;表参道1-2-3;港区;東京都;107-0061;日本", "C:\\データ\\表"}},
          {}}},
        {"android_stray_byte.vcf",
         {{"FN", "N", "TEL"}, {{"Юля Ми\uFFFDр", "Ми\uFFFDр;Юля;;;", "+79031112233"}}, {}}},
        {"quoted_parameters.vcf",
         {{"FN", "TEL", "EMAIL", "ADR"},
          {{"Jane Roe", "1 | tel:+1-555-555-5555;ext=5555", "jane@example.com",
            ";;123 Main Street;Any Town;CA;91921-1234;U.S.A."}},
          {}}},
        {"android_qp.vcf",
         {{"FN", "N", "TEL", "NOTE"},
          {{"Иван Иванов", "Иванов;Иван;;;", "+79161234567", "Позвонить вечером после 7"},
           {"Анна Петрова", "Петрова;Анна;;;", "+74951112233", ""}},
          {}}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TConvertOptions options;
        ConvertFile(kFixtures + c.file, dir.File("out.csv"), options);
        EXPECT_EQ(ReadAll(dir.File("out.csv")), FormatCsvText(c.table, ';'));

        options.OutputKind = TOutputKind::Xlsx;
        ConvertFile(kFixtures + c.file, dir.File("out.xlsx"), options);
        TConvertOptions readBack;
        readBack.FirstRowIsHeader = true;
        TTableData xlsx = LoadWorkbookTable(dir.File("out.xlsx"), readBack, 0);
        EXPECT_EQ(xlsx.Headers, c.table.Headers);
        EXPECT_EQ(xlsx.Rows, c.table.Rows);
    }
    // The embedded card in the CSV text itself.
    ConvertFile(kFixtures + "agent_embedded_card.vcf", dir.File("agent.csv"), TConvertOptions{});
    EXPECT_EQ(ReadAll(dir.File("agent.csv")),
              "FN;N;TEL;EMAIL;ORG\n"
              "Anne Smith;\"Smith;Anne\";+1 555 0100;anne@example.com;Example Corp.\n"
              "Fred Friday;\"Friday;Fred\";+1 555 0111;fred@example.com;\n"
              "Bob Jones;\"Jones;Bob\";+1 555 0122;;\n");
}

TEST(VcfConvert, EveryVcfFixtureBecomesValidUtf8) {
    ScratchDir dir;
    size_t converted = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kFixtures)) {
        if (entry.path().extension() != ".vcf") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string csv = dir.File("out.csv");
        try {
            ConvertFile(entry.path().string(), csv, TConvertOptions{});
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "В VCF не найдено контактов");
            continue;
        }
        EXPECT_TRUE(IsValidUtf8(ReadAll(csv)));
        const TTableData preview = LoadPreviewData(entry.path().string(), TConvertOptions{}, 8);
        for (const std::string& header : preview.Headers) EXPECT_TRUE(IsValidUtf8(header));
        for (const TStringArray& row : preview.Rows)
            for (const std::string& cell : row) EXPECT_TRUE(IsValidUtf8(cell));
        ++converted;
    }
    EXPECT_GE(converted, 9u);
}

TEST(VcfConvert, PreviewShowsTheRowsOfTheConversion) {
    ScratchDir dir;
    // Four times: a card, then a card holding an embedded card and going on after it; the last
    // card is cut off. Twelve rows; the ninth is an embedded card.
    std::string many;
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        many += "BEGIN:VCARD\r\nFN:Plain " + n + "\r\nEND:VCARD\r\n";
        many += "BEGIN:VCARD\r\nFN:Outer " + n + "\r\nBEGIN:VCARD\r\nX-EMBEDDED:" + n + "\r\nEND:VCARD\r\n";
        many += "NOTE:after " + n + "\r\n";
        if (i < 3) many += "END:VCARD\r\n";
    }
    for (const std::string& path : {kFixtures + "agent_embedded_card.vcf", kFixtures + "android_cut_off.vcf",
                                    dir.Write("many.vcf", many)}) {
        SCOPED_TRACE(path);
        const TTableData whole = ReadVcfTable(path);
        const TTableData preview = LoadPreviewData(path, TConvertOptions{}, 8);
        EXPECT_EQ(preview.Headers, whole.Headers);
        EXPECT_EQ(preview.Rows, TStringMatrix(whole.Rows.begin(), whole.Rows.begin() + std::min<size_t>(8, whole.Rows.size())));
        EXPECT_TRUE(preview.SheetNames.empty());

        ConvertFile(path, dir.File("out.csv"), TConvertOptions{});
        TConvertOptions csv;
        csv.Delimiter = ';';
        csv.FirstRowIsHeader = true;
        const TTableData written = LoadCsvTable(dir.File("out.csv"), csv, 8);
        EXPECT_EQ(written.Headers, preview.Headers);
        EXPECT_EQ(written.Rows, preview.Rows);
    }
    const TTableData many12 = ReadVcfTable(dir.File("many.vcf"));
    ASSERT_EQ(many12.Rows.size(), 12u);
    EXPECT_EQ(many12.Rows[8], (TStringArray{"", "", "2"}));
    EXPECT_EQ(many12.Rows[10], (TStringArray{"Outer 3", "after 3", ""}));
}

}  // namespace
