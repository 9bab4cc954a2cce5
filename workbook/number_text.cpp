#include "workbook/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/ascii_case.h"
#include "workbook/calendar.h"
#include "base/errors.h"
#include "workbook/numformat_builders.h"

namespace {

constexpr double kTwoPow63 = 9223372036854775808.0;

using Elements = std::vector<TsNumFormatElement>;

// ---------------------------------------------------------------- digits of a value

// The value's 15 significant decimal digits, the precision a spreadsheet shows: v >= 0 and finite.
// digits gets the significant digits without trailing zeros ("" for zero), exponent the power of ten
// of the first digit.
struct Decimal15 {
    char Digits[20];
    int Count = 0;
    int Exponent = 0;
};

void ToDecimal15(double v, Decimal15& out) {
    out.Count = 0;
    out.Exponent = 0;
    if (!(v > 0) || !std::isfinite(v)) return;
    char buf[48];
    // The shortest form that reads back as the same double is the 15-digit rounding whenever it has at
    // most 15 digits (the value then lies closer to it than to any other 15-digit decimal).
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    int mantissa = 0;
    for (const char* q = buf; q < r.ptr && *q != 'e'; ++q)
        if (*q >= '0' && *q <= '9') ++mantissa;
    if (mantissa > 15) r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out.Digits[out.Count++] = *p;
    while (out.Count > 0 && out.Digits[out.Count - 1] == '0') --out.Count;
    ++p;  // 'e'
    const bool negative = p < r.ptr && *p == '-';
    if (p < r.ptr && (*p == '-' || *p == '+')) ++p;
    int e = 0;
    for (; p < r.ptr; ++p) e = e * 10 + (*p - '0');
    out.Exponent = negative ? -e : e;
}

// Adds one unit in the last place of a digit string; false when it carried out of the first digit.
bool IncrementDigits(std::string& digits) {
    for (size_t k = digits.size(); k-- > 0;) {
        if (digits[k] == '9') {
            digits[k] = '0';
        } else {
            ++digits[k];
            return true;
        }
    }
    return false;
}

// v >= 0 in fixed notation with exactly d decimals, from its 15 significant digits, rounded half up.
void FixedDigits(double v, int d, std::string& intDigits, std::string& fracDigits) {
    if (d < 0) d = 0;
    if (d > 18) d = 18;
    Decimal15 dec;
    ToDecimal15(v, dec);
    intDigits.clear();
    fracDigits.clear();
    const int e = dec.Exponent;
    auto digitAt = [&](int position) {  // position: power of ten (0 = units)
        int index = e - position;
        return (dec.Count > 0 && index >= 0 && index < dec.Count) ? dec.Digits[index] : '0';
    };
    if (dec.Count == 0 || e < 0) {
        intDigits = "0";
    } else {
        intDigits.reserve(static_cast<size_t>(e) + 1);
        for (int position = e; position >= 0; --position) intDigits += digitAt(position);
    }
    fracDigits.reserve(static_cast<size_t>(d));
    for (int position = -1; position >= -d; --position) fracDigits += digitAt(position);
    if (dec.Count > 0 && digitAt(-d - 1) >= '5') {
        if (!IncrementDigits(fracDigits) && !IncrementDigits(intDigits)) intDigits.insert(intDigits.begin(), '1');
    }
}

std::string IntegerDigits(double v) {
    if (v < 1e15) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(std::round(v)));
        return std::string(buf, r.ptr);
    }
    std::string i, f;
    FixedDigits(v, 0, i, f);
    return i;
}

// Scientific form of v >= 0 with d decimals: mantissa digit, decimals and the decimal exponent.
void ScientificDigits(double v, int d, std::string& intDigit, std::string& decimals, int& exponent) {
    if (d < 0) d = 0;
    if (d > 30) d = 30;
    Decimal15 dec;
    ToDecimal15(v, dec);
    exponent = dec.Count > 0 ? dec.Exponent : 0;
    std::string mantissa;
    mantissa.reserve(static_cast<size_t>(d) + 1);
    for (int k = 0; k <= d; ++k) mantissa += k < dec.Count ? dec.Digits[k] : '0';
    if (d + 1 < dec.Count && dec.Digits[d + 1] >= '5' && !IncrementDigits(mantissa)) {
        mantissa.insert(mantissa.begin(), '1');  // 9.99 -> 10.0: one more power of ten
        mantissa.pop_back();
        ++exponent;
    }
    intDigit.assign(mantissa, 0, 1);
    decimals.assign(mantissa, 1, std::string::npos);
}

