#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/register_formats.h"
#include "formats/xlsx/xlsx_table_stream.h"
#include "formats/xlsx/zip_reader.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

struct TPackage {
    std::string Bytes;
    std::vector<std::string> Warnings;
};

// The table written the way the workbook writer has it: every cell of the first `columns` written
// as text (an empty one a blank cell; a text with a line break copied, which sets its word wrap).
TPackage ThroughWorkbook(const TRows& rows, uint32_t columns) {
    RegisterSpreadFormats();
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Contacts", false);
    for (size_t r = 0; r < rows.size(); ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            const std::string_view text = c < rows[r].size() ? std::string_view(rows[r][c]) : std::string_view();
            if (text.empty() || text.find('\n') != std::string_view::npos) ws->WriteText(uint32_t(r), c, text);
            else ws->WriteHeldText(ws->GetCell(uint32_t(r), c), text);
        }
    TPackage package;
    wb.WriteToStream(package.Bytes, sfidOOXML);
    package.Warnings = wb.ErrorLog();
    return package;
}

TPackage ThroughStream(const TRows& rows, uint32_t columns) {
    TXlsxTableStream stream("Contacts", columns, static_cast<uint32_t>(rows.size()));
    for (const auto& row : rows) {
        const std::vector<std::string_view> cells(row.begin(), row.end());
        stream.AddRow(cells);
    }
    TPackage package;
    stream.Finish([&](std::string_view bytes) { package.Bytes += bytes; });
    package.Warnings = stream.Warnings();
    return package;
}

std::vector<std::string> EntryNames(const std::string& package) {
    TStreamUnzipper unzipper(package);
    unzipper.Examine();
    std::vector<std::string> names;
    for (const auto& e : unzipper.Entries) names.push_back(e.ArchiveFileName());
    return names;
}

std::string Part(const std::string& package, const std::string& name) {
    std::string out;
    EXPECT_TRUE(UnzipToStream(package, name, out)) << name;
    return out;
}

std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The stream makes the package the workbook writer makes of the same table: the same entries in the
// same order, every part the same XML, the same warnings.
TEST(XlsxTableStream, PackageIsTheWorkbookWritersOwn) {
    TRows many = {{"FN", "TEL", "NOTE"}};
    for (int i = 0; i < 20000; ++i)
        many.push_back({"Контакт " + std::to_string(i), i % 3 ? "+7 900 " + std::to_string(i) : "", i % 7 ? "" : "a\nb"});
    TRows badBytes = {{"FN"}};
    for (int i = 0; i < 130; ++i) badBytes.push_back({"bad\xFF" + std::to_string(i)});
    struct TCase {
        const char* what;
        TRows rows;
        uint32_t columns;
    };
    const std::vector<TCase> cases = {
        {"blank, short and long rows", {{"Name", "Phone", ""}, {"Ann", "", "x"}, {"Bob"}, {}, {"Eve", "1", "2", "past the last"}}, 3},
        {"line breaks get the word-wrap format, headers too", {{"Name", "Note\r\nline"}, {"Иван", "a\nb"}, {"x", "y"}}, 2},
        {"escapes and characters outside XML", {{"a<b & \"c\"", std::string("nul\0x", 5)}, {"_x000D_ 5%", "\x01\x1F\t\r"}}, 2},
        {"bytes that are no UTF-8", {{"ok", "\xD0"}, {"\xC3(", "fine"}}, 2},
        {"texts too long for a cell", {{std::string(40000, 'x'), "x" + Repeat("\xD0\x96", 20000)}, {"short", ""}}, 2},
        {"more problems than the log lists", badBytes, 1},
        {"many rows", many, 3},
        {"no columns", {{}, {}, {}}, 0},
        {"no text at all", {{"", ""}, {"", ""}}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TPackage expected = ThroughWorkbook(c.rows, c.columns);
        const TPackage streamed = ThroughStream(c.rows, c.columns);
        const std::vector<std::string> names = EntryNames(expected.Bytes);
        ASSERT_EQ(EntryNames(streamed.Bytes), names);
        for (const std::string& name : names) EXPECT_EQ(Part(streamed.Bytes, name), Part(expected.Bytes, name)) << name;
        EXPECT_EQ(streamed.Warnings, expected.Warnings);
    }
}

// Exactly what the parts of a small table hold, so that a change to both writers at once shows too.
TEST(XlsxTableStream, SheetAndSharedStrings) {
    const TPackage package = ThroughStream({{"Name", "Note"}, {"Ann", "a\nb"}, {"", "Bob & Co"}}, 2);
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    EXPECT_EQ(Part(package.Bytes, "xl/sharedStrings.xml"),
              decl + "<sst xmlns=\"" + main + "\" count=\"5\" uniqueCount=\"5\">" +
                  "<si><t xml:space=\"preserve\">Name</t></si><si><t xml:space=\"preserve\">Note</t></si>"
                  "<si><t xml:space=\"preserve\">Ann</t></si><si><t xml:space=\"preserve\">a\nb</t></si>"
                  "<si><t xml:space=\"preserve\">Bob &amp; Co</t></si></sst>");
    const std::string sheet = Part(package.Bytes, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<dimension ref=\"A1:B3\"/>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<cols><col min=\"1\" max=\"1\" width=\"13.13\"/><col min=\"2\" max=\"2\" width=\"13.13\"/></cols>"
                         "<sheetData>"
                         "<row r=\"1\" spans=\"1:2\"><c r=\"A1\" s=\"0\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"0\" t=\"s\"><v>1</v></c></row>"
                         "<row r=\"2\" spans=\"1:2\"><c r=\"A2\" s=\"0\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\" t=\"s\"><v>3</v></c></row>"
                         "<row r=\"3\" spans=\"1:2\"><c r=\"A3\" s=\"0\"/><c r=\"B3\" s=\"0\" t=\"s\"><v>4</v></c></row>"
                         "</sheetData>"),
              std::string::npos)
        << sheet;
    EXPECT_TRUE(package.Warnings.empty());
}

}  // namespace
