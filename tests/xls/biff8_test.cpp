// The BIFF8 reader and the records every BIFF version shares, on hand-built workbook streams.
#include <gtest/gtest.h>

#include "formats/xls/biff_reader.h"
#include "tests/workbook_file.h"
#include "tests/xls/xls_test_support.h"
#include "workbook/serial_date.h"

using namespace bifftest;
using namespace xlstest;

namespace {

// Reads one sheet of cells (plus optional globals records) as a BIFF8 file; with `keptRows`, as a
// preview of that sheet reads it.
void ReadSheet(TsWorkbook& wb, const Records& cells, const Records& globals = {}, uint32_t keptRows = UNASSIGNED_INDEX) {
    // The request has to be in place before ReadBytes, because it shapes the read itself.
    // UNASSIGNED_INDEX is the "no preview" mark, so a full read leaves the workbook's request as
    // it was.
    if (keptRows != UNASSIGNED_INDEX) wb.SetRequest({.Sheet = 0, .FirstRows = keptRows});
    ReadBytes(wb, "sheet.xls", CompoundFile("Workbook", Biff8Stream({{"Data", cells}}, globals)));
}

// Gives null where the sheet has no cell, which tests use to prove that a record created nothing.
// Test for null before reading a field wherever a cell may be absent.
const TCell* At(TsWorkbook& wb, uint32_t row, uint32_t col, int sheet = 0) {
    return wb.GetWorksheetByIndex(sheet)->FindCell(row, col);
}

std::string Text(TsWorkbook& wb, uint32_t row, uint32_t col, int sheet = 0) {
    return wb.GetWorksheetByIndex(sheet)->ReadAsText(row, col);
}

}  // namespace

TEST(Biff8Cells, NumbersFollowTheirNumberFormat) {
    Records cells;
    // Each row pairs a value with an XF, since the format decides what kind of cell a plain number
    // becomes. The RK in row 6 stores 45000 as an integer: shifted left by two bits, with bit 1
    // set as the integer flag, so it must turn into the same date as the NUMBER in row 0.
    cells.Add(kNumber, Cell(0, 0, xfDayMonthYear) + F64(45000))
        .Add(kNumber, Cell(1, 0, xfShortDate) + F64(45000.5))
        .Add(kNumber, Cell(2, 0, xfText) + F64(1234.5))
        .Add(kNumber, Cell(3, 0, xfInterval) + F64(1.25))
        .Add(kNumber, Cell(4, 0, xfKg) + F64(3))
        .Add(kNumber, Cell(5, 0, 77) + F64(2.5))  // an XF index without a format
        .Add(kRK, Cell(6, 0, xfDayMonthYear) + U32((45000u << 2) | 2));
    // Mode -1 stands for a file without a DATEMODE record, which must read like mode 0, the 1900
    // system. Mode 1 selects the 1904 system.
    for (int mode : {-1, 0, 1}) {
        SCOPED_TRACE(mode);
        Records globals;
        if (mode >= 0) globals.Add(kDateMode, U16(static_cast<uint16_t>(mode)));
        TsWorkbook wb;
        ReadSheet(wb, cells, globals);
        // The 1904 system starts 1462 days later than the 1900 one, so a stored 45000 becomes
        // 46462 when mode is 1. The shift applies to the RK date and to a date with a time part
        // (45000.5 becomes 46462.5) as well.
        const double offset = mode == 1 ? 1462 : 0;
        EXPECT_EQ(At(wb, 0, 0)->ContentKind, ckDateTime);
        EXPECT_DOUBLE_EQ(At(wb, 0, 0)->DateTimeValue, 45000 + offset);
        EXPECT_EQ(At(wb, 1, 0)->ContentKind, ckDateTime);
        EXPECT_DOUBLE_EQ(At(wb, 1, 0)->DateTimeValue, 45000.5 + offset);
        // The text format turns the number itself into a text cell, so the kind changes and not
        // just the display.
        EXPECT_EQ(At(wb, 2, 0)->ContentKind, ckText);
        EXPECT_EQ(Text(wb, 2, 0), "1234.5");
        EXPECT_EQ(At(wb, 3, 0)->ContentKind, ckDateTime);
        EXPECT_DOUBLE_EQ(At(wb, 3, 0)->DateTimeValue, 1.25);  // intervals are never shifted
        EXPECT_EQ(At(wb, 4, 0)->ContentKind, ckNumber);
        EXPECT_EQ(Text(wb, 4, 0), "3.00 kg");
        // XF index 77 does not exist in the file; the number is still kept and shown in the
        // default format.
        EXPECT_EQ(Text(wb, 5, 0), "2.5");
        EXPECT_EQ(At(wb, 6, 0)->ContentKind, ckDateTime);
        EXPECT_DOUBLE_EQ(At(wb, 6, 0)->DateTimeValue, 45000 + offset);
    }
    // 15 March 2023 in the 1900 system ("/" is the date separator, "-").
    TsWorkbook wb;
    ReadSheet(wb, cells);
    EXPECT_EQ(Text(wb, 0, 0), "15-03-2023");
}

