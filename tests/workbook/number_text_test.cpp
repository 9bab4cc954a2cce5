#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "workbook/calendar.h"
#include "base/errors.h"
#include "tests/message_of.h"
#include "workbook/number_text.h"
#include "workbook/numformat_builders.h"
#include "workbook/numformat_list.h"

namespace {

const TFormatSettings& FS() { return DefaultFormatSettings(); }

struct RenderCase {
    double Value;
    const char* Format;  // nullptr: no number format
    const char* Expected;
};

std::string Render(TsNumFormatList& list, double value, const char* format) {
    const TsNumFormatParams* params = format ? list.Items(list.AddFormat(format)) : nullptr;
    return ConvertFloatToStr(value, params, FS());
}

void RunCases(const std::vector<RenderCase>& cases) {
    TsNumFormatList list(FS());
    for (const RenderCase& c : cases)
        EXPECT_EQ(Render(list, c.Value, c.Format), c.Expected)
            << "value " << c.Value << " format " << (c.Format ? c.Format : "(none)");
}

TEST(GeneralFormat, FifteenSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {79161234567.0, "79161234567"},
        {0.1, "0.1"},
        {0.30000000000000004, "0.3"},
        {-5.0, "-5"},
        {1234.5, "1234.5"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {999999999999999.0, "999999999999999"},
        {1234567890123456.0, "1.23456789012346E15"},
        {9999999999999999.0, "1E16"},
        {99999999999999.9, "99999999999999.9"},
        {99999999999999.99, "100000000000000"},  // 16 digits round up to 1E14
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {1.5, "1.5"},
        {-0.000123, "-0.000123"},
        {-1.5e-7, "-1.5E-7"},
        {2.5e-300, "2.5E-300"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {123456.789012345678, "123456.789012346"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(GeneralFormatFloat(c.first, FS()), c.second) << c.first;
    EXPECT_EQ(GeneralFormatFloat(std::nan(""), FS()), "");

    TFormatSettings comma = FS();
    comma.DecimalSeparator = ",";
    EXPECT_EQ(GeneralFormatFloat(1234.5, comma), "1234,5");
    EXPECT_EQ(GeneralFormatFloat(1.5e20, comma), "1,5E20");
}

TEST(ConvertFloatToStr, NaNAndMissingFormat) {
    TsNumFormatList list(FS());
    EXPECT_EQ(ConvertFloatToStr(std::nan(""), nullptr, FS()), "");
    EXPECT_EQ(ConvertFloatToStr(std::nan(""), list.Items(list.AddFormat("0.00")), FS()), "");
    EXPECT_EQ(ConvertFloatToStr(79161234567.0, nullptr, FS()), "79161234567");
    EXPECT_EQ(ConvertFloatToStr(79161234567.0, list.Items(list.AddFormat("General")), FS()), "79161234567");
    EXPECT_EQ(ConvertFloatToStr(-2.5, list.Items(list.AddFormat("")), FS()), "-2.5");
    // Formats that fail to parse keep their partial sections but show the value by the General rule.
    EXPECT_EQ(ConvertFloatToStr(79161234567.0, list.Items(list.AddFormat("[Orange]0")), FS()), "79161234567");
    EXPECT_EQ(ConvertFloatToStr(12.5, list.Items(list.AddFormat("0.00 \"abc")), FS()), "12.5");
    TsNumFormatParams empty;
    EXPECT_EQ(ConvertFloatToStr(7.0, &empty, FS()), "7");
}

TEST(ConvertFloatToStr, DecimalBlocks) {
    RunCases({
        {12.5, "0.00", "12.50"},
        {1234.5, "#,##0.00", "1,234.50"},
        {1234567, "#,##0", "1,234,567"},
        {-1234567, "#,##0", "-1,234,567"},
        {123, "#,##0", "123"},
        {0, "#,###", "0"},  // the grouped run is not an optional digit
        {0.256, "0%", "26%"},
        {0.5, "0.##", "0.5"},
        {1, "0.##", "1"},
        {0, "#", ""},
        {5, "000", "005"},
        {79161234567.0, "0", "79161234567"},
        {-5, "0.0", "-5.0"},
        {-0.001, "0.00", "0.00"},
        {2.5, "0", "3"},  // half away from zero
        {-2.5, "0", "-3"},
        {0.125, "0.00", "0.13"},
        {1.005, "0.00", "1.01"},  // stored just below the tie, but shown from 15 digits
        {999.996, "0.00", "1000.00"},
        {1.5, "0.0?", "1.5 "},
        {1, "0.0#", "1.0"},
        {0.5, "#.##", ".5"},
        {3, "?0", " 3"},
        {3, "??0", "  3"},
        {1234567, "??,???,??0", "1234567,1234567,1234567"},  // separate runs, no grouping
        {12, "0.000,", "0.012"},
        {1234567890, "#,##0,,", "1,235"},
        {0.0123, "0.00%", "1.23%"},
        {1e20, "0", "100000000000000000000"},
        {1e20, "#,##0", "100,000,000,000,000,000,000"},
        {1.23456789, "0.00000000000000000000000", "1.23456789000000000000000"},
        {5, "\"x\"0\"y\"", "x5y"},
        {5, "0\\ \"kg\"", "5 kg"},
        {5, "(0)", "(5)"},
        {5, "+0", "+5"},
        {5, "0_)", "5 "},
        {5, "*-0", "5"},
        {5, "[Red]0", "5"},
        {5, "[$EUR] 0", "EUR 5"},
        {5, "0 \"USD\"", "5 USD"},
        {5, "0;@", "5"},
        {5, "@", "5"},  // a number in a text-formatted cell stays visible
        {-79161234567.0, "@", "-79161234567"},
        {5, "\"#\"@", "#5"},
        {1e308, "0%", "1E308"},  // overflows when scaled: shown by the General rule
        {0.285, "0.00", "0.29"},
        {1.0049999, "0.00", "1.00"},
        {123456789.125, "0.00", "123456789.13"},
        {2.675, "0.00", "2.68"},
        {123456789012345678.0, "0", "123456789012346000"},  // 15 significant digits
        {0.000123456, "0.0000", "0.0001"},
        {0.99999, "0.0", "1.0"},
        {9.96, "0.0", "10.0"},
        {999999999999.5, "0", "1000000000000"},
    });
}

TEST(ConvertFloatToStr, SectionsAndSigns) {
    RunCases({
        {-5, "0;(0)", "(5)"},
        {5, "0;(0)", "5"},
        {0, "0;(0)", "0"},
        {0, "0;(0);\"zero\"", "zero"},
        {-0.0, "0;(0);\"zero\"", "zero"},
        {-5, "0;(0);\"zero\"", "(5)"},
        {-5, "0;;", ""},
        {9161234567.0, "### ### ####", "9161234567 9161234567 9161234567"},
        {79161234567.0, "[<=9999999]###-####;(###) ###-####", "79161234567-79161234567"},
        {-3, "[<0]\"neg\";0", "3"},
        {-1.5, "General", "-1.5"},
        {-1.5, "General;General", "1.5"},
        {-12345, "0.00E+00", "-1.23E+04"},
    });
}

TEST(ConvertFloatToStr, ExponentBlocks) {
    RunCases({
        {12345, "0.00E+00", "1.23E+04"},
        {79161234567.0, "0.00E+00", "7.92E+10"},
        {12345, "0.##E+00", "1.E+04"},
        {12345, "0E+00", "1E+04"},
        {12345, "0e+0", "1e+4"},
        {0.00012345, "0.00E+00", "1.23E-04"},
        {9.996, "0.00E+00", "1.00E+01"},
        {0.00012345, "0.000E+00", "1.235E-04"},  // 1.2345 from 15 digits rounds up
        {0.00012345, "0.00E-00", "1.23E-04"},
        {12345, "0.00E-00", "1.23E04"},
        {0, "0.00E+00", "0.00E+00"},
        {1.2e100, "0.0E+00", "1.2E+100"},
        {12000, "0.0#E+00", "1.2E+04"},
        {15000, "0.0?E+00", "1.5 E+04"},
        {12345, "0.00e+00", "1.23E+04"},
        {12345, "##0.0E+00", "1.2E+04"},
        {12345, "0.00E+000000", "1.23E+0004"},
    });
}

TEST(ConvertFloatToStr, FractionBlocks) {
    RunCases({
        {1.25, "# ?/?", "1 1/4"},
        {0.5, "?/?", "1/2"},
        {0.3, "?/?", "1/3"},
        {0.3, "?\?/??", " 3/10"},
        {1.5, "(# ?/?)", "(1 1/2)"},
        {-1.5, "# ?/?", "-1 1/2"},
        {-0.5, "?/?", "-1/2"},
        {3.14159265, "# ?\?/??", "3  1/ 7"},
        {3.14159265, "# ??\?/???", "3  16/113"},
        {0.75, "# ?/4", "3/4"},
        {2.75, "# ?/4", "2 3/4"},
        {2.6, "# ?/8", "2 5/8"},
        {2, "# ?/?", "2     "},  // zero numerator: the fraction becomes blanks
        {2, "# #/#", "2"},
        {0, "# ?/?", "0    "},
        {0, "?/?", "0    "},
        {1234.5, "#,##0 ?/?", "1,234 1/2"},
        {0.5, "# ?/?", "1/2"},
        {1e20, "?/?", "100000000000000000000/1"},
        {1e20, "# ?/?", "100000000000000000000     "},
        {2.5, "0 0/0", "2 1/2"},
    });
}

TEST(FloatToFraction, ConvergentsAndRange) {
    int64_t n = 0, d = 0;
    FloatToFraction(0.3, 10, n, d);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 3);
    FloatToFraction(0.3, 100, n, d);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(d, 10);
    FloatToFraction(0.001, 10, n, d);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d, 10);
    FloatToFraction(0.333333333333, 1000000, n, d);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 3);
    FloatToFraction(M_PI, 1000000000000000000LL, n, d);
    EXPECT_NEAR(static_cast<double>(n) / static_cast<double>(d), M_PI, 1e-15);
    EXPECT_THROW(FloatToFraction(1e19, 10, n, d), EWorkbookError);
    EXPECT_EQ(MessageOf<EWorkbookError>([&] { FloatToFraction(-1e300, 10, n, d); }), "Range error");
}

TEST(Calendar, DayCountsFrom1899) {
    TDateParts p;
    ASSERT_TRUE(DecodeDateParts(45000, p));
    EXPECT_EQ(p.Year, 2023);
    EXPECT_EQ(p.Month, 3);
    EXPECT_EQ(p.Day, 15);
    EXPECT_EQ(p.DayOfWeek, 3);  // Wednesday
    ASSERT_TRUE(DecodeDateParts(0, p));
    EXPECT_EQ(p.Year, 1899);
    EXPECT_EQ(p.Month, 12);
    EXPECT_EQ(p.Day, 30);
    EXPECT_EQ(p.DayOfWeek, 6);
    ASSERT_TRUE(DecodeDateParts(61, p));  // 1 March 1900
    EXPECT_EQ(p.Month, 3);
    EXPECT_EQ(p.Day, 1);
    ASSERT_TRUE(DecodeDateParts(-1.5, p));  // the whole-day part counts towards zero
    EXPECT_EQ(p.Day, 29);
    ASSERT_TRUE(DecodeDateParts(46462, p));
    EXPECT_EQ(p.Year, 2027);
    EXPECT_EQ(p.Day, 16);
    EXPECT_EQ(EncodeDateDays(2023, 3, 15), 45000);
    EXPECT_EQ(EncodeDateDays(2000, 2, 29), 36585);
    EXPECT_FALSE(DecodeDateParts(1e10, p));
    EXPECT_FALSE(DecodeDateParts(std::nan(""), p));

    TTimeParts t;
    DecodeTimeParts(45000.75, t);
    EXPECT_EQ(t.Hour, 18);
    EXPECT_EQ(t.Minute, 0);
    DecodeTimeParts(0.5 + 1.0 / 86400 * 1.2345, t);
    EXPECT_EQ(t.Hour, 12);
    EXPECT_EQ(t.Second, 1);
    EXPECT_EQ(t.Millisecond, 235);
    DecodeTimeParts(0.99999999999, t);  // never rounds into the next day
    EXPECT_EQ(t.Hour, 23);
}

TEST(ConvertFloatToStr, DatesWithBuiltinFormats) {
    std::vector<std::string> builtin;
    AddBuiltinBiffFormats(builtin, FS(), 49);
    TsNumFormatList list(FS());
    auto render = [&](double v, int index) {
        return ConvertFloatToStr(v, list.Items(list.AddFormat(builtin[static_cast<size_t>(index)])), FS());
    };
    EXPECT_EQ(render(45000, 14), "15-3-23");
    EXPECT_EQ(render(45000, 15), "15 March 2023");
    EXPECT_EQ(render(45000, 16), "15-Mar");
    EXPECT_EQ(render(45000, 17), "Mar-23");
    EXPECT_EQ(render(45000.75, 18), "06:00 PM");
    EXPECT_EQ(render(0.25, 19), "06:00:00 AM");
    EXPECT_EQ(render(0.5, 18), "12:00 PM");
    EXPECT_EQ(render(45000.75, 20), "18:00");
    EXPECT_EQ(render(45000.75, 21), "18:00:00");
    EXPECT_EQ(render(45000, 22), "15-3-23 00:00");
    EXPECT_EQ(render(1.5, 46), "36:00:00");
    EXPECT_EQ(render(0.5 + 1.0 / 86400 * 1.25, 47), "00:01.3");

    // Number entries.
    EXPECT_EQ(render(1234.5, 4), "1,234.50");
    EXPECT_EQ(render(-1234.5, 5), "-1,235$");
    EXPECT_EQ(render(-1234.5, 8), "-1,234.50$");
    EXPECT_EQ(render(0, 7), "0.00$");
    EXPECT_EQ(render(0.1234, 10), "12.34%");
    EXPECT_EQ(render(0.75, 12), "3/4");
    EXPECT_EQ(render(-1234, 37), "(1,234)");
    EXPECT_EQ(render(1234, 37), " 1,234 ");
    EXPECT_EQ(render(-1234.5, 40), "(1,234.50)");
    EXPECT_EQ(render(1234.5, 43), " $1,234.50 ");
    EXPECT_EQ(render(-1234.5, 43), " $(1,234.50)");
    EXPECT_EQ(render(0, 43), " $-   ");  // "??" keeps two digit places
    EXPECT_EQ(render(0, 42), " - ");
    EXPECT_EQ(render(12345, 48), "1.2E+04");
    EXPECT_EQ(render(79161234567.0, 49), "79161234567");
}

TEST(ConvertFloatToStr, CustomDatesAndTimes) {
    RunCases({
        {45000, "dd.mm.yyyy", "15.03.2023"},
        {45000, "mmmm d, yyyy", "March 15, 2023"},
        {45000, "ddd dddd", "Wed Wednesday"},
        {45000, "yy-m-d", "23-3-15"},
        {45000, "yyy", ""},
        {45000, "mmmmm", ""},
        {45000, "yyyy-mm-dd\"T\"hh:mm:ss", "2023-03-15T00:00:00"},
        {0.75, "h:mm AM/PM", "6:00 PM"},
        {0.75, "h:mm am/pm", "6:00 pm"},
        {0.25, "h:mm A/P", "6:00 A"},
        {0.0, "h AM/PM", "12 AM"},
        {0.5, "h AM/PM", "12 PM"},
        {0.75, "h:mm", "18:00"},
        {1.5, "[h]:mm:ss", "36:00:00"},
        {1.5, "[mm]:ss", "2160:00"},
        {1.5, "[ss]", "129600"},
        {0.5 + 1.0 / 86400 * 1.234, "hh:mm:ss.000", "12:00:01.234"},
        {0.5 + 1.0 / 86400 * 1.234, "ss.00", "01.23"},
        {0.5 + 1.0 / 86400 * 1.96, "ss.0", "01.9"},
        {45000.5, "d/m/y hh:nn", "15-3-23 12:00"},
        {45000, "d\\-m", "15-3"},
        {-45000, "dd.mm.yyyy", "15.03.2023"},  // one section: the magnitude is shown
        {1e10, "dd.mm.yyyy", "10000000000"},   // beyond year 9999: the plain number
        {1e15, "[h]:mm", "1E15"},
    });
}

// Locale, calendar and digit-shape prefixes and era tokens leave a date a date; the system long date
// and time codes standing alone take the settings' long date and long time.
TEST(ConvertFloatToStr, DatesUnderLocaleAndCalendarPrefixes) {
    RunCases({
        {45000.75, "[$-409]d/m/yyyy", "15-3-2023"},
        {45000.75, "[$-409]mmmm d, yyyy;@", "March 15, 2023"},
        {45000.75, "[$-ru-RU]dd.mm.yyyy", "15.03.2023"},
        {45000.75, "[$-FC19]dd mmmm yyyy \\г\\.;@", "15 March 2023 г."},
        {45000.75, "[$-1010409]d/m/yyyy", "15-3-2023"},
        {45000.75, "[DBNum1]yyyy\"年\"m\"月\"d\"日\"", "2023年3月15日"},
        {45000.75, "[NatNum1]d.m.yyyy", "15.3.2023"},
        {45000.75, "[~buddhist]d.m.yyyy", "15.3.2023"},
        {45000.75, "[$-411]ggge\"年\"m\"月\"d\"日\"", "2023年3月15日"},
        {45000.75, "[$-411]ge.m.d", "2023.3.15"},
        {45000.75, "gg e/m/d", " 2023-3-15"},
        {45000.75, "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", "Wednesday, March 15, 2023"},
        {45000.75, "[$-x-sysdate]dddd, mmmm dd, yyyy", "Wednesday, March 15, 2023"},
        {45000.75, "[$-F800]", "15 March 2023"},
        {45000.75, "[$-x-sysdate]", "15 March 2023"},
        {45000.75, "[$-F400]h:mm:ss\\ AM/PM", "6:00:00 PM"},
        {45000.75, "[$-F400]", "18:00:00"},
        {45000.75, "[$-x-systime]", "18:00:00"},
    });
}

// Very long formats, as a hostile file can declare them, are parsed and rendered whole: a format made
// of a repeated unit gives a text made of a repeated piece and a tail.
TEST(ConvertFloatToStr, LongGeneratedFormats) {
    struct Case {
        const char* Unit;
        size_t Repeat;
        double Value;
        const char* Piece;
        size_t Pieces;
        const char* Tail;
    };
    const Case cases[] = {
        {"0 ", 100000, 7, "7 ", 100000, ""},        // many digit runs, no decimal point anywhere
        {"0.0 ", 100000, 7, "7.0 ", 100000, ""},    // each run takes the next decimal point
        {"0#", 100000, 7, "0", 99999, "7"},           // one run of 200,000 digit elements
        {"m ", 100000, 45000, "3 ", 100000, ""},    // month or minute, decided element by element
        {"h a ", 100000, 0.75, "6 PM ", 100000, ""}, // AM/PM markers, each finding its hour
        {"#/0 ", 100000, 0.5, "", 0, "0.5"},        // many slashes: a broken format, shown by General
        {"\"x\";", 100000, -2, "", 0, "x"},         // 100,000 sections: the second one is chosen
        {"0;", 100000, -3, "", 0, "3"},
        {"d;", 100000, 45000, "", 0, "15"},
        {"e;", 100000, 45000, "", 0, "2023"},
    };
    TsNumFormatList list(FS());
    for (const Case& c : cases) {
        std::string format;
        for (size_t k = 0; k < c.Repeat; ++k) format += c.Unit;
        std::string expected;
        for (size_t k = 0; k < c.Pieces; ++k) expected += c.Piece;
        expected += c.Tail;
        const std::string text = ConvertFloatToStr(c.Value, list.Items(list.AddFormat(format)), FS());
        EXPECT_EQ(text.size(), expected.size()) << c.Unit;
        EXPECT_TRUE(text == expected) << c.Unit;
    }
}

TEST(NumberTextInTextFormat, RoundTripFormsShowTheirGeneralText) {
    const std::tuple<const char*, double, const char*> cases[] = {
        {"2.2000000000000002", 2.2000000000000002, "2.2"},
        {"-2.2000000000000002", -2.2000000000000002, "-2.2"},
        {"0.10000000000000001", 0.1, "0.1"},
        {"1234567890123456", 1234567890123456.0, "1.23456789012346E15"},
        {"1.0000000000000002E-3", 1.0000000000000002E-3, "0.001"},
        {"007", 7, "007"},
        {"123456789012345", 123456789012345.0, "123456789012345"},
        {"0.000123456789012345", 0.000123456789012345, "0.000123456789012345"},
        {"100000000000000000000", 1e20, "100000000000000000000"},  // one significant digit
        {"1.5E+300", 1.5e300, "1.5E+300"},
        {" 12 ", 12, " 12 "},
    };
    for (const auto& [written, value, expected] : cases)
        EXPECT_EQ(NumberTextInTextFormat(written, value, FS()), expected) << written;
}

TEST(DateTimeWithoutFormat, StandardPatterns) {
    EXPECT_EQ(DateTimeToStrWithoutFormat(45000, FS()), "15-3-23");
    EXPECT_EQ(DateTimeToStrWithoutFormat(45000.5, FS()), "15-3-23 12:00");
    EXPECT_EQ(DateTimeToStrWithoutFormat(0.75, FS()), "18:00:00");
    EXPECT_EQ(DateTimeToStrWithoutFormat(std::nan(""), FS()), "");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", 45000.75, FS()), "15-03-2023 18:00:00");
    EXPECT_EQ(FormatDateTime("d \"of\" mmmm", 45000, FS()), "15 of March");
}

}  // namespace
