#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "formats/excelxml/excelxml_reader.h"
#include "formats/register_formats.h"
#include "tests/sheet_grid.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

const std::string kOpen =
    "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">";

std::string Book(const std::string& styles, const std::string& rows) {
    return kOpen + "<Styles>" + styles + "</Styles><Worksheet ss:Name=\"S\"><Table>" + rows + "</Table></Worksheet></Workbook>";
}

std::string Cell(const char* type, const char* value, const char* style = nullptr) {
    return std::string("<Cell") + (style ? std::string(" ss:StyleID=\"") + style + "\"" : "") + "><Data ss:Type=\"" + type +
           "\">" + value + "</Data></Cell>";
}

void Read(TsWorkbook& wb, const std::string& xml, const TsReadRequest& request = {}) {
    RegisterSpreadFormats();
    wb.ReadFromStream(xml, sfidExcelXML, request);
}

std::string FirstGrid(const std::string& xml, const TsReadRequest& request = {}) {
    TsWorkbook wb;
    Read(wb, xml, request);
    return SheetGrid(*wb.GetWorksheetByIndex(0));
}

TEST(ExcelXmlReader, CellsShowWhatTheirTypeAndStyleSay) {
    const std::string styles =
        "<Style ss:ID=\"fixed\"><NumberFormat ss:Format=\"Fixed\"/></Style>"
        "<Style ss:ID=\"pct\"><NumberFormat ss:Format=\"Percent\"/></Style>"
        "<Style ss:ID=\"std\"><NumberFormat ss:Format=\"Standard\"/></Style>"
        "<Style ss:ID=\"date\"><NumberFormat ss:Format=\"Short Date\"/></Style>"
        "<Style ss:ID=\"dmy\"><NumberFormat ss:Format=\"dd.mm.yyyy\"/></Style>"
        "<Style ss:ID=\"child\" ss:Parent=\"dmy\"><Font ss:Bold=\"1\"/></Style>"
        "<Style ss:ID=\"text\"><NumberFormat ss:Format=\"@\"/></Style>"
        "<Style ss:ID=\"code\"><NumberFormat ss:Format=\"0.000\"/></Style>"
        "<Style ss:ID=\"yes\"><NumberFormat ss:Format=\"Yes/No\"/></Style>"
        "<Style ss:ID=\"general\"><NumberFormat/></Style>";
    struct Case {
        std::string cell;
        const char* text;
    };
    const Case cases[] = {
        {Cell("String", " Иван  Петров "), " Иван  Петров "},
        {Cell("String", "a&#10;b &amp; c"), "a\\nb & c"},
        {"<Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>Жирный</B> и <Font>нет</Font></ss:Data></Cell>",
         "Жирный и нет"},
        {Cell("Number", "79161234567"), "79161234567"},
        {Cell("Number", "1234.5", "fixed"), "1234.50"},
        {Cell("Number", "0.125", "pct"), "12.50%"},
        {Cell("Number", "1234567.891", "std"), "1,234,567.89"},
        {Cell("Number", "2", "code"), "2.000"},
        {Cell("Number", "31121", "date"), "1985-03-15"},
        {Cell("Number", "79161234567", "text"), "79161234567"},
        {Cell("Number", "0", "yes"), "No"},
        {Cell("Number", "3", "general"), "3"},
        {Cell("DateTime", "1985-03-15T00:00:00.000", "child"), "15.03.1985"},
        {Cell("DateTime", "1985-03-15T00:00:00.000"), "1985-03-15"},
        {Cell("DateTime", "1985-03-15T13:45:10.000"), "1985-03-15 13:45:10"},
        {Cell("Boolean", "1"), "TRUE"},
        {Cell("Error", "#N/A"), "#N/A"},
        {"<Cell ss:Formula=\"=1+1\"><Data ss:Type=\"Number\">2</Data></Cell>", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstGrid(Book(styles, "<Row>" + c.cell + "</Row>")), c.text) << c.cell;
}

TEST(ExcelXmlReader, RowsAndCellsArePlacedByIndexAndMerges) {
    const std::string rows =
        "<Row>" + Cell("String", "a") + "<Cell ss:Index=\"3\" ss:MergeAcross=\"1\" ss:MergeDown=\"1\"><Data ss:Type=\"String\">b</Data></Cell>" +
        Cell("String", "c") + "</Row>"
        "<Row ss:Index=\"3\"><Cell ss:Index=\"2\"/>" + Cell("String", "d") + "</Row>"
        "<Row ss:Span=\"1\"/>" "<Row>" + Cell("String", "e") + "</Row>";
    TsWorkbook wb;
    Read(wb, Book("", rows));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    EXPECT_EQ(SheetGrid(ws), "a||b||c/||||/||d||/||||/||||/e||||");
    ASSERT_EQ(ws.MergedRanges().size(), 1u);
    EXPECT_EQ(ws.MergedRanges()[0].Col1, 2u);
    EXPECT_EQ(ws.MergedRanges()[0].Col2, 3u);
    EXPECT_EQ(ws.MergedRanges()[0].Row2, 1u);
}

TEST(ExcelXmlReader, SheetsKeepNamesHiddenFlagsAndTheActiveOne) {
    const std::string xml = kOpen +
        "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\"><ActiveSheet>2</ActiveSheet></ExcelWorkbook>"
        "<ss:Worksheet ss:Name=\"Контакты\"><Table><Row>" + Cell("String", "a") + "</Row></Table></ss:Worksheet>"
        "<Worksheet ss:Name=\"Скрытый\"><Table><Row>" + Cell("String", "b") + "</Row></Table>"
        "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><Visible>SheetHidden</Visible></WorksheetOptions></Worksheet>"
        "<Worksheet ss:Name=\"a/b\"><Table><Row>" + Cell("String", "c") + "</Row></Table></Worksheet>"
        "<Worksheet ss:Name=\"контакты\"/></Workbook>";
    TsWorkbook wb;
    Read(wb, xml);
    ASSERT_EQ(wb.GetWorksheetCount(), 4);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "Контакты");
    EXPECT_FALSE(wb.GetWorksheetByIndex(0)->IsHidden());
    EXPECT_TRUE(wb.GetWorksheetByIndex(1)->IsHidden());
    EXPECT_EQ(wb.GetWorksheetByIndex(2)->Name(), "Лист 3");
    EXPECT_EQ(wb.GetWorksheetByIndex(3)->Name(), "контакты1");
    EXPECT_EQ(wb.GetActiveWorksheet(), wb.GetWorksheetByIndex(2));
    // One sheet's cells only; a sheet past the last reads the first.
    TsWorkbook second;
    Read(second, xml, {.Sheet = 1});
    EXPECT_EQ(SheetGrid(*second.GetWorksheetByIndex(0)), "");
    EXPECT_EQ(SheetGrid(*second.GetWorksheetByIndex(1)), "b");
    EXPECT_EQ(FirstGrid(xml, {.Sheet = 9}), "a");
}

