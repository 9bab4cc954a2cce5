/*
 * Checks how number format strings are taken apart, classified, stored and put together again. The
 * parser turns a string into sections of tokens, with a status code, a kind per section and one
 * overall kind; BuildFormatStringFromSections goes the opposite way and may give a different
 * spelling of the same format. The format list finds duplicates by those parsed sections, so two
 * spellings can share one index. The builders make format strings from settings, and some tests
 * feed their builtin table back into the parser. TokenName and Describe turn a section into one
 * line of text that the parse table can compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "tests/message_of.h"
#include "workbook/numformat.h"
#include "workbook/numformat_builders.h"
#include "workbook/numformat_currency.h"
#include "workbook/numformat_list.h"
#include "workbook/numformat_parser.h"

namespace {

const TFormatSettings& FS() { return DefaultFormatSettings(); }

// Has no default label, so a compiler with switch warnings on points out a token missing here.
// Such a token would show up as "?" in Describe's output.
const char* TokenName(TsNumFormatToken token) {
    switch (token) {
    case ntGeneral: return "General";
    case ntLiteral: return "Literal";
    case ntThousandsSep: return "ThousandsSep";
    case ntDecimalSep: return "DecimalSep";
    case ntYear: return "Year";
    case ntMonth: return "Month";
    case ntDay: return "Day";
    case ntHour: return "Hour";
    case ntMinute: return "Minute";
    case ntSecond: return "Second";
    case ntFracSeconds: return "FracSeconds";
    case ntAmPm: return "AmPm";
    case ntMonthOrMinute: return "MonthOrMinute";
    case ntDateTimeSep: return "DateTimeSep";
    case ntSignChar: return "SignChar";
    case ntParen: return "Paren";
    case ntIntHash: return "IntHash";
    case ntIntZero: return "IntZero";
    case ntIntSpace: return "IntSpace";
    case ntIntGrouped: return "IntGrouped";
    case ntDecZero: return "DecZero";
    case ntDecHash: return "DecHash";
    case ntDecSpace: return "DecSpace";
    case ntExpChar: return "ExpChar";
    case ntExpSign: return "ExpSign";
    case ntExpDigits: return "ExpDigits";
    case ntPercent: return "Percent";
    case ntScaleCommas: return "ScaleCommas";
    case ntFracSlash: return "FracSlash";
    case ntNumHash: return "NumHash";
    case ntNumSpace: return "NumSpace";
    case ntNumZero: return "NumZero";
    case ntDenHash: return "DenHash";
    case ntDenSpace: return "DenSpace";
    case ntDenZero: return "DenZero";
    case ntDenFixed: return "DenFixed";
    case ntCurrency: return "Currency";
    case ntLocaleCode: return "LocaleCode";
    case ntColor: return "Color";
    case ntCondition: return "Condition";
    case ntReserved40: return "Reserved40";
    case ntSpace: return "Space";
    case ntEscaped: return "Escaped";
    case ntFill: return "Fill";
    case ntCharWidth: return "CharWidth";
    case ntTextPlaceholder: return "TextPlaceholder";
    }
    return "?";
}

// Compact description of a section's elements: "Token:int" or "Token:'text'" joined by spaces.
std::string Describe(const TsNumFormatSection& s) {
    std::string out;
    for (const TsNumFormatElement& el : s.Elements) {
        if (!out.empty()) out += ' ';
        out += TokenName(el.Token);
        // Which field is printed depends on the token: text tokens carry their characters in
        // TextValue, while digit, date and color tokens carry a count or code in IntValue.
        switch (el.Token) {
        case ntLiteral: case ntThousandsSep: case ntDecimalSep: case ntAmPm: case ntDateTimeSep:
        case ntSignChar: case ntParen: case ntExpChar: case ntExpSign: case ntPercent: case ntFracSlash:
        case ntCurrency: case ntLocaleCode: case ntSpace: case ntEscaped: case ntFill: case ntCharWidth:
        case ntTextPlaceholder: out += ":'" + el.TextValue + "'"; break;
        // The limit is cut to a whole number and the comparison sign is left out, so "[<5]0" and
        // "[>5]0" would read the same here.
        case ntCondition: out += ":" + std::to_string(static_cast<long long>(el.FloatValue)); break;
        case ntHour:
            // A negative number marks elapsed time, and a 12-hour clock leaves its marker in
            // TextValue: "[hh]:mm" gives Hour:-2, "hh:nn AM/PM" gives Hour:2AM.
            out += ":" + std::to_string(el.IntValue);
            if (!el.TextValue.empty()) out += el.TextValue;
            break;
        default: out += ":" + std::to_string(el.IntValue); break;
        }
    }
    return out;
}

struct ParseCase {
    const char* Format;
    // 0 means the format parsed; other values name the failure and switch off the check of Kind.
    int Status;
    TsNumberFormat Kind;        // overall kind
    const char* Elements;       // section 0, as Describe() writes it
    // The string built back from the sections; nullptr leaves that check out.
    const char* Rebuilt;
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// Runs once per row of kParseCases. Failed formats are checked too, for their status and for the
// elements they leave behind, such as the currency of an unclosed "[$USD".
TEST_P(ParseTable, TokensKindAndRebuild) {
    const ParseCase& c = GetParam();
    TsNumFormatParser p(c.Format, FS());
    EXPECT_EQ(p.Status(), c.Status) << c.Format;
    if (c.Status == 0) {  // failed parses stay unclassified
        EXPECT_EQ(p.NumFormat(), c.Kind) << c.Format;
    }
    // Must be fatal, because the next line reads section 0; failed parses also have to leave one
    // section.
    ASSERT_GE(p.Sections().size(), 1u);
    EXPECT_EQ(Describe(p.Sections().at(0)), c.Elements) << c.Format;
    if (c.Rebuilt) {
        EXPECT_EQ(BuildFormatStringFromSections(p.Sections()), c.Rebuilt) << c.Format;
    }
}

// m is settled by its neighbours: after an hour or before seconds it is a minute, otherwise a
// month, and in a failed format it can stay MonthOrMinute. Negative counts mean bracketed, elapsed
// units. The rebuilt string is normalised: nn comes back as mm, a quoted "USD" as [$USD], the
// locale code is dropped from [$€-407], and _) disappears. A named color is stored with red in the
// low byte: Red is 255, Yellow is 255 + 255 * 256 = 65535.
const ParseCase kParseCases[] = {
    {"", 0, nfGeneral, "General:0", "General"},
    {"General", 0, nfGeneral, "General:0", "General"},
    {"general", 0, nfGeneral, "General:0", "General"},
    {"Gen", 12, nfCustom, "", nullptr},
    {"0", 0, nfFixed, "IntZero:1", "0"},
    {"0.00", 0, nfFixed, "IntZero:1 DecimalSep:'.' DecZero:2", "0.00"},
    {"#,##0.00", 0, nfFixedTh, "IntGrouped:1 DecimalSep:'.' DecZero:2", "#,##0.00"},
    {"#,###", 0, nfCustom, "IntGrouped:0", "#,###"},
    {"#,##0", 0, nfFixedTh, "IntGrouped:1", "#,##0"},
    {"#,##0,,", 0, nfCustom, "IntGrouped:1 ScaleCommas:2", "#,##0,,"},
    {"0%", 0, nfPercentage, "IntZero:1 Percent:'%'", "0%"},
    {"0.00%", 0, nfPercentage, "IntZero:1 DecimalSep:'.' DecZero:2 Percent:'%'", "0.00%"},
    {"0.00E+00", 0, nfExp, "IntZero:1 DecimalSep:'.' DecZero:2 ExpChar:'E' ExpSign:'+' ExpDigits:2", "0.00E+00"},
    {"##0.0E+00", 0, nfCustom, "IntHash:2 IntZero:1 DecimalSep:'.' DecZero:1 ExpChar:'E' ExpSign:'+' ExpDigits:2", "##0.0E+00"},
    {"# ?/?", 0, nfFraction, "IntHash:1 Space:' ' NumSpace:1 FracSlash:'/' DenSpace:1", "# ?/?"},
    {"# ?\?/??", 0, nfFraction, "IntHash:1 Space:' ' NumSpace:2 FracSlash:'/' DenSpace:2", "# ?\?/??"},
    {"?/8", 0, nfFraction, "NumSpace:1 FracSlash:'/' DenFixed:8", "?/8"},
    {"d/m/y", 0, nfShortDate, "Day:1 DateTimeSep:'/' Month:1 DateTimeSep:'/' Year:1", "d/m/y"},
    {"dd.mm.yyyy", 0, nfCustom, "Day:2 DateTimeSep:'.' Month:2 DateTimeSep:'.' Year:4", "dd.mm.yyyy"},
    {"hh:mm", 0, nfShortTime, "Hour:2 DateTimeSep:':' Minute:2", "hh:mm"},
    {"hh:nn:ss", 0, nfLongTime, "Hour:2 DateTimeSep:':' Minute:2 DateTimeSep:':' Second:2", "hh:mm:ss"},
    {"mm:ss", 0, nfCustom, "Minute:2 DateTimeSep:':' Second:2", "mm:ss"},
    {"mmm", 0, nfCustom, "Month:3", "mmm"},
    {"d/m/y hh:nn", 0, nfShortDateTime, "Day:1 DateTimeSep:'/' Month:1 DateTimeSep:'/' Year:1 Space:' ' Hour:2 DateTimeSep:':' Minute:2", nullptr},
    {"dd\" \"mmmm\" \"yyyy", 0, nfLongDate, "Day:2 Literal:' ' Month:4 Literal:' ' Year:4", "dd\" \"mmmm\" \"yyyy"},
    {"d/mmm", 0, nfDayMonth, "Day:1 DateTimeSep:'/' Month:3", nullptr},
    {"mmm/y", 0, nfMonthYear, "Month:3 DateTimeSep:'/' Year:1", nullptr},
    {"hh:nn AM/PM", 0, nfShortTimeAM, "Hour:2AM DateTimeSep:':' Minute:2 Space:' ' AmPm:'AM/PM'", "hh:mm AM/PM"},
    {"h:mm AM/PM", 0, nfCustom, "Hour:1AM DateTimeSep:':' Minute:2 Space:' ' AmPm:'AM/PM'", nullptr},
    {"[h]:nn:ss", 0, nfTimeInterval, "Hour:-1 DateTimeSep:':' Minute:2 DateTimeSep:':' Second:2", "[h]:mm:ss"},
    {"[hh]:mm", 0, nfTimeInterval, "Hour:-2 DateTimeSep:':' Minute:2", "[hh]:mm"},
    {"[mm]:ss", 0, nfTimeInterval, "Minute:-2 DateTimeSep:':' Second:2", "[mm]:ss"},
    {"nn:ss.z", 0, nfCustom, "Minute:2 DateTimeSep:':' Second:2 DecimalSep:'.' FracSeconds:1", "mm:ss.0"},
    {"hh:mm:ss.000", 0, nfCustom, "Hour:2 DateTimeSep:':' Minute:2 DateTimeSep:':' Second:2 DecimalSep:'.' FracSeconds:3", nullptr},
    {"@", 0, nfText, "TextPlaceholder:'@'", "@"},
    {"@;@", 0, nfCustom, "TextPlaceholder:'@'", "@;@"},
    {"0;@", 0, nfCustom, "IntZero:1", "0;@"},
    {"[Red]0.00", 0, nfCustom, "Color:255 IntZero:1 DecimalSep:'.' DecZero:2", "[red]0.00"},
    {"[Yellow]0", 0, nfCustom, "Color:65535 IntZero:1", "[yellow]0"},
    {"[Magenta]0", 0, nfCustom, "Color:16711935 IntZero:1", "[magenta]0"},
    {"[Color10]0", 0, nfCustom, "Color:10 IntZero:1", "[Color10]0"},
    {"[color 7]0", 0, nfCustom, "Color:7 IntZero:1", nullptr},
    {"[ColorX]0", 1, nfCustom, "", nullptr},
    {"[Orange]0", 3, nfCustom, "", nullptr},
    {"[Red", 3, nfCustom, "", nullptr},
    {"[<=9999999]###-####;(###) ###-####", 0, nfCustom, "Condition:9999999 IntHash:3 SignChar:'-' IntHash:4", nullptr},
    {"[<>5]0", 0, nfFixed, "Condition:5 IntZero:1", "0"},
    {"[<]0", 3, nfCustom, "", nullptr},
    {"[>5", 3, nfCustom, "", nullptr},
    {"[$€-407] #,##0.00", 0, nfCurrency, "Currency:'€' LocaleCode:'407' Space:' ' IntGrouped:1 DecimalSep:'.' DecZero:2", "[$€] #,##0.00"},
    {"[$-409]h:mm", 0, nfCustom, "LocaleCode:'409' Hour:1 DateTimeSep:':' Minute:2", nullptr},
    {"[$USD", 3, nfCustom, "Currency:'USD'", nullptr},
    {"0.00 \"USD\"", 0, nfCurrency, "IntZero:1 DecimalSep:'.' DecZero:2 Space:' ' Currency:'USD'", "0.00 [$USD]"},
    {"0.00 \"руб\"", 0, nfCustom, "IntZero:1 DecimalSep:'.' DecZero:2 Space:' ' Literal:'руб'", "0.00 \"руб\""},
    {"\"abc", 8, nfCustom, "", nullptr},
    {"[$$]0[$€]", 9, nfCustom, "Currency:'$' IntZero:1 Currency:'€'", nullptr},
    {"#/#/#", 10, nfCustom, "NumHash:1 FracSlash:'/' DenHash:1 FracSlash:'/' DenHash:1", nullptr},
    {"0E+0E+0", 11, nfCustom, "IntZero:1 ExpChar:'E' ExpSign:'+' ExpDigits:1 ExpChar:'E' ExpSign:'+' ExpDigits:1", nullptr},
    {"d/m/y h:mm %", 7, nfCustom, "Day:1 DateTimeSep:'/' MonthOrMinute:1 DateTimeSep:'/' Year:1 Space:' ' Hour:1 DateTimeSep:':' MonthOrMinute:2 Space:' ' Percent:'%'", nullptr},
    {"0.00;-0.00", 0, nfCustom, "IntZero:1 DecimalSep:'.' DecZero:2", "0.00;-0.00"},
    {"\\A0*x_)", 0, nfCustom, "Literal:'A' IntZero:1 Fill:'x' CharWidth:')'", "\"A\"0*x"},
    {"h\\hmm", 0, nfCustom, "Hour:1 Escaped:'h' Minute:2", "h\\hmm"},
    {"0 \"zero\"", 0, nfCustom, "IntZero:1 Space:' ' Literal:'zero'", nullptr},
    {"#,####0", 0, nfCustom, "", nullptr},
    {"#,0", 0, nfFixed, "IntZero:1", "0"},
    // Locale, calendar and digit-shape prefixes; era tokens (g: the era name, shown as nothing; e: the year).
    {"[DBNum1]0", 0, nfFixed, "IntZero:1", "0"},
    {"[NatNum12]0", 0, nfFixed, "IntZero:1", "0"},
    {"[DBNum]0", 3, nfCustom, "", nullptr},
    {"[$-411]ge.m.d", 0, nfCustom, "LocaleCode:'411' Year:0 Year:4 DateTimeSep:'.' Month:1 DateTimeSep:'.' Day:1", "yyyy.m.d"},
    {"Gene", 12, nfCustom, "", nullptr},
    {"[$-F800]", 0, nfLongDate, "LocaleCode:'F800' Day:2 Literal:' ' Month:4 Literal:' ' Year:4", "dd\" \"mmmm\" \"yyyy"},
    {"[$-F400]", 0, nfLongTime, "LocaleCode:'F400' Hour:2 DateTimeSep:':' Minute:2 DateTimeSep:':' Second:2", "hh:mm:ss"},
    {"[$-F800]d/m/y", 0, nfShortDate, "LocaleCode:'F800' Day:1 DateTimeSep:'/' Month:1 DateTimeSep:'/' Year:1", "d/m/y"},
    // An escaped or fill character is a whole UTF-8 character.
    {"0\\г*ж", 0, nfCustom, "IntZero:1 Literal:'г' Fill:'ж'", "0\"г\"*ж"},
};

// Turns each row into a test of its own; without it the ParseTable test would have no cases to
// run.
INSTANTIATE_TEST_SUITE_P(Formats, ParseTable, ::testing::ValuesIn(kParseCases));

// Comparing the whole Kind also proves that no other flag is set, whereas the & checks look at one
// flag and ignore the rest.
TEST(NumFormatParser, SectionFields) {
    TsNumFormatParser frac("# ?\?/??", FS());
    const TsNumFormatSection& f = frac.Sections().at(0);
    EXPECT_EQ(f.Kind, static_cast<TsNumFormatKinds>(skFraction));
    EXPECT_EQ(f.FracInt, 1);
    EXPECT_EQ(f.FracNumerator, 2);
    EXPECT_EQ(f.FracDenominator, 2);

    TsNumFormatParser fixedDen("# ?/16", FS());
    // A negative denominator is a fixed one with that value, so -16 can't be mistaken for 16
    // places.
    EXPECT_EQ(fixedDen.Sections().at(0).FracDenominator, -16);

    TsNumFormatParser dec("000.000", FS());
    EXPECT_EQ(dec.Sections().at(0).Decimals, 3);
    EXPECT_EQ(dec.Sections().at(0).MinIntDigits, 3);

    TsNumFormatParser grouped("#,##0.00", FS());
    EXPECT_EQ(grouped.Sections().at(0).Kind, static_cast<TsNumFormatKinds>(skGrouping));

    TsNumFormatParser scaled("0.0,,", FS());
    EXPECT_TRUE(scaled.Sections().at(0).Kind & skScaled);
    // Each of the two commas divides by 1000, which makes 1e-6. The tolerant comparison allows for
    // rounding in the product.
    EXPECT_DOUBLE_EQ(scaled.Sections().at(0).Factor, 1e-6);

    TsNumFormatParser time("hh:mm", FS());
    EXPECT_EQ(time.Sections().at(0).Kind, static_cast<TsNumFormatKinds>(skTime));
    TsNumFormatParser month("mmm", FS());
    EXPECT_EQ(month.Sections().at(0).Kind, static_cast<TsNumFormatKinds>(skDate));
    TsNumFormatParser elapsed("[h]:nn:ss", FS());
    // Brackets add the elapsed flag to the time flag instead of replacing it.
    EXPECT_EQ(elapsed.Sections().at(0).Kind, static_cast<TsNumFormatKinds>(skTime | skElapsed));
    TsNumFormatParser frac3("ss.000", FS());
    // Decimals also counts the digits after the seconds, not just those of plain numbers.
    EXPECT_EQ(frac3.Sections().at(0).Decimals, 3);

    TsNumFormatParser red("[Red]#,##0", FS());
    EXPECT_EQ(red.Sections().at(0).Color, 0x0000FFu);
    EXPECT_TRUE(red.Sections().at(0).Kind & skColor);

    TsNumFormatParser cur("[$EUR] 0.00", FS());
    EXPECT_EQ(cur.Sections().at(0).CurrencySymbol, "EUR");
}

TEST(NumFormatParser, MultipleSectionsAndCurrencyRed) {
    TsNumFormatParser phone("[<=9999999]###-####;(###) ###-####", FS());
    ASSERT_EQ(phone.Status(), 0);
    ASSERT_EQ(phone.Sections().size(), 2u);
    EXPECT_EQ(Describe(phone.Sections().at(1)),
              "Paren:'(' IntHash:3 Paren:')' Space:' ' IntHash:3 SignChar:'-' IntHash:4");

    // Built-in red currency: the second section is red, so every currency section becomes red.
    std::vector<std::string> table;
    AddBuiltinBiffFormats(table, FS(), 49);
    // Entry 5 has no color and so stays a plain currency format, the counterpart to entry 8 below.
    TsNumFormatParser cur(table[5], FS());
    EXPECT_EQ(cur.Status(), 0);
    EXPECT_EQ(cur.NumFormat(), nfCurrency);
    EXPECT_EQ(cur.Sections().size(), 3u);
    TsNumFormatParser redCur(table[8], FS());
    EXPECT_EQ(redCur.Status(), 0);
    EXPECT_EQ(redCur.Sections().at(1).NumFormat, nfCurrencyRed);
    EXPECT_EQ(redCur.Sections().at(0).NumFormat, nfCurrencyRed);
    EXPECT_EQ(redCur.Sections().at(2).NumFormat, nfCurrencyRed);
    EXPECT_EQ(redCur.NumFormat(), nfCurrencyRed);

    // A closing semicolon opens one more section, which stays empty.
    TsNumFormatParser trailing("0;", FS());
    EXPECT_EQ(trailing.Sections().size(), 2u);
    EXPECT_TRUE(trailing.Sections().at(1).Elements.empty());
}

TEST(NumFormatParser, EveryBuiltinFormatParses) {
    std::vector<std::string> table;
    AddBuiltinBiffFormats(table, FS(), 49);
    // The loop also covers the table's empty strings, such as entry 0, which parse as General.
    for (size_t i = 0; i < table.size(); ++i) {
        TsNumFormatParser p(table[i], FS());
        EXPECT_EQ(p.Status(), 0) << i << " " << table[i];
    }
    struct { int Index; TsNumberFormat Kind; } kinds[] = {
        {0, nfGeneral}, {1, nfFixed}, {2, nfFixed}, {3, nfFixedTh}, {4, nfFixedTh}, {9, nfPercentage},
        {10, nfPercentage}, {11, nfExp}, {12, nfFraction}, {13, nfFraction}, {14, nfShortDate},
        {15, nfLongDate}, {16, nfDayMonth}, {17, nfMonthYear}, {18, nfShortTimeAM}, {19, nfLongTimeAM},
        {20, nfShortTime}, {21, nfLongTime}, {22, nfShortDateTime}, {46, nfTimeInterval}, {49, nfText}};
    for (const auto& k : kinds) {
        TsNumFormatParser p(table[static_cast<size_t>(k.Index)], FS());
        EXPECT_EQ(p.NumFormat(), k.Kind) << k.Index << " " << table[static_cast<size_t>(k.Index)];
    }
}

// IsDateTimeFormat has three forms with different scope: given parsed parameters it looks at the
// first section only, given a kind it judges that value, and given a string it accepts a date or
// time in any section. So "0;d/m/y" is no date as parameters, while the string "0;[h]:mm" is one.
TEST(NumFormatClassification, FirstSectionDecides) {
    TsNumFormatList list(FS());
    auto params = [&](const char* s) { return list.Items(list.AddFormat(s)); };
    EXPECT_TRUE(IsTextFormat(params("@")));
    EXPECT_FALSE(IsTextFormat(params("0;@")));
    EXPECT_TRUE(IsTextFormat(params("@;@")));
    // The overall kind is custom although both sections are text, so IsTextFormat can't be
    // replaced by a comparison with nfText.
    EXPECT_EQ(params("@;@")->NumFormat(), nfCustom);
    EXPECT_TRUE(IsDateTimeFormat(params("dd.mm.yyyy")));
    EXPECT_TRUE(IsDateTimeFormat(params("hh:mm")));
    EXPECT_FALSE(IsDateTimeFormat(params("0.00;-0.00")));
    EXPECT_FALSE(IsDateTimeFormat(params("0;d/m/y")));
    // The cast picks the overload for parameters; a missing format counts as no date.
    EXPECT_FALSE(IsDateTimeFormat(static_cast<const TsNumFormatParams*>(nullptr)));
    EXPECT_EQ(params("hh:mm")->Sections[0].Kind, static_cast<TsNumFormatKinds>(skTime));
    // One section can hold both flags, as the kinds are bits that add up.
    EXPECT_EQ(params("d/m/y hh:mm")->Sections[0].Kind, static_cast<TsNumFormatKinds>(skDate | skTime));
    EXPECT_TRUE(IsTimeIntervalFormat(params("[h]:nn:ss")));
    EXPECT_FALSE(IsTimeIntervalFormat(params("h:nn:ss")));

    EXPECT_TRUE(IsDateTimeFormat(nfShortDateTime));
    EXPECT_TRUE(IsDateTimeFormat(nfTimeInterval));
    EXPECT_FALSE(IsDateTimeFormat(nfText));
    EXPECT_FALSE(IsDateTimeFormat(nfCurrencyRed));
    EXPECT_TRUE(IsCurrencyFormat(nfCurrencyRed));
    EXPECT_FALSE(IsCurrencyFormat(nfFixed));

    EXPECT_TRUE(IsDateTimeFormat(std::string("yyyy-mm-dd")));
    EXPECT_TRUE(IsDateTimeFormat(std::string("0;[h]:mm")));  // any section counts for the string form
    EXPECT_FALSE(IsDateTimeFormat(std::string("#,##0.00")));
}

// Two formats are the same entry when their parsed sections match, not their spelling. Adding a
// known format again must give the old index and leave the count as it was.
TEST(NumFormatList, DeduplicatesByParsedContent) {
    TsNumFormatList list(FS());
    const int a = list.AddFormat("0.00");
    EXPECT_EQ(list.AddFormat("0.00"), a);
    const int b = list.AddFormat("#,##0.00");
    EXPECT_NE(a, b);
    // "hh:nn" and "hh:mm" parse to the same tokens.
    EXPECT_EQ(list.AddFormat("hh:nn"), list.AddFormat("hh:mm"));
    // Fixed denominators differ through the section's denominator field.
    EXPECT_NE(list.AddFormat("# ?/4"), list.AddFormat("# ?/8"));
    EXPECT_NE(list.AddFormat("[<5]0"), list.AddFormat("[<6]0"));
    const int count = list.Count();
    // Find gets sections that were parsed outside the list, so the match can't rest on shared
    // objects.
    TsNumFormatParser p("0.00", FS());
    EXPECT_EQ(list.Find(p.Sections()), a);
    EXPECT_EQ(list.AddFormat(p.Sections()), a);
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(list.Items(a)->NumFormatStr(), "0.00");
    // Both sides of the valid range, 0 to Count() - 1, give a null pointer.
    EXPECT_EQ(list.Items(-1), nullptr);
    EXPECT_EQ(list.Items(count), nullptr);

    // A bad format is kept with what was parsed.
    const int bad = list.AddFormat("\"open");
    ASSERT_NE(list.Items(bad), nullptr);
    EXPECT_EQ(list.Items(bad)->Status, psErrQuoteNotClosed);
    EXPECT_EQ(list.Items(a)->Status, 0);

    // Both outputs start with a value other than the expected one, so a call that failed to set
    // them would be noticed.
    int status = -1;
    bool isDateTime = true;
    EXPECT_EQ(list.AddFormat("0.00", status, isDateTime), a);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(isDateTime);
    EXPECT_EQ(list.AddFormat("\"open", status, isDateTime), bad);
    EXPECT_EQ(status, psErrQuoteNotClosed);
    list.AddFormat("0;[h]:mm", status, isDateTime);
    EXPECT_TRUE(isDateTime);  // any section counts, as for the parser

    // Deleting closes the gap: later entries move down by one, so an index kept elsewhere now
    // points to another format. The lookup by sections must follow the move.
    list.Delete(a);
    EXPECT_EQ(list.Items(a)->NumFormatStr(), "#,##0.00");
    EXPECT_EQ(list.Find(TsNumFormatParser("#,##0.00", FS()).Sections()), a);  // found at its new index
    EXPECT_NE(list.AddFormat("0.00"), a);  // re-added at the end
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.AddFormat("0"), 0);
}

TEST(NumFormatList, ManyDistinctFormatsKeepTheirIndexes) {
    TsNumFormatList list(FS());
    std::vector<int> indexes;
    // The quoted number makes the formats differ only in their literal text: 0"0", 0"1" and so on
    // up to 0"2999".
    for (int k = 0; k < 3000; ++k) indexes.push_back(list.AddFormat("0\"" + std::to_string(k) + "\""));
    EXPECT_EQ(list.Count(), 3000);
    // Every seventh entry is looked up in both ways; the final count shows that none of the
    // repeated adds made a new entry.
    for (int k = 0; k < 3000; k += 7) {
        TsNumFormatParser p("0\"" + std::to_string(k) + "\"", FS());
        EXPECT_EQ(list.Find(p.Sections()), indexes[static_cast<size_t>(k)]) << k;
        EXPECT_EQ(list.AddFormat(p.Sections()), indexes[static_cast<size_t>(k)]) << k;
    }
    EXPECT_EQ(list.Count(), 3000);
}

struct DateTimeBuilderCase {
    TsNumberFormat Kind;
    const char* Expected;
};

TEST(NumFormatBuilders, DateTimeStrings) {
    // Kinds that are neither date nor time give an empty string instead of an error.
    const DateTimeBuilderCase cases[] = {
        {nfShortDateTime, "d/m/y hh:nn"}, {nfShortDate, "d/m/y"},       {nfLongDate, "dd\" \"mmmm\" \"yyyy"},
        {nfShortTime, "hh:nn"},           {nfLongTime, "hh:nn:ss"},     {nfShortTimeAM, "hh:nn AM/PM"},
        {nfLongTimeAM, "hh:nn:ss AM/PM"}, {nfDayMonth, "d/mmm"},        {nfMonthYear, "mmm/y"},
        {nfTimeInterval, "[h]:nn:ss"},    {nfFixed, ""},                {nfGeneral, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildDateTimeFormatString(c.Kind, FS()), c.Expected) << c.Kind;
    // The third argument replaces the settings' time pattern, and the interval kind puts brackets
    // around its leading hour.
    EXPECT_EQ(BuildDateTimeFormatString(nfTimeInterval, FS(), "hh:mm"), "[hh]:mm");

    TFormatSettings us = FS();
    // The order of day and month follows the short date pattern: here the month comes first, so
    // d/mmm turns into mmm/d.
    us.ShortDateFormat = "M/d/yyyy";
    us.ShortTimeFormat = "h:mm tt";
    EXPECT_EQ(BuildDateTimeFormatString(nfDayMonth, us), "mmm/d");
    us.ShortTimeFormat = "h:mm AM/PM";
    // Removing the marker leaves the blank before it, so the result ends in a space.
    EXPECT_EQ(BuildDateTimeFormatString(nfShortTime, us), "h:mm ");
    EXPECT_EQ(BuildDateTimeFormatString(nfShortTimeAM, us), "h:mm AM/PM");
}

TEST(NumFormatBuilders, SmallHelpers) {
    EXPECT_EQ(StripAMPM("hh:nn AM/PM"), "hh:nn ");
    EXPECT_EQ(StripAMPM("h:mm a/p x"), "h:mm  x");
    EXPECT_EQ(AddAMPM("hh:nn:ss"), "hh:nn:ss AM/PM");
    // An existing marker is removed before the new one is added. The old blank stays, which is why
    // two blanks precede AM/PM here.
    EXPECT_EQ(AddAMPM("hh:nn am/pm"), "hh:nn  AM/PM");
    // Brackets already present are not doubled, and in a longer pattern only the first unit gets
    // them.
    EXPECT_EQ(AddIntervalBrackets("[h]:mm"), "[h]:mm");
    EXPECT_EQ(AddIntervalBrackets("hh:mm:ss"), "[hh]:mm:ss");
    EXPECT_EQ(AddIntervalBrackets("mm"), "[mm]");
    EXPECT_EQ(BuildFractionFormatString(true, 1, 1), "# ?/?");
    EXPECT_EQ(BuildFractionFormatString(false, 2, 2), "?\?/??");
    // The sign works as in FracDenominator: positive numbers are places, -16 is the fixed
    // denominator 16.
    EXPECT_EQ(BuildFractionFormatString(true, 1, -16), "# ?/16");
}

TEST(NumFormatBuilders, NumberStrings) {
    // MinInt sets the count of zeros before the point: 0 gives "#.00", and 5 with grouping gives
    // "00,000". For a fraction Decimals is the number of places on both sides of the slash, with 0
    // giving two. A percentage with -1 decimals comes out with two places under the default
    // settings.
    struct { TsNumberFormat Kind; int Decimals; int MinInt; const char* Expected; } cases[] = {
        {nfFixed, 0, 1, "0"},           {nfFixed, 2, 1, "0.00"},           {nfFixed, 2, 0, "#.00"},
        {nfFixed, 1, 3, "000.0"},       {nfFixedTh, 2, 1, "#,##0.00"},     {nfFixedTh, 0, 1, "#,##0"},
        {nfFixedTh, 0, 5, "00,000"},    {nfExp, 2, 1, "0.00E+00"},          {nfPercentage, 0, 1, "0%"},
        {nfPercentage, -1, 1, "0.00%"}, {nfFraction, 0, 1, "# ?\?/??"},      {nfFraction, 3, 1, "# ??\?/???"},
        {nfText, 0, 1, "@"},            {nfGeneral, 2, 1, ""},              {nfCustom, 2, 1, ""},
        {nfCurrency, 2, 1, "#,##0.00[$$];-#,##0.00[$$];0.00[$$]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildNumberFormatString(c.Kind, FS(), c.Decimals, c.MinInt), c.Expected) << c.Kind;
    // Date and time kinds are refused rather than given an empty string. The whole message is
    // compared, so its wording can't change without this check.
    EXPECT_EQ(MessageOf<EWorkbookError>([&] { BuildNumberFormatString(nfShortDate, FS(), 2, 1); }),
              "BuildNumberFormatString: Use BuildDateTimeFormatSstring to create a format "
              "string for date/time values.");
}

TEST(NumFormatBuilders, CurrencyStrings) {
    // With -1 for both placement codes and "?" for the symbol, the result equals builtin entry 5,
    // which is built from the same settings.
    EXPECT_EQ(BuildCurrencyFormatString(nfCurrency, FS(), 0, -1, -1, "?"), "#,##0[$$];-#,##0[$$];0[$$]");
    // The first code places the symbol and the second shapes the negative section: 0 and 0 put it
    // in front and use brackets, 3 and 8 put it behind with a blank and use a minus sign. The zero
    // section is written without grouping.
    EXPECT_EQ(BuildCurrencyFormatString(nfCurrencyRed, FS(), 2, 0, 0, "EUR"),
              "[$EUR]#,##0.00;[red]([$EUR]#,##0.00);[$EUR]0.00");
    EXPECT_EQ(BuildCurrencyFormatString(nfCurrency, FS(), 2, 3, 8, "€"),
              "#,##0.00 [$€];-#,##0.00 [$€];0.00 [$€]");
    // The last argument adds padding, _) or _-, to the sections that have no bracket or minus, so
    // that their digits line up with the negative ones.
    EXPECT_EQ(BuildCurrencyFormatString(nfCurrency, FS(), 0, 0, 0, "$", true), "[$$]#,##0_);([$$]#,##0);[$$]0_)");
    EXPECT_EQ(BuildCurrencyFormatString(nfCurrency, FS(), 0, 1, 5, "$", true), "_-#,##0[$$];-#,##0[$$];_-0[$$]");
    // Without a symbol its placement drops out, and only the shape of the negative part is left:
    // brackets, a leading or a trailing minus.
    EXPECT_EQ(BuildCurrencyFormatString(nfCurrency, FS(), 2, 1, 0, ""), "#,##0.00;(#,##0.00);0.00");
    EXPECT_EQ(BuildCurrencyFormatString(nfCurrencyRed, FS(), 0, 1, 1, ""), "#,##0;[red]-#,##0;0");
    EXPECT_EQ(BuildCurrencyFormatString(nfCurrency, FS(), 0, 1, 3, ""), "#,##0;#,##0-;0");
}

TEST(NumFormatBuiltins, TableWithDefaultSettings) {
    // The old content must vanish: the table is rebuilt from index 0, not appended.
    std::vector<std::string> t{"old"};
    AddBuiltinBiffFormats(t, FS(), 0);
    // Asking for last index 0 still gives the 50 standard entries.
    ASSERT_EQ(t.size(), 50u);
    // The vector position is the format's index, so gaps such as 23 and 36 are held by empty
    // strings.
    const std::pair<int, const char*> expected[] = {
        {0, ""}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"},
        {5, "#,##0[$$];-#,##0[$$];0[$$]"}, {6, "#,##0[$$];[red]-#,##0[$$];0[$$]"},
        {7, "#,##0.00[$$];-#,##0.00[$$];0.00[$$]"}, {8, "#,##0.00[$$];[red]-#,##0.00[$$];0.00[$$]"},
        {9, "0%"}, {10, "0.00%"}, {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/??"}, {14, "d/m/y"},
        {15, "dd\" \"mmmm\" \"yyyy"}, {16, "d/mmm"}, {17, "mmm/y"}, {18, "hh:nn AM/PM"},
        {19, "hh:nn:ss AM/PM"}, {20, "hh:nn"}, {21, "hh:nn:ss"}, {22, "d/m/y hh:nn"}, {23, ""}, {36, ""},
        {37, "_(#,##0_);(#,##0)"}, {38, "_(#,##0_);[Red](#,##0)"}, {39, "_(#,##0.00_);(#,##0.00)"},
        {40, "_(#,##0.00_);[Red](#,##0.00)"},
        {41, "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)"},
        {42, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
        {43, "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"?\?_);_(@_)"},
        {44, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)"},
        {45, "nn:ss"}, {46, "[h]:nn:ss"}, {47, "nn:ss.z"}, {48, "##0.0E+00"}, {49, "@"},
    };
    for (const auto& e : expected) EXPECT_EQ(t[static_cast<size_t>(e.first)], e.second) << e.first;

    // A second call with a higher limit gives 164 entries, 0 to 163; "@" keeps its place at 49 and
    // the new last entry is empty.
    AddBuiltinBiffFormats(t, FS(), 163);
    ASSERT_EQ(t.size(), 164u);
    EXPECT_EQ(t[163], "");
    EXPECT_EQ(t[49], "@");
}

TEST(NumFormatCurrency, RegistryIsCaseInsensitive) {
    EXPECT_TRUE(IsCurrencySymbolRegistered("USD"));
    EXPECT_TRUE(IsCurrencySymbolRegistered("usd"));
    EXPECT_TRUE(IsCurrencySymbolRegistered("$"));
    EXPECT_FALSE(IsCurrencySymbolRegistered("XTS"));
    // A quoted symbol of the registry, in any letter case, is parsed as a currency symbol; other
    // quoted text stays literal.
    TsNumFormatParser p("0 \"usd\"", FS());
    EXPECT_EQ(p.NumFormat(), nfCurrency);
    TsNumFormatParser other("0 \"XTS\"", FS());
    // The last element is the quoted text itself, so its token shows how the quotes were read.
    EXPECT_EQ(other.Sections().at(0).Elements.back().Token, ntLiteral);

    // Without a currency string in the settings quoted text stays literal.
    TFormatSettings none = FS();
    none.CurrencyString.clear();
    TsNumFormatParser q("0 \"USD\"", none);
    EXPECT_EQ(q.Sections().at(0).Elements.back().Token, ntLiteral);
}

}  // namespace
