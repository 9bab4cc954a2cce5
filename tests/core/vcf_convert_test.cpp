#include <gtest/gtest.h>

#include <string>

#include "core/convert.h"
#include "core/vcf_reader.h"
#include "test_util.h"
#include "workbook/errors.h"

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
    for (const char* text : {"", "BEGIN:VCARD\nFN:Never ends\n", "FN:outside\nEND:VCARD\n"}) {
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
    TPreviewData preview = LoadPreviewData(in, TConvertOptions{}, 8);
    EXPECT_TRUE(preview.Headers.empty() && preview.Rows.empty() && preview.SheetNames.empty());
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

}  // namespace
