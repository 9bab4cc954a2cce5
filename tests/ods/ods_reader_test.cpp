#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "core/input_kind.h"
#include "formats/register_formats.h"
#include "formats/xlsx/zip_writer.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

using TParts = std::vector<std::pair<std::string, std::string>>;

const std::string kNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\"";
const std::string kMime = "application/vnd.oasis.opendocument.spreadsheet";

std::string Zip(const TParts& parts) {
    TZipper zipper;
    // mimetype is stored, as packages keep it, so that its bytes show at the archive's start.
    for (const auto& [name, text] : parts)
        if (name == "mimetype") zipper.Entries.AddFileEntry(text, name).CompressionLevel = TZipCompressionLevel::clNone;
        else zipper.Entries.AddFileEntry(text, name);
    std::string out;
    zipper.SaveToStream(out);
    return out;
}

// content.xml with these automatic styles and tables (table:table elements).
std::string Content(const std::string& tables, const std::string& styles = "") {
    return "<?xml version=\"1.0\"?><office:document-content " + kNs + "><office:automatic-styles>" + styles +
           "</office:automatic-styles><office:body><office:spreadsheet>" + tables +
           "</office:spreadsheet></office:body></office:document-content>";
}

std::string Table(const std::string& name, const std::string& rows, const std::string& attrs = "") {
    return "<table:table table:name=\"" + name + "\"" + attrs + ">" + rows + "</table:table>";
}

std::string Row(const std::string& cells, const std::string& attrs = "") {
    return "<table:table-row" + attrs + ">" + cells + "</table:table-row>";
}

std::string Text(const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
}

std::string Package(const std::string& content, const TParts& extra = {}) {
    TParts parts = {{"mimetype", kMime}, {"content.xml", content}};
    parts.insert(parts.end(), extra.begin(), extra.end());
    return Zip(parts);
}

// Reads the package and every row the request asks for (those of one sheet come batch by batch).
void Read(TsWorkbook& wb, const std::string& data, TsReadRequest request = {}) {
    RegisterSpreadFormats();
    wb.ReadFromStream(data, sfidODS, request);
    wb.ReadAllRows();
}

// The cells of a sheet as text, row by row up to its last cell.
std::vector<std::vector<std::string>> Grid(TsWorksheet& ws) {
    std::vector<std::vector<std::string>> grid;
    if (ws.GetCellCount() == 0) return grid;
    for (uint32_t r = 0; r <= ws.GetLastRowIndex(); ++r) {
        grid.emplace_back();
        for (uint32_t c = 0; c <= ws.GetLastColIndex(); ++c) grid.back().push_back(ws.ReadAsText(r, c));
    }
    return grid;
}