// A DATEMODE number other than 0 or 1 is one bad record: skipped with a log line, the date mode
// staying what it was, and the rest of the workbook read.
TEST(Biff8Cells, UnknownDateModeIsSkippedWithAWarning) {
    const std::string skipped = "Unknown date mode number 2; the DATEMODE record is skipped.";
    struct {
        const char* what;
        // In the second case the good record 1 comes first, so the bad 2 after it must not reset
        // the mode: 45000 is then expected as 46462. In the first case nothing was set before, and
        // the value stays 45000.
        std::vector<uint16_t> modes;  // the DATEMODE records of the globals, in order
        double offset;                // of a date's value against the 1900 system
    } cases[] = {{"alone", {2}, 0}, {"after the 1904 system", {1, 2}, 1462}};
    Records cells;
    cells.Add(kNumber, Cell(0, 0, xfDayMonthYear) + F64(45000)).Add(kNumber, Cell(1, 0, xfGeneral) + F64(7));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Records globals;
        for (uint16_t mode : c.modes) globals.Add(kDateMode, U16(mode));
        TsWorkbook wb;
        ASSERT_EQ(ErrorOf([&] { ReadSheet(wb, cells, globals); }), "");
        EXPECT_EQ(At(wb, 0, 0)->ContentKind, ckDateTime);
        EXPECT_DOUBLE_EQ(At(wb, 0, 0)->DateTimeValue, 45000 + c.offset);
        // The plain number behind the date shows that reading went on after the skipped record,
        // and that a date mode does not touch ordinary numbers.
        EXPECT_EQ(Text(wb, 1, 0), "7");
        // Comparing the whole log also proves that the valid DATEMODE record of the second case
        // adds no line.
        EXPECT_EQ(wb.ErrorLog(), std::vector<std::string>{skipped});
    }
}

TEST(Biff8Cells, RKEncodings) {
    // The two low bits of an RK value are flags: bit 0 divides by 100, bit 1 marks a signed 30-bit
    // integer in the upper bits. Without bit 1 the upper 30 bits are the top of a double. So
    // 0x00000006 is 1, 0x00000007 is 1 / 100 = 0.01, 0xFFFFFFFE keeps its sign as -1, and
    // 0x3FF00001 is the double 1.0 divided by 100.
    struct {
        uint32_t rk;
        double value;
    } cases[] = {{0x3FF00000, 1.0}, {0x00000006, 1.0}, {0x00000007, 0.01}, {0xFFFFFFFE, -1.0},
                 {0x3FF00001, 0.01}, {(123456u << 2) | 3, 1234.56}, {0xC0000000 | 0, -2.0}};
    Records cells;
    uint16_t row = 0;
    for (const auto& c : cases) {
        // The decoder is checked directly first, then through RK records below, so a failure shows
        // whether the bit handling or the cell reading is at fault.
        EXPECT_DOUBLE_EQ(TsSpreadBIFFReader::DecodeRKValue(c.rk), c.value) << std::hex << c.rk;
        cells.Add(kRK, Cell(row++, 1, xfGeneral) + U32(c.rk));
    }
    TsWorkbook wb;
    ReadSheet(wb, cells);
    // By now row equals the number of cases, and the row of a cell is the index of its case.
    for (uint16_t r = 0; r < row; ++r) {
        ASSERT_EQ(At(wb, r, 1)->ContentKind, ckNumber);
        EXPECT_DOUBLE_EQ(At(wb, r, 1)->NumberValue, cases[r].value);
    }
}

TEST(Biff8Cells, MulRKAndMulBlankFillConsecutiveColumns) {
    Records cells;
    // MULRK holds the row, the first column, then one XF index and RK value per cell, and the last
    // column at the end. Here row 3 gets columns 2 to 4 as 1.0, the date 45000 and 1 with the kg
    // format.
    cells.Add(kMulRK, U16(3) + U16(2) + U16(xfGeneral) + U32(0x3FF00000) + U16(xfDayMonthYear) +
                          U32((45000u << 2) | 2) + U16(xfKg) + U32(0x00000006) + U16(4));
    // MULBLANK has the same frame with just XF indexes between the columns: row 5, columns 1 and
    // 2.
    cells.Add(kMulBlank, U16(5) + U16(1) + U16(xfKg) + U16(xfGeneral) + U16(2));
    TsWorkbook wb;
    ReadSheet(wb, cells);
    // Columns 1 and 5 lie just outside the range 2 to 4. A cell there would mean that the column
    // count is off by one or that the trailing last column was taken for another cell.
    EXPECT_EQ(At(wb, 3, 1), nullptr);
    EXPECT_EQ(At(wb, 3, 2)->ContentKind, ckNumber);
    EXPECT_EQ(At(wb, 3, 3)->ContentKind, ckDateTime);
    EXPECT_EQ(Text(wb, 3, 4), "1.00 kg");
    EXPECT_EQ(At(wb, 3, 5), nullptr);
    ASSERT_NE(At(wb, 5, 1), nullptr);
    ASSERT_NE(At(wb, 5, 2), nullptr);
    EXPECT_EQ(At(wb, 5, 1)->ContentKind, ckEmpty);
    // Different format indexes show that each blank took its own XF from the list, not the first
    // one for both.
    EXPECT_NE(At(wb, 5, 1)->FormatIndex, At(wb, 5, 2)->FormatIndex);
    EXPECT_EQ(At(wb, 5, 3), nullptr);
}

