// A whole XLSX sheet converted is read in batches of rows, with the shared strings read as far as
// the cells need them. These tests build packages whose cells point at the strings in orders other
// than our writer's, whose rows go well past one batch, and whose faults lie late in the parts, and
// check that the rows, warnings and failures are those of a read of the whole file at once.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/convert.h"
#include "core/tables/workbook_table.h"
#include "formats/register_formats.h"
#include "formats/xlsx/zip_writer.h"
#include "tests/scratch_dir.h"
#include "base/file_bytes.h"
#include "workbook/workbook.h"

namespace {

const std::string kNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Rows enough for three cells each to fill more than one batch.
constexpr size_t kRows = 30000;

// A package of one sheet with the given sheet part and shared-strings part (none when empty).
std::string SavePackage(const ScratchDir& dir, const std::string& name, const std::string& sheet,
                        const std::string& strings) {
    const std::string workbook = "<workbook " + kNs + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    TZipper zipper;
    zipper.Entries.AddFileEntry(workbook, "xl/workbook.xml");
    zipper.Entries.AddFileEntry(rels, "xl/_rels/workbook.xml.rels");
    zipper.Entries.AddFileEntry(sheet, "xl/worksheets/sheet1.xml");
    if (!strings.empty()) zipper.Entries.AddFileEntry(strings, "xl/sharedStrings.xml");
    std::string package;
    zipper.SaveToStream(package);
    return dir.Write(name, package);
}

std::string StringsPart(size_t count, const std::string& tail = "") {
    std::string s = "<sst " + kNs + ">";
    for (size_t i = 0; i < count; ++i) s += "<si><t>s" + std::to_string(i) + "</t></si>";
    return s + tail + "</sst>";
}

// Rows 1 to kRows (in the order rowOrder gives), each with two shared-string cells, the strings
// firstString(r) and secondString(r), and the number r; then the extra rows, as written.
std::string SheetPart(const std::function<size_t(size_t)>& firstString, const std::function<size_t(size_t)>& secondString,
                      const std::string& extraRows = "", const std::function<size_t(size_t)>& rowOrder = {}) {
    std::string s = "<worksheet " + kNs + "><dimension ref=\"A1:C2\"/><sheetData>";
    for (size_t i = 0; i < kRows; ++i) {
        const size_t r = rowOrder ? rowOrder(i) : i;
        const std::string n = std::to_string(r + 1);
        s += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(firstString(r)) + "</v></c><c r=\"B" +
             n + "\" t=\"s\"><v>" + std::to_string(secondString(r)) + "</v></c><c r=\"C" + n + "\"><v>" + n + "</v></c></row>";
    }
    return s + extraRows + "</sheetData></worksheet>";
}

TConvertOptions Options() {
    TConvertOptions options;
    options.FirstRowIsHeader = false;
    options.MapItems = {TVcfMapItem{0, "FN", "", true}, TVcfMapItem{1, "NOTE", "", true}};
    return options;
}

// The file read at once, every sheet's cells stored by the read: the failure's message (empty when
// it reads) and the warnings.
std::pair<std::string, TStringArray> WholeRead(const std::string& path) {
    RegisterSpreadFormats();
    TsWorkbook workbook;
    try {
        workbook.ReadFromStream(LoadFileBytes(path), path);
    } catch (const std::exception& e) {
        return {e.what(), {}};
    }
    return {"", workbook.ErrorLog()};
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Every row, the last ones far past the first batch, gets its own strings however the cells point
// at them: in the order of the part (as our writer and most others store them), backwards, shuffled
// and repeated. Rows stored out of order are read whole and come out in order all the same.
TEST(SheetBatches, StringsInAnyOrderAndRowsFarDown) {
    ScratchDir dir;
    const auto inOrder = [](size_t r) { return 2 * r; };
    const auto next = [](size_t r) { return 2 * r + 1; };
    const auto backwards = [](size_t r) { return 2 * (kRows - 1 - r); };
    const auto shuffled = [](size_t r) { return (r * 7919) % (2 * kRows); };
    const auto repeated = [](size_t r) { return r % 5; };
    struct TCase {
        const char* Name;
        std::function<size_t(size_t)> First, Second, RowOrder;
    };
    const std::vector<TCase> cases = {
        {"in order", inOrder, next, {}},
        {"backwards", backwards, next, {}},
        {"shuffled and repeated", shuffled, repeated, {}},
        {"rows stored backwards", inOrder, repeated, [](size_t i) { return kRows - 1 - i; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path =
            SavePackage(dir, "strings.xlsx", SheetPart(c.First, c.Second, "", c.RowOrder), StringsPart(2 * kRows));
        const TTableData table = LoadWorkbookTable(path, Options(), 0);
        ASSERT_EQ(table.Headers, (TStringArray{"Column 1", "Column 2", "Column 3"}));
        ASSERT_EQ(table.Rows.size(), kRows);
        for (size_t r = 0; r < kRows; ++r) {
            const TStringArray expected{"s" + std::to_string(c.First(r)), "s" + std::to_string(c.Second(r)),
                                        std::to_string(r + 1)};
            if (table.Rows[r] != expected) {
                ADD_FAILURE() << "row " << r << ": " << testing::PrintToString(table.Rows[r]);
                break;
            }
        }
    }
}

// Cells that do not parse, late in the sheet, warn as they did, and a column first used in the last
// row counts from the first one on.
TEST(SheetBatches, LateCellWarningsAndColumns) {
    ScratchDir dir;
    const std::string late = "<row r=\"30001\"><c r=\"A30001\" t=\"s\"><v>999999</v></c><c r=\"B30001\" t=\"x\"><v>1</v></c>"
                             "<c r=\"E30001\" t=\"s\"><v>3</v></c></row>";
    const std::string path = SavePackage(
        dir, "late.xlsx", SheetPart([](size_t r) { return 2 * r; }, [](size_t r) { return 2 * r + 1; }, late),
        StringsPart(2 * kRows));
    const auto [failure, log] = WholeRead(path);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(log.size(), 2u);
    const TTableData table = LoadWorkbookTable(path, Options(), 0);
    EXPECT_EQ(table.Headers.size(), 5u);
    ASSERT_EQ(table.Rows.size(), kRows + 1);
    EXPECT_EQ(table.Rows.front(), (TStringArray{"s0", "s1", "1", "", ""}));
    EXPECT_EQ(table.Rows.back(), (TStringArray{"", "", "", "", "s3"}));
    const TConvertResult result = ConvertFile(path, dir.File("late.vcf"), Options());
    EXPECT_EQ(result.Warnings, log);
}

// A row number that is no number, late in the sheet, is one bad record: a warning, as the whole read
// gives it, and the row read on from the row before.
TEST(SheetBatches, LateBadRowNumberIsAWarning) {
    ScratchDir dir;
    const std::string path = SavePackage(
        dir, "late.xlsx",
        SheetPart([](size_t r) { return 2 * r; }, [](size_t r) { return 2 * r + 1; },
                  "<row r=\"x\"><c r=\"A30001\" t=\"s\"><v>0</v></c></row>"),
        StringsPart(2 * kRows));
    const auto [failure, log] = WholeRead(path);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Error reading row 30001: \"x\" is not a valid row number.");
    const TTableData table = LoadWorkbookTable(path, Options(), 0);
    ASSERT_EQ(table.Rows.size(), kRows + 1);
    EXPECT_EQ(table.Rows.back(), (TStringArray{"s0", "", ""}));
    EXPECT_EQ(ConvertFile(path, dir.File("late.vcf"), Options()).Warnings, log);
}

// A fault past the first batch fails the conversion with the message reading the whole file gives,
// and leaves the output as it was; a fault in the shared strings counts first, as their part is
// read first when the file is read at once.
TEST(SheetBatches, LateFaultsFailAsAWholeReadDoes) {
    ScratchDir dir;
    const auto first = [](size_t r) { return 2 * r; };
    const auto second = [](size_t r) { return 2 * r + 1; };
    const std::string goodSheet = SheetPart(first, second);
    const std::string goodStrings = StringsPart(2 * kRows);
    const std::string badStrings = StringsPart(2 * kRows, "<si><t>unused</si>");
    struct TCase {
        const char* Name;
        std::string Sheet, Strings;
    };
    const std::vector<TCase> cases = {
        {"end tag that does not match", SheetPart(first, second, "<row r=\"30001\"><c r=\"A30001\"><v>1</v></c></rows>"),
         goodStrings},
        {"unclosed element at the end", goodSheet.substr(0, goodSheet.size() - 13), goodStrings},
        {"strings part broken after the strings used", goodSheet, badStrings},
        {"both parts broken", SheetPart(first, second, "<row r=\"30001\"></rows>"), badStrings},
    };
    const std::string output = dir.File("out.vcf");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = SavePackage(dir, "fault.xlsx", c.Sheet, c.Strings);
        const std::string expected = WholeRead(path).first;
        ASSERT_NE(expected, "");
        std::ofstream(output, std::ios::binary | std::ios::trunc) << "old";
        try {
            ConvertFile(path, output, Options());
            ADD_FAILURE() << "converted";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        try {
            LoadWorkbookTable(path, Options(), 0);
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_TRUE(ReadText(output) == "old");  // a whole output would not be worth printing
        EXPECT_EQ(dir.EntryCount(), 2u);  // the package and the output: no temporary file left
    }
}