TEST(ExcelXmlReader, TextInOtherEncodingsIsConverted) {
    const std::string cp1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + Book("", "<Row>" + Cell("String", "\xC8\xEC\xFF") + "</Row>").substr(22);
    EXPECT_EQ(FirstGrid(cp1251), "Имя");
    std::string utf16("\xFF\xFE", 2);
    for (char c : Book("", "<Row>" + Cell("String", "Name") + "</Row>")) utf16 += std::string{c, '\0'};
    EXPECT_EQ(FirstGrid(utf16), "Name");
}

TEST(ExcelXmlReader, LibreOfficesFixedStandsForGeneral) {
    // LibreOffice's export declares these namespaces and marks cells without a format "Fixed".
    const std::string xml =
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:c=\"urn:schemas-microsoft-com:office:component:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:x2=\"http://schemas.microsoft.com/office/excel/2003/xml\">"
        "<Styles><Style ss:ID=\"ce1\"><NumberFormat ss:Format=\"Fixed\"/></Style></Styles>"
        "<ss:Worksheet ss:Name=\"S\"><Table><Row>" + Cell("Number", "79161234567", "ce1") + Cell("Number", "0.25", "ce1") +
        "</Row></Table></ss:Worksheet></Workbook>";
    EXPECT_EQ(FirstGrid(xml), "79161234567|0.25");
}

TEST(ExcelXmlReader, BadCellsAreLoggedAndBrokenXmlRefused) {
    TsWorkbook wb;
    Read(wb, Book("", "<Row>" + Cell("Number", "12abc") + Cell("String", "ok", "nostyle") + Cell("Duration", "x") + "</Row>"));
    EXPECT_EQ(SheetGrid(*wb.GetWorksheetByIndex(0)), "|ok|x");
    const std::vector<std::string> log = {"Error reading cell A1: Failure to convert \"12abc\" to number.",
                                          "Error reading cell B1: style \"nostyle\" does not exist.",
                                          "Error reading cell C1: unknown cell type \"Duration\"."};
    EXPECT_EQ(wb.ErrorLog(), log);
    for (const std::string& broken : {kOpen + "<Worksheet><Table><Row>", kOpen + "</Table>", std::string("<Workbook")}) {
        TsWorkbook bad;
        EXPECT_THROW(Read(bad, broken), EWorkbookReadError) << broken;
    }
}

TEST(ExcelXmlReader, RecognisesSpreadsheetMLOnly) {
    struct Case {
        const char* name;
        std::string bytes;
        bool taken;
    };
    const Case cases[] = {
        {"Excel", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n" + kOpen.substr(22), true},
        {"prefixed root", "<ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">", true},
        {"processing instruction only", "<?mso-application progid=\"Excel.Sheet\"?><Workbook>", true},
        {"other workbook", "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:example\">", false},
        {"other XML", "<?xml version=\"1.0\"?><note>urn:schemas-microsoft-com:office:spreadsheet</note>", false},
        {"HTML", "<html><table>", false},
        {"CSV", "Workbook;Name\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TsSpreadExcelXMLReader::CheckFileFormat(c.bytes), c.taken) << c.name;
}

}  // namespace
