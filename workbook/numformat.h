#pragma once
// Number formats: the kinds a format can be classified as, the tokens a format string is parsed into,
// the sections of a parsed format and the parsed-format object that cells refer to by index.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/format_settings.h"

// Classification of a number format. Values 8 to 17 are the date/time kinds.
enum TsNumberFormat : int32_t {
    nfGeneral = 0,
    nfFixed,
    nfFixedTh,
    nfExp,
    nfPercentage,
    nfFraction,
    nfCurrency,
    nfCurrencyRed,
    nfShortDateTime,
    nfShortDate,
    nfLongDate,
    nfShortTime,
    nfLongTime,
    nfShortTimeAM,
    nfLongTimeAM,
    nfDayMonth,
    nfMonthYear,
    nfTimeInterval,
    nfText,
    nfCustom
};

// Tokens of a parsed format. The values are fixed; the comment names the element field carrying the value.
enum TsNumFormatToken : int32_t {
    ntGeneral = 0,         // -
    ntLiteral = 1,         // text
    ntThousandsSep = 2,    // text ","
    ntDecimalSep = 3,      // text "."
    ntYear = 4,            // int: count of y
    ntMonth = 5,           // int: count of m
    ntDay = 6,             // int: count of d
    ntHour = 7,            // int: count of h, negative in brackets; text "AM" for a 12-hour clock
    ntMinute = 8,          // int: count, negative in brackets
    ntSecond = 9,          // int: count, negative in brackets
    ntFracSeconds = 10,    // int: digits (1..3)
    ntAmPm = 11,           // text as written
    ntMonthOrMinute = 12,  // int: count, text: the letter
    ntDateTimeSep = 13,    // text "/", ":" or "."
    ntSignChar = 14,       // text "+" or "-"
    ntParen = 15,          // text "(" or ")"
    ntIntHash = 16,        // int: count of #
    ntIntZero = 17,        // int: count of 0
    ntIntSpace = 18,       // int: count of ?
    ntIntGrouped = 19,     // int: count of 0 (0..3), text ","
    ntDecZero = 20,        // int
    ntDecHash = 21,        // int
    ntDecSpace = 22,       // int
    ntExpChar = 23,        // text "E" or "e"
    ntExpSign = 24,        // text "+" or "-"
    ntExpDigits = 25,      // int
    ntPercent = 26,        // text "%"
    ntScaleCommas = 27,    // int: commas, text ",", float: 10^(-3*count)
    ntFracSlash = 28,      // text "/"
    ntNumHash = 29,        // int
    ntNumSpace = 30,       // int
    ntNumZero = 31,        // int
    ntDenHash = 32,        // int
    ntDenSpace = 33,       // int
    ntDenZero = 34,        // int
    ntDenFixed = 35,       // int: the fixed denominator
    ntCurrency = 36,       // text: the symbol
    ntLocaleCode = 37,     // text
    ntColor = 38,          // int: 0x00BBGGRR or palette index
    ntCondition = 39,      // float: comparison value
    ntReserved40 = 40,     // float; never produced
    ntSpace = 41,          // text " "
    ntEscaped = 42,        // text: the character
    ntFill = 43,           // text: the character after *
    ntCharWidth = 44,      // text: the character after _
    ntTextPlaceholder = 45 // text "@"
};

struct TsNumFormatElement {
    TsNumFormatToken Token = ntGeneral;
    int32_t IntValue = 0;
    double FloatValue = 0.0;
    std::string TextValue;
};

// Bits of TsNumFormatSection::Kind.
enum TsNumFormatKind : uint32_t {
    skPercent = 1u << 0,
    skExponent = 1u << 1,
    skCurrency = 1u << 2,
    skFraction = 1u << 3,
    skDate = 1u << 4,
    skTime = 1u << 5,
    skElapsed = 1u << 6,
    skText = 1u << 7,
    skColor = 1u << 8,
    skGrouping = 1u << 9,
    skScaled = 1u << 10
};
using TsNumFormatKinds = uint32_t;

struct TsNumFormatSection {
    std::vector<TsNumFormatElement> Elements;
    TsNumFormatKinds Kind = 0;
    TsNumberFormat NumFormat = nfGeneral;
    uint8_t Decimals = 0;
    uint8_t MinIntDigits = 0;
    double Factor = 1.0;
    int32_t FracInt = 0;
    int32_t FracNumerator = 0;
    int32_t FracDenominator = 0;  // digit count, or minus a fixed denominator
    std::string CurrencySymbol;
    uint32_t Color = 0;
};
using TsNumFormatSections = std::vector<TsNumFormatSection>;

// Fixed token sets.
bool IsIntToken(TsNumFormatToken t);        // ntIntHash, ntIntZero, ntIntSpace
bool IsDecsToken(TsNumFormatToken t);       // ntDecZero, ntDecHash, ntDecSpace
bool IsFracNumToken(TsNumFormatToken t);    // ntNumHash, ntNumSpace, ntNumZero
bool IsFracDenomToken(TsNumFormatToken t);  // ntDenHash, ntDenSpace, ntDenZero, ntDenFixed
bool IsTerminatingToken(TsNumFormatToken t);  // literal-like tokens between digit runs

// Overall kind of a list of sections (one section: its kind; two or three equal currency sections:
// that kind; otherwise nfCustom; none: nfGeneral).
TsNumberFormat SectionsNumFormat(const TsNumFormatSections& sections);
// The format string written back from parsed sections.
std::string BuildFormatStringFromSections(const TsNumFormatSections& sections);
// Element-by-element equality used to de-duplicate formats.
bool SectionsEqual(const TsNumFormatSections& a, const TsNumFormatSections& b);
// A hash that agrees with SectionsEqual (equal sections hash alike).
size_t SectionsHash(const TsNumFormatSections& sections);

// A parsed number format, owned by a TsNumFormatList; cells refer to it by index.
class TsNumFormatParams {
public:
    TsNumFormatParams() = default;
    explicit TsNumFormatParams(TsNumFormatSections sections) : Sections(std::move(sections)) {}

    TsNumFormatSections Sections;
    // Status of the parse the sections came from (0: valid). A format that failed to parse keeps what
    // was parsed, but values are then shown by the General rule so that no number is hidden.
    int Status = 0;

    TsNumberFormat NumFormat() const { return SectionsNumFormat(Sections); }
    std::string NumFormatStr() const { return BuildFormatStringFromSections(Sections); }
    bool SectionsEqualTo(const TsNumFormatSections& other) const { return SectionsEqual(Sections, other); }
};

// Classification used by the readers. Only the first section is examined.
bool IsDateTimeFormat(const TsNumFormatParams* params);  // skDate or skTime
bool IsTimeIntervalFormat(const TsNumFormatParams* params);  // skElapsed
bool IsTextFormat(const TsNumFormatParams* params);      // Kind exactly {skText}
bool IsDateTimeFormat(TsNumberFormat nf);                // nfShortDateTime..nfTimeInterval
bool IsCurrencyFormat(TsNumberFormat nf);                // nfCurrency, nfCurrencyRed
// The string parsed with the default settings has a date or time section.
bool IsDateTimeFormat(const std::string& formatString);
