#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "tests/workbook_file.h"
#include "formats/register_formats.h"
#include "formats/xlsx/xlsx_reader.h"
#include "base/charset.h"
#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/zip_writer.h"
#include "base/errors.h"
#include "base/file_bytes.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

using TParts = std::vector<std::pair<std::string, std::string>>;
using TGrid = std::vector<std::vector<std::string>>;

const std::string kNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

std::string Zip(const TParts& parts) {
    TZipper zipper;
    for (const auto& [name, text] : parts) zipper.Entries.AddFileEntry(text, name);
    std::string out;
    zipper.SaveToStream(out);
    return out;
}

std::string WorkbookXml(const std::vector<std::string>& names, const std::string& extra = "") {
    std::string s = "<workbook " + kNs + ">" + extra + "<sheets>";
    for (size_t i = 0; i < names.size(); ++i)
        s += "<sheet name=\"" + names[i] + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" +
             std::to_string(i + 1) + "\"/>";
    return s + "</sheets></workbook>";
}

std::string RelsXml(size_t sheets) {
    std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 1; i <= sheets; ++i)
        s += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kWorksheetType +
             "\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    return s + "</Relationships>";
}

std::string Sheet(const std::string& data, const std::string& after = "", const std::string& before = "") {
    return "<worksheet " + kNs + ">" + before + "<sheetData>" + data + "</sheetData>" + after + "</worksheet>";
}

// A package of one sheet named "S" with the given sheet part and optional extra parts.
std::string OneSheet(const std::string& sheetXml, const TParts& extra = {}, const std::string& workbookExtra = "") {
    TParts parts = {{"xl/workbook.xml", WorkbookXml({"S"}, workbookExtra)},
                    {"xl/_rels/workbook.xml.rels", RelsXml(1)},
                    {"xl/worksheets/sheet1.xml", sheetXml}};
    parts.insert(parts.end(), extra.begin(), extra.end());
    return Zip(parts);
}

std::string Styles(const std::string& numFmts, const std::vector<int>& xfNumFmtIds) {
    std::string s = "<styleSheet " + kNs + "><numFmts>" + numFmts + "</numFmts><cellXfs>";
    for (int id : xfNumFmtIds) s += "<xf numFmtId=\"" + std::to_string(id) + "\" applyNumberFormat=\"1\"/>";
    return s + "</cellXfs></styleSheet>";
}

void Read(TsWorkbook& wb, const std::string& package) {
    RegisterSpreadFormats();
    wb.ReadFromStream(package, sfidOOXML);
}

std::string ReadError(const std::string& package) {
    TsWorkbook wb;
    try {
        Read(wb, package);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TGrid Grid(TsWorksheet& ws) {
    TGrid grid;
    for (uint32_t r = 0; r <= ws.GetLastRowIndex(); ++r) {
        grid.emplace_back();
        for (uint32_t c = 0; c <= ws.GetLastColIndex(); ++c) grid.back().push_back(ws.ReadAsText(r, c));
    }
    return grid;
}

TEST(XlsxReader, FilesOfRealSpreadsheetPrograms) {
    // Made by tests/fixtures/xlsx/make_fixtures.sh. openpyxl writes formulas without cached values.
    const TGrid withFormulas = {{"Name", "Phone", "Birthday", "Greeting", "Count", "Member"},
                                {"Иван Петров", "+7 900 123-45-67", "2023-03-15", "Hi Иван Петров", "1.5", "TRUE"},
                                {"Ann O'Neil", "79001234567", "1990-12-31", "Hi Ann O'Neil", "42", "FALSE"},
                                {"", "", "", "", "", ""},
                                {"Zoë", "007", "", "Hi Zoë", "-0.25", ""}};
    TGrid noCache = withFormulas;
    for (auto& row : noCache) row[3] = row[3].rfind("Hi ", 0) == 0 ? "" : row[3];
    const std::map<std::string, std::pair<TGrid, bool>> files = {
        {"libreoffice.xlsx", {withFormulas, true}}, {"gnumeric.xlsx", {withFormulas, false}},
        {"openpyxl.xlsx", {noCache, true}}};
    RegisterSpreadFormats();
    for (const auto& [file, expected] : files) {
        SCOPED_TRACE(file);
        TsWorkbook wb;
        ReadWorkbookFile(wb, std::string(TESSARO_FIXTURES) + "/xlsx/" + file);
        ASSERT_EQ(wb.GetWorksheetCount(), 3);
        EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "Контакты");
        EXPECT_EQ(wb.GetWorksheetByIndex(1)->Name(), "Hidden");
        EXPECT_EQ(wb.GetWorksheetByIndex(2)->Name(), "Лист3");
        EXPECT_EQ(Grid(*wb.GetWorksheetByIndex(0)), expected.first);
        EXPECT_EQ(wb.GetWorksheetByIndex(1)->ReadAsText(0, 0), "secret");
        EXPECT_EQ(wb.GetWorksheetByIndex(1)->IsHidden(), expected.second);  // gnumeric drops the state
        EXPECT_EQ(wb.GetWorksheetByIndex(2)->GetCellCount(), 0u);
        EXPECT_TRUE(wb.ErrorLog().empty());
    }
}

TEST(XlsxReader, CellsWithoutReferencesFollowTheCounters) {
    TsWorkbook wb;
    Read(wb, OneSheet(Sheet("<row r=\"5\"><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>2</v></c></row>"
                            "<row><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row><row><c r=\"B3\"/></row>")));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    EXPECT_EQ(Grid(ws), (TGrid{{"a", "2", "", ""}, {"", "", "3", "4"}, {"", "", "", ""}}));
    ASSERT_NE(ws.FindCell(2, 1), nullptr);  // <c r="B3"/> is a blank cell
    EXPECT_EQ(ws.FindCell(2, 1)->ContentKind, ckEmpty);
}

TEST(XlsxReader, TextKindsSharedStringsAndCdata) {
    std::string sst =
        "<sst " + kNs + "><si><t>plain</t></si>"
        "<si><r><t>Ab</t></r><r><rPr><b/><sz val=\"10\"/><rFont val=\"Arial\"/></rPr><t>cd</t></r></si>"
        "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr fontId=\"0\"/></si>"
        "<si><t><![CDATA[in <cdata>]]></t></si><si><t xml:space=\"preserve\"> spaced </t></si></sst>";
    std::string data =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>4</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>x</t></is></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><r><t>ri</t></r><r><rPr><i/></rPr><t>ch</t></r></is></c>"
        "<c r=\"C2\" t=\"inlineStr\"><is><t><![CDATA[cdata & more]]></t></is></c>"
        "<c r=\"D2\" t=\"str\"><f>CONCAT(B1,C1)</f><v>ab</v></c><c r=\"E2\" t=\"str\"><f>CONCAT(B1,C1)</f></c></row>";
    TsWorkbook wb;
    Read(wb, OneSheet(Sheet(data), {{"xl/sharedStrings.xml", sst}}));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    EXPECT_EQ(Grid(ws), (TGrid{{"plain", "Abcd", "漢字", "in <cdata>", " spaced "}, {"x", "rich", "cdata & more", "ab", ""}}));
    const TsRichTextParams* runs = ws.GetRichTextParams(ws.FindCell(0, 1));
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ((*runs)[0].FirstIndex, 3);
    const TsFont* font = wb.GetFont((*runs)[0].FontIndex);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->Style & fssBold);
    EXPECT_EQ(ws.FindCell(1, 4)->ContentKind, ckEmpty);
}