TEST(Biff8Cells, BoolErrAndFormulaResults) {
    // The flag says how to read the value: 0 is a boolean, 1 an error code. The unknown code 0x99
    // falls back to "#N/A", and the unknown flag 2 gives a cell without text.
    struct {
        uint8_t value, flag;
        const char* text;
    } boolErr[] = {{1, 0, "TRUE"}, {0, 0, "FALSE"}, {0x00, 1, "#NULL!"}, {0x07, 1, "#DIV/0!"},
                   {0x0F, 1, "#VALUE!"}, {0x17, 1, "#REF!"}, {0x1D, 1, "#NAME?"}, {0x24, 1, "#NUM!"},
                   {0x2A, 1, "#N/A"}, {0x99, 1, "#N/A"}, {1, 2, ""}};
    Records cells;
    uint16_t row = 0;
    for (const auto& c : boolErr) cells.Add(kBoolErr, Cell(row++, 0, 0) + U8(c.value) + U8(c.flag));
    // The first argument of NonNumberResult is the result's type: 0 text, 1 boolean, 2 error, 3
    // empty. A text result is not in the FORMULA record but in the STRING record after it, so the
    // two must stay adjacent here.
    cells.Add(kFormula, FormulaPayload(0, 1, 0, NonNumberResult(0, 0))).Add(kString, XLString16("abc"));
    cells.Add(kFormula, FormulaPayload(1, 1, 0, NonNumberResult(0, 0))).Add(kString, XLString16(""));
    cells.Add(kFormula, FormulaPayload(2, 1, 0, NonNumberResult(1, 1)));
    cells.Add(kFormula, FormulaPayload(3, 1, 0, NonNumberResult(1, 0)));
    cells.Add(kFormula, FormulaPayload(4, 1, 0, NonNumberResult(2, 0x07)));
    // 0x42 is not a known error code; formulas must fall back to "#N/A" just as BOOLERR cells do.
    cells.Add(kFormula, FormulaPayload(5, 1, 0, NonNumberResult(2, 0x42)));
    cells.Add(kFormula, FormulaPayload(6, 1, 0, NonNumberResult(3, 0)));
    cells.Add(kFormula, FormulaPayload(7, 1, xfDayMonthYear, F64(45000)));
    cells.Add(kFormula, FormulaPayload(8, 1, 0, F64(3)));
    // The record after this formula is a NUMBER for another row, so the reader must leave the
    // formula's cell empty and not wait for a text or take one from elsewhere.
    cells.Add(kFormula, FormulaPayload(9, 1, 0, NonNumberResult(0, 0)));  // no STRING follows
    cells.Add(kNumber, Cell(10, 1, 0) + F64(1));
    TsWorkbook wb;
    ReadSheet(wb, cells);
    for (uint16_t r = 0; r < row; ++r) EXPECT_EQ(Text(wb, r, 0), boolErr[r].text) << r;
    EXPECT_EQ(At(wb, 0, 1)->ContentKind, ckText);
    EXPECT_EQ(Text(wb, 0, 1), "abc");
    // A STRING record that is present but empty gives an empty cell, not a text cell of length 0.
    EXPECT_EQ(At(wb, 1, 1)->ContentKind, ckEmpty);
    EXPECT_EQ(Text(wb, 2, 1), "TRUE");
    EXPECT_EQ(Text(wb, 3, 1), "FALSE");
    EXPECT_EQ(Text(wb, 4, 1), "#DIV/0!");
    EXPECT_EQ(Text(wb, 5, 1), "#N/A");
    EXPECT_EQ(At(wb, 6, 1)->ContentKind, ckEmpty);
    EXPECT_EQ(At(wb, 7, 1)->ContentKind, ckDateTime);
    EXPECT_EQ(Text(wb, 7, 1), "15-03-2023");
    EXPECT_EQ(Text(wb, 8, 1), "3");
    EXPECT_EQ(At(wb, 9, 1)->ContentKind, ckEmpty);
}

