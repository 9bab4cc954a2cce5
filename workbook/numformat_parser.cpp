/*
 * Turns a number format string into sections of typed elements and then names the standard format
 * each section matches. Scanning comes first: Parse and the Scan methods share one position, FPos,
 * append to the newest section and stop at the first error put in FStatus. CheckSections then
 * reads the finished elements, gathers each section's kinds, digits and color, settles whether m
 * means month or minute, and compares the rebuilt string with the standard ones. This second pass
 * has to wait for the whole string, since both the minute rule and the comparison look ahead.
 */
#include "workbook/numformat_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/ascii_case.h"
#include "base/text.h"
#include "workbook/numformat_builders.h"
#include "workbook/numformat_currency.h"

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bracket texts that choose native digits ("DBNum1", "NatNum3") or a calendar ("~buddhist"): the
// digits and dates are shown the usual way, so they add nothing.
bool IsDisplayModifier(const std::string& text) {
    auto digitsAfter = [&](size_t n) {
        if (text.size() <= n) return false;
        for (size_t i = n; i < text.size(); ++i)
            if (!IsDigit(static_cast<unsigned char>(text[i]))) return false;
        return true;
    };
    const std::string lower = AsciiLower(text);
    if (lower.compare(0, 5, "dbnum") == 0) return digitsAfter(5);
    if (lower.compare(0, 6, "natnum") == 0) return digitsAfter(6);
    return text.size() > 1 && text[0] == '~';
}

bool IsFracSecondChar(unsigned char c) { return c == '0' || c == 'z' || c == 'Z'; }

// The slash counts as part of the marker, so "AM/PM" and "a/p" each become one ntAmPm element
// instead of being split at a date separator.
bool IsAmPmChar(unsigned char c) {
    return c == '/' || c == 'A' || c == 'M' || c == 'P' || c == 'a' || c == 'm' || c == 'p';
}

// Whole-string integer conversion (locale-independent); false when s is not a 32-bit integer.
bool ToInt32(const std::string& s, int32_t& value) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

// Whole-string decimal conversion (locale-independent).
bool ToDouble(const std::string& s, double& value) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    double v = 0.0;
    // The fixed format leaves an exponent unread, so "1e3" stops at the e and fails the
    // whole-string test. The caller's value is written only on success.
    auto r = std::from_chars(b, e, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// The whole format string as written back, compared with standard strings while one section is
// classified. With several sections it holds the ";" that joins them, so a standard string without
// one cannot equal it: the string is then not built at all, which keeps a format of many sections
// linear to classify. Built on first use otherwise.
class RebuiltFormat {
public:
    explicit RebuiltFormat(const TsNumFormatSections& sections) : FSections(sections) {}
    // False when s cannot equal the rebuilt string (whatever its letter case).
    bool MayEqual(const std::string& s) const { return FSections.size() < 2 || s.find(';') != std::string::npos; }
    const std::string& Text()
    {
        if (!FBuilt) {
            FText = BuildFormatStringFromSections(FSections);
            FBuilt = true;
        }
        return FText;
    }
    bool Equals(const std::string& s) { return MayEqual(s) && AsciiEqualsIgnoreCase(s, Text()); }

private:
    const TsNumFormatSections& FSections;
    // A snapshot from the first use, while FSections is a live reference: make the object only
    // after the section's tokens are settled, and do not keep it for the next section.
    std::string FText;
    bool FBuilt = false;
};

}  // namespace

TsNumFormatParser::TsNumFormatParser(const std::string& formatString, const TFormatSettings& settings)
    : TsNumFormatParser(formatString, settings, true) {
}

// expandSystem is false for the inner parser that ExpandSystemDateTime makes from the settings'
// long date or time. Without that, a LongDateFormat that is itself "[$-F800]" would start one
// parser inside another without end.
TsNumFormatParser::TsNumFormatParser(const std::string& formatString, const TFormatSettings& settings,
                                     bool expandSystem)
    : FStr(formatString), FExpandSystem(expandSystem), FSettings(settings) {
    // The scanners append to the current section, so one has to exist before Parse. In the same
    // way a string that ends in ";" ends with an empty section.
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
    // Red in the second section makes the whole format a red currency: in "[$$]0.00;[red][$$]0.00"
    // the first section is classed nfCurrency and the second nfCurrencyRed, and the first is then
    // changed to match.
    if (FSections.size() >= 2 && FSections[1].NumFormat == nfCurrencyRed)
        for (TsNumFormatSection& s : FSections)
            if (s.NumFormat == nfCurrency) s.NumFormat = nfCurrencyRed;
}