// ---------------------------------------------------------------- token classes

enum RunSet { rsInt, rsIntOnly, rsDec, rsNum, rsDen };

bool InRun(TsNumFormatToken t, RunSet set) {
    switch (set) {
    case rsInt: return IsIntToken(t) || t == ntIntGrouped;
    case rsIntOnly: return IsIntToken(t);
    case rsDec: return IsDecsToken(t);
    case rsNum: return IsFracNumToken(t);
    case rsDen: return IsFracDenomToken(t);
    }
    return false;
}

bool IsZeroKind(TsNumFormatToken t) {
    return t == ntIntZero || t == ntIntGrouped || t == ntDecZero || t == ntNumZero || t == ntDenZero;
}
bool IsSpaceKind(TsNumFormatToken t) {
    return t == ntIntSpace || t == ntDecSpace || t == ntNumSpace || t == ntDenSpace;
}
bool IsOptionalKind(TsNumFormatToken t) {
    return t == ntIntHash || t == ntIntSpace || t == ntDecHash || t == ntDecSpace || t == ntNumHash ||
           t == ntNumSpace || t == ntDenHash || t == ntDenSpace;
}

size_t RunEnd(const Elements& els, size_t i, RunSet set) {
    while (i < els.size() && InRun(els[i].Token, set)) ++i;
    return i;
}

size_t Count(const TsNumFormatElement& el) { return el.IntValue > 0 ? static_cast<size_t>(el.IntValue) : 0; }

// Lays integer digits out over the run of elements starting at i; i moves past the run.
std::string IntegerLayout(std::string digits, const Elements& els, size_t& i, RunSet set, bool grouping,
                          const TFormatSettings& fs) {
    const size_t start = i;
    const size_t end = RunEnd(els, i, set);
    i = end;
    if (digits == "0" && end - start == 1 && IsOptionalKind(els[start].Token)) digits.clear();
    // Walking the run from its last element, each zero or space element widens the text on the left to
    // the running total of the counts, padding with its own character. The padded text is sized once
    // and filled from the right, so a long run costs its length.
    size_t total = 0;
    for (size_t k = start; k < end; ++k)
        if (IsZeroKind(els[k].Token) || IsSpaceKind(els[k].Token)) total += Count(els[k]);
    if (digits.size() < total) {
        std::string padded(total, ' ');
        std::copy(digits.begin(), digits.end(), padded.end() - static_cast<std::ptrdiff_t>(digits.size()));
        size_t filled = digits.size();  // characters in place, counted from the right
        size_t running = 0;
        for (size_t k = end; k-- > start && filled < total;) {
            const TsNumFormatToken t = els[k].Token;
            if (!IsZeroKind(t) && !IsSpaceKind(t)) continue;
            running += Count(els[k]);
            const char pad = IsZeroKind(t) ? '0' : ' ';
            for (; filled < running; ++filled) padded[total - 1 - filled] = pad;
        }
        digits.swap(padded);
    }
    if (grouping && !fs.ThousandSeparator.empty()) {
        size_t first = 0;
        while (first < digits.size() && digits[first] == ' ') ++first;
        size_t n = digits.size() - first;
        if (n > 3) {
            std::string out(digits, 0, first);
            out.reserve(digits.size() + (n / 3) * fs.ThousandSeparator.size());
            for (size_t k = first; k < digits.size(); ++k) {
                size_t remaining = digits.size() - k;
                if (k > first && remaining % 3 == 0) out += fs.ThousandSeparator;
                out += digits[k];
            }
            digits.swap(out);
        }
    }
    return digits;
}

// Lays decimal digits out over the run of decimal elements starting at i; i moves past the run.
std::string DecimalLayout(std::string digits, const Elements& els, size_t& i) {
    const size_t start = i;
    const size_t end = RunEnd(els, i, rsDec);
    i = end;
    if (digits == "0" && end > start && IsOptionalKind(els[start].Token)) digits.clear();
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    size_t total = 0;
    for (size_t k = start; k < end; ++k) {
        const TsNumFormatToken t = els[k].Token;
        if (IsZeroKind(t)) {
            total += Count(els[k]);
            if (digits.size() < total) digits.append(total - digits.size(), '0');
        } else if (IsSpaceKind(t)) {
            total += Count(els[k]);
            if (digits.size() < total) digits.append(total - digits.size(), ' ');
        }
    }
    return digits;
}