// The shared string table: a 10,000-character string crossing two CONTINUE records (the second
// stored uncompressed), a string ending exactly at a record end, an empty string, a rich-text
// string whose phonetic block crosses a record boundary.
TEST(Biff8Strings, SharedStringsAcrossContinueRecords) {
    // The three parts hold 3000 + 4000 + 3000 characters, which makes the 10,000 declared in the
    // table. The Ж has no 8-bit form, so the third part must be stored in 16-bit units while the
    // first two are compressed.
    std::string partA(3000, 'a'), partB(4000, 'b');
    std::u16string partC(2999, u'c');
    partC += u'Ж';
    std::string longUtf8 = partA + partB + std::string(2999, 'c') + "Ж";
    // The table starts with two counts, 10 references and 6 strings held. The string's length
    // covers all of its parts, while each part that goes on in a CONTINUE record starts with its
    // own compression flag byte.
    std::string sst = U32(10) + U32(6) + U16(10000) + Compressed(partA);
    std::string cont1 = Compressed(partB);
    std::string cont2 = Uncompressed(partC);  // the string ends exactly at the record end
    // As the long string ended with the previous record, this one opens with a new string's length
    // and not with a bare flag byte. In the rich string, flags 0x0C announce formatting runs and a
    // phonetic block: 2 runs, 10 phonetic bytes, the text, the runs (0, 0) and (2, 0), then the
    // first 4 phonetic bytes.
    std::string cont3 = XLString16("next") + U16(0) + U8(0) +
                        U16(4) + U8(0x0C) + U16(2) + U32(10) + "Rich" + U16(0) + U16(0) + U16(2) + U16(0) +
                        std::string(4, 'p');
    // The remaining 6 of the 10 phonetic bytes come first, without a flag byte since they are not
    // characters. Reading one here, or miscounting the rest, would garble "after" and the string
    // behind it.
    std::string cont4 = std::string(6, 'p') + XLString16("after") + U16(3) + Uncompressed(u"Жук");
    Records globals;
    globals.Add(kSST, sst).Add(kContinue, cont1).Add(kContinue, cont2).Add(kContinue, cont3).Add(kContinue, cont4);
    Records cells;
    // Row i refers to string i, so a string read at the wrong place shows up in its own row.
    for (uint32_t i = 0; i < 6; ++i) cells.Add(kLabelSST, Cell(static_cast<uint16_t>(i), 0, 0) + U32(i));
    // A complete read, and a preview, which reads the strings as the cells ask for them.
    for (uint32_t kept : {UNASSIGNED_INDEX, 10u}) {
        SCOPED_TRACE(kept);
        TsWorkbook wb;
        ReadSheet(wb, cells, globals, kept);
        EXPECT_EQ(Text(wb, 0, 0), longUtf8);
        EXPECT_EQ(Text(wb, 1, 0), "next");
        EXPECT_EQ(At(wb, 2, 0)->ContentKind, ckEmpty);
        EXPECT_EQ(Text(wb, 3, 0), "Rich");
        const TsRichTextParams* runs = wb.GetWorksheetByIndex(0)->GetRichTextParams(At(wb, 3, 0));
        ASSERT_NE(runs, nullptr);
        ASSERT_EQ(runs->size(), 2u);
        // The file counts characters from 0 and the workbook from 1, so the runs stored at 0 and 2
        // are expected at 1 and 3.
        EXPECT_EQ((*runs)[0].FirstIndex, 1);
        EXPECT_EQ((*runs)[1].FirstIndex, 3);
        EXPECT_EQ((*runs)[1].HyperlinkIndex, -1);
        EXPECT_EQ(Text(wb, 4, 0), "after");
        EXPECT_EQ(Text(wb, 5, 0), "Жук");
    }
}

