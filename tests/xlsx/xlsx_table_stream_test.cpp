// The XLSX writer: each package part's exact text, and the package the table stream makes of a
// table of text rows.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/register_formats.h"
#include "formats/xlsx/xlsx_table_stream.h"
#include "formats/xlsx/xlsx_write_parts.h"
#include "formats/xlsx/xlsx_xml_text.h"
#include "tests/xlsx_test_workbook.h"
#include "formats/xlsx/xml_writer.h"
#include "formats/xlsx/zip_reader.h"
#include "base/errors.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kTypes = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// The text a part writer makes.
template <class Write>
std::string PartXml(Write&& write) {
    std::string out;
    TXmlWriter xml(out);
    write(xml);
    return out;
}

std::string SheetXml(const std::string& dimension, const std::string& cols, const std::string& rows) {
    return kDecl + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" + "<dimension ref=\"" + dimension +
           "\"/>" +
           "<sheetViews><sheetView workbookViewId=\"0\" tabSelected=\"1\"><selection activeCell=\"A1\" sqref=\"A1\"/>"
           "</sheetView></sheetViews>"
           "<sheetFormatPr baseColWidth=\"10\" defaultColWidth=\"13.13\" defaultRowHeight=\"15.00\" customHeight=\"true\"/>"
           "<cols>" + cols + "</cols><sheetData>" + rows + "</sheetData>"
           "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.787401575\" bottom=\"0.787401575\" header=\"0.3\" footer=\"0.3\"/>"
           "<pageSetup paperSize=\"9\" scale=\"100\" orientation=\"portrait\" firstPageNumber=\"1\"/>"
           "</worksheet>";
}

const std::string kDefaultXf = "<xf numFmtId=\"0\" fontId=\"0\" xfId=\"0\"/>";
const std::string kWrapXf = "<xf numFmtId=\"0\" fontId=\"0\" xfId=\"0\" applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>";
const std::string kFonts =
    "<fonts count=\"4\"><font><sz val=\"10\"/><name val=\"Arial\"/></font>"
    "<font><sz val=\"10\"/><name val=\"Arial\"/><u/><color rgb=\"FF0000FF\"/></font>"
    "<font><sz val=\"10\"/><name val=\"Arial\"/><b/></font><font><sz val=\"10\"/><name val=\"Arial\"/><i/></font></fonts>";

std::string StylesXml(const std::string& xfs, int count, const std::string& numFmts = "", const std::string& fonts = kFonts) {
    return kDecl + "<styleSheet xmlns=\"" + kMain + "\">" + numFmts + fonts +
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"" + std::to_string(count) + "\">" + xfs + "</cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "<dxfs count=\"0\"/>"
           "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
           "</styleSheet>";
}

struct TPackage {
    std::string Bytes;
    std::vector<std::string> Warnings;
};