TEST(OdsReader, CellTextComesFromTheValueAndTheStyle) {
    const std::string styles =
        "<number:number-style style:name=\"N2\"><number:number number:decimal-places=\"2\" number:min-decimal-places=\"2\" "
        "number:min-integer-digits=\"1\" number:grouping=\"true\"/></number:number-style>"
        "<number:percentage-style style:name=\"P\"><number:number number:decimal-places=\"1\" number:min-integer-digits=\"1\"/>"
        "<number:text>%</number:text></number:percentage-style>"
        "<number:number-style style:name=\"NegP0\"><number:number number:decimal-places=\"0\" number:min-integer-digits=\"1\"/>"
        "</number:number-style><number:number-style style:name=\"Neg\"><number:text>(</number:text>"
        "<number:number number:decimal-places=\"0\" number:min-integer-digits=\"1\"/><number:text>)</number:text>"
        "<style:map style:condition=\"value()&gt;=0\" style:apply-style-name=\"NegP0\"/></number:number-style>"
        "<number:date-style style:name=\"D\"><number:day number:style=\"long\"/><number:text>.</number:text>"
        "<number:month number:style=\"long\"/><number:text>.</number:text><number:year/></number:date-style>"
        "<number:date-style style:name=\"M\"><number:day/><number:text> </number:text><number:month number:textual=\"true\" "
        "number:style=\"long\"/></number:date-style>"
        "<number:time-style style:name=\"Elapsed\" number:truncate-on-overflow=\"false\"><number:hours/><number:text>:</number:text>"
        "<number:minutes number:style=\"long\"/></number:time-style>"
        "<number:text-style style:name=\"T\"><number:text-content/></number:text-style>"
        "<number:boolean-style style:name=\"B\"><number:boolean/></number:boolean-style>"
        "<number:number-style style:name=\"Sci\"><number:scientific-number number:decimal-places=\"2\" "
        "number:min-integer-digits=\"1\" number:min-exponent-digits=\"2\"/></number:number-style>"
        "<style:style style:name=\"n2\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>"
        "<style:style style:name=\"p\" style:family=\"table-cell\" style:data-style-name=\"P\"/>"
        "<style:style style:name=\"neg\" style:family=\"table-cell\" style:data-style-name=\"Neg\"/>"
        "<style:style style:name=\"d\" style:family=\"table-cell\" style:data-style-name=\"D\"/>"
        "<style:style style:name=\"m\" style:family=\"table-cell\" style:data-style-name=\"M\"/>"
        "<style:style style:name=\"el\" style:family=\"table-cell\" style:data-style-name=\"Elapsed\"/>"
        "<style:style style:name=\"t\" style:family=\"table-cell\" style:data-style-name=\"T\"/>"
        "<style:style style:name=\"b\" style:family=\"table-cell\" style:data-style-name=\"B\"/>"
        "<style:style style:name=\"sci\" style:family=\"table-cell\" style:data-style-name=\"Sci\"/>"
        "<style:style style:name=\"child\" style:family=\"table-cell\" style:parent-style-name=\"Common\"/>";
    // A common style of styles.xml, reached through the parent of an automatic one.
    const std::string commonStyles =
        "<office:document-styles " + kNs + "><office:styles><number:date-style style:name=\"ISO\"><number:year "
        "number:style=\"long\"/><number:text>/</number:text><number:month number:style=\"long\"/></number:date-style>"
        "<style:style style:name=\"Common\" style:family=\"table-cell\" style:data-style-name=\"ISO\"/>"
        "</office:styles></office:document-styles>";
    struct Case {
        const char* cell;
        const char* shown;
    };
    const Case cases[] = {
        // The value counts, never the text stored beside it.
        {R"(<table:table-cell office:value-type="float" office:value="79161234567"><text:p>7.92E+10</text:p></table:table-cell>)", "79161234567"},
        {R"(<table:table-cell office:value-type="float" office:value="0.1"><text:p>0</text:p></table:table-cell>)", "0.1"},
        {R"(<table:table-cell table:style-name="n2" office:value-type="float" office:value="1234.5"/>)", "1,234.50"},
        {R"(<table:table-cell table:style-name="p" office:value-type="percentage" office:value="0.256"/>)", "25.6%"},
        {R"(<table:table-cell table:style-name="neg" office:value-type="float" office:value="-42"/>)", "(42)"},
        {R"(<table:table-cell table:style-name="neg" office:value-type="float" office:value="42"/>)", "42"},
        {R"(<table:table-cell table:style-name="sci" office:value-type="float" office:value="12345"/>)", "1.23E+04"},
        {R"(<table:table-cell table:style-name="t" office:value-type="float" office:value="007"/>)", "007"},
        {R"(<table:table-cell table:style-name="b" office:value-type="float" office:value="1"/>)", "TRUE"},
        {R"(<table:table-cell table:style-name="n2" office:value-type="float" office:value="one"/>)", ""},
        // Dates and times: their own style, a number style showing a date, or a default format.
        {R"(<table:table-cell table:style-name="d" office:value-type="date" office:date-value="1990-12-31"/>)", "31.12.90"},
        {R"(<table:table-cell table:style-name="m" office:value-type="date" office:date-value="2024-02-29T10:00:00"/>)", "29 February"},
        {R"(<table:table-cell table:style-name="child" office:value-type="date" office:date-value="2024-02-29"/>)", "2024/02"},
        {R"(<table:table-cell table:style-name="d" office:value-type="float" office:value="45000"/>)", "15.03.23"},
        {R"(<table:table-cell office:value-type="date" office:date-value="2024-02-29"/>)", "2024-02-29"},
        {R"(<table:table-cell office:value-type="date" office:date-value="2024-02-29T08:15:00"/>)", "2024-02-29 08:15"},
        {R"(<table:table-cell office:value-type="time" office:time-value="PT09H30M05S"/>)", "09:30:05"},
        {R"(<table:table-cell table:style-name="el" office:value-type="time" office:time-value="PT30H05M00S"/>)", "30:05"},
        {R"(<table:table-cell office:value-type="date" office:date-value="2024-02-30"/>)", ""},
        // Booleans, a formula's boolean (shown as TRUE or FALSE, stored as a number) and its error.
        {R"(<table:table-cell office:value-type="boolean" office:boolean-value="false"><text:p>ЛОЖЬ</text:p></table:table-cell>)", "FALSE"},
        {R"(<table:table-cell table:formula="of:=1&gt;0" office:value-type="float" office:value="1"><text:p>TRUE</text:p></table:table-cell>)", "TRUE"},
        {R"(<table:table-cell table:formula="of:=1" office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>)", "1"},
        {R"(<table:table-cell table:formula="of:=1/0" office:value-type="string" office:string-value="" xmlns:calcext="c" calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell>)", "#DIV/0!"},
        // Text: spaces, tabs and breaks of their own elements, blanks of the markup collapsed,
        // paragraphs on lines of their own, spans' text kept, annotations left out.
        {R"(<table:table-cell office:value-type="string"><text:p>a<text:s text:c="3"/>b<text:tab/>c<text:line-break/>d</text:p></table:table-cell>)", "a   b\tc\nd"},
        {"<table:table-cell office:value-type=\"string\"><text:p>\n   one \n  two  </text:p><text:p><text:span>three</text:span> <text:a>four</text:a></text:p></table:table-cell>", "one two\nthree four"},
        {R"(<table:table-cell office:value-type="string"><office:annotation><text:p>note</text:p></office:annotation><text:p>shown</text:p></table:table-cell>)", "shown"},
        {R"(<table:table-cell office:value-type="string" office:string-value="from the value"><text:p>from the text</text:p></table:table-cell>)", "from the value"},
        {R"(<table:table-cell><text:p>no value type</text:p></table:table-cell>)", "no value type"},
        {R"(<table:table-cell office:value-type="void"><text:p>unknown type</text:p></table:table-cell>)", "unknown type"},
        {R"(<table:table-cell office:value-type="float"><text:p>1,5 without its value</text:p></table:table-cell>)", "1,5 without its value"},
        {R"(<table:table-cell office:value-type="date"><text:p>31.12.1990</text:p></table:table-cell>)", "31.12.1990"},
        {R"(<table:table-cell office:value-type="string"><text:p>&lt;&amp;&gt; &#x416;</text:p></table:table-cell>)", "<&> Ж"},
    };
    for (const Case& c : cases) {
        TsWorkbook wb;
        Read(wb, Package(Content(Table("S", Row(c.cell)), styles), {{"styles.xml", commonStyles}}));
        EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), c.shown) << c.cell;
    }
    // A null date of the file's own moves the numbers shown as dates, not the date values.
    TsWorkbook wb;
    const std::string settings =
        "<table:calculation-settings><table:null-date table:date-value=\"1904-01-01\"/></table:calculation-settings>";
    Read(wb, Package(Content(settings + Table("S", Row(R"(<table:table-cell table:style-name="d" office:value-type="float" office:value="45000"/>)"
                                                              R"(<table:table-cell table:style-name="d" office:value-type="date" office:date-value="1990-12-31"/>)")), styles)));
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), "16.03.27");
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 1), "31.12.90");
}