// The table holds the strings present, whatever its counts declare; a LABELSST index past them
// gives an empty cell and a log line, never a refused workbook. A preview, which reads the table
// only as far as its cells ask, reads it to its end for such an index and logs the same lines.
TEST(Biff8Strings, SharedStringCountsThatDisagreeWithTheStrings) {
    const std::string abc = XLString16("a") + XLString16("b") + XLString16("c");
    const std::string declaredTooMany = "The shared string table declares 9 strings but holds 3.";
    const std::string declaredTooFew = "The shared string table declares 1 strings but holds 3.";
    // The cell address is fixed because this line is expected for row 3 alone, whose index 3 is
    // the first past a table of three strings.
    auto missing = [](int index, int held) {
        return "Error reading cell A4 of sheet \"Data\": shared string " + std::to_string(index) +
               " does not exist (the table holds " + std::to_string(held) + "); the cell is left empty.";
    };
    struct {
        const char* what;
        // The table ends at the first record that is not a CONTINUE, or where a string cannot be
        // completed. In the cut-off case the fourth string claims 5 characters and has 2, so it is
        // dropped and the table holds 3.
        Records globals;
        std::vector<std::string> texts;  // rows 0-3 of column A; row 3 refers to string 3
        std::vector<std::string> log;
    } cases[] = {
        {"counts right", Records().Add(kSST, U32(3) + U32(3) + abc), {"a", "b", "c", ""}, {missing(3, 3)}},
        {"too many declared", Records().Add(kSST, U32(9) + U32(9) + abc), {"a", "b", "c", ""},
         {declaredTooMany, missing(3, 3)}},
        {"too many, then another record",
         Records().Add(kSST, U32(9) + U32(9) + abc).Add(kCodePage, U16(1252)),
         {"a", "b", "c", ""}, {declaredTooMany, missing(3, 3)}},
        {"too few declared, strings in a CONTINUE",
         Records().Add(kSST, U32(1) + U32(1) + XLString16("a")).Add(kContinue, XLString16("b") + XLString16("c")),
         {"a", "b", "c", ""}, {declaredTooFew, missing(3, 3)}},
        {"last string cut off", Records().Add(kSST, U32(4) + U32(4) + abc + U16(5) + Compressed("ab")),
         {"a", "b", "c", ""}, {"The shared string table declares 4 strings but holds 3.", missing(3, 3)}},
        {"no table at all", Records(), {"", "", "", ""},
         {"Error reading cell A1 of sheet \"Data\": shared string 0 does not exist (the table holds 0); the "
          "cell is left empty.",
          "Error reading cell A2 of sheet \"Data\": shared string 1 does not exist (the table holds 0); the "
          "cell is left empty.",
          "Error reading cell A3 of sheet \"Data\": shared string 2 does not exist (the table holds 0); the "
          "cell is left empty.",
          missing(3, 0)}},
    };
    Records cells;
    for (uint16_t i = 0; i < 4; ++i) cells.Add(kLabelSST, Cell(i, 0, 0) + U32(i));
    // A good cell after the bad reference shows that the sheet is read on.
    cells.Add(kNumber, Cell(4, 0, 0) + F64(5));
    for (const auto& c : cases) {
        for (uint32_t kept : {UNASSIGNED_INDEX, 10u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", kept rows " << kept);
            TsWorkbook wb;
            ReadSheet(wb, cells, c.globals, kept);
            for (uint32_t row = 0; row < 4; ++row) EXPECT_EQ(Text(wb, row, 0), c.texts[row]) << row;
            ASSERT_NE(At(wb, 3, 0), nullptr);
            EXPECT_EQ(At(wb, 3, 0)->ContentKind, ckEmpty);
            EXPECT_EQ(Text(wb, 4, 0), "5");
            // Order matters as well: the line about the table's counts must come before those
            // about cells, also in a preview, which meets the bad index while it is already
            // reading the sheet.
            EXPECT_EQ(wb.ErrorLog(), c.log);
        }
    }
}

TEST(Biff8Strings, LabelRStringAndSheetNames) {
    Records cells;
    cells.Add(kLabel, Cell(0, 0, 0) + U16(6) + Uncompressed(u"Привет"));
    // Compressed text in BIFF8 holds the low bytes of UTF-16 units, so 0xE9 is é whatever code
    // page the file names.
    cells.Add(kLabel, Cell(1, 0, 0) + U16(4) + Compressed("caf\xE9"));
    // After the text come the run count, 1, and one run: character 1, font 9. The file defines a
    // single font, and the dangling reference must not cost the cell its text.
    cells.Add(kRString, Cell(2, 0, 0) + U16(4) + Compressed("bold") + U16(1) + U16(1) + U16(9));  // font 9: none
    // Sheet names: uncompressed Cyrillic, compressed Latin-1, and a hidden duplicate made unique.
    Records g;
    g.Add(kBOF, BofPayload(5)).Add(kFont, BiffFont8("Arial")).Add(kXF, Xf(0, 0));
    // The fields before the name are the stream position, the visibility state and the sheet type.
    // The positions are all 0 here, and the one worksheet substream goes to the first sheet
    // listed.
    g.Add(kBoundSheet, U32(0) + U8(0) + U8(0) + XLString8(u"Лист"));
    g.Add(kBoundSheet, U32(0) + U8(0) + U8(0) + U8(4) + Compressed("caf\xE9"));
    // State 2 is the "very hidden" one, which must count as hidden like state 1. The name differs
    // from the first in case alone, so the comparison must fold Cyrillic letters too.
    g.Add(kBoundSheet, U32(0) + U8(2) + U8(0) + XLString8(u"ЛИСТ"));
    g.Add(kEOF, "");
    Records s1;
    s1.Add(kBOF, BofPayload(0x10)).Append(cells).Add(kEOF, "");
    TsWorkbook wb;
    ReadBytes(wb, "names.xls", CompoundFile("Workbook", g.Data() + s1.Data()));
    ASSERT_EQ(wb.GetWorksheetCount(), 3);
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name(), "Лист");
    EXPECT_EQ(wb.GetWorksheetByIndex(1)->Name(), "café");
    EXPECT_FALSE(wb.GetWorksheetByIndex(1)->IsHidden());
    EXPECT_TRUE(wb.GetWorksheetByIndex(2)->IsHidden());
    EXPECT_NE(wb.GetWorksheetByIndex(2)->Name(), "ЛИСТ");  // made unique: it repeats "Лист"
    EXPECT_EQ(Text(wb, 0, 0), "Привет");
    EXPECT_EQ(Text(wb, 1, 0), "café");
    EXPECT_EQ(Text(wb, 2, 0), "bold");
    EXPECT_EQ(wb.GetWorksheetByIndex(2)->GetCellCount(), 0u);  // no substream: stays empty
}