TEST(XlsxReader, SharedStringsOfEverySize) {
    // Shared strings are kept in blocks; one longer than a block's quarter gets its own room.
    // Texts longer than the read window come in pieces; blanks alone are a text, blanks beside
    // other content are not.
    std::string sst = "<sst " + kNs + ">";
    std::vector<std::string> texts;
    for (size_t size : {size_t(0), size_t(1), size_t(1000), size_t(300000), size_t(2000000), size_t(5)})
        texts.push_back(std::string(size, static_cast<char>('a' + size % 26)));
    for (const std::string& t : texts) sst += "<si><t>" + t + "</t></si>";
    const std::string blanks(600000, ' ');
    sst += "<si><t>" + blanks + "</t></si><si><t>" + blanks + "<![CDATA[x]]>" + blanks + "</t></si></sst>";
    texts.push_back(blanks);
    texts.push_back("x");
    std::string data = "<row>";
    for (size_t i = 0; i < texts.size(); ++i) data += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
    data += "</row>";
    TsWorkbook wb;
    Read(wb, OneSheet(Sheet(data), {{"xl/sharedStrings.xml", sst}}));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(ws.ReadAsText(0, static_cast<uint32_t>(i)), texts[i]) << i;
}

TEST(XlsxReader, NumberFormatsDecideDatesTextAndNumbers) {
    std::string styles = Styles("<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
                                "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
                                "<numFmt numFmtId=\"166\" formatCode=\"General\"/>",
                                {0, 164, 165, 49, 166, 100});
    std::string data =
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c><c r=\"B1\" s=\"2\"><v>1.5</v></c>"
        "<c r=\"C1\" s=\"3\"><v>007</v></c><c r=\"D1\" s=\"4\"><v>1e3</v></c><c r=\"E1\" s=\"5\"><v>12</v></c>"
        "<c r=\"F1\" s=\"1\"><v>0.5</v></c><c r=\"G1\"><v> 79001234567 </v></c></row>";
    for (const bool mode1904 : {false, true}) {
        SCOPED_TRACE(mode1904);
        TsWorkbook wb;
        Read(wb, OneSheet(Sheet(data), {{"xl/styles.xml", styles}},
                          mode1904 ? "<workbookPr date1904=\"TRUE\"/>" : "<workbookPr date1904=\"false\"/>"));
        TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
        const TCell* date = ws.FindCell(0, 0);
        EXPECT_EQ(date->ContentKind, ckDateTime);
        EXPECT_DOUBLE_EQ(date->DateTimeValue, mode1904 ? 46462 : 45000);
        EXPECT_EQ(ws.ReadAsText(0, 0), mode1904 ? "2027-03-16" : "2023-03-15");
        EXPECT_EQ(ws.FindCell(0, 1)->ContentKind, ckDateTime);
        EXPECT_DOUBLE_EQ(ws.FindCell(0, 1)->DateTimeValue, 1.5);  // a time interval keeps its value
        EXPECT_EQ(ws.FindCell(0, 2)->ContentKind, ckText);
        EXPECT_EQ(ws.ReadAsText(0, 2), "007");
        EXPECT_EQ(ws.FindCell(0, 3)->ContentKind, ckNumber);  // "General" leaves the format general
        EXPECT_EQ(ws.ReadAsText(0, 3), "1000");
        EXPECT_EQ(ws.FindCell(0, 4)->ContentKind, ckNumber);  // an id nobody defined is general too
        EXPECT_DOUBLE_EQ(ws.FindCell(0, 5)->DateTimeValue, 0.5);  // times of day stay in either mode
        EXPECT_EQ(ws.ReadAsText(0, 6), "79001234567");
    }
}

TEST(XlsxReader, BooleansErrorsAndValuesThatDoNotParse) {
    TsWorkbook wb;
    Read(wb, OneSheet(Sheet("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>true</v></c>"
                            "<c r=\"C1\" t=\"e\"><v>#N/A</v></c><c r=\"D1\" t=\"e\"><v></v></c>"
                            "<c r=\"E1\"><v>1,5</v></c><c r=\"F1\" t=\"s\"><v>x</v></c>"
                            "<c r=\"G1\" t=\"n\"><v>-2.5E-3</v></c></row>")));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    EXPECT_EQ(Grid(ws), (TGrid{{"TRUE", "FALSE", "#N/A", "", "", "", "-0.0025"}}));
    EXPECT_EQ(ws.FindCell(0, 2)->ContentKind, ckError);
    EXPECT_EQ(ws.FindCell(0, 2)->ErrorValue, errArgError);
    EXPECT_EQ(wb.ErrorLog(), (std::vector<std::string>{
                                 "Error reading cell E1: Failure to convert \"1,5\" to number.",
                                 "Error reading cell F1: Failure to extract SST index from value \"x\""}));
}