TEST(OdsReader, RepeatedAndSpannedCellsTakeTheirPlaces) {
    const std::string rows =
        "<table:table-column table:number-columns-repeated=\"2\" table:default-cell-style-name=\"iso\"/>" +
        Row("<table:table-cell table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\" office:value-type=\"string\">"
            "<text:p>wide</text:p></table:table-cell><table:covered-table-cell/>" + Text("c")) +
        Row("<table:covered-table-cell table:number-columns-repeated=\"2\"/>" + Text("after")) +
        Row("<table:table-cell table:number-columns-repeated=\"1000\"/>" + Text("far")) +
        "<table:table-row-group>" + Row("<table:table-cell office:value-type=\"date\" office:date-value=\"2020-01-02\"/>" +
                                        Text("x") + "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"float\" office:value=\"7\"/>",
                                        " table:number-rows-repeated=\"2\"") + "</table:table-row-group>" +
        Row("<table:table-cell table:number-columns-repeated=\"16384\"/>", " table:number-rows-repeated=\"1048000\"");
    const std::string styles = "<number:date-style style:name=\"Y\"><number:year number:style=\"long\"/></number:date-style>"
                               "<style:style style:name=\"iso\" style:family=\"table-cell\" style:data-style-name=\"Y\"/>";
    TsWorkbook wb;
    Read(wb, Package(Content(Table("S", rows), styles)));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    EXPECT_EQ(ws.ReadAsText(0, 0), "wide");
    EXPECT_EQ(ws.ReadAsText(0, 2), "c");
    EXPECT_EQ(ws.ReadAsText(1, 2), "after");
    EXPECT_EQ(ws.ReadAsText(2, 1000), "far");
    for (uint32_t r : {3u, 4u}) {
        // The column's default style shows the date; the repeated row and cells are copies.
        EXPECT_EQ(ws.ReadAsText(r, 0), "2020");
        EXPECT_EQ(ws.ReadAsText(r, 1), "x");
        EXPECT_EQ(ws.ReadAsText(r, 2), "7");
        EXPECT_EQ(ws.ReadAsText(r, 3), "7");
    }
    EXPECT_EQ(ws.GetCellCount(), 12u);
    EXPECT_EQ(ws.GetLastRowIndex(), 4u);  // the empty rows and cells after them are no cells
    ASSERT_EQ(ws.MergedRanges().size(), 1u);
    EXPECT_EQ(ws.MergedRanges()[0].Row2, 1u);
    EXPECT_EQ(ws.MergedRanges()[0].Col2, 1u);
}

