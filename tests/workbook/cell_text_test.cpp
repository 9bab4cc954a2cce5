// The text of whole cells: every content kind, through the cell's own number format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "workbook/cell_text.h"
#include "workbook/numformat_builders.h"
#include "workbook/serial_date.h"
#include "workbook/workbook.h"

namespace {

class CellText : public ::testing::Test {
protected:
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("S");
    uint32_t row = 0;

    // A cell with the given number format string ("" for none).
    TCell* WithFormat(const std::string& fmt) {
        TCell* c = ws->GetCell(row++, 0);
        if (!fmt.empty()) {
            TsCellFormat f;
            f.SetUsed(uffNumberFormat, true);
            f.NumberFormatIndex = wb.AddNumberFormat(fmt);
            f.NumberFormatStr = fmt;
            c->FormatIndex = wb.AddCellFormat(f);
        }
        return c;
    }
    std::string Number(double v, const std::string& fmt) {
        TCell* c = WithFormat(fmt);
        ws->WriteNumber(c, v);
        return ws->ReadAsText(c);
    }
    std::string Date(double v, const std::string& fmt) {
        TCell* c = WithFormat(fmt);
        ws->WriteDateTime(c, v);
        return ws->ReadAsText(c);
    }
};

TEST_F(CellText, ErrorValues) {
    const std::pair<TsErrorValue, const char*> cases[] = {
        {errOK, ""},           {errEmptyIntersection, "#NULL!"}, {errDivideByZero, "#DIV/0!"},
        {errWrongType, "#VALUE!"}, {errIllegalRef, "#REF!"},     {errWrongName, "#NAME?"},
        {errOverflow, "#NUM!"},    {errArgError, "#N/A"},        {errFormulaNotSupported, "<FMLA?>"},
        {static_cast<TsErrorValue>(42), "#UNKNOWN!"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(GetErrorValueStr(value), text);
        TCell* c = ws->GetCell(row++, 0);
        ws->WriteErrorValue(c, value);
        EXPECT_EQ(ws->ReadAsText(c), text);
    }
}

TEST_F(CellText, BooleansTextEmptyAndMissing) {
    TCell* t = ws->GetCell(0, 0);
    ws->WriteBoolValue(t, true);
    TCell* f = ws->GetCell(0, 1);
    ws->WriteBoolValue(f, false);
    EXPECT_EQ(ws->ReadAsText(0, 0), "TRUE");
    EXPECT_EQ(ws->ReadAsText(0, 1), "FALSE");
    ws->WriteText(1, 0, "  +7 916 ");
    EXPECT_EQ(ws->ReadAsText(1, 0), "  +7 916 ");
    ws->WriteText(1, 1, "Привет");
    EXPECT_EQ(ws->ReadAsText(1, 1), "Привет");
    ws->AddCell(2, 0);
    EXPECT_EQ(ws->ReadAsText(2, 0), "");
    EXPECT_EQ(ws->ReadAsText(50, 50), "");
    EXPECT_EQ(ws->ReadAsText(nullptr), "");
    // A formula without a stored value.
    TCell* fm = ws->GetCell(3, 0);
    fm->ContentKind = ckFormula;
    EXPECT_EQ(ws->ReadAsText(fm), "");
}

TEST_F(CellText, NumbersThroughTheirFormat) {
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {79161234567, "", "79161234567"},
        {79161234567, "General", "79161234567"},
        {79161234567, "0", "79161234567"},
        {79161234567, "0.00E+00", "7.92E+10"},
        {0.1, "", "0.1"},
        {1E20, "", "1E20"},
        {0, "", "0"},
        {100, "", "100"},
        {999999999999999, "", "999999999999999"},
        {1234567890123456, "", "1.23456789012346E15"},
        {-5, "", "-5"},
        {1234.5, "#,##0.00", "1,234.50"},
        {0.256, "0%", "26%"},
        {1.25, "# ?/?", "1 1/4"},
        {-5, "0;(0)", "(5)"},
        {0, "0;-0;\"zero\"", "zero"},
        {std::numeric_limits<double>::quiet_NaN(), "", ""},
        {std::numeric_limits<double>::quiet_NaN(), "0.00", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Number(c.value, c.format), c.text) << c.value << " \"" << c.format << "\"";
}

TEST_F(CellText, DatesWithAndWithoutFormat) {
    const double d = ConvertExcelDateTimeToDateTime(45000, dm1900);
    std::vector<std::string> builtin;
    AddBuiltinBiffFormats(builtin, wb.FormatSettings, 49);
    EXPECT_EQ(Date(d, builtin[14]), "15-3-23");
    EXPECT_EQ(Date(d, builtin[15]), "15 March 2023");
    EXPECT_EQ(Date(d, builtin[22]), "15-3-23 00:00");
    EXPECT_EQ(Date(d, "dd.mm.yyyy"), "15.03.2023");
    EXPECT_EQ(Date(d, "mmmm d, yyyy"), "March 15, 2023");
    EXPECT_EQ(Date(d, ""), "15-3-23");
    EXPECT_EQ(Date(45000.5, ""), "15-3-23 12:00");
    EXPECT_EQ(Date(0.75, ""), "18:00:00");
    EXPECT_EQ(Date(0.75, "h:mm AM/PM"), "6:00 PM");
    EXPECT_EQ(Date(1.5, "[h]:mm:ss"), "36:00:00");
    EXPECT_EQ(Date(std::numeric_limits<double>::quiet_NaN(), ""), "");
    EXPECT_EQ(Date(ConvertExcelDateTimeToDateTime(45000, dm1904), "d/m/yyyy"), "16-3-2027");
}

TEST_F(CellText, OnlyTheCellsOwnFormatCounts) {
    TsCellFormat f;
    f.SetUsed(uffNumberFormat, true);
    f.NumberFormatIndex = wb.AddNumberFormat("0.00");
    ws->GetRow(5)->FormatIndex = wb.AddCellFormat(f);
    TCell* c = ws->GetCell(5, 0);  // takes the row's format when created
    ws->WriteNumber(c, 2);
    EXPECT_EQ(ws->ReadAsText(c), "2.00");
    c->FormatIndex = 0;
    EXPECT_EQ(ws->ReadAsText(c), "2");
    c->FormatIndex = 12345;  // outside the list: the default format
    EXPECT_EQ(ws->ReadAsText(c), "2");
}

TEST_F(CellText, ReadAsNumber) {
    ws->WriteText(0, 0, " 12.5 ");
    ws->WriteText(0, 1, "12,5");
    ws->WriteText(0, 2, "+3e2");
    ws->WriteNumber(0, 3, 7);
    ws->WriteBoolValue(ws->GetCell(0, 4), true);
    EXPECT_EQ(ws->ReadAsNumber(0, 0), 12.5);
    EXPECT_TRUE(std::isnan(ws->ReadAsNumber(0, 1)));
    EXPECT_EQ(ws->ReadAsNumber(0, 2), 300);
    EXPECT_EQ(ws->ReadAsNumber(0, 3), 7);
    EXPECT_EQ(ws->ReadAsNumber(0, 4), 1);
    EXPECT_TRUE(std::isnan(ws->ReadAsNumber(9, 9)));
}

}  // namespace