bool AllZeros(const std::string& block) {
    for (char c : block) {
        if (c == 'E' || c == 'e') break;
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

// ---------------------------------------------------------------- number blocks

// nextSep: the index of the first decimal separator at or after some earlier block's start (or past
// the end); blocks come in increasing order, so the search only ever moves forward.
std::string DecimalBlock(double v, const Elements& els, size_t& i, size_t& nextSep, const TFormatSettings& fs) {
    const bool grouping = els[i].Token == ntIntGrouped;
    if (nextSep < i) nextSep = i;
    while (nextSep < els.size() && els[nextSep].Token != ntDecimalSep) ++nextSep;
    const size_t sep = nextSep;
    std::string intDigits, fracDigits;
    if (sep < els.size()) {
        size_t d = 0;
        for (size_t k = sep + 1; k < els.size() && IsDecsToken(els[k].Token); ++k) d += Count(els[k]);
        FixedDigits(v, d > 18 ? 18 : static_cast<int>(d), intDigits, fracDigits);
        std::string intText = IntegerLayout(std::move(intDigits), els, i, rsInt, grouping, fs);
        size_t k = sep + 1;
        std::string decText = DecimalLayout(std::move(fracDigits), els, k);
        i = k;
        if (decText.empty()) return intText;
        intText += fs.DecimalSeparator;
        intText += decText;
        return intText;
    }
    return IntegerLayout(IntegerDigits(v), els, i, rsInt, grouping, fs);
}

struct ExpPattern {
    size_t IntEnd = 0, Sep = 0, DecEnd = 0, ExpChar = 0, End = 0;
    bool HasDecimals = false;
};

bool FindExpPattern(const Elements& els, size_t i, ExpPattern& p) {
    size_t j = RunEnd(els, i, rsIntOnly);
    if (j == i) return false;
    p.IntEnd = j;
    p.HasDecimals = j < els.size() && els[j].Token == ntDecimalSep;
    if (p.HasDecimals) {
        p.Sep = j;
        j = RunEnd(els, j + 1, rsDec);
    }
    p.DecEnd = j;
    if (j + 2 >= els.size() || els[j].Token != ntExpChar || els[j + 1].Token != ntExpSign ||
        els[j + 2].Token != ntExpDigits)
        return false;
    p.ExpChar = j;
    j += 2;
    while (j < els.size() && els[j].Token == ntExpDigits) ++j;
    p.End = j;
    return true;
}

std::string ExpBlock(double v, const Elements& els, size_t& i, const ExpPattern& p, const TFormatSettings& fs) {
    const std::string& signWritten = els[p.ExpChar + 1].TextValue;
    size_t x = 0;
    for (size_t k = p.ExpChar + 2; k < p.End; ++k) x += Count(els[k]);
    size_t d = 0;
    if (p.HasDecimals)
        for (size_t k = p.Sep + 1; k < p.DecEnd; ++k)
            if (els[k].Token == ntDecZero || els[k].Token == ntDecSpace) d += Count(els[k]);
    std::string expChar = els[p.ExpChar].TextValue;
    if (d > 0) {
        expChar = "E";
        if (x > 4) x = 4;
    }
    std::string mantInt, mantDec;
    int exponent = 0;
    ScientificDigits(v, static_cast<int>(d), mantInt, mantDec, exponent);

    std::string block = IntegerLayout(std::move(mantInt), els, i, rsIntOnly, false, fs);
    if (p.HasDecimals) {
        size_t k = p.Sep + 1;
        block += fs.DecimalSeparator;
        block += DecimalLayout(std::move(mantDec), els, k);
    }
    block += expChar;
    if (exponent < 0) block += '-';
    else if (signWritten == "+") block += '+';
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, exponent < 0 ? -exponent : exponent);
    size_t len = static_cast<size_t>(r.ptr - buf);
    if (len < x) block.append(x - len, '0');
    block.append(buf, len);
    i = p.End;
    return block;
}

struct FracPattern {
    size_t IntEnd = 0, TextEnd = 0, NumStart = 0, NumEnd = 0, Slash = 0, DenStart = 0, DenEnd = 0;
    bool Mixed = false;
    int64_t DenSpec = 0;  // digit count, or minus a fixed denominator
};

bool FindFracPattern(const Elements& els, size_t i, FracPattern& p) {
    size_t j = RunEnd(els, i, rsInt);
    p.Mixed = j > i;
    p.IntEnd = j;
    while (j < els.size() && IsTerminatingToken(els[j].Token)) ++j;
    p.TextEnd = j;
    p.NumStart = j;
    j = RunEnd(els, j, rsNum);
    if (j == p.NumStart) return false;
    p.NumEnd = j;
    while (j < els.size() && IsTerminatingToken(els[j].Token)) ++j;
    if (j >= els.size() || els[j].Token != ntFracSlash) return false;
    p.Slash = j++;
    while (j < els.size() && IsTerminatingToken(els[j].Token)) ++j;
    p.DenStart = j;
    j = RunEnd(els, j, rsDen);
    if (j == p.DenStart) return false;
    p.DenEnd = j;
    int64_t digits = 0;
    int64_t fixed = 0;
    for (size_t k = p.DenStart; k < p.DenEnd; ++k) {
        if (els[k].Token == ntDenFixed) {
            if (fixed == 0) fixed = els[k].IntValue;
        } else {
            digits += Count(els[k]);
        }
    }
    p.DenSpec = fixed > 0 ? -fixed : digits;
    return true;
}

void AppendTexts(std::string& out, const Elements& els, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) out += els[k].TextValue;
}