TPackage Written(const TRows& rows, uint32_t columns) {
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

TEST(XmlWriter, TagsAttributesAndText) {
    EXPECT_EQ(PartXml([](TXmlWriter& xml) {
                  xml.Start("a").Attr("n", "Tom & \"J\" <x>").Attr("i", -7).AttrFixed2("w", 13.126).AttrShortest("s", 10.0).End();
                  xml.Start("t").End();
                  xml.Text("1 < 2 & 3");
                  xml.Close("t");
                  xml.Start("e").Empty();
                  xml.Close("a");
              }),
              "<a n=\"Tom &amp; &quot;J&quot; &lt;x&gt;\" i=\"-7\" w=\"13.13\" s=\"10\"><t>1 &lt; 2 &amp; 3</t><e/></a>");
}

TEST(XlsxWriterParts, ContentTypes) {
    const std::string head = kDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + kTypes + "sheet.main+xml\"/>";
    const std::string tail = "<Override PartName=\"/docProps/core.xml\" "
                             "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>";
    const std::string styles = "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + kTypes + "styles+xml\"/>";
    auto sheet = [](int i) {
        return "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) + ".xml\" ContentType=\"" + kTypes +
               "worksheet+xml\"/>";
    };
    EXPECT_EQ(PartXml([](TXmlWriter& xml) { WriteContentTypesPart(xml, 2, true); }),
              head + sheet(1) + sheet(2) + styles + "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
                  kTypes + "sharedStrings+xml\"/>" + tail);
    EXPECT_EQ(PartXml([](TXmlWriter& xml) { WriteContentTypesPart(xml, 1, false); }), head + sheet(1) + styles + tail);
}

TEST(XlsxWriterParts, Relationships) {
    const std::string open = kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    EXPECT_EQ(PartXml([](TXmlWriter& xml) { WritePackageRelationshipsPart(xml); }),
              open + "<Relationship Id=\"rId1\" Target=\"xl/workbook.xml\" Type=\"" + kRel + "/officeDocument\"/>"
                     "<Relationship Id=\"rId2\" Target=\"docProps/core.xml\" "
                     "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\"/>"
                     "</Relationships>");
    const std::string sheet1 = "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" Type=\"" + kRel + "/worksheet\"/>";
    EXPECT_EQ(PartXml([](TXmlWriter& xml) { WriteWorkbookRelationshipsPart(xml, 1, true); }),
              open + sheet1 + "<Relationship Id=\"rId2\" Target=\"styles.xml\" Type=\"" + kRel + "/styles\"/>" +
                  "<Relationship Id=\"rId3\" Target=\"sharedStrings.xml\" Type=\"" + kRel + "/sharedStrings\"/>" +
                  "</Relationships>");
    EXPECT_EQ(PartXml([](TXmlWriter& xml) { WriteWorkbookRelationshipsPart(xml, 1, false); }),
              open + sheet1 + "<Relationship Id=\"rId2\" Target=\"styles.xml\" Type=\"" + kRel + "/styles\"/>" +
                  "</Relationships>");
}

TEST(XlsxWriterParts, CoreProperties) {
    EXPECT_EQ(PartXml([](TXmlWriter& xml) { WriteCorePropertiesPart(xml); }),
              kDecl + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>");
}

TEST(XlsxWriterParts, Workbook) {
    TsWorkbook wb;
    wb.AddWorksheet("Tom & Jerry", false);
    wb.AddWorksheet("Hidden", false)->Options |= soHidden;
    wb.SelectWorksheet(wb.GetWorksheetByIndex(0));
    EXPECT_EQ(PartXml([&](TXmlWriter& xml) { WriteWorkbookPart(xml, wb); }),
              kDecl + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" +
                  "<fileVersion appName=\"Tessaro Offline\"/><workbookPr defaultThemeVersion=\"124226\"/>"
                  "<bookViews><workbookView xWindow=\"480\" yWindow=\"90\" windowWidth=\"15195\" windowHeight=\"12525\" "
                  "activeTab=\"0\"/></bookViews>"
                  "<sheets><sheet name=\"Tom &amp; Jerry\" sheetId=\"1\" r:id=\"rId1\"/>"
                  "<sheet name=\"Hidden\" sheetId=\"2\" r:id=\"rId2\" state=\"hidden\"/></sheets>"
                  "<calcPr calcId=\"114210\"/></workbook>");
}

TEST(XlsxWriterParts, StylesWithNumberFormatsFontsAndAlignment) {
    TsWorkbook wb;
    TsCellFormat wrap;
    wrap.SetUsed(uffWordWrap, true);
    TsCellFormat dated;
    dated.SetUsed(uffNumberFormat, true);
    dated.NumberFormatIndex = wb.AddNumberFormat("yyyy\"-\"mm");
    dated.SetUsed(uffHorAlign, true);
    dated.HorAlignment = haCenter;
    dated.SetUsed(uffFont, true);
    dated.FontIndex = 2;
    dated.Protection = 0;
    wb.AddCellFormat(wrap);
    wb.AddCellFormat(dated);
    std::vector<std::string> numFormats(xlsx::kFirstCustomNumFormatId, "General");
    numFormats.push_back("yyyy\"-\"mm");
    EXPECT_EQ(PartXml([&](TXmlWriter& xml) { WriteStylesPart(xml, wb, numFormats); }),
              StylesXml(kDefaultXf + kWrapXf +
                            "<xf numFmtId=\"164\" applyNumberFormat=\"1\" fontId=\"2\" applyFont=\"1\" xfId=\"0\" "
                            "applyAlignment=\"1\" applyProtection=\"1\"><alignment horizontal=\"center\"/>"
                            "<protection locked=\"0\"/></xf>",
                        3, "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;-&quot;mm\"/></numFmts>"));
}

// The number formats a package lists: the built-in ones, then the workbook's own once each.
TEST(XlsxWriterParts, NumberFormatList) {
    TsWorkbook wb;
    wb.AddNumberFormat("0.00");
    wb.AddNumberFormat("yyyy\"-\"mm");
    wb.AddNumberFormat("YYYY\"-\"MM");
    const std::vector<std::string> list = XlsxNumFormatList(wb);
    ASSERT_EQ(list.size(), size_t(xlsx::kFirstCustomNumFormatId) + 1);
    EXPECT_EQ(list[1], "0");
    EXPECT_EQ(list[2], "0.00");
    EXPECT_EQ(list.back(), "yyyy\"-\"mm");
}

// Every part of the package of a small table, in the package's order, as exact text.
TEST(XlsxTableStream, PackageHoldsItsPartsInOrder) {
    const TPackage package = Written({{"Name"}, {"Ann"}}, 1);
    EXPECT_EQ(EntryNames(package.Bytes),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels",
                                        "xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml",
                                        "docProps/core.xml", "xl/worksheets/sheet1.xml"}));
    EXPECT_EQ(Part(package.Bytes, "[Content_Types].xml"), PartXml([](TXmlWriter& xml) { WriteContentTypesPart(xml, 1, true); }));
    EXPECT_EQ(Part(package.Bytes, "_rels/.rels"), PartXml([](TXmlWriter& xml) { WritePackageRelationshipsPart(xml); }));
    EXPECT_EQ(Part(package.Bytes, "xl/_rels/workbook.xml.rels"),
              PartXml([](TXmlWriter& xml) { WriteWorkbookRelationshipsPart(xml, 1, true); }));
    EXPECT_EQ(Part(package.Bytes, "xl/workbook.xml"),
              kDecl + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" +
                  "<fileVersion appName=\"Tessaro Offline\"/><workbookPr defaultThemeVersion=\"124226\"/>"
                  "<bookViews><workbookView xWindow=\"480\" yWindow=\"90\" windowWidth=\"15195\" windowHeight=\"12525\" "
                  "activeTab=\"0\"/></bookViews><sheets><sheet name=\"Contacts\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                  "<calcPr calcId=\"114210\"/></workbook>");
    EXPECT_EQ(Part(package.Bytes, "xl/styles.xml"), StylesXml(kDefaultXf, 1));
    EXPECT_EQ(Part(package.Bytes, "xl/sharedStrings.xml"),
              kDecl + "<sst xmlns=\"" + kMain + "\" count=\"2\" uniqueCount=\"2\">" +
                  "<si><t xml:space=\"preserve\">Name</t></si><si><t xml:space=\"preserve\">Ann</t></si></sst>");
    EXPECT_EQ(Part(package.Bytes, "docProps/core.xml"), PartXml([](TXmlWriter& xml) { WriteCorePropertiesPart(xml); }));
    EXPECT_EQ(Part(package.Bytes, "xl/worksheets/sheet1.xml"),
              SheetXml("A1:A2", "<col min=\"1\" max=\"1\" width=\"13.13\"/>",
                       "<row r=\"1\" spans=\"1:1\"><c r=\"A1\" s=\"0\" t=\"s\"><v>0</v></c></row>"
                       "<row r=\"2\" spans=\"1:1\"><c r=\"A2\" s=\"0\" t=\"s\"><v>1</v></c></row>"));
    EXPECT_TRUE(package.Warnings.empty());

    // Every entry: deflated or stored as it fits, made by 0x1314, attributes 0x81E40000.
    TStreamUnzipper unzipper(package.Bytes);
    unzipper.Examine();
    for (const auto& e : unzipper.Entries) {
        EXPECT_EQ(e.OS, 19);
        EXPECT_EQ(e.Attributes, 0x81E40000u);
    }
}

