// The BIFF3 and BIFF4 readers on hand-built streams, and the record bounds every BIFF reader keeps.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/xls/xls_test_support.h"

using namespace bifftest;
using namespace xlstest;

namespace {

std::string Str8(std::string_view bytes) { return U8(static_cast<uint8_t>(bytes.size())) + std::string(bytes); }
std::string Str16(std::string_view bytes) { return U16(static_cast<uint16_t>(bytes.size())) + std::string(bytes); }

// Record ids and layouts of one version: BIFF3 numbers its FORMAT records in file order, BIFF4
// gives each an index.
struct Version {
    int Number;
    uint16_t Bof, Format, XF, Formula;
    TsSpreadFormatID Id;
};
const Version kBiff3{3, 0x0209, 0x001E, 0x0243, 0x0206, sfidBIFF3};
const Version kBiff4{4, 0x0409, 0x041E, 0x0443, 0x0406, sfidBIFF4};

std::string Bof(const Version& v, uint16_t type) { return U16(v.Bof) + U16(6) + U16(0) + U16(type) + U16(0); }

// FONT, FORMAT records for `formats` and one XF per format (XF k uses format k).
Records Formatting(const Version& v, const std::vector<std::string>& formats) {
    Records r;
    r.Add(0x0231, U16(200) + U16(0) + U16(0x7FFF) + Str8("Arial"));
    for (size_t i = 0; i < formats.size(); ++i)
        r.Add(v.Format, (v.Number == 4 ? U16(static_cast<uint16_t>(i)) : "") + Str8(formats[i]));
    for (size_t i = 0; i < formats.size(); ++i) r.Add(v.XF, U8(0) + U8(static_cast<uint8_t>(i)) + std::string(10, '\0'));
    return r;
}

std::string SheetStream(const Version& v, const Records& body) {
    Records r;
    r.Raw(Bof(v, 0x0010)).Append(body).Add(kEOF, "");
    return r.Data();
}

std::string Formula(const Version& v, uint16_t row, uint16_t col, uint16_t xf, const std::string& result) {
    return U16(v.Formula) + U16(21) + Cell(row, col, xf) + result + U16(0) + U16(3) + U8(0x1E) + U16(1);
}

}  // namespace

// Every cell record of a worksheet, read the same way by both versions, from a bare stream and
// from the "Book" or "Workbook" stream of a compound document.
TEST(Biff34, WorksheetCellsInEveryContainer) {
    for (const Version& v : {kBiff3, kBiff4}) {
        Records body = Formatting(v, {"General", "0.00", "DD.MM.YYYY"});
        body.Add(kCodePage, U16(1251));
        body.Add(kLabel, Cell(0, 0, 0) + Str16("\xC8\xEC\xFF"));               // "Имя" in Windows-1251
        body.Add(kNumber, Cell(1, 0, 2) + F64(45000));                          // a date
        body.Add(kRK, Cell(1, 1, 1) + U32((7u << 2) | 2));                      // 7, format 0.00
        body.Add(kBoolErr, Cell(1, 2, 0) + U8(0x07) + U8(1));
        body.Add(kBlank, Cell(1, 3, 1));
        body.Raw(Formula(v, 2, 0, 1, F64(2.5)));
        body.Raw(Formula(v, 2, 1, 0, NonNumberResult(0, 0))).Add(kString, Str16("text result"));
        body.Raw(Formula(v, 2, 2, 0, NonNumberResult(1, 1)));
        body.Add(kRow, U16(5) + U16(0) + U16(1) + U16(600) + U16(0) + U16(0) + U32(0x40));  // 30 pt
        const std::string stream = SheetStream(v, body);
        const std::vector<std::vector<std::string>> want = {
            {"Имя", "", "", ""}, {"15.03.2023", "7.00", "#DIV/0!", ""}, {"2.50", "text result", "TRUE", ""},
            {"", "", "", ""},    {"", "", "", ""},                      {"", "", "", ""}};
        struct {
            const char* container;
            std::string file;
        } files[] = {{"bare stream", stream},
                     {"Book stream", CompoundFile("Book", stream)},
                     {"Workbook stream", CompoundFile("Workbook", stream)}};
        RegisterSpreadFormats();
        for (const auto& f : files) {
            SCOPED_TRACE(std::string("BIFF") + std::to_string(v.Number) + ", " + f.container);
            const TsSpreadFormatIDArray ids = TsWorkbook::GetFormatFromFileHeader(std::string_view(f.file));
            EXPECT_NE(std::find(ids.begin(), ids.end(), v.Id), ids.end());
            TsWorkbook wb;
            ReadBytes(wb, "biff34.xls", f.file);
            EXPECT_EQ(wb.FormatID(), v.Id);
            ASSERT_EQ(wb.GetWorksheetCount(), 1);
            TsWorksheet* s = wb.GetWorksheetByIndex(0);
            EXPECT_EQ(s->Name(), "Sheet");
            EXPECT_EQ(SheetTexts(s), want);
            EXPECT_EQ(s->FindCell(1, 0)->ContentKind, ckDateTime);
            ASSERT_NE(s->FindRow(5), nullptr);
            EXPECT_NEAR(s->FindRow(5)->Height, 30 * 25.4 / 72, 1e-3);
            EXPECT_TRUE(wb.ErrorLog().empty());
        }
    }
}

