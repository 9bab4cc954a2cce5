#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "core/convert.h"
#include "core/tables/workbook_table.h"
#include "formats/register_formats.h"
#include "tests/workbook_file.h"
#include "tests/scratch_dir.h"
#include "tests/xlsx_table_file.h"
#include "tests/xlsx_test_workbook.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Saves a workbook whose sheets hold the given text cells ("" leaves no cell) as XLSX.
std::string SaveWorkbook(const ScratchDir& dir, const std::string& name,
                         const std::vector<std::pair<std::string, TRows>>& sheets) {
    std::vector<TTestSheet> book;
    for (const auto& [sheetName, rows] : sheets) book.push_back({sheetName, rows});
    return WriteTestXlsxFile(dir, name, book);
}

TConvertOptions Options(bool header, int sheet = 0) {
    TConvertOptions options;
    options.FirstRowIsHeader = header;
    options.SheetIndex = sheet;
    return options;
}

TEST(WorkbookTable, SheetChoiceHeadersAndRows) {
    ScratchDir dir;
    std::string path = SaveWorkbook(dir, "book.xlsx",
                                    {{"Лист1", {{"Name", "Phone"}, {" Ann ", "123"}, {"", ""}, {"Bob", ""}}},
                                     {"Контакты", {{"Only", "Headers"}}}});
    TTableData preview = LoadPreviewData(path, Options(true, 5), 8);  // out of range: the first sheet
    EXPECT_EQ(preview.SheetNames, (TStringArray{"Лист1", "Контакты"}));
    EXPECT_EQ(preview.Headers, (TStringArray{"Name", "Phone"}));
    EXPECT_EQ(preview.Rows, (TStringMatrix{{"Ann", "123"}, {"Bob", ""}}));

    preview = LoadPreviewData(path, Options(true, 1), 8);
    EXPECT_EQ(preview.Headers, (TStringArray{"Only", "Headers"}));
    EXPECT_TRUE(preview.Rows.empty());

    preview = LoadPreviewData(path, Options(false, 1), 8);
    EXPECT_EQ(preview.Headers, (TStringArray{"Column 1", "Column 2"}));
    EXPECT_EQ(preview.Rows, (TStringMatrix{{"Only", "Headers"}}));
}

TEST(WorkbookTable, EmptySheetsAndLeadingBlankRows) {
    ScratchDir dir;
    std::string path = SaveWorkbook(dir, "gaps.xlsx",
                                    {{"Empty", {}}, {"Late", {{"", ""}, {"", ""}, {"a", "b"}, {"", "c"}}}});
    for (bool header : {true, false}) {
        TTableData preview = LoadPreviewData(path, Options(header, 0), 8);
        EXPECT_EQ(preview.Headers, (TStringArray{"Column 1"}));
        EXPECT_TRUE(preview.Rows.empty());
        EXPECT_EQ(preview.SheetNames.size(), 2u);
    }
    // Blank rows above the table are passed over: the header is the first row holding text.
    TTableData preview = LoadPreviewData(path, Options(true, 1), 8);
    EXPECT_EQ(preview.Headers, (TStringArray{"a", "b"}));
    EXPECT_EQ(preview.Rows, (TStringMatrix{{"", "c"}}));
    preview = LoadPreviewData(path, Options(false, 1), 8);
    EXPECT_EQ(preview.Headers, (TStringArray{"Column 1", "Column 2"}));
    EXPECT_EQ(preview.Rows, (TStringMatrix{{"a", "b"}, {"", "c"}}));
}

TEST(WorkbookTable, PreviewLimitAndNumbersAsTheirText) {
    ScratchDir dir;
    TTestSheet numbers{"Numbers", {}, true};
    for (uint64_t r = 0; r < 20; ++r) numbers.Rows.push_back({std::to_string(79001234500 + r)});
    const std::string path = WriteTestXlsxFile(dir, "numbers.xlsx", {numbers});
    TTableData preview = LoadPreviewData(path, Options(false), 8);
    ASSERT_EQ(preview.Rows.size(), 8u);
    EXPECT_EQ(preview.Rows[0], (TStringArray{"79001234500"}));
    EXPECT_EQ(preview.Rows[7], (TStringArray{"79001234507"}));
    EXPECT_EQ(LoadWorkbookTable(path, Options(false), 0).Rows.size(), 20u);
}

