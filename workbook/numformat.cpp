#include "workbook/numformat.h"

#include <cstdio>
#include <functional>

#include "base/ascii_case.h"

bool IsIntToken(TsNumFormatToken t) { return t == ntIntHash || t == ntIntZero || t == ntIntSpace; }
bool IsDecsToken(TsNumFormatToken t) { return t == ntDecZero || t == ntDecHash || t == ntDecSpace; }
bool IsFracNumToken(TsNumFormatToken t) { return t == ntNumHash || t == ntNumSpace || t == ntNumZero; }
bool IsFracDenomToken(TsNumFormatToken t) {
    return t == ntDenHash || t == ntDenSpace || t == ntDenZero || t == ntDenFixed;
}
bool IsTerminatingToken(TsNumFormatToken t) {
    return t == ntLiteral || t == ntSignChar || t == ntParen || t == ntPercent || t == ntCurrency ||
           t == ntSpace || t == ntEscaped;
}

TsNumberFormat SectionsNumFormat(const TsNumFormatSections& sections) {
    switch (sections.size()) {
    case 0: return nfGeneral;
    case 1: return sections[0].NumFormat;
    case 2: {
        TsNumberFormat nf = sections[0].NumFormat;
        if (nf == sections[1].NumFormat && IsCurrencyFormat(nf)) return nf;
        return nfCustom;
    }
    case 3: {
        TsNumberFormat nf = sections[0].NumFormat;
        if (nf == sections[1].NumFormat && sections[1].NumFormat == sections[2].NumFormat &&
            IsCurrencyFormat(nf))
            return nf;
        return nfCustom;
    }
    default: return nfCustom;
    }
}

static void Repeat(std::string& out, char c, int32_t count) {
    int64_t n = count < 0 ? -static_cast<int64_t>(count) : count;
    out.append(static_cast<size_t>(n), c);
}

static void AppendTimeLetters(std::string& out, char c, int32_t count) {
    if (count < 0) {
        out += '[';
        Repeat(out, c, count);
        out += ']';
    } else {
        Repeat(out, c, count);
    }
}

static void AppendSection(std::string& out, const TsNumFormatSection& section) {
    std::string s;
    for (const TsNumFormatElement& el : section.Elements) {
        switch (el.Token) {
        case ntGeneral: s += "General"; break;
        case ntLiteral:
            if (!el.TextValue.empty()) {
                s += '"';
                s += el.TextValue;
                s += '"';
            }
            break;
        case ntThousandsSep:
        case ntDecimalSep:
        case ntDateTimeSep:
        case ntSignChar:
        case ntParen:
        case ntExpChar:
        case ntExpSign: s += el.TextValue; break;
        case ntYear: Repeat(s, 'y', el.IntValue); break;
        case ntMonth: Repeat(s, 'm', el.IntValue); break;
        case ntDay: Repeat(s, 'd', el.IntValue); break;
        case ntHour: AppendTimeLetters(s, 'h', el.IntValue); break;
        case ntMinute: AppendTimeLetters(s, 'm', el.IntValue); break;
        case ntSecond: AppendTimeLetters(s, 's', el.IntValue); break;
        case ntFracSeconds: Repeat(s, '0', el.IntValue); break;
        case ntAmPm: s += AsciiEqualsIgnoreCase(el.TextValue, "ampm") ? std::string("AM/PM") : el.TextValue; break;
        case ntIntHash:
        case ntDecHash:
        case ntNumHash:
        case ntDenHash: Repeat(s, '#', el.IntValue); break;
        case ntIntSpace:
        case ntDecSpace:
        case ntNumSpace:
        case ntDenSpace: Repeat(s, '?', el.IntValue); break;
        case ntIntZero:
        case ntDecZero:
        case ntNumZero:
        case ntDenZero:
        case ntExpDigits: Repeat(s, '0', el.IntValue); break;
        case ntIntGrouped:
            switch (el.IntValue) {
            case 0: s += "#,###"; break;
            case 1: s += "#,##0"; break;
            case 2: s += "#,#00"; break;
            default: s += "#,000"; break;
            }
            break;
        case ntPercent: s += '%'; break;
        case ntScaleCommas:
            for (int32_t i = 0; i < el.IntValue; ++i) s += el.TextValue;
            break;
        case ntFracSlash: s += '/'; break;
        case ntDenFixed: s += std::to_string(el.IntValue); break;
        case ntCurrency:
            s += "[$";
            s += el.TextValue;
            s += ']';
            break;
        case ntSpace: s += ' '; break;
        case ntEscaped:
            s += '\\';
            s += el.TextValue;
            break;
        case ntFill:
            s += '*';
            s += el.TextValue;
            break;
        case ntColor:
            switch (static_cast<uint32_t>(el.IntValue)) {
            case 0x000000: s = "[black]"; break;
            case 0x0000FF: s = "[red]"; break;
            case 0x00FF00: s = "[green]"; break;
            case 0x00FFFF: s = "[yellow]"; break;
            case 0xFF0000: s = "[blue]"; break;
            case 0xFF00FF: s = "[magenta]"; break;
            case 0xFFFF00: s = "[cyan]"; break;
            case 0xFFFFFF: s = "[white]"; break;
            default: s = "[Color" + std::to_string(el.IntValue) + "]"; break;
            }
            break;
        case ntTextPlaceholder: s = "@"; break;
        case ntMonthOrMinute:
        case ntLocaleCode:
        case ntCondition:
        case ntReserved40:
        case ntCharWidth: break;
        }
    }
    out += s;
}

