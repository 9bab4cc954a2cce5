#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "formats/html/html_reader.h"
#include "formats/register_formats.h"
#include "tests/sheet_grid.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// The grids of every sheet of the HTML, as "name=grid" joined by "; ".
std::string Sheets(const std::string& html, const TsReadRequest& request = {}) {
    RegisterSpreadFormats();
    TsWorkbook wb;
    wb.ReadFromStream(html, sfidHTML, request);
    std::string out;
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) {
        TsWorksheet& ws = *wb.GetWorksheetByIndex(i);
        out += (i > 0 ? "; " : "") + ws.Name() + "=" + SheetGrid(ws);
    }
    return out;
}

TEST(HtmlReader, CellsReadAsABrowserShowsThem) {
    struct Case {
        const char* name;
        const char* html;
        const char* sheets;
    };
    const Case cases[] = {
        {"references", "<table><tr><td>&amp;&lt;&gt;&quot;&#39;<td>&#1048;&#x432;&#X430;&#x43d;<td>&laquo;&hellip;&raquo;"
                       "<td>&amp &copy2<td>&bogus; &#; &#0; x&y",
         "Таблица 1=&<>\"'|Иван|«…»|& ©2|&bogus; &#; \xEF\xBF\xBD x&y"},
        {"white space and line breaks",
         "<table><tr><td>\n  Иван \t Петров  <td>a <br> b<br/><br>c<td><p>one</p><p>two</p><td><br><td>&nbsp;x&nbsp;&nbsp;y",
         "Таблица 1=Иван Петров|a\\nb\\n\\nc|one\\ntwo||x y"},
        {"unclosed cells and rows", "<table><tr><td>a<td>b<tr><th>c<td>d</table>", "Таблица 1=a|b/c|d"},
        {"cells without a row", "<table><td>a<td>b</table>", "Таблица 1=a|b"},
        {"spans place the cells after them",
         "<table><tr><td rowspan=2>A<td colspan=2>B<td>C<tr><td>D<td>E<td>F<tr><td>G<td rowspan=0 colspan=x>H",
         "Таблица 1=A|B||C/|D|E|F/G|H||"},
        {"scripts, styles and comments hold no cells",
         "<style>td{}</style><script>x='<table><tr><td>no'</script><!-- <table><td>no --><table><tr>"
         "<td>yes<script>'<td>'</script></table><textarea><table><td>no</textarea>",
         "Таблица 1=yes"},
        {"a tag left open ends the text", "<table><tr><td>a<td>b<td class=\"x", "Таблица 1=a|b"},
        {"a lone < is text", "<table><tr><td>1 < 2 <3 <> 4", "Таблица 1=1 < 2 <3 <> 4"},
        {"captions name sheets, tables without text are none",
         "<table><caption>Клиенты: [VIP]\n</caption><tr><td>a</table><table><tr><td> </table>"
         "<table><tr><td>b</table><table><caption>Клиенты: [VIP]</caption><td>c</table>",
         "Клиенты   VIP=a; Таблица 2=b; Клиенты   VIP1=c"},
        {"a heading right before a table names it",
         "<h1>Overview</h1><a href=#t0>Контакты</a><h2>Sheet 1: <em>Контакты</em></h2>\n<table><td>a</table>"
         "<h1>Клиенты</h1><p>текст</p><table><td>b</table><h3>Партнёры</h3><table><td>c</table>",
         "Контакты=a; Таблица 2=b; Партнёры=c"},
        {"a nested table is a sheet of its own",
         "<table><tr><td>outer<table><tr><td>inner</table> after<td>x</table>",
         "Таблица 1=outer after|x; Таблица 2=inner"},
        {"a layout table around the data is no sheet",
         "<table><tr><td><table><tr><td>Имя<tr><td>Иван</table></td></tr></table>", "Таблица 1=Имя/Иван"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sheets(c.html), c.sheets) << c.name;
}

TEST(HtmlReader, SpansAreMergedRanges) {
    RegisterSpreadFormats();
    TsWorkbook wb;
    wb.ReadFromStream("<table><tr><td rowspan=2 colspan=3>A<td>B</table>", sfidHTML);
    const std::vector<TsCellRange>& merged = wb.GetWorksheetByIndex(0)->MergedRanges();
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].Row1, 0u);
    EXPECT_EQ(merged[0].Col1, 0u);
    EXPECT_EQ(merged[0].Row2, 1u);
    EXPECT_EQ(merged[0].Col2, 2u);
}