// A preview reads only the first rows of an XLSX sheet: what it shows is a complete read's first
// rows with the columns those rows have (a column first used far down is not seen), and blank rows
// at the top are looked past. An XLS sheet is still read whole for its columns.
TEST(WorkbookTable, PreviewOfALargeSheetShowsACompleteReadsFirstRows) {
    ScratchDir dir;
    TRows wide(300, TRows::value_type{"a", "b"});
    wide[0] = {"Name", "Phone"};
    wide[5] = {"a", "b", "near"};        // read by the preview
    wide[250] = {"x", "y", "", "", "far"};  // long past the preview's rows
    TRows blankTop(300, TRows::value_type{" ", "\t"});  // cells whose text is blank
    blankTop[0] = {"Name", "Phone"};
    for (size_t r = 200; r < 300; ++r) blankTop[r] = {"n" + std::to_string(r), "p" + std::to_string(r)};
    const std::string path = SaveWorkbook(dir, "large.xlsx", {{"Wide", wide}, {"BlankTop", blankTop}});

    for (int sheet : {0, 1}) {
        for (bool header : {true, false}) {
            SCOPED_TRACE(testing::Message() << "sheet " << sheet << ", header " << header);
            TTableData full = LoadWorkbookTable(path, Options(header, sheet), 0);
            const TTableData preview = LoadWorkbookTable(path, Options(header, sheet), 8);
            ASSERT_GE(full.Rows.size(), 8u);
            full.Rows.resize(8);
            const size_t columns = preview.Headers.size();
            ASSERT_LE(columns, full.Headers.size());
            full.Headers.resize(columns);
            for (TStringArray& row : full.Rows) row.resize(columns);
            EXPECT_EQ(preview.SheetNames, full.SheetNames);
            EXPECT_EQ(preview.Headers, full.Headers);
            EXPECT_EQ(preview.Rows, full.Rows);
        }
    }
    EXPECT_EQ(LoadWorkbookTable(path, Options(true, 0), 8).Headers, (TStringArray{"Name", "Phone", "Column 3"}));
    EXPECT_EQ(LoadWorkbookTable(path, Options(true, 0), 0).Headers.size(), 5u);
    EXPECT_EQ(LoadWorkbookTable(path, Options(true, 1), 8).Rows.front(), (TStringArray{"n200", "p200"}));
}

// Reading with only the first rows kept gives the kept rows the same cells as a complete read, and
// tells that rows were left out. An XLS sheet keeps the extents of a complete read; an XLSX sheet
// is read no further than the first row it does not keep.
TEST(WorkbookTable, KeptRowsHoldTheCellsOfACompleteRead) {
    RegisterSpreadFormats();
    const std::string fixtures = TESSARO_FIXTURES;
    for (const char* file : {"/xlsx/libreoffice.xlsx", "/xlsx/gnumeric.xlsx", "/xlsx/openpyxl.xlsx",
                             "/xls/biff8_libreoffice.xls", "/xls/biff8_gnumeric.xls", "/xls/biff5_gnumeric_cp1251.xls"}) {
        const bool xlsx = std::string_view(file).starts_with("/xlsx/");
        TsWorkbook full;
        ReadWorkbookFile(full, fixtures + file);
        for (uint32_t kept : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << file << ", kept rows " << kept);
            TsWorkbook part;
            part.SetRequest({.FirstRows = kept});
            ReadWorkbookFile(part, fixtures + file);
            ASSERT_EQ(part.GetWorksheetCount(), full.GetWorksheetCount());
            for (int i = 0; i < full.GetWorksheetCount(); ++i) {
                TsWorksheet* a = full.GetWorksheetByIndex(i);
                TsWorksheet* b = part.GetWorksheetByIndex(i);
                if (!xlsx) {
                    EXPECT_EQ(b->GetLastRowIndex(), a->GetLastRowIndex());
                    EXPECT_EQ(b->GetLastColIndex(), a->GetLastColIndex());
                    EXPECT_EQ(b->GetFirstRowIndex(), a->GetFirstRowIndex());
                    EXPECT_EQ(b->GetFirstColIndex(), a->GetFirstColIndex());
                }
                EXPECT_EQ(b->HasLeftOutCells(), a->GetLastOccupiedRowIndex() >= kept && a->GetCellCount() > 0);
                for (uint32_t r = 0; r < kept; ++r)
                    for (uint32_t c = 0; c <= a->GetLastColIndex(); ++c) EXPECT_EQ(b->ReadAsText(r, c), a->ReadAsText(r, c));
                for (const TCell& cell : b->Cells()) EXPECT_LT(cell.Row, kept);
            }
        }
    }
}

