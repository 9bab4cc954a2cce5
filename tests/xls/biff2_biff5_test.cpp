// The BIFF2 and BIFF5 readers on hand-built files.
#include <gtest/gtest.h>

#include "tests/xls/xls_test_support.h"

using namespace bifftest;
using namespace xlstest;

namespace {

std::string Attr(uint8_t xf) { return U8(xf) + U8(0) + U8(0); }
std::string Cell2(uint16_t row, uint16_t col, uint8_t xf) { return U16(row) + U16(col) + Attr(xf); }
std::string Str8(std::string_view bytes) { return U8(static_cast<uint8_t>(bytes.size())) + std::string(bytes); }

// BIFF2 globals: a font, the formats General, 0.00 and dd/mm/yyyy and an XF for each.
Records Biff2Head() {
    Records r;
    r.Add(0x0009, U16(2) + U16(0x10));
    r.Add(0x0031, U16(200) + U16(0) + Str8("Arial"));
    r.Add(0x001E, Str8("General")).Add(0x001E, Str8("0.00")).Add(0x001E, Str8("dd/mm/yyyy"));
    for (uint8_t f = 0; f < 3; ++f) r.Add(0x0043, U8(0) + U8(0) + U8(f) + U8(0));
    return r;
}

}  // namespace

TEST(Biff2, CellsFormatsAndOneSheet) {
    Records r = Biff2Head();
    r.Add(0x0042, U16(1251));
    r.Add(0x0004, Cell2(0, 0, 0) + Str8("\xCF\xF0\xE8\xE2\xE5\xF2"));  // "Привет" in Windows-1251
    r.Add(0x0003, Cell2(1, 0, 2) + F64(45000));                      // NUMBER with a date format
    r.Add(0x0002, Cell2(2, 0, 2) + U16(45000));                      // INTEGER stays a number
    r.Add(0x0003, Cell2(3, 0, 1) + F64(2.5));
    r.Add(0x0005, Cell2(4, 0, 0) + U8(1) + U8(0));
    r.Add(0x0005, Cell2(4, 1, 0) + U8(0x07) + U8(1));
    r.Add(0x0006, Cell2(5, 0, 0) + NonNumberResult(0, 0) + U8(0) + U8(1) + U8(0x1E)).Add(0x0207, Str8("from formula"));
    r.Add(0x0006, Cell2(6, 0, 2) + F64(45000) + U8(0));
    r.Add(0x0001, Cell2(7, 0, 1));
    r.Add(0x0044, U16(1)).Add(0x0003, Cell2(8, 0, 63) + F64(7));  // attribute 63: the IXFE's XF
    r.Add(0x000A, "");
    r.Add(0x0004, Cell2(9, 0, 0) + Str8("after EOF"));
    TsWorkbook wb;
    ReadBytes(wb, "biff2.xls", r.Data());
    EXPECT_EQ(wb.FormatID(), sfidBIFF2);
    ASSERT_EQ(wb.GetWorksheetCount(), 1);
    TsWorksheet* s = wb.GetWorksheetByIndex(0);
    EXPECT_EQ(s->Name(), "Sheet");
    EXPECT_EQ(s->ReadAsText(0, 0), "Привет");
    EXPECT_EQ(s->FindCell(1, 0)->ContentKind, ckDateTime);
    EXPECT_EQ(s->ReadAsText(1, 0), "15-03-2023");
    EXPECT_EQ(s->FindCell(2, 0)->ContentKind, ckNumber);
    EXPECT_EQ(s->ReadAsText(3, 0), "2.50");
    EXPECT_EQ(s->ReadAsText(4, 0), "TRUE");
    EXPECT_EQ(s->ReadAsText(4, 1), "#DIV/0!");
    EXPECT_EQ(s->ReadAsText(5, 0), "from formula");
    EXPECT_EQ(s->FindCell(6, 0)->ContentKind, ckDateTime);
    ASSERT_NE(s->FindCell(7, 0), nullptr);
    EXPECT_EQ(s->FindCell(7, 0)->ContentKind, ckEmpty);
    EXPECT_EQ(s->ReadAsText(8, 0), "7.00");
    EXPECT_EQ(s->FindCell(9, 0), nullptr);
    EXPECT_TRUE(wb.ErrorLog().empty());
}