TEST(HtmlReader, CharsetComesFromTheMarkOrTheMetaTagOrTheBytes) {
    const std::string name = "Имя";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string cp1251 = "\xC8\xEC\xFF";
    const std::string koi8 = "\xE9\xCD\xD1";
    const std::string utf16le("\xFF\xFE<\0t\0a\0b\0l\0e\0>\0<\0t\0d\0>\0\x18\x04\x3C\x04\x4F\x04", 30);
    const Case cases[] = {
        {"UTF-8 without a declaration", "<table><td>" + name},
        {"Windows-1251 without a declaration", "<table><td>" + cp1251},
        {"meta charset", "<meta charset=\"koi8-r\"><table><td>" + koi8},
        {"http-equiv", "<html><head><META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=KOI8-R'></head><table><td>" + koi8},
        {"UTF-8 declared, Windows-1251 written", "<meta charset=utf-8><table><td>" + cp1251},
        {"Windows-1251 declared, UTF-8 written", "<meta charset=windows-1251><table><td>" + name},
        {"unknown declaration", "<meta charset=\"x-nothing//TRANSLIT\"><table><td>" + cp1251},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF<table><td>" + name},
        {"UTF-16 byte order mark", utf16le},
    };
    for (const Case& c : cases) EXPECT_EQ(Sheets(c.bytes), "Таблица 1=" + name) << c.name;
}

TEST(HtmlReader, RecognisesMarkupOfPagesAndTablesOnly) {
    struct Case {
        const char* name;
        std::string bytes;
        bool html;
    };
    const Case cases[] = {
        {"page", "<!DOCTYPE html>\n<!-- export --><html><body>", true},
        {"XHTML", "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">", true},
        {"bare table", "\r\n<TABLE border=1><tr><td>x", true},
        {"fragment with a table", "<meta http-equiv=\"Content-type\" content=\"text/html\"/>\n<table>", true},
        {"fragment without a table", "<meta charset=utf-8><p>hello", false},
        {"UTF-16 page", std::string("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14), true},
        {"CSV", "Имя;Телефон\nИван;+7 900\n", false},
        {"CSV with a < header", "<Имя>,Телефон\n<table>,1\n", false},
        {"vCard", "BEGIN:VCARD\r\nVERSION:3.0\r\n", false},
        {"SpreadsheetML", "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">", false},
        {"other XML", "<?xml version=\"1.0\"?><note><table/></note>", false},
        {"ZIP", std::string("PK\x03\x04<html>", 10), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TsSpreadHTMLReader::CheckFileFormat(c.bytes), c.html) << c.name;
}

TEST(HtmlReader, ReadsTheSheetAndTheRowsAskedFor) {
    const std::string html = "<table><tr><td>a1<tr><td>a2<tr><td>a3</table><table><tr><td>b1<tr><td>b2</table>";
    EXPECT_EQ(Sheets(html, {.Sheet = 1}), "Таблица 1=; Таблица 2=b1/b2");
    EXPECT_EQ(Sheets(html, {.Sheet = 5}), "Таблица 1=a1/a2/a3; Таблица 2=");
    // The first rows are kept, and the row past them counts for the extent only.
    EXPECT_EQ(Sheets(html, {.Sheet = 0, .FirstRows = 2}), "Таблица 1=a1/a2/; Таблица 2=");
}

TEST(HtmlReader, HtmlWithoutATableIsRefused) {
    RegisterSpreadFormats();
    TsWorkbook wb;
    try {
        wb.ReadFromStream("<html><body><p>Нет таблицы</p><table><tr><td> </table>", sfidHTML);
        FAIL();
    } catch (const EWorkbookReadError& e) {
        EXPECT_STREQ(e.what(), "The HTML file holds no table with text.");
        EXPECT_EQ(e.Kind(), TErrorKind::NotSpreadsheet);
    }
}

}  // namespace