unsigned char TsNumFormatParser::Cur() const {
    return FPos < FStr.size() ? static_cast<unsigned char>(FStr[FPos]) : 0;
}

unsigned char TsNumFormatParser::Peek(size_t ahead) const {
    size_t p = FPos + ahead;
    return p < FStr.size() ? static_cast<unsigned char>(FStr[p]) : 0;
}

void TsNumFormatParser::AddElement(TsNumFormatToken token, int32_t intValue, const std::string& text, double f) {
    TsNumFormatElement el;
    el.Token = token;
    el.IntValue = intValue;
    el.TextValue = text;
    el.FloatValue = f;
    auto& els = Section().Elements;
    if (IsIntToken(token)) FIntElements.push_back(els.size());
    if (token == ntHour) FLastHour = els.size();
    els.push_back(std::move(el));
}

void TsNumFormatParser::NewSection() {
    FSections.emplace_back();
    // Both hold indexes into the section just closed. If they were kept, a slash or an AM marker
    // in the new section would reach for an element by an index that belongs to the old one.
    FIntElements.clear();
    FLastHour = SIZE_MAX;
}

std::string TsNumFormatParser::Utf8CharAt(size_t pos) const {
    if (pos >= FStr.size()) return std::string();
    unsigned char c = static_cast<unsigned char>(FStr[pos]);
    size_t len = 1;
    // The lead byte gives the length: E2 starts a three-byte character, so the euro sign E2 82 AC
    // is taken whole. A stray continuation byte counts as one character by itself.
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    size_t n = 1;
    // Only continuation bytes belong to the character; a broken sequence ends early.
    while (n < len && pos + n < FStr.size() && (static_cast<unsigned char>(FStr[pos + n]) & 0xC0) == 0x80) ++n;
    return FStr.substr(pos, n);
}

void TsNumFormatParser::AddCharAt(TsNumFormatToken token) {
    std::string ch = Utf8CharAt(FPos);
    // Stops on the character's last byte, since the caller's Walk steps once more. At the end of
    // the string ch is empty, as after a trailing backslash, and the size test keeps the
    // subtraction from wrapping around.
    if (ch.size() > 1) FPos += ch.size() - 1;
    AddText(token, ch);
}

// Runs step on each byte until it returns false, the string ends or FStatus holds an error. After
// a true result Next moves on, so a step must finish on the last byte it used; after false the
// position stays where the step left it.
template <class Step>
void TsNumFormatParser::Walk(Step step) {
    while (!AtEnd() && FStatus == psOK) {
        if (!step(Cur())) return;
        Next();
    }
}

std::string TsNumFormatParser::TakeUntil(std::string_view stops) {
    // Capped because substr throws when its start lies beyond the string. On return the position
    // is on the stop byte, or at the end when there was none, which callers test with AtEnd.
    const size_t from = std::min(FPos, FStr.size());
    while (!AtEnd() && stops.find(static_cast<char>(Cur())) == std::string_view::npos) Next();
    return FStr.substr(from, FPos - from);
}

// Main walk: each dispatch leaves the position on the last byte it consumed.
void TsNumFormatParser::Parse() {
    Walk([this](unsigned char c) {
        switch (c) {
        case '"': ScanQuotedText(); break;
        case ':': AddText(ntDateTimeSep, ":"); break;
        case ';': NewSection(); break;
        case 'G':
        case 'g': ScanGeneralWord(); break;
        case '[': ScanBrackets(); break;
        // ScanGeneral keeps control until the section's ";", the end or an error, so the other
        // cases here serve only what stands at the start of a section.
        default: ScanGeneral(); break;
        }
        return true;
    });
}

void TsNumFormatParser::ScanGeneral() {
    Walk([&](unsigned char c) {
        switch (c) {
        case ' ': AddText(ntSpace, " "); break;
        case '"': ScanQuotedText(); break;
        case '#': case ',': case '-': case '.': case '0': case '?': ScanNumber(); break;
        case '%': AddText(ntPercent, "%"); break;
        case '(': AddText(ntParen, "("); break;
        case ')': AddText(ntParen, ")"); break;
        case '*':
            Next();
            AddCharAt(ntFill);
            break;
        case ';': NewSection(); return false;
        case '@': AddText(ntTextPlaceholder, "@"); break;
        case 'A': case 'a': ScanAmPm(); break;
        case 'D': case 'H': case 'M': case 'N': case 'Y':
        case 'd': case 'e': case 'h': case 'm': case 'n': case 's': case 'y': ScanDateTime(); break;
        case 'G': case 'g': ScanGeneralWord(); break;
        case '[': ScanBrackets(); break;
        case '\\':
            Next();
            AddCharAt(ntLiteral);
            break;
        case '_':
            Next();
            AddCharAt(ntCharWidth);
            break;
        default: AddCharAt(ntLiteral); break;
        }
        return true;
    });
}