// A chart embedded in a sheet is a BOF...EOF block inside the sheet's substream; it is skipped as
// a whole, so the sheet keeps the cells after it and later sheets keep their own cells.
TEST(Biff8Sheets, EmbeddedChartDoesNotShiftLaterSheets) {
    Records first;
    first.Add(kNumber, Cell(0, 0, 0) + F64(1));
    // If the inner BOF were ignored, the chart's EOF would end sheet A early: the 2 in row 1 would
    // be lost and the substreams after it would go to the wrong sheets. The 99 at row 9, column 9
    // shows whether the block's records leak into the sheet.
    first.Add(kBOF, BofPayload(0x20)).Add(kNumber, Cell(9, 9, 0) + F64(99)).Add(kEOF, "");
    first.Add(kNumber, Cell(1, 0, 0) + F64(2));
    Records second;
    second.Add(kNumber, Cell(0, 0, 0) + F64(3));
    Records third;
    third.Add(kNumber, Cell(0, 0, 0) + F64(4));
    TsWorkbook wb;
    ReadBytes(wb, "chart.xls", CompoundFile("Workbook", Biff8Stream({{"A", first}, {"B", second}, {"C", third}})));
    EXPECT_EQ(Text(wb, 0, 0, 0), "1");
    EXPECT_EQ(Text(wb, 1, 0, 0), "2");
    EXPECT_EQ(At(wb, 9, 9, 0), nullptr);
    EXPECT_EQ(Text(wb, 0, 0, 1), "3");
    EXPECT_EQ(wb.GetWorksheetByIndex(1)->GetCellCount(), 1u);
    EXPECT_EQ(Text(wb, 0, 0, 2), "4");
}