// A digit block made of nothing but the padding spaces of ? placeholders.
bool IsOnlySpaces(const std::string& s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

std::string FractionBlock(double v, const Elements& els, size_t& i, const FracPattern& p, const TFormatSettings& fs) {
    std::string intText;
    std::string textAfterInt;
    double frac = v;
    if (p.Mixed) {
        const double whole = std::trunc(v);
        frac = v - whole;
        size_t k = i;
        intText = IntegerLayout(IntegerDigits(whole), els, k, rsInt, els[i].Token == ntIntGrouped, fs);
        AppendTexts(textAfterInt, els, p.IntEnd, p.TextEnd);
    }
    std::string numDigits, denDigits;
    bool numIsZero = false;
    if (!(frac < kTwoPow63)) {
        // Beyond the range of a fraction: the whole value over 1.
        numDigits = IntegerDigits(frac);
        denDigits = "1";
    } else if (p.DenSpec < 0) {
        const double q = static_cast<double>(-p.DenSpec);
        numDigits = IntegerDigits(frac * q);
        denDigits = std::to_string(-p.DenSpec);
        numIsZero = numDigits == "0";
    } else {
        int64_t k = p.DenSpec > 18 ? 18 : p.DenSpec;
        int64_t limit = 1;
        for (int64_t n = 0; n < k; ++n) limit *= 10;
        int64_t num = 0, den = 1;
        FloatToFraction(frac, limit, num, den);
        numDigits = std::to_string(num);
        denDigits = std::to_string(den);
        numIsZero = num == 0;
    }
    size_t k = p.NumStart;
    std::string numText = IntegerLayout(std::move(numDigits), els, k, rsNum, false, fs);
    k = p.DenStart;
    std::string denText = IntegerLayout(std::move(denDigits), els, k, rsDen, false, fs);
    std::string before, after;
    AppendTexts(before, els, p.NumEnd, p.Slash);
    AppendTexts(after, els, p.Slash + 1, p.DenStart);
    std::string slash = "/";
    if (numIsZero) {
        if (!numText.empty() && IsOnlySpaces(numText)) {
            denText.assign(denText.size(), ' ');
            slash = " ";
        } else if (numText.empty()) {
            textAfterInt.clear();
            before.clear();
            after.clear();
            slash.clear();
            denText.clear();
        }
    }
    if (intText.empty()) textAfterInt.clear();
    std::string fraction = numText + before + slash + after + denText;
    if (IsOnlySpaces(fraction) && intText.empty()) intText = "0";
    i = p.DenEnd;
    return intText + textAfterInt + fraction;
}

// ---------------------------------------------------------------- dates and times

void AppendInt(std::string& out, int64_t v, int width) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    int len = static_cast<int>(r.ptr - buf);
    if (len < width) out.append(static_cast<size_t>(width - len), '0');
    out.append(buf, r.ptr);
}

struct DateTimeParts {
    TDateParts Date;
    TTimeParts Time;
    int64_t Days = 0;
    double Fraction = 0.0;
};