int32_t TsNumFormatParser::CountFollowing(unsigned char c) {
    int32_t n = 0;
    while (Peek(1) == c) {
        Next();
        ++n;
    }
    return n;
}

void TsNumFormatParser::ScanNumber() {
    bool afterPoint = false;
    bool afterSlash = false;
    Walk([&](unsigned char c) {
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
                // A group has three digits: in "#,##0" n is 2 and z is 1, so one element holding
                // the count of zeros, 1, stands for the whole run. "#,000" gives n 0 and z 3.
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
            // The nearest integer-digit element before the slash is the numerator.
            if (!FIntElements.empty()) {
                TsNumFormatElement& el = Section().Elements[FIntElements.back()];
                FIntElements.pop_back();
                el.Token = el.Token == ntIntHash ? ntNumHash : (el.Token == ntIntZero ? ntNumZero : ntNumSpace);
            }
            break;
        }
        case '0': {
            int32_t r = CountRun('0');
            // Commas directly after zeros scale the number instead of grouping it: "0,," gives
            // ntIntZero 1 and ntScaleCommas 2, which CheckSection turns into a factor of 0.000001.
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
                    // Held at the limit on each step, so a long run of digits cannot overflow v
                    // and CheckSection can negate the result. "?/16" ends here with 16 and is
                    // stored there as -16.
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
        // Inside a number e is the exponent; outside one, ScanGeneral sends a small e to
        // ScanDateTime as a year. "0.00E+00" ends with ntExpChar, ntExpSign and ntExpDigits 2.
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
        // Steps back onto the last byte used, so that the caller's Walk moves forward onto this
        // one and dispatches it. ScanGeneral calls this method only on bytes it handles, so a call
        // always makes progress.
        default: Back(); return false;
        }
        return true;
    });
}