TEST(XlsxReader, FailuresOfTheRead) {
    const std::string ok = "<row><c><v>1</v></c></row>";
    EXPECT_EQ(ReadError(Zip({{"xl/other.xml", "<a/>"}})), "Defective internal structure of xlsx file.");
    EXPECT_NE(ReadError(OneSheet("<worksheet><sheetData><row></sheetData>")), "(no error)");  // malformed XML
    EXPECT_EQ(ReadError(OneSheet(Sheet(ok))), "(no error)");

    // A drawing part named by the sheet must exist.
    std::string sheetRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
        "Target=\"../drawings/drawing1.xml\"/></Relationships>";
    std::string withDrawing = Sheet(ok, "<drawing r:id=\"rId1\"/>");
    EXPECT_EQ(ReadError(OneSheet(withDrawing, {{"xl/worksheets/_rels/sheet1.xml.rels", sheetRels}})),
              "Defective internal structure of xlsx file.");
    EXPECT_EQ(ReadError(OneSheet(withDrawing, {{"xl/worksheets/_rels/sheet1.xml.rels", sheetRels},
                                               {"xl/drawings/drawing1.xml", "<xdr:wsDr/>"}})),
              "(no error)");
    // So it must when one sheet's rows are asked for, as a conversion reads them.
    TsWorkbook batched;
    batched.SetRequest({.Sheet = 0});
    try {
        Read(batched, OneSheet(withDrawing, {{"xl/worksheets/_rels/sheet1.xml.rels", sheetRels}}));
        ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Defective internal structure of xlsx file.");
    }

    // (A password-protected package is a compound document: the BIFF8 reader reports it, see xls tests.)
    EXPECT_TRUE(TsSpreadOOXMLReader::CheckFileFormat(std::string("PK\3\4", 4)));
    EXPECT_FALSE(TsSpreadOOXMLReader::CheckFileFormat("PK"));
}

TEST(XlsxReader, SheetsNamesOrderHiddenMissingPartsAndActiveTab) {
    std::string wbXml = "<workbook " + kNs +
                        "><bookViews><workbookView activeTab=\"2\"/></bookViews><sheets>"
                        "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                        "<sheet name=\"DATA\" sheetId=\"2\" r:id=\"rId2\" state=\"hidden\"/>"
                        "<sheet name=\"Пусто\" sheetId=\"3\" r:id=\"rId3\"/></sheets></workbook>";
    std::string package = Zip({{"xl/workbook.xml", wbXml},
                               {"xl/_rels/workbook.xml.rels", RelsXml(3)},
                               {"xl/worksheets/sheet1.xml", Sheet("<row><c t=\"inlineStr\"><is><t>first</t></is></c></row>")},
                               {"xl/worksheets/sheet2.xml", Sheet("<row><c t=\"inlineStr\"><is><t>second</t></is></c></row>")}});
    TsWorkbook wb;
    Read(wb, package);
    ASSERT_EQ(wb.GetWorksheetCount(), 3);
    // Sheets whose names differ only in case keep their own cells.
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), "first");
    EXPECT_EQ(wb.GetWorksheetByIndex(1)->ReadAsText(0, 0), "second");
    EXPECT_TRUE(wb.GetWorksheetByIndex(1)->IsHidden());
    EXPECT_EQ(wb.GetWorksheetByIndex(1)->Name(), "DATA1");  // names are unique ignoring case
    EXPECT_EQ(wb.GetWorksheetByIndex(2)->Name(), "Пусто");
    EXPECT_EQ(wb.GetWorksheetByIndex(2)->GetCellCount(), 0u);  // its part is missing
    EXPECT_EQ(wb.GetActiveWorksheet(), wb.GetWorksheetByIndex(2));
}

TEST(XlsxReader, PrefixedElementsReadLikePlainOnes) {
    const std::string ns = "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    std::string wbXml = "<x:workbook " + ns + "><x:sheets><x:sheet name=\"P\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>";
    std::string sst = "<x:sst " + ns + "><x:si><x:t>shared</x:t></x:si></x:sst>";
    std::string styles = "<x:styleSheet " + ns + "><x:numFmts><x:numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/>"
                         "</x:numFmts><x:cellXfs><x:xf numFmtId=\"0\"/><x:xf numFmtId=\"164\"/></x:cellXfs></x:styleSheet>";
    std::string sheet = "<x:worksheet " + ns + "><x:sheetData><x:row><x:c t=\"s\"><x:v>0</x:v></x:c>"
                        "<x:c t=\"inlineStr\"><x:is><x:t>inline</x:t></x:is></x:c><x:c s=\"1\"><x:v>45000</x:v></x:c>"
                        "</x:row></x:sheetData><x:mergeCells><x:mergeCell ref=\"A3:B3\"/></x:mergeCells></x:worksheet>";
    TsWorkbook wb;
    Read(wb, Zip({{"xl/workbook.xml", wbXml}, {"xl/_rels/workbook.xml.rels", RelsXml(1)},
                  {"xl/sharedStrings.xml", sst}, {"xl/styles.xml", styles}, {"xl/worksheets/sheet1.xml", sheet}}));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    EXPECT_EQ(ws.Name(), "P");
    EXPECT_EQ(ws.ReadAsText(0, 0), "shared");
    EXPECT_EQ(ws.ReadAsText(0, 1), "inline");
    EXPECT_EQ(ws.ReadAsText(0, 2), "15.03.2023");
    ASSERT_EQ(ws.MergedRanges().size(), 1u);
}

// Hyperlinks and column records create cells; a cell comment is no cell of the sheet.
TEST(XlsxReader, HyperlinksAndColumnRecordsCreateCellsCommentsDoNot) {
    std::string sheetRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
        "Target=\"https://example.org/\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
        "Target=\"../comments1.xml\"/></Relationships>";
    std::string comments = "<comments " + kNs + "><authors><author>a</author></authors><commentList>"
                           "<comment ref=\"D5\" authorId=\"0\"><text><r><t>note</t></r></text></comment>"
                           "</commentList></comments>";
    std::string sheet = Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                              "<hyperlinks><hyperlink ref=\"B2\" r:id=\"rId1\"/><hyperlink ref=\"C3\" location=\"S!A1\"/>"
                              "</hyperlinks>",
                              "<dimension ref=\"A1:H9\"/><cols><col min=\"8\" max=\"20\" width=\"5\" hidden=\"1\"/></cols>");
    TsWorkbook wb;
    Read(wb, OneSheet(sheet, {{"xl/worksheets/_rels/sheet1.xml.rels", sheetRels}, {"xl/comments1.xml", comments}}));
    TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
    EXPECT_EQ(ws.ReadAsText(1, 1), "https://example.org/");
    EXPECT_EQ(ws.ReadAsText(2, 2), "#S!A1");
    EXPECT_EQ(ws.FindCell(4, 3), nullptr);
    // The hidden column record reaches only to the dimension's last column (H).
    EXPECT_EQ(ws.GetLastColIndex(), 7u);
    EXPECT_EQ(ws.GetLastRowIndex(), 2u);
}

