// Files made by real spreadsheet programs, and what detection makes of compound documents:
// stream names, encrypted workbooks, unsupported versions.
#include <gtest/gtest.h>

#include "tests/workbook_file.h"
#include "tests/xls/xls_test_support.h"

using namespace xlstest;

namespace {

std::string Fixture(const std::string& name) { return std::string(TESSARO_FIXTURES) + "/xls/" + name; }

}  // namespace

// The same workbook written by LibreOffice (BIFF8, with a chart embedded in the first sheet) and by
// gnumeric (BIFF8, and BIFF5 in code page 1251).
TEST(XlsFixtures, ProgramsWrittenWorkbooksReadAlike) {
    struct {
        const char* file;
        TsSpreadFormatID format;
    } files[] = {{"biff8_libreoffice.xls", sfidBIFF8}, {"biff8_gnumeric.xls", sfidBIFF8},
                 {"biff5_gnumeric_cp1251.xls", sfidBIFF5}};
    const std::vector<std::vector<std::string>> first = {
        {"Имя", "Телефон", "Email", "Дата", "Число", "", "Formulas"},
        {"Иван Петров", "+7 495 123-45-67", "ivan@example.ru", "15.03.2023", "1234.5", "", "Иван Петров!"},
        {"Anna Schmidt", "+49 30 1234567", "anna@example.de", "31.12.1999", "42", "", "3"},
        {"Ёлка Зимняя", "8-800-555-35-35", "", "29.02.2020 13:45", "-0.25", "", "TRUE"},
        {"", "", "", "", "", "", "#DIV/0!"},
    };
    RegisterSpreadFormats();
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        TsWorkbook wb;
        ReadWorkbookFile(wb, Fixture(f.file));
        EXPECT_EQ(wb.FormatID(), f.format);
        ASSERT_EQ(wb.GetWorksheetCount(), 3);
        TsWorksheet* contacts = wb.GetWorksheetByIndex(0);
        EXPECT_EQ(contacts->Name(), "Контакты");
        EXPECT_EQ(SheetTexts(contacts), first);
        EXPECT_EQ(contacts->FindCell(1, 3)->ContentKind, ckDateTime);
        EXPECT_DOUBLE_EQ(contacts->FindCell(1, 3)->DateTimeValue, 45000);
        EXPECT_EQ(contacts->FindCell(3, 6)->ContentKind, ckBool);
        EXPECT_EQ(contacts->FindCell(4, 6)->ContentKind, ckError);
        EXPECT_EQ(wb.GetWorksheetByIndex(1)->Name(), "Second");
        EXPECT_EQ(SheetTexts(wb.GetWorksheetByIndex(1)),
                  (std::vector<std::vector<std::string>>{{"second sheet", ""}, {"", "7"}}));
        EXPECT_FALSE(wb.GetWorksheetByIndex(1)->IsHidden());
        EXPECT_EQ(wb.GetWorksheetByIndex(2)->Name(), "Hidden");
        EXPECT_TRUE(wb.GetWorksheetByIndex(2)->IsHidden());
        EXPECT_EQ(wb.GetWorksheetByIndex(2)->ReadAsText(0, 0), "hidden text");
    }
}

// Stream names compare ignoring case: "Workbook" in any case is BIFF8, "Book" in any case BIFF5.
TEST(XlsDetection, StreamNamesDecideTheReaderWhateverTheirCase) {
    using namespace bifftest;
    Records cells;
    cells.Add(kLabel, Cell(0, 0, 0) + U16(2) + "ok");
    Records b5;
    b5.Add(kBOF, U16(0x0500) + U16(5) + U32(0));
    b5.Add(kXF, U16(0) + U16(0) + std::string(12, '\0'));
    b5.Add(kBoundSheet, U32(0) + U8(0) + U8(0) + U8(2) + "B5").Add(kEOF, "");
    b5.Add(kBOF, U16(0x0500) + U16(0x10) + U32(0)).Append(cells).Add(kEOF, "");
    Records b8cells;
    b8cells.Add(kLabel, Cell(0, 0, 0) + XLString16("ok"));
    const std::string biff8 = Biff8Stream({{"B8", b8cells}});
    struct {
        const char* stream;
        TsSpreadFormatID format;
        const char* sheet;
    } cases[] = {
        {"Workbook", sfidBIFF8, "B8"}, {"WORKBOOK", sfidBIFF8, "B8"}, {"workbook", sfidBIFF8, "B8"},
        {"Book", sfidBIFF5, "B5"},     {"BOOK", sfidBIFF5, "B5"},     {"book", sfidBIFF5, "B5"},
    };
    RegisterSpreadFormats();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        const std::string file = CompoundFile(c.stream, c.format == sfidBIFF8 ? biff8 : b5.Data());
        EXPECT_EQ(TsWorkbook::GetFormatFromFileHeader(std::string_view(file)), TsSpreadFormatIDArray{c.format});
        TsWorkbook wb;
        ReadBytes(wb, "named.xls", file);
        EXPECT_EQ(wb.FormatID(), c.format);
        ASSERT_EQ(wb.GetWorksheetCount(), 1);
        EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), c.sheet);
        EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), "ok");
    }
    // A compound document without a workbook stream, read as BIFF8 or BIFF5.
    std::string other = CompoundFile("Other", biff8);
    EXPECT_TRUE(TsWorkbook::GetFormatFromFileHeader(std::string_view(other)).empty());
    TsWorkbook wb;
    for (TsSpreadFormatID id : {sfidBIFF8, sfidBIFF5})
        EXPECT_EQ(ErrorOf([&] { ReadBytes(wb, "other.xls", other, id); }),
                  "the workbook stream is empty");
}

TEST(XlsDetection, EncryptedWorkbooksAreReportedAsEncrypted) {
    bifftest::Records filePass;
    filePass.Add(bifftest::kFilePass, bifftest::U16(1) + std::string(52, '\x5A'));
    const std::string encryptedXls = CompoundFile("Workbook", Biff8Stream({{"S", {}}}, filePass));
    // A password-protected XLSX is a compound document with EncryptionInfo and EncryptedPackage.
    const std::string encryptedXlsx =
        cfbtest::Build({{"EncryptionInfo", std::string(200, '\x01')}, {"EncryptedPackage", std::string(5000, '\x02')}}).File;
    struct {
        const char* name;
        const std::string& bytes;
    } cases[] = {{"locked.xls", encryptedXls}, {"locked.xlsx", encryptedXlsx}, {"locked.xls", encryptedXlsx}};
    RegisterSpreadFormats();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.name, c.bytes);
        TsWorkbook wb;
        EXPECT_EQ(ErrorOf([&] { ReadWorkbookFile(wb, file.Path()); }), "File is encrypted.");
    }
}

TEST(XlsDetection, UnsupportedCompoundVersionPassesThroughDetection) {
    std::string file = CompoundFile("Workbook", Biff8Stream({{"S", {}}}));
    cfbtest::Put16(file, 26, 5);
    TsWorkbook wb;
    EXPECT_EQ(ErrorOf([&] { ReadBytes(wb, "v5.xls", file); }), "OLE file version 5 not supported.");
}