std::string BuildFormatStringFromSections(const TsNumFormatSections& sections) {
    std::string out;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) out += ';';
        AppendSection(out, sections[i]);
    }
    return out;
}

static bool ElementsEqual(const TsNumFormatElement& a, const TsNumFormatElement& b) {
    if (a.Token != b.Token) return false;
    switch (a.Token) {
    case ntLiteral: case ntThousandsSep: case ntDecimalSep: case ntAmPm: case ntDateTimeSep:
    case ntSignChar: case ntParen: case ntExpChar: case ntExpSign: case ntPercent: case ntFracSlash:
    case ntCurrency: case ntLocaleCode: case ntSpace: case ntEscaped: case ntFill: case ntCharWidth:
    case ntTextPlaceholder:
        return a.TextValue == b.TextValue;
    case ntCondition:
    case ntReserved40: return a.FloatValue == b.FloatValue;
    case ntDenFixed: return true;
    default: return a.IntValue == b.IntValue;
    }
}

bool SectionsEqual(const TsNumFormatSections& a, const TsNumFormatSections& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TsNumFormatSection& x = a[i];
        const TsNumFormatSection& y = b[i];
        if (x.Elements.size() != y.Elements.size()) return false;
        if (x.NumFormat != y.NumFormat || x.Decimals != y.Decimals || x.FracInt != y.FracInt ||
            x.FracNumerator != y.FracNumerator || x.FracDenominator != y.FracDenominator ||
            x.CurrencySymbol != y.CurrencySymbol || x.Color != y.Color)
            return false;
        for (size_t k = 0; k < x.Elements.size(); ++k)
            if (!ElementsEqual(x.Elements[k], y.Elements[k])) return false;
    }
    return true;
}

size_t SectionsHash(const TsNumFormatSections& sections) {
    size_t h = sections.size();
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    const std::hash<std::string> text;
    const std::hash<double> number;
    for (const TsNumFormatSection& sec : sections) {
        mix(sec.Elements.size());
        mix(static_cast<size_t>(sec.NumFormat));
        mix(sec.Decimals);
        mix(static_cast<size_t>(sec.FracInt));
        mix(static_cast<size_t>(sec.FracNumerator));
        mix(static_cast<size_t>(sec.FracDenominator));
        mix(text(sec.CurrencySymbol));
        mix(sec.Color);
        for (const TsNumFormatElement& el : sec.Elements) {
            mix(static_cast<size_t>(el.Token));
            switch (el.Token) {  // the fields ElementsEqual compares
            case ntLiteral: case ntThousandsSep: case ntDecimalSep: case ntAmPm: case ntDateTimeSep:
            case ntSignChar: case ntParen: case ntExpChar: case ntExpSign: case ntPercent: case ntFracSlash:
            case ntCurrency: case ntLocaleCode: case ntSpace: case ntEscaped: case ntFill: case ntCharWidth:
            case ntTextPlaceholder: mix(text(el.TextValue)); break;
            case ntCondition:
            case ntReserved40: mix(el.FloatValue == 0.0 ? 0 : number(el.FloatValue)); break;
            case ntDenFixed: break;
            default: mix(static_cast<size_t>(el.IntValue)); break;
            }
        }
    }
    return h;
}

static TsNumFormatKinds FirstKind(const TsNumFormatParams* params) {
    if (!params || params->Sections.empty()) return 0;
    return params->Sections[0].Kind;
}

bool IsDateTimeFormat(const TsNumFormatParams* params) { return (FirstKind(params) & (skDate | skTime)) != 0; }
bool IsTimeIntervalFormat(const TsNumFormatParams* params) { return (FirstKind(params) & skElapsed) != 0; }
bool IsTextFormat(const TsNumFormatParams* params) {
    return params && !params->Sections.empty() && params->Sections[0].Kind == skText;
}
bool IsDateTimeFormat(TsNumberFormat nf) { return nf >= nfShortDateTime && nf <= nfTimeInterval; }
bool IsCurrencyFormat(TsNumberFormat nf) { return nf == nfCurrency || nf == nfCurrencyRed; }