void AppendDateTimeElement(std::string& out, const TsNumFormatElement& el, const DateTimeParts& dt,
                           const TFormatSettings& fs) {
    const int32_t n = el.IntValue;
    switch (el.Token) {
    case ntYear:
        if (n == 1 || n == 2) AppendInt(out, dt.Date.Year % 100, 2);
        else if (n == 4) AppendInt(out, dt.Date.Year, 4);
        break;
    case ntMonth:
        if (n == 1) AppendInt(out, dt.Date.Month, 1);
        else if (n == 2) AppendInt(out, dt.Date.Month, 2);
        else if (n == 3) out += fs.ShortMonthNames[static_cast<size_t>(dt.Date.Month - 1)];
        else if (n == 4) out += fs.LongMonthNames[static_cast<size_t>(dt.Date.Month - 1)];
        break;
    case ntDay:
        if (n == 1) AppendInt(out, dt.Date.Day, 1);
        else if (n == 2) AppendInt(out, dt.Date.Day, 2);
        else if (n == 3) out += fs.ShortDayNames[static_cast<size_t>(dt.Date.DayOfWeek)];
        else if (n == 4) out += fs.LongDayNames[static_cast<size_t>(dt.Date.DayOfWeek)];
        break;
    case ntHour:
        if (n < 0) {
            AppendInt(out, dt.Days * 24 + dt.Time.Hour, 1);
        } else {
            int h = dt.Time.Hour;
            if (el.TextValue == "AM") {
                h %= 12;
                if (h == 0) h = 12;
            }
            AppendInt(out, h, n >= 2 ? 2 : 1);
        }
        break;
    case ntMinute:
        if (n < 0) AppendInt(out, dt.Days * 1440 + dt.Time.Hour * 60 + dt.Time.Minute, 1);
        else AppendInt(out, dt.Time.Minute, n >= 2 ? 2 : 1);
        break;
    case ntSecond:
        if (n < 0)
            AppendInt(out, dt.Days * 86400 + dt.Time.Hour * 3600 + dt.Time.Minute * 60 + dt.Time.Second, 1);
        else
            AppendInt(out, dt.Time.Second, n >= 2 ? 2 : 1);
        break;
    case ntFracSeconds: {
        const int ms = dt.Time.Millisecond;
        if (n == 1) AppendInt(out, std::min(9, (ms + 50) / 100), 1);
        else if (n == 2) AppendInt(out, std::min(99, (ms + 5) / 10), 2);
        else if (n == 3) AppendInt(out, ms, 3);
        break;
    }
    case ntAmPm: {
        const bool first = dt.Fraction < 0.5;
        if (AsciiEqualsIgnoreCase(el.TextValue, "ampm")) {
            out += first ? fs.TimeAMString : fs.TimePMString;
        } else {
            size_t slash = el.TextValue.find('/');
            if (slash != std::string::npos)
                out += first ? el.TextValue.substr(0, slash) : el.TextValue.substr(slash + 1);
            else
                out += first ? "AM" : "PM";
        }
        break;
    }
    case ntDateTimeSep:
        if (el.TextValue == "/") out += fs.DateSeparator;
        else if (el.TextValue == ":") out += fs.TimeSeparator;
        else out += el.TextValue;
        break;
    default: break;
    }
}

// Largest day count whose elapsed hours, minutes and seconds still fit comfortably in 64 bits.
constexpr double kMaxElapsedDays = 1e12;

}  // namespace

// ---------------------------------------------------------------- public functions

std::string GeneralFormatFloat(double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return std::string();
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[40];
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
        return std::string(buf, r.ptr);
    }
    Decimal15 d;
    ToDecimal15(std::fabs(value), d);
    if (d.Count == 0) return "0";
    const char* digits = d.Digits;
    const int nd = d.Count;
    int e = d.Exponent;
    std::string out = value < 0 ? "-" : "";
    if (e >= -5 && e <= 14) {
        if (e >= 0) {
            for (int k = 0; k <= e; ++k) out += k < nd ? digits[k] : '0';
            if (nd > e + 1) {
                out += settings.DecimalSeparator;
                out.append(digits + e + 1, static_cast<size_t>(nd - e - 1));
            }
        } else {
            out += '0';
            out += settings.DecimalSeparator;
            out.append(static_cast<size_t>(-e - 1), '0');
            out.append(digits, static_cast<size_t>(nd));
        }
        return out;
    }
    out += digits[0];
    if (nd > 1) {
        out += settings.DecimalSeparator;
        out.append(digits + 1, static_cast<size_t>(nd - 1));
    }
    out += 'E';
    if (e < 0) {
        out += '-';
        e = -e;
    }
    out += std::to_string(e);
    return out;
}

