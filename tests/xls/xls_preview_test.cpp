// XLS files through the converter's preview: sheet names, headers and rows, and the readers'
// messages reaching the caller unchanged.
#include <gtest/gtest.h>

#include "core/convert.h"
#include "tests/xls/xls_test_support.h"

using namespace xlstest;

TEST(XlsPreview, ProgramWrittenWorkbooks) {
    for (const char* name : {"biff8_libreoffice.xls", "biff8_gnumeric.xls", "biff5_gnumeric_cp1251.xls"}) {
        SCOPED_TRACE(name);
        TConvertOptions options;
        TTableData p = LoadPreviewData(std::string(TESSARO_FIXTURES) + "/xls/" + name, options, 8);
        EXPECT_EQ(p.SheetNames, (TStringArray{"Контакты", "Second", "Hidden"}));
        ASSERT_GE(p.Headers.size(), 5u);
        EXPECT_EQ(p.Headers[0], "Имя");
        ASSERT_EQ(p.Rows.size(), 4u);
        EXPECT_EQ(p.Rows[0][0], "Иван Петров");
        EXPECT_EQ(p.Rows[0][3], "15.03.2023");
        EXPECT_EQ(p.Rows[2][0], "Ёлка Зимняя");
        options.SheetIndex = 2;
        p = LoadPreviewData(std::string(TESSARO_FIXTURES) + "/xls/" + name, options, 8);
        EXPECT_EQ(p.Headers[0], "hidden text");
    }
}

TEST(XlsPreview, MessagesReachTheCallerUnchanged) {
    bifftest::Records filePass;
    filePass.Add(bifftest::kFilePass, bifftest::U16(1) + std::string(52, '\x5A'));
    bifftest::Records cut;
    cut.Add(bifftest::kNumber, bifftest::Cell(0, 0, 0) + bifftest::F64(1));
    std::string damaged = Biff8Stream({{"S", cut}});
    damaged.resize(damaged.size() - 12);
    std::string version5 = CompoundFile("Workbook", Biff8Stream({{"S", {}}}));
    cfbtest::Put16(version5, 26, 5);
    struct {
        const char* name;
        std::string bytes;
        std::string message;  // "%s" stands for the file's path
    } cases[] = {
        {"damaged.xls", CompoundFile("Workbook", damaged), "\"%s\" is not a valid spreadsheet file: Stream read error"},
        {"locked.xls", CompoundFile("Workbook", Biff8Stream({{"S", {}}}, filePass)), "File is encrypted."},
        {"locked.xlsx",
         cfbtest::Build({{"EncryptionInfo", std::string(300, '\x01')}, {"EncryptedPackage", std::string(6000, '\x02')}}).File,
         "File is encrypted."},
        {"v5.xls", version5, "OLE file version 5 not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.name, c.bytes);
        std::string want = c.message;
        if (size_t at = want.find("%s"); at != std::string::npos) want.replace(at, 2, file.Path());
        EXPECT_EQ(ErrorOf([&] { LoadPreviewData(file.Path(), TConvertOptions{}, 8); }), want);
    }
}