// A table without columns declares its first cell and one empty row; without any text it has no
// shared strings, and neither part names them.
TEST(XlsxTableStream, TablesWithoutTextHaveNoSharedStrings) {
    for (const auto& [rows, columns] : std::vector<std::pair<TRows, uint32_t>>{{{{}, {}, {}}, 0}, {{{"", ""}, {"", ""}}, 2}}) {
        const TPackage package = Written(rows, columns);
        EXPECT_EQ(EntryNames(package.Bytes),
                  (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels",
                                            "xl/workbook.xml", "xl/styles.xml", "docProps/core.xml",
                                            "xl/worksheets/sheet1.xml"}));
        EXPECT_EQ(Part(package.Bytes, "xl/_rels/workbook.xml.rels").find("sharedStrings"), std::string::npos);
        EXPECT_EQ(Part(package.Bytes, "[Content_Types].xml").find("sharedStrings"), std::string::npos);
    }
    EXPECT_EQ(Part(Written({{}, {}, {}}, 0).Bytes, "xl/worksheets/sheet1.xml"),
              SheetXml("A1", "<col min=\"1\" max=\"1\" width=\"13.13\"/>", "<row r=\"1\" spans=\"1:1\"></row>"));
}

// Exactly what the parts of a small table hold, so that a change to both writers at once shows too.
TEST(XlsxTableStream, SheetAndSharedStrings) {
    const TPackage package = Written({{"Name", "Note"}, {"Ann", "a\nb"}, {"", "Bob & Co"}}, 2);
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

TEST(XlsxTableStream, TextCellsEscapingWrapAndRepeats) {
    const std::vector<std::string> texts = {"a<b", "5%", "Tom & Jerry", "x &amp; y", "bad\x01" "char",
                                            "line1\nline2", "same", "same", "Иван \"Ваня\" O'Neil"};
    TRows rows;
    for (const std::string& text : texts) rows.push_back({text});
    const TPackage package = Written(rows, 1);
    const std::string sst = Part(package.Bytes, "xl/sharedStrings.xml");
    const std::vector<std::string> items = {"a&lt;b", "5&#37;", "Tom &amp; Jerry", "x &amp;amp; y", "bad_x0001_char",
                                            "line1\nline2", "same", "same", "Иван &quot;Ваня&quot; O&apos;Neil"};
    std::string expected = kDecl + "<sst xmlns=\"" + kMain + "\" count=\"9\" uniqueCount=\"9\">";
    for (const std::string& item : items) expected += "<si><t xml:space=\"preserve\">" + item + "</t></si>";
    EXPECT_EQ(sst, expected + "</sst>");
    EXPECT_TRUE(package.Warnings.empty());  // the control character is kept, escaped

    const std::string sheet = Part(package.Bytes, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<c r=\"A6\" s=\"1\" t=\"s\"><v>5</v></c>"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"A7\" s=\"0\" t=\"s\"><v>6</v></c>"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"A8\" s=\"0\" t=\"s\"><v>7</v></c>"), std::string::npos);
    EXPECT_EQ(Part(package.Bytes, "xl/styles.xml"), StylesXml(kDefaultXf + kWrapXf, 2));
}

