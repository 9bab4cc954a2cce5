#include "workbook/numformat_builders.h"

#include <array>

#include "base/errors.h"

namespace {

bool IsAmPmLetter(char c) { return c == '/' || c == 'M' || c == 'P' || c == 'm' || c == 'p'; }

bool IsDateLetter(char c) {
    return c == 'D' || c == 'M' || c == 'Y' || c == 'd' || c == 'm' || c == 'y';
}

std::string RemoveChars(const std::string& s, char a, char b) {
    std::string out;
    for (char c : s)
        if (c != a && c != b) out += c;
    return out;
}

// Day-month and month-year patterns: the short date without the dropped letters, trimmed to the
// date letters, with the month run widened to three letters.
std::string ShortDatePart(const std::string& shortDate, char dropUpper, char dropLower) {
    std::string s = RemoveChars(shortDate, dropUpper, dropLower);
    size_t first = 0;
    while (first < s.size() && !IsDateLetter(s[first])) ++first;
    size_t last = s.size();
    while (last > first && !IsDateLetter(s[last - 1])) --last;
    s = s.substr(first, last - first);
    size_t m = s.find_first_of("mM");
    if (m != std::string::npos) {
        size_t end = m;
        while (end < s.size() && (s[end] == 'm' || s[end] == 'M')) ++end;
        s.replace(m, end - m, "mmm");
    }
    return s;
}

std::string Zeros(int n) {
    return n > 0 ? std::string(static_cast<size_t>(n), '0') : std::string();
}

// Substitutes %0:s and %1:s in a currency template.
std::string ApplyTemplate(const char* tmpl, const std::string& number, const std::string& symbol) {
    std::string out;
    for (const char* p = tmpl; *p; ++p) {
        if (p[0] == '%' && (p[1] == '0' || p[1] == '1') && p[2] == ':' && p[3] == 's') {
            out += p[1] == '0' ? number : symbol;
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

const std::array<const char*, 4> POS_CURR_FMT = {"%1:s%0:s", "%0:s%1:s", "%1:s %0:s", "%0:s %1:s"};
const std::array<const char*, 16> NEG_CURR_FMT = {
    "(%1:s%0:s)", "-%1:s%0:s",  "%1:s-%0:s",  "%1:s%0:s-",  "(%0:s%1:s)", "-%0:s%1:s",
    "%0:s-%1:s",  "%0:s%1:s-",  "-%0:s %1:s", "-%1:s %0:s", "%0:s %1:s-", "%1:s %0:s-",
    "%1:s -%0:s", "%0:s- %1:s", "(%1:s %0:s)", "(%0:s %1:s)"};

}  // namespace

std::string StripAMPM(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == 'A' || s[i] == 'a') {
            ++i;
            while (i < s.size() && IsAmPmLetter(s[i])) ++i;
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::string AddAMPM(const std::string& s) { return StripAMPM(s) + " AM/PM"; }

std::string AddIntervalBrackets(const std::string& s) {
    if (!s.empty() && s[0] == '[') return s;
    size_t colon = s.find(':');
    if (colon != std::string::npos) return "[" + s.substr(0, colon) + "]" + s.substr(colon);
    return "[" + s + "]";
}

std::string BuildDateTimeFormatString(TsNumberFormat nf, const TFormatSettings& settings,
                                      const std::string& formatString) {
    switch (nf) {
    case nfShortDateTime: return settings.ShortDateFormat + " " + settings.ShortTimeFormat;
    case nfShortDate: return settings.ShortDateFormat;
    case nfLongDate: return settings.LongDateFormat;
    case nfShortTime: return StripAMPM(settings.ShortTimeFormat);
    case nfLongTime: return StripAMPM(settings.LongTimeFormat);
    case nfShortTimeAM:
    case nfLongTimeAM: {
        const std::string& t = nf == nfShortTimeAM ? settings.ShortTimeFormat : settings.LongTimeFormat;
        if (t.find_first_of("aA") != std::string::npos) return t;
        return AddAMPM(t);
    }
    case nfDayMonth: return ShortDatePart(settings.ShortDateFormat, 'Y', 'y');
    case nfMonthYear: return ShortDatePart(settings.ShortDateFormat, 'D', 'd');
    case nfTimeInterval: return formatString.empty() ? std::string("[h]:nn:ss") : AddIntervalBrackets(formatString);
    default: return std::string();
    }
}

std::string BuildCurrencyFormatString(TsNumberFormat nf, const TFormatSettings& settings, int decimals,
                                      int posFormat, int negFormat, const std::string& currencySymbol,
                                      bool accounting) {
    if (posFormat < 0) posFormat = settings.CurrencyFormat;
    if (negFormat < 0) negFormat = settings.NegCurrFormat;
    if (decimals < 0) decimals = settings.CurrencyDecimals;
    if (posFormat < 0 || posFormat >= static_cast<int>(POS_CURR_FMT.size())) posFormat = 0;
    if (negFormat < 0 || negFormat >= static_cast<int>(NEG_CURR_FMT.size())) negFormat = 0;
    std::string symbol = currencySymbol == "?" ? settings.CurrencyString : currencySymbol;
    if (!symbol.empty()) symbol = "[$" + symbol + "]";
    const std::string d = decimals > 0 ? "." + Zeros(decimals) : std::string();

    std::string posTmpl = POS_CURR_FMT[static_cast<size_t>(posFormat)];
    if (accounting) {
        switch (negFormat) {
        case 0: case 14: posTmpl += "_)"; break;
        case 3: case 11: posTmpl += "_-"; break;
        case 4: case 15: posTmpl = "_(" + posTmpl; break;
        case 5: case 8: posTmpl = "_-" + posTmpl; break;
        default: break;
        }
    }
    const std::string grouped = "#,##0" + d;
    if (!symbol.empty()) {
        std::string result = ApplyTemplate(posTmpl.c_str(), grouped, symbol);
        result += ';';
        if (nf == nfCurrencyRed) result += "[red]";
        result += ApplyTemplate(NEG_CURR_FMT[static_cast<size_t>(negFormat)], grouped, symbol);
        result += ';';
        result += ApplyTemplate(posTmpl.c_str(), "0" + d, symbol);
        return result;
    }
    std::string result = grouped;
    result += nf == nfCurrencyRed ? ";[red]" : ";";
    switch (negFormat) {
    case 0: case 14: case 15: result += "(" + grouped + ")"; break;
    case 1: case 2: case 5: case 6: case 8: case 9: case 12: result += "-" + grouped; break;
    default: result += grouped + "-"; break;
    }
    result += ";0" + d;
    return result;
}

std::string BuildNumberFormatString(TsNumberFormat nf, const TFormatSettings& settings, int decimals,
                                    int minIntDigits) {
    if (IsDateTimeFormat(nf))
        throw EWorkbookError("BuildNumberFormatString: Use BuildDateTimeFormatSstring to create a format "
                             "string for date/time values.");
    if (decimals == -1) decimals = settings.CurrencyDecimals;
    const std::string intPart = minIntDigits <= 0 ? std::string("#") : Zeros(minIntDigits);
    const std::string decPart = decimals > 0 ? "." + Zeros(decimals) : std::string();
    switch (nf) {
    case nfFixed: return intPart + decPart;
    case nfFixedTh: {
        std::string s = intPart;
        while (s.size() < 4) s.insert(s.begin(), '#');
        s.insert(s.size() - 3, ",");
        return s + decPart;
    }
    case nfExp: return intPart + decPart + "E+00";
    case nfPercentage: return intPart + decPart + "%";
    case nfFraction:
        if (decimals > 0) {
            std::string q(static_cast<size_t>(decimals), '?');
            return "# " + q + "/" + q;
        }
        return "# ??" "/??";
    case nfCurrency:
    case nfCurrencyRed:
        return BuildCurrencyFormatString(nf, settings, decimals, settings.CurrencyFormat, settings.NegCurrFormat,
                                         settings.CurrencyString);
    case nfText: return "@";
    default: return std::string();
    }
}

std::string BuildFractionFormatString(bool mixed, int numDigits, int denDigits) {
    std::string s = numDigits > 0 ? std::string(static_cast<size_t>(numDigits), '?') : std::string();
    s += '/';
    if (denDigits >= 0)
        s += std::string(static_cast<size_t>(denDigits), '?');
    else
        s += std::to_string(-static_cast<int64_t>(denDigits));
    return mixed ? "# " + s : s;
}

void AddBuiltinBiffFormats(std::vector<std::string>& list, const TFormatSettings& fs, int lastIndex) {
    const std::string& cs = fs.CurrencyString;
    list.clear();
    list.reserve(static_cast<size_t>(lastIndex > 49 ? lastIndex + 1 : 50));
    list.push_back("");           // 0
    list.push_back("0");          // 1
    list.push_back("0.00");       // 2
    list.push_back("#,##0");      // 3
    list.push_back("#,##0.00");   // 4
    list.push_back(BuildCurrencyFormatString(nfCurrency, fs, 0, fs.CurrencyFormat, fs.NegCurrFormat, cs));
    list.push_back(BuildCurrencyFormatString(nfCurrencyRed, fs, 0, fs.CurrencyFormat, fs.NegCurrFormat, cs));
    list.push_back(BuildCurrencyFormatString(nfCurrency, fs, 2, fs.CurrencyFormat, fs.NegCurrFormat, cs));
    list.push_back(BuildCurrencyFormatString(nfCurrencyRed, fs, 2, fs.CurrencyFormat, fs.NegCurrFormat, cs));
    list.push_back("0%");         // 9
    list.push_back("0.00%");      // 10
    list.push_back("0.00E+00");   // 11
    list.push_back("# ?/?");      // 12
    list.push_back("# ??" "/??");  // 13
    list.push_back(BuildDateTimeFormatString(nfShortDate, fs));    // 14
    list.push_back(BuildDateTimeFormatString(nfLongDate, fs));     // 15
    list.push_back(BuildDateTimeFormatString(nfDayMonth, fs));     // 16
    list.push_back(BuildDateTimeFormatString(nfMonthYear, fs));    // 17
    list.push_back(BuildDateTimeFormatString(nfShortTimeAM, fs));  // 18
    list.push_back(BuildDateTimeFormatString(nfLongTimeAM, fs));   // 19
    list.push_back(BuildDateTimeFormatString(nfShortTime, fs));    // 20
    list.push_back(BuildDateTimeFormatString(nfLongTime, fs));     // 21
    list.push_back(BuildDateTimeFormatString(nfShortDateTime, fs));  // 22
    for (int i = 23; i <= 36; ++i) list.push_back("");
    list.push_back("_(#,##0_);(#,##0)");                 // 37
    list.push_back("_(#,##0_);[Red](#,##0)");            // 38
    list.push_back("_(#,##0.00_);(#,##0.00)");           // 39
    list.push_back("_(#,##0.00_);[Red](#,##0.00)");      // 40
    list.push_back("_(\"" + cs + "\"* #,##0_);_(\"" + cs + "\"* (#,##0);_(\"" + cs + "\"* \"-\"_);_(@_)");  // 41
    list.push_back("_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");                                             // 42
    list.push_back("_(\"" + cs + "\"* #,##0.00_);_(\"" + cs + "\"* (#,##0.00);_(\"" + cs +
                   "\"* \"-\"??_);_(@_)");                                                                    // 43
    list.push_back("_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");                                     // 44
    list.push_back("nn:ss");      // 45
    list.push_back("[h]:nn:ss");  // 46
    list.push_back("nn:ss.z");    // 47
    list.push_back("##0.0E+00");  // 48
    list.push_back("@");          // 49
    for (int i = 50; i <= lastIndex; ++i) list.push_back("");
}