// Number texts are remembered by value and format; with more distinct values than that memory
// holds, every row must still get its own texts.
TEST(WorkbookTable, ManyDistinctAndRepeatedNumbers) {
    ScratchDir dir;
    constexpr uint32_t kRows = 70000;
    TTestSheet numbers{"Numbers", {}, true};
    for (uint32_t r = 0; r < kRows; ++r)
        numbers.Rows.push_back({std::to_string(2 * r), std::to_string(2 * r + 1), std::to_string(r % 7)});
    const std::string path = WriteTestXlsxFile(dir, "numbers.xlsx", {numbers});
    const TTableData table = LoadWorkbookTable(path, Options(false), 0);
    ASSERT_EQ(table.Rows.size(), kRows);
    for (uint32_t r = 0; r < kRows; ++r) {
        const TStringArray expected{std::to_string(2 * r), std::to_string(2 * r + 1), std::to_string(r % 7)};
        if (table.Rows[r] != expected) {
            ADD_FAILURE() << "row " << r << ": " << testing::PrintToString(table.Rows[r]);
            break;
        }
    }
}

TEST(WorkbookTable, LoadAfterPreviewSeesTheFileAsItIsNow) {
    // A preview keeps its parsed workbook for the conversion that follows; a file rewritten in
    // between (here with the same size) must be read again.
    ScratchDir dir;
    std::string path = dir.File("people.xlsx");
    TTableData table;
    table.Headers = {"Name", "Phone"};
    table.Rows = {{"Ann", "1"}};
    WriteXlsxFile(table, path);
    EXPECT_EQ(LoadPreviewData(path, Options(true), 8).Rows, (TStringMatrix{{"Ann", "1"}}));
    table.Rows = {{"Bob", "2"}};
    WriteXlsxFile(table, path);
    EXPECT_EQ(LoadWorkbookTable(path, Options(true), 0).Rows, (TStringMatrix{{"Bob", "2"}}));

    EXPECT_EQ(LoadPreviewData(path, Options(true), 8).Rows, (TStringMatrix{{"Bob", "2"}}));
    TConvertOptions options = Options(true);
    options.MapItems = {TVcfMapItem{0, "FN", "", true}, TVcfMapItem{1, "TEL", "TYPE=CELL", true}};
    std::string vcf = dir.File("people.vcf");
    ConvertFile(path, vcf, options);
    std::ifstream in(vcf, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Bob\nTEL;TYPE=CELL:2\nEND:VCARD\n");
}

TEST(WorkbookTable, ConversionErrorsComeBeforeAnyOutput) {
    // Rows are checked first, then the mapping; the existing output stays as it was.
    ScratchDir dir;
    TTableData headerOnly;
    headerOnly.Headers = {"Name", "Phone"};
    headerOnly.Rows = {{"", " "}};  // blank rows do not count
    std::string blank = dir.File("blank.xlsx");
    WriteXlsxFile(headerOnly, blank);
    TTableData oneRow = headerOnly;
    oneRow.Rows = {{"Ann", "1"}};
    std::string one = dir.File("one.xlsx");
    WriteXlsxFile(oneRow, one);
    std::string vcf = dir.File("out.vcf");
    std::ofstream(vcf) << "old";
    TConvertOptions mapped = Options(true);
    mapped.MapItems = {TVcfMapItem{0, "FN", "", true}};
    const std::vector<std::tuple<std::string, TConvertOptions, std::string>> cases = {
        {blank, mapped, "В исходной таблице нет данных для конвертации"},
        {blank, Options(true), "В исходной таблице нет данных для конвертации"},
        {one, Options(true), "Не задан маппинг полей для экспорта в VCF"}};
    for (const auto& [input, options, message] : cases) {
        try {
            ConvertFile(input, vcf, options);
            ADD_FAILURE() << input;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        std::ifstream in(vcf);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "old");
    }
    EXPECT_EQ(dir.EntryCount(), 3u);  // no temporary file left
}

TEST(WorkbookTable, WritingTablesIntoAnyName) {
    ScratchDir dir;
    TTableData table;
    table.Headers = {"Name", "Phone"};
    table.Rows = {{"Ann", "1"}, {"Bob"}, {"Иван", "line1\nline2"}};
    std::string path = dir.File("out.xlsx");
    std::ofstream(path) << "old content";
    WriteXlsxFile(table, path);
    TTableData back = LoadWorkbookTable(path, Options(true), 0);
    EXPECT_EQ(back.SheetNames, (TStringArray{"Contacts"}));
    EXPECT_EQ(back.Headers, table.Headers);
    EXPECT_EQ(back.Rows, (TStringMatrix{{"Ann", "1"}, {"Bob", ""}, {"Иван", "line1\nline2"}}));
    EXPECT_EQ(dir.EntryCount(), 1u);  // no temporary files left behind

    // The table is XLSX whatever the name: the caller chose the kind.
    WriteXlsxFile(table, dir.File("typed-without-extension"));
    std::filesystem::rename(dir.File("typed-without-extension"), dir.File("renamed.xlsx"));
    EXPECT_EQ(LoadWorkbookTable(dir.File("renamed.xlsx"), Options(true), 0).Rows, back.Rows);
    EXPECT_EQ(dir.EntryCount(), 2u);
}

TEST(WorkbookTable, BrokenAndMissingFiles) {
    ScratchDir dir;
    std::string broken = dir.File("broken.xlsx");
    std::ofstream(broken, std::ios::binary) << std::string("PK\3\4 not really a package", 26);
    try {
        LoadPreviewData(broken, Options(true), 8);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + broken + "\" is not a valid spreadsheet file: Corrupt ZIP file.");
    }
    std::string missing = dir.File("missing.xlsx");
    try {
        LoadPreviewData(missing, Options(true), 8);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "File \"" + missing + "\" not found.");
    }
}