// Text that XML 1.0 cannot hold as characters, and literal escapes, in the shared-string items.
TEST(XlsxTableStream, TextOutsideXmlIsWrittenAsEscapes) {
    struct TCase {
        const char* what;
        std::string text;
        std::string item;   // the text of the <t> element
        bool logged;        // "Invalid character(s)" recorded: the text cannot read back exactly
    };
    const std::vector<TCase> cases = {
        {"controls other than TAB and LF; CR as a reference", std::string("a\x01" "b\x1F\x7F\t\r\n", 8), "a_x0001_b_x001F_\x7F\t&#13;\n", false},
        {"NUL", std::string("a\0b", 3), "a_x0000_b", false},
        {"U+FFFE and U+FFFF", "x\xEF\xBF\xBEy\xEF\xBF\xBF", "x_xFFFE_y_xFFFF_", false},
        {"U+FFFD stays", "\xEF\xBF\xBD", "\xEF\xBF\xBD", false},
        {"lone surrogates", "\xED\xA0\x80-\xED\xBF\xBF", "_xD800_-_xDFFF_", false},
        {"a literal escape", "_x000D_ and _xabcd_", "_x005F_x000D_ and _x005F_xabcd_", false},
        {"almost escapes stay", "_x12G4_ _x123_ x0041_ _X0041_ __", "_x12G4_ _x123_ x0041_ _X0041_ __", false},
        {"escape next to escape", "_x0041__x0042_", "_x005F_x0041__x005F_x0042_", false},
        {"bytes that are no UTF-8", "ok\xFF\xC3(", "ok_x00FF__x00C3_(", true},
        {"a cut sequence at the end", "\xD0\x98\xD0", "\xD0\x98_x00D0_", true},
        {"escapes beside XML specials", "<\x02&_x0000_>", "&lt;_x0002_&amp;_x005F_x0000_&gt;", false},
        {"four-byte characters stay", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TPackage package = Written({{c.text}}, 1);
        const std::string sst = Part(package.Bytes, "xl/sharedStrings.xml");
        EXPECT_EQ(sst, kDecl + "<sst xmlns=\"" + kMain + "\" count=\"1\" uniqueCount=\"1\"><si><t xml:space=\"preserve\">" +
                           c.item + "</t></si></sst>");
        EXPECT_EQ(package.Warnings, c.logged ? std::vector<std::string>{"Invalid character(s) in cell A1."}
                                          : std::vector<std::string>{});
    }
}

// What the escapes are for: every text the converter can hold reads back exactly. Skipped while the
// reader does not decode escapes yet.
TEST(XlsxTableStream, EscapedTextReadsBackUnchanged) {
    const std::vector<std::string> texts = {std::string("a\x01" "b\0c", 5), "x\xEF\xBF\xBEy\xEF\xBF\xBF",
                                            "_x000D_ and _x005F_", "_x0041__x0042_", "tab\there\r\nand & < % _x_"};
    TRows rows;
    for (const std::string& text : texts) rows.push_back({text});
    const TPackage package = Written(rows, 1);
    RegisterSpreadFormats();
    TsWorkbook read;
    read.ReadFromStream(package.Bytes, sfidOOXML);
    TsWorksheet* sheet = read.GetWorksheetByIndex(0);
    ASSERT_NE(sheet, nullptr);
    // Without any escape a CR, which XML readers would turn into LF, already comes back.
    ASSERT_NE(sheet->FindCell(4, 0), nullptr);
    EXPECT_EQ(sheet->FindCell(4, 0)->TextValue(), texts[4]);
    const TCell* probe = sheet->FindCell(2, 0);
    ASSERT_NE(probe, nullptr);
    if (probe->TextValue() == "_x005F_x000D_ and _x005F_x005F_") GTEST_SKIP() << "the reader keeps escapes as text";
    for (size_t i = 0; i < texts.size(); ++i) {
        const TCell* cell = sheet->FindCell(static_cast<uint32_t>(i), 0);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->TextValue(), texts[i]) << i;
    }
}