void TsNumFormatParser::ScanDateTime() {
    Walk([&](unsigned char c) {
        switch (c) {
        // A comma or hyphen among date letters is plain text here; back in ScanGeneral it would
        // start a number and become a thousands separator or a sign.
        case ',':
        case '-': AddText(ntLiteral, std::string(1, static_cast<char>(c))); break;
        case '.':
            if (IsFracSecondChar(Peek(1))) {
                AddText(ntDecimalSep, ".");
                Next();
                // r counts the marks after the first one: ".000" passes the first "0", counts 2
                // and stores 3, while ".0" stores 1.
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
        case 'e':
            // The year of the era: in the Gregorian calendar the year itself.
            CountRun(c);
            AddElement(ntYear, 4);
            break;
        // Month or minute cannot be told yet, because it can depend on an element still to come;
        // ResolveMonthMinute decides once the section is complete.
        case 'M': case 'N': case 'm': case 'n': {
            int32_t r = CountRun(c);
            AddElement(ntMonthOrMinute, r, std::string(1, static_cast<char>(c)));
            break;
        }
        case '[': ScanBrackets(); break;
        case '\\':
            Next();
            AddCharAt(ntEscaped);
            break;
        default: Back(); return false;
        }
        return true;
    });
}

// On entry the position is on "["; on exit on the closing "]" (or at the end).
void TsNumFormatParser::ScanBrackets() {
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
    const char lower = AsciiLower(static_cast<char>(first));
    // These letters may open an elapsed time or a word. "[hh]" gives ntHour with -2, the minus
    // marking elapsed time for CheckSection. In "[magenta]" the run is a single "m", which is kept
    // in text and joined with the "agenta" that TakeUntil reads.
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
    text += TakeUntil("]");
    if (AtEnd()) {
        FStatus = psErrNoValidBracketContent;
        return;
    }
    if (IsDisplayModifier(text)) return;
    ScanColor(text);
}

void TsNumFormatParser::ScanColor(const std::string& text) {
    static const struct {
        const char* Name;
        uint32_t Color;
    } names[] = {{"red", 0x0000FF},     {"black", 0x000000},   {"blue", 0xFF0000},
                 {"white", 0xFFFFFF},   {"green", 0x00FF00},   {"cyan", 0xFFFF00},
                 {"magenta", 0xFF00FF}, {"yellow", 0x00FFFF}};
    const std::string lower = AsciiLower(text);
    for (const auto& n : names)
        if (lower == n.Name) {
            AddElement(ntColor, static_cast<int32_t>(n.Color));
            return;
        }
    // "[Color 10]" leaves " 10" after the prefix, which trims to index 10. Anything but a whole
    // number there, as in "[colorful]", gets an error status of its own.
    if (lower.compare(0, 5, "color") == 0) {
        int32_t index = 0;
        if (ToInt32(std::string(TrimView(std::string_view(lower).substr(5))), index))
            AddElement(ntColor, index);
        else
            FStatus = psErrNoValidColorIndex;
        return;
    }
    FStatus = psErrNoValidBracketContent;
}

// On entry the position is on the first operator byte; on exit on "]".
void TsNumFormatParser::ScanCondition() {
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
void TsNumFormatParser::ScanCurrency() {
    Next();
    // The symbol ends at the first hyphen, the code only at "]". So "[$-x-sysdate]" has no symbol
    // and the code "x-sysdate" with its inner hyphen, and "[$EUR-407]" gives both parts.
    const std::string symbol = TakeUntil("-]");
    if (!symbol.empty()) AddText(ntCurrency, symbol);
    if (!AtEnd() && Cur() == '-') {
        Next();
        const std::string code = TakeUntil("]");
        if (!code.empty()) AddText(ntLocaleCode, code);
    }
}

void TsNumFormatParser::ScanAmPm() {
    std::string text(1, static_cast<char>(Cur()));
    while (IsAmPmChar(Peek(1))) {
        Next();
        text += static_cast<char>(Cur());
    }
    AddText(ntAmPm, text);
    // Marks the nearest hour before the marker in this section; an hour that comes after the
    // marker is not changed by it.
    if (FLastHour != SIZE_MAX) Section().Elements[FLastHour].TextValue = "AM";
}

// On entry the position is on the opening quote; on exit on the closing one.
void TsNumFormatParser::ScanQuotedText() {
    Next();
    const std::string text = TakeUntil("\"");
    if (AtEnd()) {
        FStatus = psErrQuoteNotClosed;
        return;
    }
    // An empty CurrencyString in the settings turns symbol recognition off. Otherwise "USD" in
    // quotes becomes ntCurrency, which counts toward the one symbol a section may have.
    if (!FSettings.CurrencyString.empty() && !text.empty() && IsCurrencySymbolRegistered(text))
        AddText(ntCurrency, text);
    else
        AddText(ntLiteral, text);
}

// On entry the position is on "G" or "g"; on exit on the last byte taken.
void TsNumFormatParser::ScanGeneralWord() {
    static const char rest[] = "eneral";
    size_t matched = 0;
    while (matched < 6 && AsciiLower(static_cast<char>(Peek(matched + 1))) == rest[matched]) ++matched;
    if (matched == 6) {
        FPos += 6;
        AddElement(ntGeneral, 0);
        return;
    }
    // One matching letter is not enough for an error: "ge" is an era name followed by the year,
    // and gives ntYear 0 here and then ntYear 4 from ScanDateTime. "Gen" matches two letters and
    // is refused.
    if (matched >= 2) {
        // A word that starts like General and breaks off.
        FPos += matched;
        FStatus = psErrGeneralExpected;
        return;
    }
    // g, gg, ggg: the name of the era, which the Gregorian calendar does not show. The element shows
    // nothing but makes the section a date section.
    while (AsciiLower(static_cast<char>(Peek(1))) == 'g') Next();
    AddElement(ntYear, 0);
}

void TsNumFormatParser::CheckSections() {
    if (FStatus != psOK) return;
    if (FSections.size() == 1 && FSections[0].Elements.size() == 1 && FSections[0].Elements[0].Token == ntGeneral) {
        FSections[0].NumFormat = nfGeneral;
        return;
    }
    for (size_t i = 0; i < FSections.size() && FStatus == psOK; ++i) CheckSection(static_cast<int>(i));
}

// "[$-F800]" and "[$-x-sysdate]" ask for the system's long date, "[$-F400]" and "[$-x-systime]" for its
// time. Files usually spell that format out after the code, and then it is shown as written; a code
// standing alone gets the settings' long date or long time.
void TsNumFormatParser::ExpandSystemDateTime(TsNumFormatSection& sec) {
    size_t codeAt = SIZE_MAX;
    bool date = false;
    for (size_t i = 0; i < sec.Elements.size(); ++i) {
        const TsNumFormatElement& el = sec.Elements[i];
        // A date or time element anywhere in the section means the format is spelled out, so
        // "[$-F800]yyyy-mm-dd" stays as written. The range test relies on the token order from
        // ntYear to ntMonthOrMinute.
        if (el.Token >= ntYear && el.Token <= ntMonthOrMinute) return;
        if (el.Token != ntLocaleCode || codeAt != SIZE_MAX) continue;
        const std::string code = AsciiLower(el.TextValue);
        if (code == "f800" || code == "x-sysdate") {
            codeAt = i;
            date = true;
        } else if (code == "f400" || code == "x-systime") {
            codeAt = i;
        }
    }
    if (codeAt == SIZE_MAX) return;
    TsNumFormatParser system(date ? FSettings.LongDateFormat : FSettings.LongTimeFormat, FSettings, false);
    // A settings pattern that does not parse, or that has several sections, is ignored, and the
    // code then adds nothing.
    if (system.Status() != psOK || system.FSections.size() != 1) return;
    auto& from = system.FSections[0].Elements;
    sec.Elements.insert(sec.Elements.begin() + static_cast<std::ptrdiff_t>(codeAt) + 1,
                        std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void TsNumFormatParser::CheckSection(int index) {
    TsNumFormatSection& sec = FSections[static_cast<size_t>(index)];
    // Done before the loop over the elements, which must see the inserted ones to set the
    // section's kinds; inserting during that loop would also invalidate its iterators.
    if (FExpandSystem) ExpandSystemDateTime(sec);
    bool hasMonthOrMinute = false;
    int32_t lastIntCount = 0;
    bool haveInt = false;
    // Adds a kind that a section may have once; false (with the status set) for the second time.
    auto addOnce = [&](TsNumFormatKind kind, int status) {
        if (sec.Kind & kind) {
            FStatus = status;
            return false;
        }
        sec.Kind |= kind;
        return true;
    };
    for (TsNumFormatElement& el : sec.Elements) {
        switch (el.Token) {
        case ntPercent: sec.Kind |= skPercent; break;
        case ntExpChar:
            if (!addOnce(skExponent, psErrMultipleExpChars)) return;
            break;
        case ntCurrency:
            if (!addOnce(skCurrency, psErrMultipleCurrencySymbols)) return;
            sec.CurrencySymbol = el.TextValue;
            break;
        case ntFracSlash:
            if (!addOnce(skFraction, psErrMultipleFracSymbols)) return;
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
    // An equality, not a bit test: "@" with a color or another kind beside it, or as one of
    // several sections, goes on to the classifiers below.
    if (FSections.size() == 1 && sec.Kind == skText) {
        sec.NumFormat = nfText;
        return;
    }
    sec.NumFormat = nfCustom;
    // A lone "mmmm" has set no kind yet, so the flag brings it here, and ResolveMonthMinute then
    // adds skDate.
    if ((sec.Kind & dateTime) || hasMonthOrMinute) {
        ResolveMonthMinute(sec);
        ClassifyDateTime(sec);
    } else {
        ClassifyNumber(sec);
    }
}

// Each m or n is decided by its nearest date/time neighbour: the next one (year or day: month, second:
// minute), else the previous one as it stands by then (year or day: month, hour: minute), else month.
// One walk: the next neighbour is found by a pointer that only moves forward, the previous one is
// remembered.
void TsNumFormatParser::ResolveMonthMinute(TsNumFormatSection& sec) {
    auto& els = sec.Elements;
    auto isPart = [](TsNumFormatToken t) { return t >= ntYear && t <= ntSecond; };
    size_t next = 0;
    size_t prev = SIZE_MAX;
    for (size_t i = 0; i < els.size(); ++i) {
        if (els[i].Token != ntMonthOrMinute) {
            if (isPart(els[i].Token)) prev = i;
            continue;
        }
        if (next <= i) {
            next = i + 1;
            while (next < els.size() && !isPart(els[next].Token)) ++next;
        }
        TsNumFormatToken decided = ntMonthOrMinute;
        if (next < els.size()) {
            const TsNumFormatToken t = els[next].Token;
            if (t == ntYear || t == ntDay) decided = ntMonth;
            else if (t == ntSecond) decided = ntMinute;
        }
        if (decided == ntMonthOrMinute && prev != SIZE_MAX) {
            const TsNumFormatToken t = els[prev].Token;
            if (t == ntYear || t == ntDay) decided = ntMonth;
            else if (t == ntHour) decided = ntMinute;
        }
        if (decided == ntMonthOrMinute) {
            decided = ntMonth;
            // Needed only here: in the other cases the year, day, hour or second that decided the
            // matter has already set the kind in CheckSection.
            sec.Kind |= skDate;
        }
        els[i].Token = decided;
        // A token decided here serves as a neighbour itself. In "h:m m" the first m is a minute
        // because of the hour; the second finds that minute before it, which decides nothing, and
        // becomes a month.
        prev = i;
    }
}

void TsNumFormatParser::ClassifyDateTime(TsNumFormatSection& sec) {
    // Brackets settle it: "[h]:mm" is an interval whatever the rest looks like, and no comparison
    // is made.
    if (sec.Kind & skElapsed) {
        sec.NumFormat = nfTimeInterval;
        return;
    }
    RebuiltFormat rebuilt(FSections);
    // Depends on the kinds from nfShortDateTime to nfMonthYear being consecutive in the enum. The
    // first match wins, so when two kinds build the same string the earlier one is taken.
    for (int k = nfShortDateTime; k <= nfMonthYear; ++k) {
        const TsNumberFormat nf = static_cast<TsNumberFormat>(k);
        std::string built = BuildDateTimeFormatString(nf, FSettings);
        // The variants compared below differ from built only in separators and minute letters.
        if (!rebuilt.MayEqual(built) && !rebuilt.MayEqual(FSettings.DateSeparator + FSettings.TimeSeparator))
            continue;
        if (built.size() != rebuilt.Text().size()) continue;
        if (AsciiEqualsIgnoreCase(built, rebuilt.Text())) {
            sec.NumFormat = nf;
            return;
        }
        // The standard strings write minutes as "n"; a format read from a file writes them as "m".
        std::string minutesAsM = built;
        for (char& c : minutesAsM)
            if (c == 'n') c = 'm';
        if (AsciiEqualsIgnoreCase(minutesAsM, rebuilt.Text())) {
            sec.NumFormat = nf;
            return;
        }
        std::string replaced;
        for (char c : built) {
            // The slash in the two AM/PM time kinds belongs to the marker, so it stays. Elsewhere,
            // with "-" as DateSeparator, "dd/mm/yyyy" becomes "dd-mm-yyyy" for the comparison.
            if (c == '/' && nf != nfShortTimeAM && nf != nfLongTimeAM) replaced += FSettings.DateSeparator;
            else if (c == ':') replaced += FSettings.TimeSeparator;
            else if (c == 'n') replaced += 'm';
            else replaced += c;
        }
        if (AsciiEqualsIgnoreCase(replaced, rebuilt.Text())) {
            sec.NumFormat = nf;
            return;
        }
    }
}

void TsNumFormatParser::ClassifyNumber(TsNumFormatSection& sec) {
    RebuiltFormat rebuilt(FSections);
    if (rebuilt.Equals(BuildFractionFormatString(sec.FracInt > 0, sec.FracNumerator, sec.FracDenominator))) {
        sec.NumFormat = nfFraction;
        return;
    }
    for (TsNumberFormat nf : {nfFixed, nfFixedTh, nfExp, nfPercentage}) {
        // Built with the section's own decimals but one integer digit, so "000.00" does not match
        // nfFixed and stays nfCustom.
        if (rebuilt.Equals(BuildNumberFormatString(nf, FSettings, sec.Decimals, 1))) {
            sec.NumFormat = nf;
            return;
        }
    }
    // Currency is told from the kind bits, not by comparing strings, and only after the standard
    // formats have failed. 0x0000FF is the value ScanColor stores for "red"; in a second section
    // the result also makes the constructor change the other currency sections.
    if (sec.Kind & skCurrency) sec.NumFormat = sec.Color == 0x0000FF ? nfCurrencyRed : nfCurrency;
}

// One qualifying section is enough. The kinds are filled in by CheckSection, which does not run
// after a scanning error, so such a string is not reported as a date.
bool TsNumFormatParser::IsDateTimeFormat() const {
    for (const auto& s : FSections)
        if (s.Kind & (skDate | skTime)) return true;
    return false;
}

TsNumberFormat TsNumFormatParser::NumFormat() const { return SectionsNumFormat(FSections); }

bool IsDateTimeFormat(const std::string& formatString) {
    TsNumFormatParser parser(formatString, DefaultFormatSettings());
    return parser.IsDateTimeFormat();
}