TEST(Biff2, HeaderVariantsAndFailures) {
    // A stream starting with a BIFF5/BIFF8 BOF id is read with BIFF2 layouts, with a log line.
    Records bare;
    bare.Add(0x0809, BofPayload(0x10)).Add(0x0004, Cell2(0, 0, 0) + Str8("x")).Add(0x000A, "");
    TsWorkbook wb;
    ReadBytes(wb, "bare.xls", bare.Data());
    EXPECT_EQ(wb.FormatID(), sfidBIFF2);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), "x");
    ASSERT_EQ(wb.ErrorLog().size(), 1u);
    EXPECT_EQ(wb.ErrorLog()[0], "Incorrect file header.");

    // An INTEGER record that ends the stream reads its 9 bytes and nothing more.
    Records tail = Biff2Head();
    tail.Add(0x0002, Cell2(0, 0, 0) + U16(42));
    ReadBytes(wb, "tail.xls", tail.Data());
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), "42");

    Records biff3;
    biff3.Add(0x0209, U16(0) + U16(0x10) + U16(0));
    TsWorkbook failing;
    EXPECT_EQ(ErrorOf([&] { ReadBytes(failing, "bad2.xls", biff3.Data(), sfidBIFF2); }), "BOF record not found.");
}

// IXFE gives the XF of cells whose attribute says 63; an XF index past the XF list, an XF naming a
// font or a number format the file never defined: the cell reads with the default format (or the
// XF without that part) and the log says what was wrong, once per missing XF index.
TEST(Biff2, IxfeAndReferencesPastTheLists) {
    Records r = Biff2Head();  // XFs 0-2: General, 0.00, dd/mm/yyyy
    for (int i = 3; i < 70; ++i) r.Add(0x0043, U8(0) + U8(0) + U8(i == 66 ? 2 : 1) + U8(0));
    r.Add(0x0043, U8(7) + U8(0) + U8(1) + U8(0));  // XF 70: font 7 does not exist
    r.Add(0x0043, U8(0) + U8(0) + U8(9) + U8(0));  // XF 71: format 9 does not exist
    r.Add(0x0044, U16(66)).Add(0x0003, Cell2(0, 0, 63) + F64(45000));   // XF 66: a date
    r.Add(0x0044, U16(69)).Add(0x0003, Cell2(1, 0, 63) + F64(2.5));     // XF 69: 0.00
    r.Add(0x0044, U16(70)).Add(0x0003, Cell2(2, 0, 63) + F64(2.5));     // 0.00, default font
    r.Add(0x0044, U16(71)).Add(0x0003, Cell2(3, 0, 63) + F64(2.5));     // General
    r.Add(0x0044, U16(300)).Add(0x0003, Cell2(4, 0, 63) + F64(45000));  // no XF 300
    r.Add(0x0004, Cell2(5, 0, 63) + Str8("text"));                      // still XF 300
    r.Add(0x000A, "");
    TsWorkbook wb;
    ReadBytes(wb, "ixfe.xls", r.Data());
    TsWorksheet* s = wb.GetWorksheetByIndex(0);
    const std::vector<std::string> texts = {"15-03-2023", "2.50", "2.50", "2.5", "45000", "text"};
    for (uint32_t row = 0; row < texts.size(); ++row) EXPECT_EQ(s->ReadAsText(row, 0), texts[row]) << row;
    EXPECT_EQ(s->FindCell(4, 0)->FormatIndex, 0);
    EXPECT_EQ(wb.ErrorLog(), (std::vector<std::string>{
                                 "Font 7 is not defined in the file; the default font is used.",
                                 "XF 71 refers to number format 9, which the file does not define; it is read as General.",
                                 "XF index 300 does not exist; the default format is used.",
                             }));
}