// A text too long for a cell is cut, never in the middle of a character, and the cut is logged; so
// is every text holding bytes that are no UTF-8, up to what the log lists.
TEST(XlsxTableStream, LongTextsAndBadBytesAreLogged) {
    TPackage package = Written({{"", ""}, {"", ""}, {"", std::string(40000, 'x')}}, 2);
    EXPECT_NE(Part(package.Bytes, "xl/sharedStrings.xml").find("<t xml:space=\"preserve\">" + std::string(32767, 'x') + "</t>"),
              std::string::npos);
    EXPECT_EQ(package.Warnings,
              std::vector<std::string>{"Text value exceeds the 32767 character limit in cell B3 and has been truncated."});

    package = Written({{"x" + Repeat("\xD0\x96", 20000)}}, 1);
    EXPECT_NE(Part(package.Bytes, "xl/sharedStrings.xml").find("<t xml:space=\"preserve\">x" + Repeat("\xD0\x96", 16383) + "</t>"),
              std::string::npos);
    EXPECT_EQ(package.Warnings.size(), 1u);

    TRows bad = {{"FN"}};
    for (int i = 0; i < 130; ++i) bad.push_back({"bad\xFF" + std::to_string(i)});
    package = Written(bad, 1);
    ASSERT_EQ(package.Warnings.size(), TsWorkbook::kMaxErrorLines + 1);
    EXPECT_EQ(package.Warnings.front(), "Invalid character(s) in cell A2.");
}