// A BIFF4 workbook: the globals, then each sheet after its SHEETHDR. A sheet that brings its own
// formatting records uses them; one without keeps those read before it.
TEST(Biff34, Biff4WorkbookSheetsInOrderWithTheirOwnFormats) {
    const Version& v = kBiff4;
    Records first = Formatting(v, {"General", "0.00"});
    first.Add(kNumber, Cell(0, 0, 1) + F64(1.5));
    Records second = Formatting(v, {"General", "DD.MM.YYYY", "0.0"});
    second.Add(kNumber, Cell(0, 0, 1) + F64(45000)).Add(kNumber, Cell(0, 1, 2) + F64(1.5));
    Records third;  // no formatting records of its own
    third.Add(kNumber, Cell(0, 0, 2) + F64(1.5));
    Records stream;
    stream.Raw(Bof(v, 0x0100)).Add(0x008E, U32(0)).Add(kEOF, "");
    stream.Add(0x008F, U32(0) + Str8("One")).Raw(SheetStream(v, first));
    stream.Add(0x008F, U32(0) + Str8("Two")).Raw(SheetStream(v, second));
    stream.Raw(SheetStream(v, third));  // without a SHEETHDR
    TsWorkbook wb;
    ReadBytes(wb, "book4.xls", stream.Data());
    EXPECT_EQ(wb.FormatID(), sfidBIFF4);
    ASSERT_EQ(wb.GetWorksheetCount(), 3);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "One");
    EXPECT_EQ(wb.GetWorksheetByIndex(1)->Name(), "Two");
    EXPECT_EQ(wb.GetWorksheetByIndex(2)->Name(), "Sheet3");
    EXPECT_EQ(SheetTexts(wb.GetWorksheetByIndex(0)), (std::vector<std::vector<std::string>>{{"1.50"}}));
    EXPECT_EQ(SheetTexts(wb.GetWorksheetByIndex(1)), (std::vector<std::vector<std::string>>{{"15.03.2023", "1.5"}}));
    EXPECT_EQ(SheetTexts(wb.GetWorksheetByIndex(2)), (std::vector<std::vector<std::string>>{{"1.5"}}));

    // Names listed in the globals name the substreams without a SHEETHDR, in order.
    Records listed;
    listed.Raw(Bof(v, 0x0100));
    listed.Add(0x008F, U32(0) + U8(0) + U8(0) + Str8("Listed")).Add(kBoundSheet, U32(0) + U8(1) + U8(0) + Str8("Hid"));
    listed.Add(kEOF, "").Raw(SheetStream(v, first)).Raw(SheetStream(v, third));
    listed.Add(0x008F, U32(0) + Str8("Own")).Raw(SheetStream(v, third)).Raw(SheetStream(v, third));
    ReadBytes(wb, "listed4.xls", listed.Data());
    ASSERT_EQ(wb.GetWorksheetCount(), 4);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "Listed");
    EXPECT_EQ(wb.GetWorksheetByIndex(1)->Name(), "Hid");
    EXPECT_TRUE(wb.GetWorksheetByIndex(1)->IsHidden());
    EXPECT_EQ(wb.GetWorksheetByIndex(2)->Name(), "Own");
    EXPECT_EQ(wb.GetWorksheetByIndex(3)->Name(), "Sheet4");
}