TEST(Biff5, CodePageStringsAndDetection) {
    auto stream = [](bool withCodePage) {
        Records g;
        g.Add(0x0809, U16(0x0500) + U16(5) + U32(0));
        if (withCodePage) g.Add(kCodePage, U16(1251));
        g.Add(kFont, U16(200) + U16(0) + U16(0x7FFF) + U16(400) + U16(0) + U8(0) + U8(0) + U8(0) + U8(0) + Str8("Arial"));
        g.Add(kFormat, U16(164) + Str8("0.0"));
        g.Add(kXF, U16(0) + U16(0) + std::string(12, '\0')).Add(kXF, U16(0) + U16(164) + std::string(12, '\0'));
        g.Add(kBoundSheet, U32(0) + U8(0) + U8(0) + Str8("\xCB\xE8\xF1\xF2"));  // "Лист"
        g.Add(kBoundSheet, U32(0) + U8(1) + U8(0) + Str8("Hidden"));
        g.Add(kEOF, "");
        Records s;
        s.Add(0x0809, U16(0x0500) + U16(0x10) + U32(0));
        s.Add(kLabel, Cell(0, 0, 0) + U16(6) + "\xC8\xE2\xE0\xED\xEE\xE2");  // "Иванов"
        s.Add(kRString, Cell(1, 0, 0) + U16(4) + "caf\xE9" + U8(1) + U8(0) + U8(0));
        s.Add(kNumber, Cell(2, 0, 1) + F64(2));
        s.Add(kFormula, FormulaPayload(3, 0, 0, NonNumberResult(0, 0))).Add(kString, U16(3) + "\xC4\xE0!");
        s.Add(kEOF, "");
        return g.Data() + s.Data();
    };
    TsWorkbook wb;
    ReadBytes(wb, "b5.xls", CompoundFile("Book", stream(true)));
    EXPECT_EQ(wb.FormatID(), sfidBIFF5);
    ASSERT_EQ(wb.GetWorksheetCount(), 2);
    TsWorksheet* s = wb.GetWorksheetByIndex(0);
    EXPECT_EQ(s->Name(), "Лист");
    EXPECT_TRUE(wb.GetWorksheetByIndex(1)->IsHidden());
    EXPECT_EQ(s->ReadAsText(0, 0), "Иванов");
    EXPECT_EQ(s->ReadAsText(1, 0), "cafй");  // 0xE9 is the Cyrillic й in Windows-1251
    EXPECT_EQ(s->ReadAsText(2, 0), "2.0");
    EXPECT_EQ(s->ReadAsText(3, 0), "Да!");

    // Without a CODEPAGE record bytes that are not UTF-8 are read as Windows-1252.
    ReadBytes(wb, "b5.xls", CompoundFile("Book", stream(false)));
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(1, 0), "café");
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "Ëèñò");

    // A compound document with both streams is read through its BIFF8 stream, which holds every
    // character (the BIFF5 stream only those of its code page).
    std::string both = cfbtest::Build({{"Book", stream(true)}, {"Workbook", Biff8Stream({{"B8", {}}})}}).File;
    EXPECT_EQ(TsWorkbook::GetFormatFromFileHeader(std::string_view(both)), (TsSpreadFormatIDArray{sfidBIFF8}));
    ReadBytes(wb, "both.xls", both);
    EXPECT_EQ(wb.FormatID(), sfidBIFF8);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "B8");
}

TEST(Biff2, LayoutRecords) {
    Records r = Biff2Head();
    r.Add(0x0025, U16(400));                                  // default row height 20 pt
    r.Add(0x0024, U8(1) + U8(2) + U16(30 * 256));             // columns 1-2: 30 characters
    r.Add(0x0020, U16(5) + U16(7) + U8(0) + U8(1) + U8(0));   // columns 5-6: format "0.00"
    r.Add(0x0008, U16(4) + U16(0) + U16(1) + U16(500) + U16(0) + U8(1) + U8(0) + U8(2) + U8(0) +
                      U16(0) + U16(2));                         // row 4: 25 pt, XF 2
    r.Add(0x0008, U16(6) + U16(0) + U16(1) + U16(400) + U16(0) + U8(0));  // default height, short
    r.Add(0x0003, Cell2(0, 0, 0) + F64(1));
    r.Add(0x000A, "");
    TsWorkbook wb;
    ReadBytes(wb, "layout.xls", r.Data());
    TsWorksheet* s = wb.GetWorksheetByIndex(0);
    EXPECT_NEAR(s->DefaultRowHeight, 20 * 25.4 / 72, 1e-3);
    for (uint32_t c : {1u, 2u}) {
        ASSERT_NE(s->FindCol(c), nullptr);
        EXPECT_EQ(s->FindCol(c)->SizeType, cwtCustom);
    }
    for (uint32_t c : {5u, 6u}) {
        ASSERT_NE(s->FindCol(c), nullptr);
        EXPECT_GT(s->FindCol(c)->FormatIndex, 0);
    }
    EXPECT_EQ(s->FindCol(7), nullptr);
    const TRow* row = s->FindRow(4);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->SizeType, rhtCustom);
    EXPECT_GT(row->FormatIndex, 0);
    EXPECT_EQ(s->FindRow(6), nullptr);
}
