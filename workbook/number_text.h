#pragma once
// Rendering of number and date-time values as text through a parsed number format.
#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/format_settings.h"
#include "workbook/numformat.h"

// The General rule: 15 significant digits, fixed notation for decimal exponents -5..14, otherwise
// scientific ("1E20", "1.23456789012346E17"). NaN gives "".
std::string GeneralFormatFloat(double value, const TFormatSettings& settings);

// Renders value through params (nullptr: the General rule). NaN gives "". Digits come from the value's
// 15 significant digits rounded half up, as a spreadsheet shows them (0.285 with "0.00" is "0.29").
// Never throws: magnitudes a fraction cannot hold are shown over 1, dates beyond year 9999 and values
// that overflow when scaled are shown by the General rule.
std::string ConvertFloatToStr(double value, const TsNumFormatParams* params, const TFormatSettings& settings);

// What a number cell in a text ("@") format shows, given the value as the file wrote it: that text,
// so "007" stays "007", unless it carries more than 15 significant digits ("2.2000000000000002", a
// writer's round-trip form), which a spreadsheet does not show: then the General text of the number.
std::string NumberTextInTextFormat(std::string_view written, double value, const TFormatSettings& settings);

// Renders a date-time value through a plain date/time pattern (d, dd, m, mm, y, yy, yyyy, h, hh, n, nn,
// s, ss, "/" date separator, ":" time separator, double-quoted literals).
std::string FormatDateTime(const std::string& pattern, double value, const TFormatSettings& settings);

// Text of a date-time cell without a number format: "" for NaN; the short date-time pattern when the
// value has a whole-day part and a fraction, the long time when only a fraction, the short date when
// only whole days.
std::string DateTimeToStrWithoutFormat(double value, const TFormatSettings& settings);

// Approximates value by a convergent of its continued fraction whose denominator stays below
// maxDenominator (a value nearer to 0 than 0.5 / maxDenominator gives 0 / maxDenominator).
// Throws EWorkbookError("Range error") beyond +-2^63.
void FloatToFraction(double value, int64_t maxDenominator, int64_t& numerator, int64_t& denominator);
