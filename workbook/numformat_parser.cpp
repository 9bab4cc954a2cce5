#include "workbook/numformat_parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "workbook/numformat_builders.h"
#include "workbook/numformat_currency.h"

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

std::string LowerAscii(const std::string& s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
    return out;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsFracSecondChar(unsigned char c) { return c == '0' || c == 'z' || c == 'Z'; }

bool IsAmPmChar(unsigned char c)
{
    return c == '/' || c == 'A' || c == 'M' || c == 'P' || c == 'a' || c == 'm' || c == 'p';
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// Whole-string integer conversion (locale-independent); false when s is not a 32-bit integer.
bool ToInt32(const std::string& s, int32_t& value)
{
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

// Whole-string decimal conversion (locale-independent).
bool ToDouble(const std::string& s, double& value)
{
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    double v = 0.0;
    auto r = std::from_chars(b, e, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

TsNumFormatParser::TsNumFormatParser(const std::string& formatString, const TFormatSettings& settings)
    : FStr(formatString), FSettings(settings)
{
    FSections.emplace_back();
    if (FStr.empty()) {
        TsNumFormatElement el;
        el.Token = ntGeneral;
        FSections.back().Elements.push_back(el);
        FSections.back().NumFormat = nfGeneral;
        return;
    }
    Parse();
    CheckSections();
    if (FSections.size() >= 2 && FSections[1].NumFormat == nfCurrencyRed)
        for (TsNumFormatSection& s : FSections)
            if (s.NumFormat == nfCurrency) s.NumFormat = nfCurrencyRed;
}

unsigned char TsNumFormatParser::Cur() const
{
    return FPos < FStr.size() ? static_cast<unsigned char>(FStr[FPos]) : 0;
}

unsigned char TsNumFormatParser::Peek(size_t ahead) const
{
    size_t p = FPos + ahead;
    return p < FStr.size() ? static_cast<unsigned char>(FStr[p]) : 0;
}

void TsNumFormatParser::AddElement(TsNumFormatToken token, int32_t intValue, const std::string& text, double f)
{
    TsNumFormatElement el;
    el.Token = token;
    el.IntValue = intValue;
    el.TextValue = text;
    el.FloatValue = f;
    Section().Elements.push_back(std::move(el));
}

void TsNumFormatParser::NewSection() { FSections.emplace_back(); }

std::string TsNumFormatParser::Utf8CharAt(size_t pos) const
{
    if (pos >= FStr.size()) return std::string();
    unsigned char c = static_cast<unsigned char>(FStr[pos]);
    size_t len = 1;
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    size_t n = 1;
    // Only continuation bytes belong to the character; a broken sequence ends early.
    while (n < len && pos + n < FStr.size() && (static_cast<unsigned char>(FStr[pos + n]) & 0xC0) == 0x80) ++n;
    return FStr.substr(pos, n);
}

// Main walk: each dispatch leaves the position on the last byte it consumed.
void TsNumFormatParser::Parse()
{
    while (!AtEnd() && FStatus == psOK) {
        switch (Cur()) {
        case '"': ScanQuotedText(); break;
        case ':': AddText(ntDateTimeSep, ":"); break;
        case ';': NewSection(); break;
        case 'G':
        case 'g': ScanGeneralWord(); break;
        case '[': ScanBrackets(); break;
        default: ScanGeneral(); break;
        }
        Next();
    }
}

void TsNumFormatParser::ScanGeneral()
{
    while (!AtEnd() && FStatus == psOK) {
        unsigned char c = Cur();
        switch (c) {
        case ' ': AddText(ntSpace, " "); break;
        case '"': ScanQuotedText(); break;
        case '#': case ',': case '-': case '.': case '0': case '?': ScanNumber(); break;
        case '%': AddText(ntPercent, "%"); break;
        case '(': AddText(ntParen, "("); break;
        case ')': AddText(ntParen, ")"); break;
        case '*':
            Next();
            AddText(ntFill, AtEnd() ? std::string() : std::string(1, static_cast<char>(Cur())));
            break;
        case ';': NewSection(); return;
        case '@': AddText(ntTextPlaceholder, "@"); break;
        case 'A': case 'a': ScanAmPm(); break;
        case 'D': case 'H': case 'M': case 'N': case 'Y':
        case 'd': case 'h': case 'm': case 'n': case 's': case 'y': ScanDateTime(); break;
        case 'G': case 'g': ScanGeneralWord(); break;
        case '[': ScanBrackets(); break;
        case '\\':
            Next();
            AddText(ntLiteral, AtEnd() ? std::string() : std::string(1, static_cast<char>(Cur())));
            break;
        case '_': {
            Next();
            std::string ch = Utf8CharAt(FPos);
            AddText(ntCharWidth, ch);
            if (ch.size() > 1) FPos += ch.size() - 1;
            break;
        }
        default: {
            std::string ch = Utf8CharAt(FPos);
            AddText(ntLiteral, ch);
            FPos += ch.size() - 1;
            break;
        }
        }
        Next();
    }
}

int32_t TsNumFormatParser::CountFollowing(unsigned char c) {
    int32_t n = 0;
    while (Peek(1) == c) {
        Next();
        ++n;
    }
    return n;
}

void TsNumFormatParser::ScanNumber()
{
    bool afterPoint = false;
    bool afterSlash = false;
    while (!AtEnd() && FStatus == psOK) {
        unsigned char c = Cur();
        switch (c) {
        case '#': {
            if (!afterPoint && !afterSlash && Peek(1) == ',') {
                // "#," may start a grouped integer: "#,###", "#,##0", "#,#00" or "#,000".
                Next();
                const size_t commaPos = FPos;
                int32_t n = CountFollowing('#');
                if (n >= 4) {
                    // Nothing is added; the byte after the run is skipped as well.
                    Next();
                    break;
                }
                int32_t z = CountFollowing('0');
                int32_t k = CountFollowing(',');
                if (z == 3 - n) {
                    AddElement(ntIntGrouped, z, ",");
                } else {
                    FPos = commaPos;  // resume after the comma
                }
                if (k > 0) AddElement(ntScaleCommas, k, ",");
                break;
            }
            int32_t r = CountRun('#');
            if (afterSlash) AddElement(ntDenHash, r);
            else if (afterPoint) AddElement(ntDecHash, r);
            else AddElement(ntIntHash, r);
            break;
        }
        case '%': AddText(ntPercent, "%"); break;
        case '+': AddText(ntSignChar, "+"); break;
        case '-': AddText(ntSignChar, "-"); break;
        case ',': AddText(ntThousandsSep, ","); break;
        case '.':
            AddText(ntDecimalSep, ".");
            afterPoint = true;
            break;
        case '/': {
            afterSlash = true;
            AddText(ntFracSlash, "/");
            auto& els = Section().Elements;
            for (size_t i = els.size() - 1; i-- > 0;) {
                TsNumFormatToken t = els[i].Token;
                if (t == ntIntHash) { els[i].Token = ntNumHash; break; }
                if (t == ntIntZero) { els[i].Token = ntNumZero; break; }
                if (t == ntIntSpace) { els[i].Token = ntNumSpace; break; }
            }
            break;
        }
        case '0': {
            int32_t r = CountRun('0');
            int32_t k = CountFollowing(',');
            if (afterPoint) AddElement(ntDecZero, r);
            else if (afterSlash) AddElement(ntDenZero, r);
            else AddElement(ntIntZero, r);
            if (k > 0) AddElement(ntScaleCommas, k, ",");
            break;
        }
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            if (afterSlash) {
                int64_t v = c - '0';
                while (IsDigit(Peek(1))) {
                    Next();
                    v = v * 10 + (Cur() - '0');
                    if (v > INT32_MAX) v = INT32_MAX;
                }
                AddElement(ntDenFixed, static_cast<int32_t>(v));
            } else {
                AddText(ntLiteral, std::string(1, static_cast<char>(c)));
            }
            break;
        case '?': {
            int32_t r = CountRun('?');
            if (afterPoint) AddElement(ntDecSpace, r);
            else if (afterSlash) AddElement(ntDenSpace, r);
            else AddElement(ntIntSpace, r);
            break;
        }
        case 'E':
        case 'e':
            AddText(ntExpChar, std::string(1, static_cast<char>(c)));
            if (Peek(1) == '+' || Peek(1) == '-') {
                Next();
                AddText(ntExpSign, std::string(1, static_cast<char>(Cur())));
                if (Peek(1) == '0') {
                    Next();
                    AddElement(ntExpDigits, CountRun('0'));
                }
            }
            break;
        case 'G':
        case 'g': ScanGeneralWord(); break;
        default: Back(); return;
        }
        Next();
    }
}

void TsNumFormatParser::ScanDateTime()
{
    while (!AtEnd() && FStatus == psOK) {
        unsigned char c = Cur();
        switch (c) {
        case ',':
        case '-': AddText(ntLiteral, std::string(1, static_cast<char>(c))); break;
        case '.':
            if (IsFracSecondChar(Peek(1))) {
                AddText(ntDecimalSep, ".");
                Next();
                int32_t r = 0;
                if (IsFracSecondChar(Peek(1))) {
                    Next();
                    r = CountRun(Cur());
                }
                AddElement(ntFracSeconds, r + 1);
            } else {
                AddText(ntDateTimeSep, ".");
            }
            break;
        case '/':
        case ':': AddText(ntDateTimeSep, std::string(1, static_cast<char>(c))); break;
        case 'A':
        case 'a': ScanAmPm(); break;
        case 'D': case 'd': AddElement(ntDay, CountRun(c)); break;
        case 'H': case 'h': AddElement(ntHour, CountRun(c)); break;
        case 'S': case 's': AddElement(ntSecond, CountRun(c)); break;
        case 'Y': case 'y': AddElement(ntYear, CountRun(c)); break;
        case 'M': case 'N': case 'm': case 'n': {
            int32_t r = CountRun(c);
            AddElement(ntMonthOrMinute, r, std::string(1, static_cast<char>(c)));
            break;
        }
        case '[': ScanBrackets(); break;
        case '\\':
            Next();
            AddText(ntEscaped, AtEnd() ? std::string() : std::string(1, static_cast<char>(Cur())));
            break;
        default: Back(); return;
        }
        Next();
    }
}

// On entry the position is on "["; on exit on the closing "]" (or at the end).
void TsNumFormatParser::ScanBrackets()
{
    Next();
    unsigned char first = Cur();
    if (AtEnd()) {
        FStatus = psErrNoValidBracketContent;
        return;
    }
    if (first == '$') {
        ScanCurrency();
        if (FStatus == psOK && Cur() != ']') FStatus = psErrNoValidBracketContent;
        return;
    }
    if (first == '<' || first == '=' || first == '>') {
        ScanCondition();
        return;
    }
    std::string text;
    unsigned char lower = LowerAscii(first);
    if (lower == 'h' || lower == 'm' || lower == 'n' || lower == 's') {
        int32_t n = 1;
        while (Peek(1) == first) {
            Next();
            ++n;
        }
        if (Peek(1) == ']' || FPos + 1 >= FStr.size()) {
            TsNumFormatToken t = lower == 'h' ? ntHour : (lower == 's' ? ntSecond : ntMinute);
            AddElement(t, -n);
            Next();  // onto "]" (or past the end)
            return;
        }
        text.assign(static_cast<size_t>(n), static_cast<char>(first));
        Next();
    }
    while (!AtEnd() && Cur() != ']') {
        text += static_cast<char>(Cur());
        Next();
    }
    if (AtEnd()) {
        FStatus = psErrNoValidBracketContent;
        return;
    }
    ScanColor(text);
}

void TsNumFormatParser::ScanColor(const std::string& text)
{
    static const struct {
        const char* Name;
        uint32_t Color;
    } names[] = {{"red", 0x0000FF},     {"black", 0x000000},   {"blue", 0xFF0000},
                 {"white", 0xFFFFFF},   {"green", 0x00FF00},   {"cyan", 0xFFFF00},
                 {"magenta", 0xFF00FF}, {"yellow", 0x00FFFF}};
    const std::string lower = LowerAscii(text);
    for (const auto& n : names)
        if (lower == n.Name) {
            AddElement(ntColor, static_cast<int32_t>(n.Color));
            return;
        }
    if (lower.compare(0, 5, "color") == 0) {
        int32_t index = 0;
        if (ToInt32(Trim(lower.substr(5)), index))
            AddElement(ntColor, index);
        else
            FStatus = psErrNoValidColorIndex;
        return;
    }
    FStatus = psErrNoValidBracketContent;
}

// On entry the position is on the first operator byte; on exit on "]".
void TsNumFormatParser::ScanCondition()
{
    auto isOp = [](unsigned char c) { return c == '<' || c == '=' || c == '>'; };
    if (isOp(Peek(1))) Next();
    Next();
    while (!AtEnd() && Cur() == ' ') Next();
    std::string number;
    while (!AtEnd()) {
        unsigned char c = Cur();
        if (!(c == '+' || c == '-' || c == '.' || IsDigit(c))) break;
        number += static_cast<char>(c);
        Next();
    }
    double value = 0.0;
    if (AtEnd() || !ToDouble(number, value)) {
        FStatus = psErrNoValidBracketContent;
        return;
    }
    while (!AtEnd() && Cur() == ' ') Next();
    if (Cur() != ']' || AtEnd()) {
        FStatus = psErrNoValidBracketContent;
        return;
    }
    AddElement(ntCondition, 0, std::string(), value);
}

// On entry the position is on "$"; on exit on the byte that ended the scan ("]" when well formed).
void TsNumFormatParser::ScanCurrency()
{
    Next();
    std::string symbol;
    while (!AtEnd() && Cur() != '-' && Cur() != ']') {
        symbol += static_cast<char>(Cur());
        Next();
    }
    if (!symbol.empty()) AddText(ntCurrency, symbol);
    if (!AtEnd() && Cur() == '-') {
        Next();
        std::string code;
        while (!AtEnd() && Cur() != ']') {
            code += static_cast<char>(Cur());
            Next();
        }
        if (!code.empty()) AddText(ntLocaleCode, code);
    }
}

void TsNumFormatParser::ScanAmPm()
{
    std::string text(1, static_cast<char>(Cur()));
    while (IsAmPmChar(Peek(1))) {
        Next();
        text += static_cast<char>(Cur());
    }
    AddText(ntAmPm, text);
    auto& els = Section().Elements;
    for (size_t i = els.size() - 1; i-- > 0;)
        if (els[i].Token == ntHour) {
            els[i].TextValue = "AM";
            break;
        }
}

// On entry the position is on the opening quote; on exit on the closing one.
void TsNumFormatParser::ScanQuotedText()
{
    Next();
    std::string text;
    while (!AtEnd() && Cur() != '"') {
        text += static_cast<char>(Cur());
        Next();
    }
    if (AtEnd()) {
        FStatus = psErrQuoteNotClosed;
        return;
    }
    if (!FSettings.CurrencyString.empty() && !text.empty() && IsCurrencySymbolRegistered(text))
        AddText(ntCurrency, text);
    else
        AddText(ntLiteral, text);
}

void TsNumFormatParser::ScanGeneralWord()
{
    FStatus = psErrGeneralExpected;
    static const char rest[] = "eneral";
    for (int i = 0; i < 6; ++i) {
        Next();
        if (AtEnd() || LowerAscii(Cur()) != static_cast<unsigned char>(rest[i])) return;
    }
    AddElement(ntGeneral, 0);
    FStatus = psOK;
}

void TsNumFormatParser::CheckSections()
{
    if (FStatus != psOK) return;
    if (FSections.size() == 1 && FSections[0].Elements.size() == 1 && FSections[0].Elements[0].Token == ntGeneral) {
        FSections[0].NumFormat = nfGeneral;
        return;
    }
    for (size_t i = 0; i < FSections.size() && FStatus == psOK; ++i) CheckSection(static_cast<int>(i));
}

void TsNumFormatParser::CheckSection(int index)
{
    TsNumFormatSection& sec = FSections[static_cast<size_t>(index)];
    bool hasMonthOrMinute = false;
    int32_t lastIntCount = 0;
    bool haveInt = false;
    for (TsNumFormatElement& el : sec.Elements) {
        switch (el.Token) {
        case ntPercent: sec.Kind |= skPercent; break;
        case ntExpChar:
            if (sec.Kind & skExponent) {
                FStatus = psErrMultipleExpChars;
                return;
            }
            sec.Kind |= skExponent;
            break;
        case ntCurrency:
            if (sec.Kind & skCurrency) {
                FStatus = psErrMultipleCurrencySymbols;
                return;
            }
            sec.Kind |= skCurrency;
            sec.CurrencySymbol = el.TextValue;
            break;
        case ntFracSlash:
            if (sec.Kind & skFraction) {
                FStatus = psErrMultipleFracSymbols;
                return;
            }
            sec.Kind |= skFraction;
            if (haveInt) sec.FracInt = lastIntCount;
            break;
        case ntYear:
        case ntMonth:
        case ntDay: sec.Kind |= skDate; break;
        case ntHour:
        case ntMinute:
        case ntSecond:
            sec.Kind |= skTime;
            if (el.IntValue < 0) sec.Kind |= skElapsed;
            sec.Decimals = 0;
            break;
        case ntFracSeconds:
            sec.Kind |= skTime;
            sec.Decimals = static_cast<uint8_t>(el.IntValue);
            break;
        case ntTextPlaceholder: sec.Kind |= skText; break;
        case ntColor:
            sec.Kind |= skColor;
            sec.Color = static_cast<uint32_t>(el.IntValue);
            break;
        case ntIntGrouped: sec.Kind |= skGrouping; break;
        case ntScaleCommas:
            if (el.IntValue > 0) {
                el.FloatValue = std::pow(10.0, -3.0 * el.IntValue);
                sec.Factor = el.FloatValue;
                sec.Kind |= skScaled;
            }
            break;
        case ntDecZero: sec.Decimals = static_cast<uint8_t>(el.IntValue); break;
        case ntIntZero:
            sec.MinIntDigits = static_cast<uint8_t>(el.IntValue);
            lastIntCount = el.IntValue;
            haveInt = true;
            break;
        case ntIntHash:
        case ntIntSpace:
            lastIntCount = el.IntValue;
            haveInt = true;
            break;
        case ntNumSpace:
        case ntNumZero: sec.FracNumerator = el.IntValue; break;
        case ntDenSpace:
        case ntDenZero: sec.FracDenominator = el.IntValue; break;
        case ntDenFixed: sec.FracDenominator = -el.IntValue; break;
        case ntMonthOrMinute: hasMonthOrMinute = true; break;
        default: break;
        }
    }

    const TsNumFormatKinds dateTime = skDate | skTime;
    if ((sec.Kind & dateTime) && (sec.Kind & (skPercent | skExponent | skCurrency | skFraction))) {
        FStatus = psErrMixedDateTimeAndNumber;
        return;
    }
    if (FSections.size() == 1 && sec.Kind == skText) {
        sec.NumFormat = nfText;
        return;
    }
    sec.NumFormat = nfCustom;
    if ((sec.Kind & dateTime) || hasMonthOrMinute) {
        ResolveMonthMinute(sec);
        ClassifyDateTime(sec);
    } else {
        ClassifyNumber(sec);
    }
}

void TsNumFormatParser::ResolveMonthMinute(TsNumFormatSection& sec)
{
    auto& els = sec.Elements;
    for (size_t i = 0; i < els.size(); ++i) {
        if (els[i].Token != ntMonthOrMinute) continue;
        TsNumFormatToken decided = ntMonthOrMinute;
        for (size_t j = i + 1; j < els.size(); ++j) {
            TsNumFormatToken t = els[j].Token;
            if (t < ntYear || t > ntSecond) continue;
            if (t == ntYear || t == ntDay) decided = ntMonth;
            else if (t == ntSecond) decided = ntMinute;
            break;
        }
        if (decided == ntMonthOrMinute) {
            for (size_t j = i; j-- > 0;) {
                TsNumFormatToken t = els[j].Token;
                if (t < ntYear || t > ntSecond) continue;
                if (t == ntYear || t == ntDay) decided = ntMonth;
                else if (t == ntHour) decided = ntMinute;
                break;
            }
        }
        if (decided == ntMonthOrMinute) {
            decided = ntMonth;
            sec.Kind |= skDate;
        }
        els[i].Token = decided;
    }
}

void TsNumFormatParser::ClassifyDateTime(TsNumFormatSection& sec)
{
    if (sec.Kind & skElapsed) {
        sec.NumFormat = nfTimeInterval;
        return;
    }
    const std::string rebuilt = BuildFormatStringFromSections(FSections);
    for (int k = nfShortDateTime; k <= nfMonthYear; ++k) {
        const TsNumberFormat nf = static_cast<TsNumberFormat>(k);
        std::string built = BuildDateTimeFormatString(nf, FSettings);
        if (built.size() != rebuilt.size()) continue;
        if (SameIgnoringCase(built, rebuilt)) {
            sec.NumFormat = nf;
            return;
        }
        // The standard strings write minutes as "n"; a format read from a file writes them as "m".
        std::string minutesAsM = built;
        for (char& c : minutesAsM)
            if (c == 'n') c = 'm';
        if (SameIgnoringCase(minutesAsM, rebuilt)) {
            sec.NumFormat = nf;
            return;
        }
        std::string replaced;
        for (char c : built) {
            if (c == '/' && nf != nfShortTimeAM && nf != nfLongTimeAM) replaced += FSettings.DateSeparator;
            else if (c == ':') replaced += FSettings.TimeSeparator;
            else if (c == 'n') replaced += 'm';
            else replaced += c;
        }
        if (SameIgnoringCase(replaced, rebuilt)) {
            sec.NumFormat = nf;
            return;
        }
    }
}

void TsNumFormatParser::ClassifyNumber(TsNumFormatSection& sec)
{
    const std::string rebuilt = BuildFormatStringFromSections(FSections);
    if (SameIgnoringCase(rebuilt, BuildFractionFormatString(sec.FracInt > 0, sec.FracNumerator, sec.FracDenominator))) {
        sec.NumFormat = nfFraction;
        return;
    }
    for (TsNumberFormat nf : {nfFixed, nfFixedTh, nfExp, nfPercentage}) {
        if (SameIgnoringCase(rebuilt, BuildNumberFormatString(nf, FSettings, sec.Decimals, 1))) {
            sec.NumFormat = nf;
            return;
        }
    }
    if (sec.Kind & skCurrency) sec.NumFormat = sec.Color == 0x0000FF ? nfCurrencyRed : nfCurrency;
}

bool TsNumFormatParser::IsDateTimeFormat() const
{
    for (const auto& s : FSections)
        if (s.Kind & (skDate | skTime)) return true;
    return false;
}

bool TsNumFormatParser::IsTimeFormat() const
{
    for (const auto& s : FSections)
        if (s.Kind & skTime) return true;
    return false;
}

TsNumberFormat TsNumFormatParser::NumFormat() const { return SectionsNumFormat(FSections); }

bool IsDateTimeFormat(const std::string& formatString)
{
    TsNumFormatParser parser(formatString, DefaultFormatSettings());
    return parser.IsDateTimeFormat();
}