TEST(XlsxReader, LargeSheetsReadAcrossManyWindows) {
    // Rows without references span many read windows; a text is longer than a window, and a row
    // end held in CDATA or in a comment is text or nothing.
    const std::string padding(100, 'p');
    const std::string big(1100000, 'b');
    for (const std::string& tricky : {std::string(), std::string("<![CDATA[a</row>b]]>"), std::string("a<!-- </row> -->b")}) {
        SCOPED_TRACE(tricky);
        std::string data = "<row><c t=\"inlineStr\"><is><t>" + big + tricky + "</t></is></c></row>";
        for (int i = 1; i < 30000; ++i)
            data += "<row><c t=\"inlineStr\"><is><t>" + std::to_string(i) + padding + "</t></is></c><c><v>" +
                    std::to_string(i) + "</v></c></row>";
        TsWorkbook wb;
        Read(wb, OneSheet(Sheet(data)));
        TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
        EXPECT_EQ(ws.GetLastRowIndex(), 29999u);
        const std::string first = ws.ReadAsText(0, 0);
        EXPECT_EQ(first.substr(big.size()), tricky.empty() ? "" : tricky[2] == '[' ? "a</row>b" : "ab");
        EXPECT_EQ(ws.ReadAsText(15000, 0), "15000" + padding);
        EXPECT_EQ(ws.ReadAsText(29999, 1), "29999");
    }
}

// Everything the reader stores for a sheet, as text: cells (position, kind, value, format, flags,
// runs), row records, extents, and the workbook's error log. "error: ..." when the read fails.
std::string Dump(const std::string& package) {
    TsWorkbook wb;
    try {
        Read(wb, package);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    std::string out;
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) {
        TsWorksheet& ws = *wb.GetWorksheetByIndex(i);
        out += "sheet " + ws.Name() + " rows " + std::to_string(ws.GetLastRowIndex()) + " cols " +
               std::to_string(ws.GetLastColIndex()) + "\n";
        for (const TCell& c : ws.Cells()) {
            out += std::to_string(c.Row) + "," + std::to_string(c.Col) + " k" + std::to_string(c.ContentKind) + " f" +
                   std::to_string(c.FormatIndex) + " g" + std::to_string(c.Flags) + " [" + ws.ReadAsText(&c) + "]";
            if (const TsRichTextParams* runs = ws.GetRichTextParams(&c)) out += " runs" + std::to_string(runs->size());
            out += "\n";
        }
        for (const TRow& row : ws.Rows())
            out += "row " + std::to_string(row.Row) + " h" + std::to_string(row.Height) + " t" +
                   std::to_string(row.SizeType) + " f" + std::to_string(row.FormatIndex) + " o" +
                   std::to_string(row.RowColOptions) + "\n";
    }
    for (const std::string& message : wb.ErrorLog()) out += "log " + message + "\n";
    return out;
}

