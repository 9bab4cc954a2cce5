#pragma once
// Standard format strings built from the format settings, and the table of built-in format numbers.
#include <string>
#include <vector>

#include "workbook/format_settings.h"
#include "workbook/numformat.h"

// Date/time kinds: the settings' date and time patterns; nfTimeInterval wraps formatString in brackets
// (or gives "[h]:nn:ss" when formatString is empty). Other kinds give "".
std::string BuildDateTimeFormatString(TsNumberFormat nf, const TFormatSettings& settings,
                                      const std::string& formatString = std::string());
// Number kinds. decimals -1 takes the settings' currency decimals. Throws EWorkbookError for date/time kinds.
std::string BuildNumberFormatString(TsNumberFormat nf, const TFormatSettings& settings, int decimals = -1,
                                    int minIntDigits = 1);
// Negative posFormat/negFormat/decimals take the settings' values; a symbol "?" takes the settings'
// currency string.
std::string BuildCurrencyFormatString(TsNumberFormat nf, const TFormatSettings& settings, int decimals,
                                      int posFormat, int negFormat, const std::string& currencySymbol,
                                      bool accounting = false);
// denDigits < 0 is minus a fixed denominator.
std::string BuildFractionFormatString(bool mixed, int numDigits, int denDigits);
std::string StripAMPM(const std::string& s);
std::string AddAMPM(const std::string& s);
std::string AddIntervalBrackets(const std::string& s);

// Clears list and fills it so that the index is the built-in format number (0..49), then adds empty
// strings up to lastIndex when lastIndex > 49.
void AddBuiltinBiffFormats(std::vector<std::string>& list, const TFormatSettings& settings, int lastIndex);