TEST(Biff8Failures, ReaderMessages) {
    Records labelNoContinue;
    // The text claims 5 characters, the record holds 2, and a NUMBER follows where a CONTINUE is
    // required. This makes the whole read fail, unlike a shared string cut off at the end of its
    // table.
    labelNoContinue.Add(kLabel, Cell(0, 0, 0) + U16(5) + Compressed("ab")).Add(kNumber, Cell(1, 0, 0) + F64(1));
    Records rstringNoContinue;
    rstringNoContinue.Add(kRString, Cell(0, 0, 0) + U16(5) + Compressed("ab")).Add(kNumber, Cell(1, 0, 0) + F64(1));
    Records filePass;
    filePass.Add(kFilePass, U16(1) + std::string(52, '\x11'));

    struct {
        const char* what;
        std::string stream;
        std::string message;
    } cases[] = {
        {"LABEL without CONTINUE", Biff8Stream({{"S", labelNoContinue}}),
         "a text goes on in a CONTINUE record that is not there"},
        {"RSTRING without CONTINUE", Biff8Stream({{"S", rstringNoContinue}}),
         "the formatting runs of a text go on in a CONTINUE record that is not there"},
        {"empty Workbook stream", "", "the workbook stream is empty"},
        {"FILEPASS", Biff8Stream({{"S", {}}}, filePass), "File is encrypted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = CompoundFile("Workbook", c.stream);
        // For the empty case the file is built with a Workbook entry of 0 bytes, so the stream
        // exists but has nothing in it.
        if (c.stream.empty()) file = cfbtest::Build({{"Workbook", ""}}).File;
        TsWorkbook wb;
        // Naming the format skips detection, so the reader's own message arrives without the file
        // name wrapped around it.
        EXPECT_EQ(ErrorOf([&] { ReadBytes(wb, "bad.xls", file, sfidBIFF8); }), c.message);
        // A failed read must leave no half-built sheets behind, even where the globals had already
        // named one.
        EXPECT_EQ(wb.GetWorksheetCount(), 0);
    }
}

TEST(Biff8Failures, DamagedStreamFailsAndDetectionReportsAnInvalidFile) {
    Records sheet;
    sheet.Add(kNumber, Cell(0, 0, 0) + F64(1));
    std::string stream = Biff8Stream({{"S", sheet}});
    // The 4 bytes are the EOF record and the 8 bytes the NUMBER's double. The header still
    // promises 14 bytes while 6 are left, so the stream itself ends inside a record, which is a
    // read error and not a short record to be skipped.
    stream.resize(stream.size() - 4 - 8);  // cut the sheet's NUMBER record short, drop its EOF
    RegisterSpreadFormats();
    TempFile file("cut.xls", CompoundFile("Workbook", stream));
    TsWorkbook wb;
    EXPECT_EQ(ErrorOf([&] { ReadWorkbookFile(wb, file.Path(), sfidBIFF8); }), "Stream read error");
    // Without a given format the reader's message is kept as the cause, behind a text that names
    // the file. The same workbook is used again, so the first failure must not disturb the second
    // read.
    EXPECT_EQ(ErrorOf([&] { ReadWorkbookFile(wb, file.Path()); }),
              "\"" + file.Path() + "\" is not a valid spreadsheet file: Stream read error");
    EXPECT_EQ(wb.GetWorksheetCount(), 0);
}

// A workbook stream spread over the file sector by sector is read in place, records crossing
// sector boundaries included, exactly like the same stream stored in one run.
TEST(Biff8Sheets, FragmentedWorkbookStreamReadsLikeAContiguousOne) {
    Records sst;
    std::string firstHalf, secondHalf;  // split between two strings
    // Splitting between two strings means the CONTINUE record opens with the length of string 150
    // and needs no flag byte for resumed characters.
    for (int i = 0; i < 300; ++i) (i < 150 ? firstHalf : secondHalf) += XLString16("text number " + std::to_string(i));
    sst.Add(kSST, U32(300) + U32(300) + firstHalf).Add(kContinue, secondHalf);
    Records cells;
    for (uint16_t r = 0; r < 300; ++r) {
        cells.Add(kLabelSST, Cell(r, 0, 0) + U32(r));
        cells.Add(kNumber, Cell(r, 1, 0) + F64(r * 1.5));
        cells.Add(kLabel, Cell(r, 2, 0) + U16(3) + Uncompressed(u"Жук"));
    }
    const std::string stream = Biff8Stream({{"S", cells}}, sst);
    // A compound file keeps streams under 4096 bytes in its mini stream. The size check makes sure
    // that this one lies in ordinary sectors and spans enough of them for fragmentation to matter.
    ASSERT_GT(stream.size(), 3 * 4096u);
    cfbtest::Options fragmented;
    fragmented.Fragment = true;
    TsWorkbook a, b;
    ReadBytes(a, "one.xls", cfbtest::Build({{"Workbook", stream}}).File);
    ReadBytes(b, "spread.xls", cfbtest::Build({{"Workbook", stream}}, fragmented).File);
    for (uint32_t r = 0; r < 300; ++r)
        for (uint32_t c = 0; c < 3; ++c) ASSERT_EQ(Text(a, r, c), Text(b, r, c)) << r << "," << c;
    // The comparison above would also pass if both reads were wrong in the same way, so the last
    // row is checked against fixed values: 299 * 1.5 = 448.5.
    EXPECT_EQ(Text(b, 299, 0), "text number 299");
    EXPECT_EQ(Text(b, 299, 1), "448.5");
    EXPECT_EQ(Text(b, 299, 2), "Жук");
}

TEST(Biff8Sheets, RowAndColumnRecords) {
    Records cells;
    // COLINFO covers a range, here columns 2 to 4, with the width in 1/256 of a character; option
    // bit 0 hides the columns.
    cells.Add(kColInfo, U16(2) + U16(4) + U16(20 * 256) + U16(0) + U16(1) + U16(0));  // hidden, wide
    // Heights are in twips, so 600 / 20 = 30 pt, or about 10.58 mm as the workbook stores it. Bit
    // 0x20 hides the row and bit 0x40 marks the height as set by hand.
    cells.Add(kRow, U16(3) + U16(0) + U16(1) + U16(600) + U32(0) + U32(0x20 | 0x40 | 0x100));  // hidden, 30 pt
    // Without bit 0x40 the height of 300 twips is just the default, and the row must not get an
    // entry of its own.
    cells.Add(kRow, U16(5) + U16(0) + U16(1) + U16(300) + U32(0) + U32(0x100));  // default height: no record
    cells.Add(kNumber, Cell(3, 2, xfKg) + F64(1));
    TsWorkbook wb;
    ReadSheet(wb, cells);
    TsWorksheet* s = wb.GetWorksheetByIndex(0);
    const TRow* row = s->FindRow(3);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->SizeType, rhtCustom);
    EXPECT_NE(row->RowColOptions & croHidden, 0u);
    EXPECT_NEAR(row->Height, 30 * 25.4 / 72, 1e-3);
    EXPECT_EQ(s->FindRow(5), nullptr);
    for (uint32_t c = 2; c <= 4; ++c) {
        const TCol* col = s->FindCol(c);
        ASSERT_NE(col, nullptr) << c;
        EXPECT_NE(col->RowColOptions & croHidden, 0u);
    }
    EXPECT_EQ(s->FindCol(5), nullptr);
    EXPECT_EQ(Text(wb, 3, 2), "1.00 kg");  // the cell's own format, not the row's or column's
    // The one cell is in column 2, so the 4 can come from the column records alone.
    EXPECT_EQ(s->GetLastColIndex(true), 4u);
}