// Markup of every kind in the rows: each case is a sheetData content and everything the reader
// stores for it.
TEST(XlsxReader, WorksheetMarkupReadsAsItsText) {
    const std::string styles = Styles("<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>", {0, 164, 49});
    const std::string sst = "<sst " + kNs + "><si><t>shared</t></si><si><t>two</t></si></sst>";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<row r=\"1\" ht=\"20\" customHeight=\"1\" hidden=\"true\"><c r=\"A1\" s=\"1\"><v>45000</v></c>"
        "<c r=\"B1\" s=\"2\"><v>0012</v></c><c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"b\"><v>1</v></c>"
        "<c r=\"E1\" t=\"e\"><v>#N/A</v></c><c r=\"F1\" t=\"e\"/><c r=\"G1\" s=\"1\"/></row>",
         "sheet S rows 0 cols 6\n0,0 k4 f1 g0 [2023-03-15]\n0,1 k3 f2 g0 [0012]\n0,2 k3 f0 g0 [two]\n0,3 k5 f0 g0 [TRUE]\n"
         "0,4 k6 f0 g0 [#N/A]\n0,5 k0 f0 g0 []\n0,6 k0 f1 g0 []\nrow 0 h7.055555 t1 f0 o1\n"},
        {"<row><c t=\"inlineStr\"><is><t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</t></is></c>"
        "<c t=\"inlineStr\"><is><t>&#1048;&#x432;&#97;&bogus;</t></is></c>"
        "<c t=\"inlineStr\"><is><t> <![CDATA[x &amp; y]]> </t></is></c><c t=\"inlineStr\"><is><t>  </t></is></c>"
        "<c t=\"str\"><v>a<!-- c -->b</v></c><c t=\"str\"><v>a<?pi x?>b</v></c><c><v> 42 </v></c>"
        "<c t=\"inlineStr\"><is><t>line1\r\nline2</t></is></c><c t=\"str\"><v>&amp;</v></c></row>",
         "sheet S rows 0 cols 8\n0,0 k3 f0 g0 [a & b <c> \"d\" 'e']\n0,1 k3 f0 g0 [Ивa&bogus;]\n0,2 k3 f0 g0 [x &amp; y]\n"
         "0,3 k3 f0 g0 [  ]\n0,4 k3 f0 g0 [ab]\n0,5 k3 f0 g0 [ab]\n0,6 k2 f0 g0 [42]\n0,7 k3 f1 g0 [line1\nline2]\n"
         "0,8 k3 f0 g0 [&]\n"},
        {"<x:row r=\"3\" r=\"9\"><x:c r=\"B3\" r=\"D3\" t=\"inlineStr\"><x:v>pre</x:v><x:is><x:r><x:rPr><x:b/></x:rPr>"
        "<x:t>ri</x:t></x:r><x:t>ch</x:t><x:r><x:t>!</x:t></x:r></x:is></x:c>"
        "<x:c t=\"str\"><x:is><x:r><x:t>no runs for str</x:t></x:r><x:t>t</x:t></x:is><x:v>post</x:v></x:c>"
        "<x:extLst><x:ext><x:c><x:v>ignored</x:v></x:c></x:ext></x:extLst><c><f>SUM(A1)</f><v>3</v><v>4</v></c></x:row>",
         "sheet S rows 2 cols 5\n0,4 k3 f0 g0 [post]\n0,5 k2 f0 g0 [4]\n2,3 k3 f0 g0 [prerich!]\n"},
        {"text<!-- <row> --><row/><row><c><v>1</v></c><c r=\"E5\"><v>2</v></c><c><v>3</v></c></row>"
        "<?pi?><other><row><c><v>99</v></c></row></other><row spans=\"1:2\" r=\"7\"><c/></row>",
         "sheet S rows 4 cols 5\n1,0 k2 f0 g0 [1]\n1,5 k2 f0 g0 [3]\n2,0 k0 f0 g0 []\n4,4 k2 f0 g0 [2]\n"},
        {"<row r=\"1\"><c r=\"A&#49;\"><v>1</v></c><c r=\"B1\" t=\"s\" s=\"&#48;\"><v>0</v></c>"
        "<c r=\" C1\"><v>5</v></c><c r=\"D1\" t=\"inline&#83;tr\"><is><t>q</t></is></c></row>",
         "sheet S rows 0 cols 3\n0,0 k2 f0 g0 [1]\n0,1 k3 f0 g0 [shared]\n0,2 k2 f0 g0 [5]\n0,3 k3 f0 g0 [q]\n"},
        {"<row><c><v>abc</v></c><c t=\"s\"><v>x</v></c></row>",
         "sheet S rows 0 cols 1\n0,0 k0 f0 g0 []\n0,1 k0 f0 g0 []\nlog Error reading cell A1: Failure to convert \"abc\" to number.\n"
         "log Error reading cell B1: Failure to extract SST index from value \"x\"\n"},
        {"<row><c t=\"s\"><v>7</v></c></row>",
         "sheet S rows 0 cols 0\n0,0 k0 f0 g0 []\nlog Error reading cell A1: shared string 7 does not exist.\n"},
        {"<row><c t=\"d\"><v>2023-01-01</v></c></row>",
         "sheet S rows 0 cols 0\n0,0 k4 f1 g0 [2023-01-01]\n"},
        {"<row r=\"zz\"><c><v>1</v></c></row>",  // one bad row number: a warning, the row read
         "sheet S rows 0 cols 0\n0,0 k2 f0 g0 [1]\nlog Error reading row 1: \"zz\" is not a valid row number.\n"},
        {"<row><c><v>1</v></c></row><row><c><v>2</v></x></row>",
         "error: mismatched end tag in xl/worksheets/sheet1.xml at offset 208"},
        {"<row><c><v>1</v></c></row><row><c r=\"A2\"b=\"1\"><v>2</v></c></row>",
         "error: invalid attribute in xl/worksheets/sheet1.xml at offset 197"},
        {"<row><c><v>1</v></c></row><row><c><v>2<![CDATA[x</v></c></row>",
         "error: unexpected end of text in xl/worksheets/sheet1.xml at offset 204"},
        {"<row><c><v>1</v></c></row><row><!DOCTYPE x><c><v>2</v></c></row>",
         "error: markup not allowed here in xl/worksheets/sheet1.xml at offset 197"},
        {"<row><c><v>1</v></c></row><row><c><v>2</v></c>",
         "error: mismatched end tag in xl/worksheets/sheet1.xml at offset 212"},
        {std::string("<row><c t=\"str\"><v>a") + '\0' + "b</v></c></row>",
         std::string("sheet S rows 0 cols 0\n0,0 k3 f0 g0 [a") + '\0' + "b]\n"},
        {"<row><c t=\"s\"><v>7</v></c></row><row><c><v>2</v></x></row>",
         "error: mismatched end tag in xl/worksheets/sheet1.xml at offset 214"},
        {"<row><c><v>1</v></c></row><row><\x01c/></row>",
         "error: invalid element name in xl/worksheets/sheet1.xml at offset 197"},
        {"<row><c><v>1</v></c></row><row><c 1a=\"x\"><v>2</v></c></row>",
         "error: invalid attribute in xl/worksheets/sheet1.xml at offset 197"},
        {"<row><?pi x?><c><v>1</v></c></row><row><c><v>2</v></c></row>",
         "sheet S rows 1 cols 0\n0,0 k2 f0 g0 [1]\n1,0 k2 f0 g0 [2]\n"},
        {"<row><c><v>1</v></c></row><?<p?><row><c><v>2</v></c></row>",
         "sheet S rows 1 cols 0\n0,0 k2 f0 g0 [1]\n1,0 k2 f0 g0 [2]\n"}
    };
    for (const auto& [data, expected] : cases) {
        SCOPED_TRACE(data);
        const std::string package = OneSheet(Sheet(data), {{"xl/styles.xml", styles}, {"xl/sharedStrings.xml", sst}});
        EXPECT_EQ(Dump(package), expected);
    }
}


// The worksheet around the rows: the prolog, elements before and after sheetData, spellings of its
// tags, and worksheets that end early.
TEST(XlsxReader, WorksheetStructureAroundTheRows) {
    const std::string styles = Styles("", {0, 14, 49});
    const std::string rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c><c r=\"C1\"><v>7</v></c></row>";
    const std::string cols = "<cols><col min=\"3\" max=\"3\" width=\"30\" style=\"2\"/></cols>";
    const std::string merge = "<mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>";
    const std::string plain = "sheet S rows 0 cols 2\n0,0 k4 f1 g0 [15-3-23]\n0,2 k2 f0 g0 [7]\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- made by hand --><!DOCTYPE worksheet [<!ENTITY e \"x\">]><worksheet " +
             kNs + ">" + cols + "<sheetData>" + rows + "</sheetData>" + merge + "</worksheet>",
         "sheet S rows 0 cols 2\n0,0 k4 f2 g4 [15-3-23]\n0,2 k3 f1 g0 [7]\n"},
        {Sheet(rows + "<!-- </sheetData> -->" + rows), plain},
        // Elements in the order they come: the column style reaches cells read after it only.
        {Sheet(rows, cols), plain},
        {"<worksheet " + kNs + "><sheetData>" + rows + "</sheetData ><dimension ref=\"A1:B1\"/></worksheet>",
         plain},
        {"<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>" + rows +
             "</x:sheetData></x:worksheet>",
         plain},
        {"<worksheet " + kNs + "><sheetData/>" + cols + "</worksheet>", "sheet S rows 0 cols 2\n"},
        {"<worksheet " + kNs + "><a><sheetData>" + rows + "</sheetData></a></worksheet>", "sheet S rows 0 cols 0\n"},
        {"<worksheet " + kNs + "><sheetData>" + rows, "error: unexpected end of text in xl/worksheets/sheet1.xml at offset 237"},
        {"", "error: no root element in xl/worksheets/sheet1.xml at offset 0"},
    };
    for (const auto& [sheet, expected] : cases) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(Dump(OneSheet(sheet, {{"xl/styles.xml", styles}})), expected);
    }

    // A damaged deflate stream or CRC in the worksheet fails the read.
    std::string many;
    for (int i = 0; i < 40000; ++i) many += "<row><c><v>" + std::to_string(i) + "</v></c></row>";
    const std::string package = OneSheet(Sheet(many));
    const size_t name = package.find("xl/worksheets/sheet1.xml");
    ASSERT_NE(name, std::string::npos);
    for (size_t offset : {name + 224, package.find("PK\x01\x02") - 40}) {
        std::string damaged = package;
        damaged[offset] ^= 0x55;
        EXPECT_NE(ReadError(damaged), "(no error)") << offset;
    }
}