std::string NumberTextInTextFormat(std::string_view written, double value, const TFormatSettings& settings) {
    // Significant digits: from the first non-zero digit of the mantissa to its last non-zero one.
    size_t first = std::string_view::npos, last = 0, count = 0;
    for (size_t k = 0; k < written.size() && written[k] != 'e' && written[k] != 'E'; ++k) {
        const char c = written[k];
        if (c < '0' || c > '9') continue;
        ++count;
        if (c == '0') continue;
        if (first == std::string_view::npos) first = count;
        last = count;
    }
    if (first != std::string_view::npos && last - first + 1 > 15 && std::isfinite(value))
        return GeneralFormatFloat(value, settings);
    return std::string(written);
}

void FloatToFraction(double value, int64_t maxDenominator, int64_t& numerator, int64_t& denominator) {
    if (!(std::fabs(value) < kTwoPow63)) throw EWorkbookError("Range error");
    if (maxDenominator < 1) maxDenominator = 1;
    if (std::fabs(value) < 0.5 / static_cast<double>(maxDenominator)) {
        numerator = 0;
        denominator = maxDenominator;
        return;
    }
    __int128 h1 = 1, h2 = 0, k1 = 0, k2 = 1;
    int64_t prevNum = 0, prevDen = 0;
    double prevErr = 0.0;
    bool havePrev = false;
    double x = value;
    // A term within this distance of a whole number is taken as exact: the binary form of a decimal
    // such as 0.3 would otherwise continue its expansion with rounding noise.
    const double snap = 1e-9;
    for (int iteration = 0; iteration < 100; ++iteration) {
        double a = std::floor(x);
        double rest = x - a;
        if (rest > 1.0 - snap) {
            a += 1.0;
            rest = 0.0;
        } else if (rest < snap) {
            rest = 0.0;
        }
        const __int128 h = static_cast<__int128>(a) * h1 + h2;
        const __int128 k = static_cast<__int128>(a) * k1 + k2;
        const __int128 limit64 = static_cast<__int128>(INT64_MAX);
        if (k >= maxDenominator || h > limit64 || h < -limit64 || k > limit64) {
            if (havePrev) {
                numerator = prevNum;
                denominator = prevDen;
            } else {
                numerator = static_cast<int64_t>(h > limit64 ? limit64 : (h < -limit64 ? -limit64 : h));
                denominator = static_cast<int64_t>(k > limit64 ? limit64 : k);
            }
            return;
        }
        const double err = std::fabs(value - static_cast<double>(h) / static_cast<double>(k));
        if (havePrev && err > prevErr) break;
        prevNum = static_cast<int64_t>(h);
        prevDen = static_cast<int64_t>(k);
        prevErr = err;
        havePrev = true;
        if (rest <= 0.0) break;
        x = 1.0 / rest;
        if (!(x < kTwoPow63)) break;
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
    }
    numerator = prevNum;
    denominator = prevDen;
}