TEST(WorkbookTable, VcfToXlsxReadsBackIntoTheSameTable) {
    ScratchDir dir;
    std::string vcf = dir.File("people.vcf");
    std::ofstream(vcf, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров\r\nTEL;TYPE=CELL:+7 900 123-45-67\r\n"
                                            "EMAIL:ivan@example.org\r\nEND:VCARD\r\n"
                                            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann & Co <x>\r\nNOTE:a\\nb\r\nEND:VCARD\r\n";
    TConvertOptions options;
    options.OutputKind = TOutputKind::Xlsx;
    std::string csv = dir.File("people.csv");
    std::string xlsx = dir.File("people.xlsx");
    ConvertFile(vcf, xlsx, options);
    options.OutputKind = TOutputKind::Csv;
    ConvertFile(vcf, csv, options);
    TTableData fromXlsx = LoadPreviewData(xlsx, Options(true), 0);
    TTableData fromCsv = LoadPreviewData(csv, Options(true), 0);
    EXPECT_EQ(fromXlsx.SheetNames, (TStringArray{"Contacts"}));
    EXPECT_EQ(fromXlsx.Headers, fromCsv.Headers);
    EXPECT_EQ(fromXlsx.Rows, fromCsv.Rows);
    ASSERT_EQ(fromXlsx.Rows.size(), 2u);
}

}  // namespace