// One bad cell or style reference gives an empty or default-formatted cell and one line in the
// error log; the rest of the workbook reads as usual.
TEST(XlsxReader, OneBadCellNeverRefusesTheWorkbook) {
    const std::string styles = Styles("<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>", {0, 164, 200});
    const std::string sst = "<sst " + kNs + "><si><t>only</t></si></sst>";
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases = {
        {"<c r=\"B2\" s=\"3\"><v>45000</v></c>", "45000", {"Error reading cell B2: style \"3\" does not exist."}},
        {"<c r=\"B2\" s=\"x\"><v>45000</v></c>", "45000", {"Error reading cell B2: style \"x\" does not exist."}},
        {"<c r=\"B2\" s=\"2\"><v>45000</v></c>", "45000", {}},  // its number format is not defined: logged once below
        {"<c r=\"B2\" t=\"s\"><v>1</v></c>", "", {"Error reading cell B2: shared string 1 does not exist."}},
        {"<c r=\"B2\" t=\"zz\"><v>1</v></c>", "", {"Error reading cell B2: unknown cell type \"zz\"."}},
        {"<c r=\"B2\" t=\"e\"><v>#BOGUS!</v></c>", "", {"Error reading cell B2: unknown error value \"#BOGUS!\"."}},
        {"<c r=\"B2\" t=\"d\"><v>yesterday</v></c>", "", {"Error reading cell B2: Failure to convert \"yesterday\" to date."}},
    };
    for (const auto& [cell, text, log] : cases) {
        SCOPED_TRACE(cell);
        TsWorkbook wb;
        Read(wb, OneSheet(Sheet("<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45000</v></c>" + cell + "<c r=\"C2\" t=\"s\"><v>0</v></c></row>"),
                          {{"xl/styles.xml", styles}, {"xl/sharedStrings.xml", sst}}));
        TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
        EXPECT_EQ(Grid(ws).back(), (std::vector<std::string>{"2023-03-15", text, "only"}));
        std::vector<std::string> expectedLog = {"Error reading styles: number format 200 of cell format 2 is not defined."};
        expectedLog.insert(expectedLog.end(), log.begin(), log.end());
        EXPECT_EQ(wb.ErrorLog(), expectedLog);
    }
}

// Attribute values written with references are decoded; the cell's type keeps its decoded value
// while the elements inside the cell are read (they reuse the parser's room for decoded values).
TEST(XlsxReader, CellTypeWrittenWithReferences) {
    TsWorkbook wb;
    Read(wb, OneSheet(Sheet("<row r=\"1\"><c r=\"A1\" t=\"inline&#83;tr\"><is><r a=\"&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;\">"
                            "<t>one</t></r><r><t xml:space=\"pre&#115;erve\"> two</t></r></is></c>"
                            "<c r=\"B1\" t=\"&#115;tr\"><v>three</v></c></row>")));
    EXPECT_EQ(Grid(*wb.GetWorksheetByIndex(0)).back(), (std::vector<std::string>{"one two", "three"}));
    EXPECT_TRUE(wb.ErrorLog().empty());
}

// "_xHHHH_" escapes in shared strings, inline strings and rich-text runs.
TEST(XlsxReader, EscapedCharactersInText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"line1_x000D_\nline2", "line1\r\nline2"},
        {"a_x0009_b_x0001_c", "a\tb\x01" "c"},
        {"_x005F_x000D_ stays", "_x000D_ stays"},
        {"_x005f_", "_"},
        {"_xD83D__xDE00_ and _xD83D_ alone", "\xF0\x9F\x98\x80 and \xEF\xBF\xBD alone"},
        {"_x00e9_t_x00E9_", "\xC3\xA9t\xC3\xA9"},
        {"_x12_ _xZZZZ_ x000D_ _x000D", "_x12_ _xZZZZ_ x000D_ _x000D"},
    };
    for (const auto& [written, expected] : cases) {
        SCOPED_TRACE(written);
        const std::string sst = "<sst " + kNs + "><si><t>" + written + "</t></si><si><r><t>" + written +
                                "</t></r><r><rPr><b/></rPr><t>" + written + "</t></r></si></sst>";
        TsWorkbook wb;
        Read(wb, OneSheet(Sheet("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><t>" + written +
                                "</t></is></c><c t=\"inlineStr\"><is><r><t>" + written + "</t></r></is></c></row>"),
                          {{"xl/sharedStrings.xml", sst}}));
        TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
        EXPECT_EQ(Grid(ws), (TGrid{{expected, expected + expected, expected, expected}}));
        const TsRichTextParams* runs = ws.GetRichTextParams(ws.FindCell(0, 1));
        ASSERT_NE(runs, nullptr);
        EXPECT_EQ((*runs)[0].FirstIndex, static_cast<int32_t>(Utf8CharCount(expected) + 1));
    }
}

