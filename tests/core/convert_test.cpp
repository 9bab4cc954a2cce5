#include "core/convert.h"

#include <gtest/gtest.h>

#include "tests/core/test_util.h"
#include "workbook/errors.h"
#include "workbook/spread_registry.h"

TEST(Convert, ExtensionIsLowerCasedFileNamePart) {
    EXPECT_EQ(LowerCaseExtension("Contacts.CSV"), ".csv");
    EXPECT_EQ(LowerCaseExtension("/a.b/LIST"), "");
    EXPECT_EQ(LowerCaseExtension("dir/x.tar.XlSx"), ".xlsx");
    EXPECT_EQ(LowerCaseExtension(".csv"), ".csv");
}

TEST(Convert, PreviewDispatchesByExtension) {
    ScratchDir dir;
    TConvertOptions options;
    TPreviewData p = LoadPreviewData(dir.Write("A.CSV", "n;t\n1;2\n3;4\n"), options, 1);
    EXPECT_EQ(p.Headers, (TStringArray{"n", "t"}));
    EXPECT_EQ(p.Rows, (TStringMatrix{{"1", "2"}}));
    EXPECT_TRUE(p.SheetNames.empty());

    for (const char* name : {"list.txt", "cards.vcf", "noext"}) {
        p = LoadPreviewData(dir.Write(name, "n;t\n1;2\n"), options, 8);
        EXPECT_TRUE(p.Headers.empty() && p.Rows.empty() && p.SheetNames.empty()) << name;
    }
    EXPECT_THROW(LoadPreviewData(dir.File("missing.csv"), options, 8), Exception);
}

TEST(Convert, UnsupportedInputRaisesAndWritesNothing) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = {TVcfMapItem{0, "FN", "", true}};
    std::string out = dir.File("out.vcf");
    try {
        ConvertFile(dir.Write("list.txt", "n\nAnn\n"), out, options);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Поддерживаются только CSV, XLS, XLSX и VCF");
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    ConvertFile(dir.Write("in.csv", "n\nAnn\n"), dir.File("out.txt"), options);
    EXPECT_EQ(ReadAll(dir.File("out.txt")), "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nEND:VCARD\n");
}

TEST(Convert, ContactTableWithoutRowsIsAnError) {
    ScratchDir dir;
    TTableData table;
    table.Headers = {"FN"};
    try {
        WriteContactTable(table, dir.File("out.csv"), TConvertOptions{});
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "В VCF не найдено контактов");
    }
    table.Headers.clear();
    table.Rows = {{}, {}};  // cards without any kept property
    WriteContactTable(table, dir.File("out.csv"), TConvertOptions{});
    EXPECT_EQ(ReadAll(dir.File("out.csv")), "\n\n\n");
}
