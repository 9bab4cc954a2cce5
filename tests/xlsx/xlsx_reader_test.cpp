#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/register_formats.h"
#include "formats/xlsx/xlsx_reader.h"
#include "formats/xlsx/zip_writer.h"
#include "workbook/errors.h"
#include "workbook/file_bytes.h"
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
        wb.ReadFromFile(std::string(TESSARO_FIXTURES) + "/xlsx/" + file);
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
    std::string sst = "<sst " + kNs + ">";
    std::vector<std::string> texts;
    for (size_t size : {size_t(0), size_t(1), size_t(1000), size_t(300000), size_t(2000000), size_t(5)})
        texts.push_back(std::string(size, static_cast<char>('a' + size % 26)));
    for (const std::string& t : texts) sst += "<si><t>" + t + "</t></si>";
    sst += "</sst>";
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
                                 "Error readind cell F1: Failure to extract SST index from value \"x\""}));
}

TEST(XlsxReader, FailuresOfTheRead) {
    const std::string ok = "<row><c><v>1</v></c></row>";
    EXPECT_EQ(ReadError(OneSheet(Sheet("<row><c t=\"d\"><v>2024-01-01</v></c></row>"))), "Unknown data type.");
    EXPECT_EQ(ReadError(OneSheet(Sheet("<row><c t=\"e\"><v>#BOGUS!</v></c></row>"))), "Unknown error type.");
    EXPECT_EQ(ReadError(Zip({{"xl/other.xml", "<a/>"}})), "Defective internal structure of xlsx file.");
    EXPECT_NE(ReadError(OneSheet(Sheet("<row><c t=\"s\"><v>3</v></c></row>"))), "(no error)");  // no such string
    EXPECT_NE(ReadError(OneSheet(Sheet("<row><c s=\"7\"><v>3</v></c></row>"))), "(no error)");  // no such style
    EXPECT_NE(ReadError(OneSheet(Sheet("<row r=\"x\"><c><v>3</v></c></row>"))), "(no error)");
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

    // A package stored as a compound document is an encrypted one.
    TsWorkbook wb;
    TsSpreadOOXMLReader reader(wb);
    try {
        reader.ReadFromStream(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'), "", 0);
        FAIL();
    } catch (const EWorkbookReadError& e) {
        EXPECT_STREQ(e.what(), "File is encrypted.");
    }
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

TEST(XlsxReader, HyperlinksCommentsAndColumnRecordsCreateCells) {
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
    ASSERT_NE(ws.FindCell(4, 3), nullptr);
    ASSERT_NE(ws.FindComment(ws.FindCell(4, 3)), nullptr);
    EXPECT_EQ(*ws.FindComment(ws.FindCell(4, 3)), "note");
    // The hidden column record reaches only to the dimension's last column (H).
    EXPECT_EQ(ws.GetLastColIndex(), 7u);
    EXPECT_EQ(ws.GetLastRowIndex(), 4u);
}

TEST(XlsxReader, LargeSheetsReadInSlicesLikeOneDocument) {
    // Rows without references span several slices of about a megabyte. A row end held in CDATA or
    // in a comment where a slice would be cut makes the reader parse the part as one document.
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

std::string DumpThroughTreeOnly(const std::string& package) {
    SetXlsxRowScannerEnabled(false);
    std::string out = Dump(package);
    SetXlsxRowScannerEnabled(true);
    return out;
}

TEST(XlsxReader, RowScannerReadsLikeTheDocumentTree) {
    RegisterSpreadFormats();
    for (const char* file : {"libreoffice.xlsx", "gnumeric.xlsx", "openpyxl.xlsx"}) {
        SCOPED_TRACE(file);
        std::string package(LoadFileBytes(std::string(TESSARO_FIXTURES) + "/xlsx/" + file).View());
        const int before = XlsxWholePartReadings();
        std::string scanned = Dump(package);
        EXPECT_EQ(XlsxWholePartReadings(), before);  // read while inflated
        EXPECT_EQ(scanned, DumpThroughTreeOnly(package));
        EXPECT_NE(scanned.find("Иван Петров"), std::string::npos);
    }
    const std::string styles = Styles("<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>", {0, 164, 49});
    const std::string sst = "<sst " + kNs + "><si><t>shared</t></si><si><t>two</t></si></sst>";
    // Each case is a sheetData content; most have something the scanner must get exactly right or
    // leave to the tree.
    const std::vector<std::string> cases = {
        "<row r=\"1\" ht=\"20\" customHeight=\"1\" hidden=\"true\"><c r=\"A1\" s=\"1\"><v>45000</v></c>"
        "<c r=\"B1\" s=\"2\"><v>0012</v></c><c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"b\"><v>1</v></c>"
        "<c r=\"E1\" t=\"e\"><v>#N/A</v></c><c r=\"F1\" t=\"e\"/><c r=\"G1\" s=\"1\"/></row>",
        // Entities, character references, CDATA, whitespace-only texts, comments inside values.
        "<row><c t=\"inlineStr\"><is><t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</t></is></c>"
        "<c t=\"inlineStr\"><is><t>&#1048;&#x432;&#97;&bogus;</t></is></c>"
        "<c t=\"inlineStr\"><is><t> <![CDATA[x &amp; y]]> </t></is></c><c t=\"inlineStr\"><is><t>  </t></is></c>"
        "<c t=\"str\"><v>a<!-- c -->b</v></c><c t=\"str\"><v>a<?pi x?>b</v></c><c><v> 42 </v></c>"
        "<c t=\"inlineStr\"><is><t>line1\r\nline2</t></is></c><c t=\"str\"><v>&amp;</v></c></row>",
        // Prefixes, runs, values before and after inline strings, unknown elements, repeated attributes.
        "<x:row r=\"3\" r=\"9\"><x:c r=\"B3\" r=\"D3\" t=\"inlineStr\"><x:v>pre</x:v><x:is><x:r><x:rPr><x:b/></x:rPr>"
        "<x:t>ri</x:t></x:r><x:t>ch</x:t><x:r><x:t>!</x:t></x:r></x:is></x:c>"
        "<x:c t=\"str\"><x:is><x:r><x:t>no runs for str</x:t></x:r><x:t>t</x:t></x:is><x:v>post</x:v></x:c>"
        "<x:extLst><x:ext><x:c><x:v>ignored</x:v></x:c></x:ext></x:extLst><c><f>SUM(A1)</f><v>3</v><v>4</v></c></x:row>",
        // Rows and cells without references, self-closing rows, text and comments between rows.
        "text<!-- <row> --><row/><row><c><v>1</v></c><c r=\"E5\"><v>2</v></c><c><v>3</v></c></row>"
        "<?pi?><other><row><c><v>99</v></c></row></other><row spans=\"1:2\" r=\"7\"><c/></row>",
        // Entities and whitespace in attributes the reader uses.
        "<row r=\"1\"><c r=\"A&#49;\"><v>1</v></c><c r=\"B1\" t=\"s\" s=\"&#48;\"><v>0</v></c>"
        "<c r=\" C1\"><v>5</v></c><c r=\"D1\" t=\"inline&#83;tr\"><is><t>q</t></is></c></row>",
        // Values the reader reports or refuses.
        "<row><c><v>abc</v></c><c t=\"s\"><v>x</v></c></row>",
        "<row><c t=\"s\"><v>7</v></c></row>",
        "<row><c t=\"d\"><v>2023-01-01</v></c></row>",
        "<row r=\"zz\"><c><v>1</v></c></row>",
        // Text that is not well-formed, early and late.
        "<row><c><v>1</v></c></row><row><c><v>2</v></x></row>",
        "<row><c><v>1</v></c></row><row><c r=\"A2\"b=\"1\"><v>2</v></c></row>",
        "<row><c><v>1</v></c></row><row><c><v>2<![CDATA[x</v></c></row>",
        "<row><c><v>1</v></c></row><row><!DOCTYPE x><c><v>2</v></c></row>",
        "<row><c><v>1</v></c></row><row><c><v>2</v></c>",
        std::string("<row><c t=\"str\"><v>a") + '\0' + "b</v></c></row>",
        // A refused value before text that is not well-formed: the XML error is the one reported.
        "<row><c t=\"s\"><v>7</v></c></row><row><c><v>2</v></x></row>",
        // Names the tree refuses, processing instructions (checked by the tree), a declaration.
        "<row><c><v>1</v></c></row><row><\x01c/></row>",
        "<row><c><v>1</v></c></row><row><c 1a=\"x\"><v>2</v></c></row>",
        "<row><?pi x?><c><v>1</v></c></row><row><c><v>2</v></c></row>",
        "<row><c><v>1</v></c></row><?<p?><row><c><v>2</v></c></row>",
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(data);
        std::string package = OneSheet(Sheet(data), {{"xl/styles.xml", styles}, {"xl/sharedStrings.xml", sst}});
        EXPECT_EQ(Dump(package), DumpThroughTreeOnly(package));
    }
}

TEST(XlsxReader, StreamedWorksheetsReadLikeWholeParts) {
    RegisterSpreadFormats();
    const std::string styles = Styles("", {0, 14, 49});
    const std::string rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c><c r=\"C1\"><v>7</v></c></row>";
    const std::string cols = "<cols><col min=\"3\" max=\"3\" width=\"30\" style=\"2\"/></cols>";
    const std::string merge = "<mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>";
    const std::string big(1500000, 'b');
    std::string many;
    for (int i = 0; i < 40000; ++i)
        many += "<row><c t=\"inlineStr\"><is><t>" + std::to_string(i) + "</t></is></c><c><v>" + std::to_string(i) + "</v></c></row>";
    struct TCase {
        std::string Sheet;
        bool Streamed;  // read while inflated, without a second reading from whole parts
    };
    const std::vector<TCase> cases = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- made by hand --><worksheet " + kNs + ">" + cols +
             "<sheetData>" + rows + "</sheetData>" + merge + "</worksheet>",
         true},
        // Rows spread over many windows, a text longer than a window, a row end inside a comment.
        {Sheet(many + "<row><c t=\"inlineStr\"><is><t>" + big + "</t></is></c></row><!-- </row> --><row/>"), true},
        {Sheet(rows + "<!-- </sheetData> -->" + rows), true},
        // Elements read before the rows placed after them, another spelling of the end tag, the
        // prefixed element, a self-closing one, a worksheet ending early.
        {Sheet(rows, cols), false},
        {"<worksheet " + kNs + "><sheetData>" + rows + "</sheetData ><dimension ref=\"A1:B1\"/></worksheet>", false},
        {"<x:worksheet " + kNs + "><x:sheetData>" + rows + "</x:sheetData></x:worksheet>", false},
        {"<worksheet " + kNs + "><sheetData/>" + cols + "</worksheet>", false},
        {"<worksheet " + kNs + "><sheetData>" + rows, false},
        {"<worksheet " + kNs + "><a><sheetData>" + rows + "</sheetData></a></worksheet>", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sheet.substr(0, 200));
        const std::string package = OneSheet(c.Sheet, {{"xl/styles.xml", styles}});
        const int before = XlsxWholePartReadings();
        const std::string streamed = Dump(package);
        EXPECT_EQ(XlsxWholePartReadings() == before, c.Streamed);
        EXPECT_EQ(streamed, DumpThroughTreeOnly(package));
    }

    // A damaged deflate stream or CRC in the worksheet: the same error as from whole parts, also
    // when a refused value comes before the damage.
    for (const std::string& data : {rows + many, "<row><c t=\"s\"><v>5</v></c></row>" + many}) {
        std::string package = OneSheet(Sheet(data));
        const size_t name = package.find("xl/worksheets/sheet1.xml");
        ASSERT_NE(name, std::string::npos);
        for (size_t offset : {size_t(200), package.find("PK\x01\x02") - 40}) {
            std::string damaged = package;
            damaged[name + 24 + offset % 1000] ^= 0x55;
            if (offset > 1000) damaged[offset] ^= 0x55;
            SCOPED_TRACE(offset);
            const std::string streamed = Dump(damaged);
            EXPECT_EQ(streamed.substr(0, 6), "error:");
            EXPECT_EQ(streamed, DumpThroughTreeOnly(damaged));
        }
    }
}

}  // namespace