// Cells of type "d" hold ISO 8601 text and are dates shown through the cell's number format; a
// General cell shows the date as yyyy-mm-dd, with the time when there is one.
TEST(XlsxReader, IsoDateCells) {
    const std::string styles = Styles("<numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/>", {0, 164, 2});
    const std::vector<std::tuple<std::string, std::string, double>> cases = {
        {"<c t=\"d\"><v>2023-03-15</v></c>", "2023-03-15", 45000},
        {"<c t=\"d\"><v>2023-03-15T13:45:00</v></c>", "2023-03-15 13:45", 45000 + 55.0 / 96},
        {"<c t=\"d\"><v>2023-03-15T13:45:30.5Z</v></c>", "2023-03-15 13:45:30", 45000 + (13 * 3600 + 45 * 60 + 30.5) / 86400},
        {"<c t=\"d\"><v>2023-03-15T06:00:00+03:00</v></c>", "2023-03-15 06:00", 45000.25},
        {"<c t=\"d\"><v>13:45:00</v></c>", "13:45", 55.0 / 96},
        {"<c t=\"d\"><v>1899-12-30</v></c>", "1899-12-30", 0},
        {"<c t=\"d\" s=\"1\"><v>2023-03-15T12:00:00</v></c>", "15.03.2023", 45000.5},
        {"<c t=\"d\" s=\"2\"><v>2023-03-15T12:00:00</v></c>", "45000.50", 45000.5},
    };
    for (const auto& [cell, text, value] : cases) {
        SCOPED_TRACE(cell);
        TsWorkbook wb;
        Read(wb, OneSheet(Sheet("<row>" + cell + "</row>"), {{"xl/styles.xml", styles}}));
        TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
        const TCell* c = ws.FindCell(0, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ContentKind, ckDateTime);
        EXPECT_NEAR(c->DateTimeValue, value, 1e-9);
        EXPECT_EQ(ws.ReadAsText(0, 0), text);
        EXPECT_TRUE(wb.ErrorLog().empty());
    }
    for (const char* bad : {"2023-02-29", "2023-13-01", "2023-03-15T25:00", "15.03.2023", "2023-03-15T13:45+", "T"}) {
        TsWorkbook wb;
        Read(wb, OneSheet(Sheet(std::string("<row><c t=\"d\"><v>") + bad + "</v></c></row>")));
        EXPECT_EQ(wb.GetWorksheetByIndex(0)->FindCell(0, 0)->ContentKind, ckEmpty) << bad;
        EXPECT_EQ(wb.ErrorLog().size(), 1u) << bad;
    }
}

// Parts are found through relationships: the workbook part may live anywhere, its targets may be
// relative, go up with "..", or start at the package root; Strict packages name their
// relationships and namespaces differently and read the same.
TEST(XlsxReader, PartsFoundThroughRelationships) {
    const std::string strictNs = "xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
                                 "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"";
    auto package = [](const std::string& base, const std::string& ns, const std::string& folder,
                      const std::vector<std::string>& targets) {
        auto rel = [&](const std::string& id, const std::string& kind, const std::string& target) {
            return "<Relationship Id=\"" + id + "\" Type=\"" + base + kind + "\" Target=\"" + target + "\"/>";
        };
        const std::string relsNs = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        return Zip({{"_rels/.rels", relsNs + rel("rId1", "officeDocument", "/" + folder + "book.xml") + "</Relationships>"},
                    {folder + "book.xml", "<workbook " + ns + "><sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"s1\"/>"
                                          "<sheet name=\"Two\" sheetId=\"2\" r:id=\"s2\"/></sheets></workbook>"},
                    {folder + "_rels/book.xml.rels",
                     relsNs + rel("s1", "worksheet", targets[0]) + rel("s2", "worksheet", targets[1]) +
                         rel("st", "styles", targets[2]) + rel("ss", "sharedStrings", targets[3]) + "</Relationships>"},
                    {"parts/first.xml", "<worksheet " + ns + "><sheetData><row><c t=\"s\"><v>0</v></c>"
                                        "<c s=\"1\"><v>45000</v></c></row></sheetData></worksheet>"},
                    {"other/second.xml", "<worksheet " + ns + "><sheetData><row><c t=\"s\"><v>1</v></c></row></sheetData></worksheet>"},
                    {"parts/styles.xml", "<styleSheet " + ns + "><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\" "
                                         "applyNumberFormat=\"1\"/></cellXfs></styleSheet>"},
                    {"strings.xml", "<sst " + ns + "><si><t>first</t></si><si><t>second</t></si></sst>"}});
    };
    const std::string transitional = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
    const std::vector<std::string> targets = {"../../parts/first.xml", "/other/second.xml", "../../parts/styles.xml", "/strings.xml"};
    for (const auto& [base, ns] : {std::pair{transitional, kNs}, std::pair{strict, strictNs}}) {
        SCOPED_TRACE(base);
        TsWorkbook wb;
        Read(wb, package(base, ns, "deep/book/", targets));
        ASSERT_EQ(wb.GetWorksheetCount(), 2);
        EXPECT_EQ(Grid(*wb.GetWorksheetByIndex(0)), (TGrid{{"first", "15-3-23"}}));
        EXPECT_EQ(Grid(*wb.GetWorksheetByIndex(1)), (TGrid{{"second"}}));
    }
}

// A workbook asked for one sheet's cells reads that sheet's part only: the other sheets are listed
// and empty, and a damaged one does not matter.
TEST(XlsxReader, OnlyTheChosenSheetIsRead) {
    const std::string package = Zip({{"xl/workbook.xml", WorkbookXml({"A", "B", "C"})},
                                     {"xl/_rels/workbook.xml.rels", RelsXml(3)},
                                     {"xl/worksheets/sheet1.xml", Sheet("<row><c><v>1</v></c></row>")},
                                     {"xl/worksheets/sheet2.xml", "<worksheet><sheetData><row>"},
                                     {"xl/worksheets/sheet3.xml", Sheet("<row><c><v>3</v></c></row>")}});
    for (const int chosen : {0, 2, 7}) {
        SCOPED_TRACE(chosen);
        TsWorkbook wb;
        wb.SetRequest({.Sheet = chosen});
        Read(wb, package);
        wb.ReadAllRows();
        ASSERT_EQ(wb.GetWorksheetCount(), 3);
        const int read = chosen < 3 ? chosen : 0;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(wb.GetWorksheetByIndex(i)->GetCellCount(), i == read ? 1u : 0u) << i;
    }
    EXPECT_NE(ReadError(package), "(no error)");  // every sheet read: the damaged one fails
}