TEST(OdsReader, RepeatedCellsThatHoldSomethingAreBounded) {
    // A text in every cell of a million rows is a handful of bytes in the file.
    const std::string rows =
        Row("<table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"string\"><text:p>bomb</text:p>"
            "</table:table-cell><table:table-cell table:number-columns-repeated=\"99\" office:value-type=\"float\" office:value=\"1\"/>",
            " table:number-rows-repeated=\"1048576\"") +
        Row(Text("after"));
    TsWorkbook wb;
    Read(wb, Package(Content(Table("S", rows))));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    EXPECT_LT(ws.GetCellCount(), 5000000u);
    EXPECT_EQ(ws.ReadAsText(0, 16383), "bomb");
    EXPECT_EQ(ws.FindCell(0, 16384), nullptr);  // past the last column
    ASSERT_FALSE(wb.ErrorLog().empty());
    EXPECT_NE(wb.ErrorLog()[0].find("repeated cells"), std::string::npos) << wb.ErrorLog()[0];
}

TEST(OdsReader, TheRowsOfOneSheetComeInBatchesWithTheWholeSheetsCount) {
    std::string rows;
    for (int i = 0; i < 50000; ++i)
        rows += Row(Text("name " + std::to_string(i)) + "<table:table-cell office:value-type=\"float\" office:value=\"" +
                    std::to_string(i) + "\"/>");
    rows += "<table:table-row-group>" + Row(Text("grouped"), " table:number-rows-repeated=\"3\"") + "</table:table-row-group>";
    const std::string data = Package(Content(Table("Before", Row(Text("x"))) + Table("Rows", rows)));
    TsWorkbook whole;
    Read(whole, data);
    RegisterSpreadFormats();
    TsWorkbook wb;
    TsReadRequest request;
    request.Sheet = 1;
    wb.ReadFromStream(data, sfidODS, request);
    ASSERT_NE(wb.SheetRows(), nullptr);
    EXPECT_EQ(wb.SheetRows()->CellCount(), 100003u);
    EXPECT_EQ(wb.SheetRows()->LastColIndex(), 1u);
    const TsWorksheet& all = *whole.GetWorksheetByIndex(1);
    TsWorksheet& ws = *wb.GetWorksheetByIndex(1);
    uint64_t cells = 0;
    int batches = 0;
    while (wb.ReadMoreRows(true)) {
        ++batches;
        EXPECT_LT(ws.GetCellCount(), 100000u);
        for (const TCell& cell : ws.Cells()) EXPECT_EQ(ws.ReadAsText(&cell), all.ReadAsText(all.FindCell(cell.Row, cell.Col)));
        cells += ws.GetCellCount();
    }
    EXPECT_GT(batches, 1);
    EXPECT_EQ(cells, 100003u);
    EXPECT_EQ(ws.ReadAsText(50002, 0), "grouped");
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->GetCellCount(), 0u);
}