// Repeated sheet names are made unique the way the workbook does it (first free counter), also
// when a file repeats one name a thousand times.
TEST(Biff8Sheets, RepeatedSheetNames) {
    using namespace bifftest;
    Records g;
    g.Add(kBOF, BofPayload(5)).Add(kFont, BiffFont8("Arial")).Add(kXF, Xf(0, 0));
    // Names are compared without regard to case, and against names already changed. DATA becomes
    // DATA1, so the file's own Data1 clashes and becomes Data11; the next Data finds 1 taken and
    // gets 2, and the last one gets 3.
    const char* names[] = {"Data", "DATA", "Data1", "Data", "data"};
    for (const char* n : names) g.Add(kBoundSheet, U32(0) + U8(0) + U8(0) + XLString8(n));
    for (int i = 0; i < 1000; ++i) g.Add(kBoundSheet, U32(0) + U8(0) + U8(0) + XLString8("x"));
    g.Add(kEOF, "");
    TsWorkbook wb;
    ReadBytes(wb, "names.xls", CompoundFile("Workbook", g.Data()));
    // The file has no worksheet substreams at all; the 5 + 1000 sheets come from the BOUNDSHEET
    // records.
    ASSERT_EQ(wb.GetWorksheetCount(), 1005);
    const char* expected[] = {"Data", "DATA1", "Data11", "Data2", "data3"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(wb.GetWorksheetByIndex(i)->Name(), expected[i]);
    EXPECT_EQ(wb.GetWorksheetByIndex(5)->Name(), "x");
    // The first x keeps its name at index 5, so the counter reaches 999 at index 1004.
    EXPECT_EQ(wb.GetWorksheetByIndex(1004)->Name(), "x999");
}

// Characters of every UTF-8 length in shared strings, around the decoder's runs of ASCII (four
// units at a time) and across CONTINUE records; unpaired surrogates become U+FFFD.
TEST(Biff8Strings, Utf16AndLatin1ToUtf8) {
    struct Case {
        const char* name;
        std::vector<std::string> records;  // the string: the SST record's part, then CONTINUE parts
        std::string expected;
    };
    // The count is in UTF-16 units over all parts of the string, so a surrogate pair counts as 2
    // and a string split over records gives its full length once, in the first part.
    auto str = [](uint16_t count, const std::string& chars) { return U16(count) + chars; };
    // The string holds two units: substr(0, 1) is the high half and substr(1) the low half, which
    // the cases use to tear the pair apart.
    const std::u16string pair = u"\U0001F600";  // a surrogate pair
    // A high half must be carried over a record boundary, since its low half may open the next
    // CONTINUE. If that record is compressed it holds 8-bit characters and cannot supply one, so
    // U+FFFD is written and the "b" is kept. The same holds when another character or the string's
    // end follows.
    const std::vector<Case> cases = {
        {"ascii runs of every length", {str(11, Uncompressed(u"abcdefghijk"))}, "abcdefghijk"},
        {"ascii runs broken by other characters",
         {str(17, Uncompressed(u"Жabcde fЖghijkl€m"))}, "Жabcde fЖghijkl€m"},
        {"cyrillic, three-byte and four-byte characters",
         {str(8, Uncompressed(u"Ивн№€" + pair + u"z"))}, "Ивн№€\xF0\x9F\x98\x80z"},
        {"latin-1 above ASCII, compressed", {str(11, Compressed("caf\xE9 na\xEFve!"))}, "caf\xC3\xA9 na\xC3\xAFve!"},
        {"pair split across CONTINUE", {str(3, Uncompressed(u"a" + pair.substr(0, 1))), Uncompressed(pair.substr(1))},
         "a\xF0\x9F\x98\x80"},
        {"high half, then a compressed CONTINUE", {str(2, Uncompressed(pair.substr(0, 1))), Compressed("b")},
         "\xEF\xBF\xBD" "b"},
        {"high half, then an uncompressed CONTINUE without the low half",
         {str(3, Uncompressed(pair.substr(0, 1))), Uncompressed(u"€€")}, "\xEF\xBF\xBD€€"},
        {"high half at the string's end", {str(2, Uncompressed(u"a" + pair.substr(0, 1)))}, "a\xEF\xBF\xBD"},
        {"high half before a letter", {str(3, Uncompressed(pair.substr(0, 1) + u"bc"))}, "\xEF\xBF\xBD" "bc"},
        {"low half alone", {str(2, Uncompressed(pair.substr(1) + u"b"))}, "\xEF\xBF\xBD" "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records globals;
        globals.Add(kSST, U32(1) + U32(1) + c.records[0]);
        // The parts after the first go out as they are, each starting with its own flag byte, so
        // the storage can switch between 8-bit and 16-bit in the middle of a string.
        for (size_t i = 1; i < c.records.size(); ++i) globals.Add(kContinue, c.records[i]);
        Records cells;
        cells.Add(kLabelSST, Cell(0, 0, 0) + U32(0));
        TsWorkbook wb;
        ReadSheet(wb, cells, globals);
        EXPECT_EQ(Text(wb, 0, 0), c.expected);
    }
}