// Sheet names equal but for case are made unique with the first free counter, also when a
// workbook repeats a name many times.
// A read that names a sheet leaves one iterator over its rows, whatever the format and however far
// the read goes: what the sheet holds is known before its rows are read, and reading every row
// gives the cells of a read of every sheet. A sheet in order comes batch by batch, nothing stored
// by the read; one with a merged range or rows out of order, an XLS sheet and a preview's first
// rows are stored by the read.
TEST(XlsxReader, ANamedSheetsRowsComeFromOneIterator) {
    RegisterSpreadFormats();
    const std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>2</v></c></row>"
                             "<row r=\"2\"><c r=\"B2\"><v>3</v></c></row><row r=\"3\"><c r=\"D3\"><v>4</v></c></row>";
    const std::string outOfOrder = "<row r=\"2\"><c r=\"B2\"><v>3</v></c></row>"
                                   "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>2</v></c></row>";
    struct TCase {
        const char* Name;
        std::string Bytes;
        uint32_t FirstRows;
        bool StoredByTheRead;
    };
    const std::vector<TCase> cases = {
        {"rows in order", OneSheet(Sheet(rows)), UNASSIGNED_INDEX, false},
        {"merged range", OneSheet(Sheet(rows, "<mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>")),
         UNASSIGNED_INDEX, true},
        {"rows out of order", OneSheet(Sheet(outOfOrder)), UNASSIGNED_INDEX, true},
        {"first rows", OneSheet(Sheet(rows)), 2, true},
        {"xls", std::string(LoadFileBytes(std::string(TESSARO_FIXTURES) + "/xls/biff8_libreoffice.xls").View()),
         UNASSIGNED_INDEX, true},
    };
    auto cellsOf = [](const TsWorksheet& ws, uint32_t below) {
        std::map<std::pair<uint32_t, uint32_t>, std::string> cells;
        for (const TCell& cell : ws.Cells())
            if (cell.Row < below) cells[{cell.Row, cell.Col}] = ws.ReadAsText(&cell);
        return cells;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TsWorkbook whole;
        whole.ReadFromStream(c.Bytes, "sheet.xlsx");
        TsWorksheet& all = *whole.GetWorksheetByIndex(0);
        TsWorkbook wb;
        wb.ReadFromStream(c.Bytes, "sheet.xlsx", {.Sheet = 0, .FirstRows = c.FirstRows});
        TsWorksheet& ws = *wb.GetWorksheetByIndex(0);
        ASSERT_NE(wb.SheetRows(), nullptr);
        EXPECT_EQ(ws.GetCellCount(), c.StoredByTheRead ? wb.SheetRows()->CellCount() : 0u);
        if (c.FirstRows == UNASSIGNED_INDEX) {
            EXPECT_EQ(wb.SheetRows()->CellCount(), all.GetCellCount());
            EXPECT_EQ(wb.SheetRows()->LastColIndex(), all.GetLastColIndex(false));
        }
        wb.ReadAllRows();
        EXPECT_EQ(wb.SheetRows(), nullptr);
        EXPECT_EQ(cellsOf(ws, UNASSIGNED_INDEX), cellsOf(all, c.FirstRows));
    }
}

TEST(XlsxReader, RepeatedSheetNamesGetCounters) {
    const std::vector<std::string> names = {"Book", "book", "Book1", "BOOK", "Book"};
    TsWorkbook wb;
    Read(wb, Zip({{"xl/workbook.xml", WorkbookXml(names)}, {"xl/_rels/workbook.xml.rels", RelsXml(names.size())}}));
    std::vector<std::string> got;
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) got.push_back(wb.GetWorksheetByIndex(i)->Name());
    EXPECT_EQ(got, (std::vector<std::string>{"Book", "book1", "Book11", "BOOK2", "Book3"}));

    TsWorkbook many;
    Read(many, Zip({{"xl/workbook.xml", WorkbookXml(std::vector<std::string>(3000, "S"))}}));
    ASSERT_EQ(many.GetWorksheetCount(), 3000);
    EXPECT_EQ(many.GetWorksheetByIndex(2999)->Name(), "S2999");
    EXPECT_EQ(many.GetWorksheetByName("s1500"), many.GetWorksheetByIndex(1500));
}

// Parts written in UTF-16 (with a byte order mark) read like UTF-8 ones, the worksheet and the
// shared strings (read while inflated) as well as the workbook part.
TEST(XlsxReader, PartsInUtf16) {
    auto utf16 = [](const std::string& text, bool big) {
        std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
        for (size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            uint32_t cp = c;
            size_t len = 1;
            if (c >= 0xF0) cp = c & 0x07, len = 4;
            else if (c >= 0xE0) cp = c & 0x0F, len = 3;
            else if (c >= 0xC0) cp = c & 0x1F, len = 2;
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += len;
            std::vector<uint32_t> units;
            if (cp >= 0x10000) units = {0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF)};
            else units = {cp};
            for (uint32_t u : units) {
                const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
                out += big ? std::string{hi, lo} : std::string{lo, hi};
            }
        }
        return out;
    };
    const std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><sst " + kNs +
                            "><si><t>Иван \xF0\x9F\x98\x80</t></si></sst>";
    // Long texts of characters outside the BMP: surrogate pairs cut where the converter's pieces end.
    std::string smiles;
    for (int i = 0; i < 9000; ++i) smiles += "\xF0\x9F\x98\x80";
    const std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
                              Sheet("<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>Пётр</t></is></c>"
                                    "<c t=\"inlineStr\"><is><t>" + smiles + "</t></is></c><c t=\"inlineStr\"><is><t>x" +
                                    smiles + "</t></is></c></row>");
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big);
        TsWorkbook wb;
        Read(wb, Zip({{"xl/workbook.xml", utf16(WorkbookXml({"Лист"}), big)},
                      {"xl/_rels/workbook.xml.rels", RelsXml(1)},
                      {"xl/sharedStrings.xml", utf16(sst, big)},
                      {"xl/worksheets/sheet1.xml", utf16(sheet, big)}}));
        EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "Лист");
        EXPECT_EQ(Grid(*wb.GetWorksheetByIndex(0)), (TGrid{{"Иван \xF0\x9F\x98\x80", "Пётр", smiles, "x" + smiles}}));
    }
}

}  // namespace