TEST(OdsReader, SheetsKeepTheirNamesOrderAndHiddenFlag) {
    const std::string styles = "<style:style style:name=\"ta2\" style:family=\"table\"><style:table-properties table:display=\"false\"/>"
                               "</style:style>";
    const std::string tables = Table("Первый", Row(Text("a"))) + Table("Hidden", Row(Text("b")), " table:style-name=\"ta2\"") +
                               Table("a/b", Row(Text("c"))) + Table("Первый", Row(Text("d")));
    struct Case {
        int32_t sheet;
        int cellsIn;  // the one sheet whose cells are read
    };
    for (const Case c : {Case{1, 1}, Case{7, 0}}) {
        TsWorkbook wb;
        TsReadRequest request;
        request.Sheet = c.sheet;
        Read(wb, Package(Content(tables, styles)), request);
        ASSERT_EQ(wb.GetWorksheetCount(), 4);
        EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "Первый");
        EXPECT_EQ(wb.GetWorksheetByIndex(2)->Name(), "a_b");
        EXPECT_EQ(wb.GetWorksheetByIndex(3)->Name(), "Первый1");
        EXPECT_FALSE(wb.GetWorksheetByIndex(0)->IsHidden());
        EXPECT_TRUE(wb.GetWorksheetByIndex(1)->IsHidden());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(wb.GetWorksheetByIndex(i)->GetCellCount(), i == c.cellsIn ? 1u : 0u) << c.sheet << " " << i;
    }
}