std::string ConvertFloatToStr(double value, const TsNumFormatParams* params, const TFormatSettings& settings) {
    if (std::isnan(value)) return std::string();
    if (!params || params->Sections.empty() || params->Status != 0 || std::isinf(value))
        return GeneralFormatFloat(value, settings);

    const TsNumFormatSections& sections = params->Sections;
    size_t index = 0;
    if (value < 0 && sections.size() >= 2) index = 1;
    if (value == 0 && sections.size() >= 3) index = 2;
    const TsNumFormatSection& sec = sections[index];
    const bool negative = value < 0;
    const bool useSign = index == 0 && negative;
    double v = std::fabs(value);
    if (sec.Kind & skPercent) v *= 100.0;
    if (sec.Kind & skScaled) v *= sec.Factor;
    if (!std::isfinite(v)) return GeneralFormatFloat(value, settings);

    DateTimeParts dt;
    if (sec.Kind & (skDate | skTime)) {
        if ((sec.Kind & skDate) && !DecodeDateParts(v, dt.Date)) return GeneralFormatFloat(value, settings);
        if ((sec.Kind & skTime) && !(v < kMaxElapsedDays)) return GeneralFormatFloat(value, settings);
        DecodeTimeParts(v, dt.Time);
        dt.Days = static_cast<int64_t>(std::trunc(v));
        dt.Fraction = v - std::trunc(v);
    }

    const Elements& els = sec.Elements;
    std::string out;
    out.reserve(24);
    size_t i = 0;
    size_t nextSep = 0;
    while (i < els.size()) {
        const TsNumFormatElement& el = els[i];
        switch (el.Token) {
        case ntIntHash:
        case ntIntZero:
        case ntIntSpace:
        case ntIntGrouped: {
            std::string block;
            ExpPattern ep;
            FracPattern fp;
            if (FindExpPattern(els, i, ep)) block = ExpBlock(v, els, i, ep, settings);
            else if (FindFracPattern(els, i, fp)) block = FractionBlock(v, els, i, fp, settings);
            else block = DecimalBlock(v, els, i, nextSep, settings);
            if (useSign && !AllZeros(block)) out += '-';
            out += block;
            continue;
        }
        case ntNumHash:
        case ntNumSpace:
        case ntNumZero: {
            FracPattern fp;
            if (FindFracPattern(els, i, fp)) {
                if (useSign) out += '-';
                out += FractionBlock(v, els, i, fp, settings);
                continue;
            }
            break;
        }
        case ntGeneral:
        case ntTextPlaceholder:  // a number in a text format is shown as General, not hidden
            if (useSign) out += '-';
            out += GeneralFormatFloat(v, settings);
            break;
        case ntLiteral:
        case ntSignChar:
        case ntParen:
        case ntPercent:
        case ntCurrency:
        case ntSpace:
        case ntEscaped: out += el.TextValue; break;
        case ntThousandsSep: out += settings.ThousandSeparator; break;
        case ntDecimalSep: out += settings.DecimalSeparator; break;
        case ntCharWidth: out += ' '; break;
        case ntYear:
        case ntMonth:
        case ntDay:
        case ntHour:
        case ntMinute:
        case ntSecond:
        case ntFracSeconds:
        case ntAmPm:
        case ntDateTimeSep:
            if (sec.Kind & (skDate | skTime)) AppendDateTimeElement(out, el, dt, settings);
            break;
        default: break;
        }
        ++i;
    }
    return out;
}

std::string FormatDateTime(const std::string& pattern, double value, const TFormatSettings& settings) {
    DateTimeParts dt;
    if (!DecodeDateParts(value, dt.Date)) return GeneralFormatFloat(value, settings);
    DecodeTimeParts(value, dt.Time);
    std::string out;
    out.reserve(pattern.size() + 8);
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char lower = AsciiLower(c);
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        switch (lower) {
        case 'd':
            if (run <= 2) AppendInt(out, dt.Date.Day, static_cast<int>(run));
            else if (run == 3) out += settings.ShortDayNames[static_cast<size_t>(dt.Date.DayOfWeek)];
            else out += settings.LongDayNames[static_cast<size_t>(dt.Date.DayOfWeek)];
            break;
        case 'm':
            if (run <= 2) AppendInt(out, dt.Date.Month, static_cast<int>(run));
            else if (run == 3) out += settings.ShortMonthNames[static_cast<size_t>(dt.Date.Month - 1)];
            else out += settings.LongMonthNames[static_cast<size_t>(dt.Date.Month - 1)];
            break;
        case 'y':
            if (run <= 2) AppendInt(out, dt.Date.Year % 100, 2);
            else AppendInt(out, dt.Date.Year, 4);
            break;
        case 'h': AppendInt(out, dt.Time.Hour, run >= 2 ? 2 : 1); break;
        case 'n': AppendInt(out, dt.Time.Minute, run >= 2 ? 2 : 1); break;
        case 's': AppendInt(out, dt.Time.Second, run >= 2 ? 2 : 1); break;
        case '/':
            for (size_t k = 0; k < run; ++k) out += settings.DateSeparator;
            break;
        case ':':
            for (size_t k = 0; k < run; ++k) out += settings.TimeSeparator;
            break;
        case '"': {
            size_t close = pattern.find('"', i + 1);
            if (close == std::string::npos) close = pattern.size();
            out.append(pattern, i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

std::string DateTimeToStrWithoutFormat(double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return std::string();
    const double whole = std::trunc(value);
    const bool hasFraction = value != whole;
    TsNumberFormat nf = nfShortDate;
    if (hasFraction) nf = whole != 0 ? nfShortDateTime : nfLongTime;
    return FormatDateTime(BuildDateTimeFormatString(nf, settings), value, settings);
}