// A name longer than a sheet name may be is refused before anything is written.
TEST(XlsxTableStream, SheetNameLongerThanASheetHolds) {
    const std::string name(32, 'x');
    try {
        TXlsxTableStream stream(name, 1, 1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File cannot be written because the name of worksheet \"" + name + "\" is too long (max 31 characters).");
    }
    TXlsxTableStream fits("Имя листа на 31 символ ровно...", 1, 1);  // 31 characters, more bytes
}

// A string's text: XML specials and CR as references, other controls, U+FFFF and bytes of no
// UTF-8 sequence as "_xHHHH_", and an underscore only where it would start such an escape.
TEST(XlsxXmlText, XStringEscaping) {
    const struct {
        std::string Text;
        std::string Written;
        bool Exact;
    } cases[] = {
        {"a&b<c>d\"e'f%g", "a&amp;b&lt;c&gt;d&quot;e&apos;f&#37;g", true},
        {"a\r\nb\tc", "a&#13;\nb\tc", true},
        {std::string("x\x01y\0z", 5), "x_x0001_y_x0000_z", true},
        {"_x0041_ _x004_ _y", "_x005F_x0041_ _x004_ _y", true},
        {"\xEF\xBF\xBF \xD0\x9F", "_xFFFF_ \xD0\x9F", true},
        {"a\xFF" "b", "a_x00FF_b", false},
    };
    for (const auto& c : cases) {
        std::string out = "<";
        EXPECT_EQ(AppendXStringText(out, c.Text), c.Exact) << c.Written;
        EXPECT_EQ(out, "<" + c.Written);
    }
}

TEST(XlsxXmlText, EscapingAndCellNames) {
    EXPECT_EQ(XmlText("a\r\nb", true), "a&#13;&#10;b");
    EXPECT_EQ(XmlText("a\r\nb", false), "a\r\nb");
    EXPECT_EQ(XmlText("&lt; &#37;"), "&amp;lt; &amp;#37;");  // text that looks escaped stays text
    EXPECT_EQ(XmlText("Привет <b>"), "Привет &lt;b&gt;");
    EXPECT_EQ(GetCellString(0, 0), "A1");
    EXPECT_EQ(GetCellString(99, 26), "AA100");
    EXPECT_EQ(GetCellString(1048575, 16383), "XFD1048576");
    uint32_t r = 0, c = 0;
    EXPECT_TRUE(ParseCellString("$XFD$1048576", r, c));
    EXPECT_EQ(r, 1048575u);
    EXPECT_EQ(c, 16383u);
    EXPECT_FALSE(ParseCellString("A0", r, c));
    EXPECT_FALSE(ParseCellString("12", r, c));
    EXPECT_FALSE(ParseCellString("B2x", r, c));
    EXPECT_TRUE(ParseCellString("aB12", r, c));  // letters in either case
    EXPECT_EQ(r, 11u);
    EXPECT_EQ(c, 27u);
    for (const char* bad : {"", "$", "A", "@1", "[1", "`1", "{1", "A$", "A-1", "A 1", "AAAAAAAAA1", "A99999999999"})
        EXPECT_FALSE(ParseCellString(bad, r, c)) << bad;
}

}  // namespace