TEST(OdsReader, APreviewReadsOnlyTheFirstRowsOfItsSheet) {
    std::string rows;
    for (int i = 0; i < 20; ++i) rows += Row(Text("row " + std::to_string(i)));
    // What follows the first rows is broken: a preview never gets there when settings.xml names
    // every sheet; a whole read does, and a preview without those names has to.
    const std::string content = Content(Table("One", rows + "</table:table-row>") + Table("Two", ""));
    const std::string settings =
        "<office:document-settings " + kNs + "><config:config-item-map-named config:name=\"Tables\">"
        "<config:config-item-map-entry config:name=\"One\"/><config:config-item-map-entry config:name=\"Two\"/>"
        "</config:config-item-map-named></office:document-settings>";
    TsReadRequest preview;
    preview.Sheet = 0;
    preview.FirstRows = 3;
    {
        TsWorkbook wb;
        Read(wb, Package(content, {{"settings.xml", settings}}), preview);
        ASSERT_EQ(wb.GetWorksheetCount(), 2);
        EXPECT_EQ(wb.GetWorksheetByIndex(1)->Name(), "Two");
        TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
        EXPECT_EQ(ws.GetCellCount(), 3u);
        EXPECT_EQ(ws.ReadAsText(2, 0), "row 2");
        EXPECT_TRUE(ws.HasLeftOutCells());
    }
    const std::string otherNames = "<office:document-settings " + kNs + "><config:config-item-map-named config:name=\"Tables\">"
                                   "<config:config-item-map-entry config:name=\"Other\"/></config:config-item-map-named>"
                                   "</office:document-settings>";
    for (const TParts& extra : {TParts{}, TParts{{"settings.xml", otherNames}}}) {
        TsWorkbook wb;
        EXPECT_THROW(Read(wb, Package(content, extra), preview), EXmlError);
    }
    TsWorkbook whole;
    EXPECT_THROW(Read(whole, Package(content, {{"settings.xml", settings}})), EXmlError);
}

TEST(OdsReader, PackagesThatAreNoSpreadsheetAreRefused) {
    const std::string content = Content(Table("S", Row(Text("a"))));
    const std::string encrypted =
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
        "manifest:full-path=\"content.xml\"><manifest:encryption-data/></manifest:file-entry></manifest:manifest>";
    struct Case {
        const char* what;
        TParts parts;
        TErrorKind kind;
        const char* message;
    };
    const Case cases[] = {
        {"text document", {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", content}},
         TErrorKind::NotSpreadsheet, "not an OpenDocument spreadsheet"},
        {"no content", {{"mimetype", kMime}, {"styles.xml", "<x/>"}}, TErrorKind::Damaged, "content.xml is missing"},
        {"no spreadsheet body", {{"content.xml", "<office:document-content " + kNs + "><office:body><office:text/></office:body></office:document-content>"}},
         TErrorKind::NotSpreadsheet, "holds no spreadsheet"},
        {"other root", {{"content.xml", "<worksheet/>"}}, TErrorKind::NotSpreadsheet, "holds no spreadsheet"},
        {"broken XML", {{"content.xml", content.substr(0, content.size() / 2)}}, TErrorKind::Damaged, "in content.xml"},
        {"encrypted", {{"mimetype", kMime}, {"content.xml", "\x01\x02"}, {"META-INF/manifest.xml", encrypted}},
         TErrorKind::Encrypted, "File is encrypted."},
    };
    for (const Case& c : cases) {
        TsWorkbook wb;
        try {
            Read(wb, Zip(c.parts));
            ADD_FAILURE() << c.what << ": read";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), c.kind) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(OdsReader, AnOdsPackageIsFoundByItsContentWhateverItsName) {
    const std::string data = Package(Content(Table("S", Row(Text("found")))));
    RegisterSpreadFormats();
    for (const char* name : {"book.ods", "book.xlsx", "book.xls", "book"}) {
        TsWorkbook wb;
        wb.ReadFromStream(data, name);
        EXPECT_EQ(wb.FormatID(), sfidODS) << name;
        EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), "found") << name;
    }
    EXPECT_EQ(InputKindOfContent(data), TInputKind::Ods);
    EXPECT_EQ(InputKindOfContent(Zip({{"content.xml", "<x/>"}, {"mimetype", kMime}})), TInputKind::Xlsx);
    EXPECT_EQ(InputKindOfContent(Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}})), TInputKind::Xlsx);
    EXPECT_EQ(InputKindOf("Book.ODS"), TInputKind::Ods);
    EXPECT_TRUE(IsWorkbookInput(TInputKind::Ods));
}

}  // namespace