// What the two readers refuse, and what they read past with a log line.
TEST(Biff34, RefusalsAndLoggedProblems) {
    Records xfPastFormats = Formatting(kBiff4, {"General"});
    xfPastFormats.Add(kBiff4.XF, U8(0) + U8(200) + std::string(10, '\0'));
    xfPastFormats.Add(kNumber, Cell(0, 0, 1) + F64(2.5)).Add(kNumber, Cell(0, 1, 9) + F64(3));
    Records otherVersion = Formatting(kBiff3, {"General", "0.00"});
    otherVersion.Add(kBiff4.XF, U8(0) + U8(1) + std::string(10, '\0'));  // a BIFF4 XF: not BIFF3's
    otherVersion.Add(kNumber, Cell(0, 0, 2) + F64(2.5));
    struct {
        const char* what;
        TsSpreadFormatID reader;
        std::string file;
        std::string error;                  // "" = read
        std::vector<std::string> texts;     // row 0 when read
        std::vector<std::string> log;
    } cases[] = {
        {"format index past the list", sfidBIFF4, SheetStream(kBiff4, xfPastFormats), "", {"2.5", "3"},
         {"XF 1 refers to number format 200, which the file does not define; it is read as General.",
          "XF index 9 does not exist; the default format is used."}},
        {"another version's record is skipped", sfidBIFF3, SheetStream(kBiff3, otherVersion), "", {"2.5"},
         {"XF index 2 does not exist; the default format is used."}},
        {"FILEPASS", sfidBIFF4, SheetStream(kBiff4, Records().Add(kFilePass, U16(0) + U16(0))), "File is encrypted.", {}, {}},
        {"BIFF3 read as BIFF4", sfidBIFF4, SheetStream(kBiff3, {}), "BOF record not found.", {}, {}},
        {"BIFF4 stream read as BIFF8", sfidBIFF8, CompoundFile("Workbook", SheetStream(kBiff4, {})),
         "BOF record not found.", {}, {}},
        {"compound document without a stream", sfidBIFF3, CompoundFile("Other", SheetStream(kBiff3, {})),
         "the workbook stream is empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TsWorkbook wb;
        EXPECT_EQ(ErrorOf([&] { ReadBytes(wb, "bad34.xls", c.file, c.reader); }), c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(SheetTexts(wb.GetWorksheetByIndex(0)), (std::vector<std::vector<std::string>>{c.texts}));
        EXPECT_EQ(wb.ErrorLog(), c.log);
    }
}

// A record shorter than its fields is skipped (with a log line) in every version; the fields are
// never read on into the next record's header, so the records after it read as they should.
TEST(BiffRecords, RecordShorterThanItsFieldsIsSkipped) {
    const std::string skipped14 = "Record 0x0203 at stream offset %d is shorter than its fields (expected 14 bytes, "
                                  "found 10); it is skipped.";
    Records b8short;  // NUMBER with 10 of its 14 bytes, then a good NUMBER
    b8short.Add(kNumber, Cell(0, 0, 0) + U32(0)).Add(kNumber, Cell(0, 1, 0) + F64(2));
    Records b5;
    b5.Add(kBOF, U16(0x0500) + U16(5) + U32(0)).Add(kBoundSheet, U32(0) + U8(0) + U8(0) + Str8("S")).Add(kEOF, "");
    b5.Add(kBOF, U16(0x0500) + U16(0x10) + U32(0));
    b5.Add(kLabel, Cell(0, 0, 0) + U16(40) + "abc");  // the text's length says 40, the record holds 3
    b5.Add(kLabel, Cell(0, 1, 0) + Str16("2")).Add(kEOF, "");
    Records b2;
    b2.Add(0x0009, U16(2) + U16(0x10));
    b2.Add(0x0003, U16(0) + U16(0) + U8(0) + U8(0) + U8(0) + U32(0));  // NUMBER cut in its double
    b2.Add(0x0004, U16(0) + U16(1) + U8(0) + U8(0) + U8(0) + Str8("2")).Add(kEOF, "");
    Records b4;
    b4.Raw(U16(0x0406) + U16(10) + Cell(0, 0, 0) + U32(0));       // a FORMULA of 10 bytes
    b4.Add(kNumber, Cell(0, 1, 0) + F64(2));
    // The first case's stream offset: globals of Biff8Stream, then the sheet's BOF.
    const std::string stream8 = Biff8Stream({{"S", b8short}});
    const size_t offset8 = stream8.size() - (4 + 10) - (4 + 14) - 4 - (4 + 16);
    std::string firstLine = skipped14;
    firstLine.replace(firstLine.find("%d"), 2, std::to_string(offset8 + 4 + 16));
    struct {
        const char* what;
        TsSpreadFormatID reader;
        std::string file;
        std::string firstLine;  // "" = not compared
    } cases[] = {
        {"BIFF8 NUMBER", sfidBIFF8, CompoundFile("Workbook", stream8), firstLine},
        {"BIFF5 LABEL", sfidBIFF5, CompoundFile("Book", b5.Data()), ""},
        {"BIFF2 NUMBER", sfidBIFF2, b2.Data(), ""},
        {"BIFF4 FORMULA", sfidBIFF4, SheetStream(kBiff4, b4), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TsWorkbook wb;
        ASSERT_EQ(ErrorOf([&] { ReadBytes(wb, "short.xls", c.file, c.reader); }), "");
        TsWorksheet* s = wb.GetWorksheetByIndex(0);
        EXPECT_EQ(s->FindCell(0, 0), nullptr);
        EXPECT_EQ(s->ReadAsText(0, 1), "2");
        ASSERT_FALSE(wb.ErrorLog().empty());
        if (!c.firstLine.empty()) EXPECT_EQ(wb.ErrorLog()[0], c.firstLine);
    }
}

// A damaged file may have a problem on every record: the log lists the first hundred and says
// that more were found.
TEST(BiffRecords, LogListsTheFirstHundredProblems) {
    Records cells;
    for (uint16_t r = 0; r < 150; ++r) cells.Add(kNumber, Cell(r, 0, 0) + U32(0));
    TsWorkbook wb;
    ReadBytes(wb, "many.xls", CompoundFile("Workbook", Biff8Stream({{"S", cells}})));
    ASSERT_EQ(wb.ErrorLog().size(), 101u);
    EXPECT_EQ(wb.ErrorLog().back(), "Further problems in this file are not listed: 50.");
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->GetCellCount(), 0u);
}
