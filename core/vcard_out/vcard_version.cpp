#include "core/vcard_out/vcard_version.h"


#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ascii_case.h"
#include "base/byte_scan.h"
#include "base/charset.h"
#include "base/errors.h"
#include "base/text.h"
#include "contacts/vocabulary.h"
#include "core/quoted_printable.h"

namespace {

constexpr size_t kMaxLine21 = 76;    // characters of a 2.1 line written as it is
constexpr size_t kMaxLine40 = 75;    // bytes of a 4.0 line before folding
constexpr std::string_view kCrLf = "\r\n";

// Properties vCard 2.1 defines; any other is written with an X- name there.
constexpr std::string_view kProperties21[] = {"FN",  "N",   "PHOTO", "BDAY", "ADR",  "LABEL", "TEL", "EMAIL", "MAILER",
                                              "TZ",  "GEO", "TITLE", "ROLE", "LOGO", "AGENT", "ORG", "NOTE",  "REV",
                                              "SOUND", "URL", "UID", "KEY"};

// 3.0 properties that 4.0 no longer has, and their nearest 4.0 form when it is only a new name.
struct TRename {
    std::string_view From;
    std::string_view To;
};
constexpr TRename kRenames40[] = {
    {"NAME", "X-NAME"},       {"MAILER", "X-MAILER"},          {"PROFILE", "X-PROFILE"},
    {"CLASS", "X-CLASS"},     {"SORT-STRING", "X-SORT-STRING"}, {"X-ANNIVERSARY", "ANNIVERSARY"},
    {"X-EVOLUTION-ANNIVERSARY", "ANNIVERSARY"},
};

// Instant-messaging X- properties and the URI scheme of their IMPP form.
constexpr TRename kMessengers40[] = {
    {"X-JABBER", "xmpp:"}, {"X-SKYPE", "skype:"},  {"X-SKYPE-USERNAME", "skype:"}, {"X-ICQ", "icq:"},
    {"X-AIM", "aim:"},     {"X-MSN", "msnim:"},    {"X-YAHOO", "ymsgr:"},          {"X-GADUGADU", "gg:"},
    {"X-GOOGLE-TALK", "xmpp:"},
};

// The media types of inline PHOTO, LOGO, SOUND and KEY values by their 3.0 TYPE.
constexpr TRename kMediaTypes[] = {
    {"JPEG", "image/jpeg"}, {"JPG", "image/jpeg"},  {"PNG", "image/png"},           {"GIF", "image/gif"},
    {"BMP", "image/bmp"},   {"TIFF", "image/tiff"}, {"WAVE", "audio/wav"},          {"WAV", "audio/wav"},
    {"MP3", "audio/mpeg"},  {"OGG", "audio/ogg"},   {"PGP", "application/pgp-keys"}, {"X509", "application/pkix-cert"},
};

std::string_view Find(const TRename* table, size_t count, std::string_view name) {
    for (size_t i = 0; i < count; ++i)
        if (AsciiEqualsIgnoreCase(table[i].From, name)) return table[i].To;
    return {};
}
template <size_t N>
std::string_view Find(const TRename (&table)[N], std::string_view name) {
    return Find(table, N, name);
}

bool IsWord(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

bool IsBase64Encoding(std::string_view encoding) {
    return AsciiEqualsIgnoreCase(encoding, "b") || AsciiEqualsIgnoreCase(encoding, "BASE64");
}

constexpr char kEscapedBytes[] = {'\\', ';', ',', '\r', '\n'};

// Appends a value with backslash, ';' and ',' escaped and every line break (CR LF, LF or CR) as
// `lineBreak`.
void AppendEscaped(std::string& out, std::string_view value, std::string_view lineBreak) {
    const char* p = value.data();
    const char* end = p + value.size();
    while (p < end) {
        const char* run = p;
        p = FindFirstOfBytes(p, end, kEscapedBytes);
        out.append(run, p);
        if (p == end) break;
        char c = *p++;
        switch (c) {
            case '\\': out.append("\\\\"); break;
            case ';': out.append("\\;"); break;
            case ',': out.append("\\,"); break;
            case '\r':
                if (p < end && *p == '\n') ++p;
                out.append(lineBreak);
                break;
            default: out.append(lineBreak); break;
        }
    }
}

// Appends the value of a property: its components separated by ';', the values of a component by
// `separator`, each escaped.
void AppendValue(std::string& out, const TCardProperty& property, std::string_view lineBreak,
                 std::string_view separator = ",") {
    const size_t components = property.ComponentCount();
    for (size_t c = 0; c < components; ++c) {
        if (c > 0) out.push_back(';');
        const size_t values = property.ValueCount(c);
        for (size_t v = 0; v < values; ++v) {
            if (v > 0) out.append(separator);
            AppendEscaped(out, property.Value(c, v), lineBreak);
        }
    }
}

// Whether the property's value is more than one empty text.
bool HasValue(const TCardProperty& property) {
    if (property.ComponentCount() != 1) return property.ComponentCount() > 1;
    return property.ValueCount(0) > 1 || (property.ValueCount(0) == 1 && !property.Value(0, 0).empty());
}

// The value of a property as vCard 3.0 writes it.
std::string Value30(const TCardProperty& property) {
    std::string value;
    AppendValue(value, property, "\\n");
    return value;
}

// NAME or NAME=VALUE,VALUE…, as the parameter holds it.
void AppendParam(std::string& out, const TCardParam& param) {
    out.append(param.Name());
    for (size_t v = 0; v < param.ValueCount(); ++v) {
        out.push_back(v == 0 ? '=' : ',');
        out.append(param.Value(v));
    }
}

// Writes the escape of the byte at p (a line break of two bytes is one) at `to`; both move on.
char* PutEscape30(char* to, const char*& p, const char* end) {
    const char c = *p++;
    *to++ = '\\';
    if (c == '\r' || c == '\n') {
        if (c == '\r' && p < end && *p == '\n') ++p;
        *to++ = 'n';
    } else {
        *to++ = c;
    }
    return to;
}

// Writes the value as 3.0 writes it (AppendEscaped with "\\n") at `to`, which has room for twice
// its bytes; returns the end. While sixteen bytes or more are left, they are copied sixteen at a
// time (the room left is at least twice what is left to write) up to the first byte to escape.
char* PutEscaped30(char* to, std::string_view value) {
    const char* p = value.data();
    const char* end = p + value.size();
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
        const unsigned mask = BytesMask16(v, kEscapedBytes);
        if (mask == 0) {
            p += 16;
            to += 16;
            continue;
        }
        const int clean = __builtin_ctz(mask);
        p += clean;
        to = PutEscape30(to + clean, p, end);
    }
#endif
    while (true) {
        const char* run = p;
        p = FindFirstOfBytes(p, end, kEscapedBytes);
        std::memcpy(to, run, static_cast<size_t>(p - run));
        to += p - run;
        if (p == end) return to;
        to = PutEscape30(to, p, end);
    }
}

char* PutText(char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

// The most bytes the property takes as a 3.0 line.
size_t Bound30(const TCardProperty& property) {
    size_t bound = property.Group().size() + property.Name().size() + 3;
    const size_t params = property.ParamCount();
    for (size_t k = 0; k < params; ++k) {
        const TCardParam param = property.Param(k);
        bound += param.Name().size() + 1;
        for (size_t v = 0; v < param.ValueCount(); ++v) bound += param.Value(v).size() + 1;
    }
    const size_t components = property.ComponentCount();
    for (size_t c = 0; c < components; ++c) {
        const size_t values = property.ValueCount(c);
        bound += 1;
        for (size_t v = 0; v < values; ++v) bound += 2 * property.Value(c, v).size() + 1;
    }
    return bound;
}

// Writes the property as a 3.0 line at `to`, which has room for Bound30 bytes; returns the end.
char* PutProperty30(char* to, const TCardProperty& property) {
    if (!property.Group().empty()) {
        to = PutText(to, property.Group());
        *to++ = '.';
    }
    to = PutText(to, property.Name());
    const size_t params = property.ParamCount();
    for (size_t k = 0; k < params; ++k) {
        const TCardParam param = property.Param(k);
        *to++ = ';';
        to = PutText(to, param.Name());
        for (size_t v = 0; v < param.ValueCount(); ++v) {
            *to++ = v == 0 ? '=' : ',';
            to = PutText(to, param.Value(v));
        }
    }
    *to++ = ':';
    const size_t components = property.ComponentCount();
    for (size_t c = 0; c < components; ++c) {
        if (c > 0) *to++ = ';';
        const size_t values = property.ValueCount(c);
        for (size_t v = 0; v < values; ++v) {
            if (v > 0) *to++ = ',';
            to = PutEscaped30(to, property.Value(c, v));
        }
    }
    *to++ = '\n';
    return to;
}

// The card as 3.0: the room it may take is made once, and the lines are written into it.
void AppendCard30(std::string& out, const TCard& card) {
    constexpr std::string_view begin = "BEGIN:VCARD\nVERSION:3.0\n";
    constexpr std::string_view end = "END:VCARD\n";
    const size_t count = card.PropertyCount();
    size_t bound = begin.size() + end.size();
    for (size_t i = 0; i < count; ++i) bound += Bound30(card.Property(i));
    const size_t start = out.size();
    out.resize(start + bound);
    char* to = PutText(out.data() + start, begin);
    for (size_t i = 0; i < count; ++i) to = PutProperty30(to, card.Property(i));
    to = PutText(to, end);
    out.resize(static_cast<size_t>(to - out.data()));
}

// What 2.1 and 4.0 make of the parameters of a property: its TYPE values (a bare parameter is one)
// and its encoding; the other parameters are written as they stand (OtherParam), CHARSET left out.
struct TParams {
    std::vector<std::string_view> Types;
    bool Base64 = false;
};

TParams ParamsOf(const TCardProperty& property) {
    TParams params;
    for (size_t k = 0; k < property.ParamCount(); ++k) {
        const TCardParam param = property.Param(k);
        const std::string_view name = TrimView(param.Name());
        if (param.ValueCount() == 0) {
            if (!name.empty()) params.Types.push_back(name);
        } else if (AsciiEqualsIgnoreCase(name, "TYPE")) {
            for (size_t v = 0; v < param.ValueCount(); ++v)
                if (const std::string_view type = TrimView(param.Value(v)); !type.empty()) params.Types.push_back(type);
        } else if (AsciiEqualsIgnoreCase(name, "ENCODING")) {
            const std::string_view value = param.Value(0);
            params.Base64 = param.ValueCount() == 1 && !value.empty() && static_cast<unsigned char>(value[0]) > 32 &&
                            IsBase64Encoding(TrimView(value));
        }
    }
    return params;
}

// Appends ";NAME=VALUE" for each parameter that is neither TYPE, ENCODING nor CHARSET.
void AppendOtherParams(std::string& out, const TCardProperty& property) {
    std::string text;
    for (size_t k = 0; k < property.ParamCount(); ++k) {
        const TCardParam param = property.Param(k);
        if (param.ValueCount() == 0) continue;
        const std::string_view name = TrimView(param.Name());
        if (AsciiEqualsIgnoreCase(name, "TYPE") || AsciiEqualsIgnoreCase(name, "ENCODING") ||
            AsciiEqualsIgnoreCase(name, "CHARSET"))
            continue;
        text.clear();
        AppendParam(text, param);
        out.push_back(';');
        out.append(TrimView(text));
    }
}

// The TYPE values a program reading 3.0 cards names in its own words (the labels of the iPhone's
// Contacts: home, work, mobile, iPhone, main, fax, pager, other); any other is shown as the label of
// the value's group.
constexpr std::string_view kNamedTypes30[] = {"HOME", "WORK", "CELL", "IPHONE", "MAIN", "FAX", "PAGER", "VOICE",
                                              "PREF", "OTHER", "INTERNET", "X400", "POSTAL", "PARCEL", "DOM", "INTL"};

// The properties whose values such a program labels (the others' TYPE says a format: PHOTO;TYPE=JPEG).
constexpr std::string_view kLabelled30[] = {"TEL", "EMAIL", "ADR", "URL", "IMPP", "X-SOCIALPROFILE", "X-ABDATE",
                                            "X-ABRELATEDNAMES"};

bool IsLabelled30(std::string_view property) {
    for (std::string_view name : kLabelled30)
        if (AsciiEqualsIgnoreCase(name, property)) return true;
    return false;
}

bool IsNamedType30(std::string_view type) {
    for (std::string_view named : kNamedTypes30)
        if (AsciiEqualsIgnoreCase(named, type)) return true;
    return false;
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The label a TYPE value gets as the label of its group: its Russian name, else the value itself.
std::string_view TypeLabel(std::string_view type) {
    const std::string_view title = TypeTitle(AsciiUpper(type));
    return title.empty() ? type : title;
}

// A 3.0 card in the form `form` asks (core/records.h): the lines of AppendProperty30 with their line
// end, CHARSET, empty line after base64 data, and TYPE values without a name of their own as a group
// label, each such property in a group itemN numbered after the groups the card has.
void AppendCard30Form(std::string& out, const TCard& card, const TVcardTargetForm& form) {
    const std::string_view end = form.CrLf ? std::string_view("\r\n") : std::string_view("\n");
    out.append("BEGIN:VCARD").append(end).append("VERSION:3.0").append(end);
    int groups = 0;
    for (size_t i = 0; i < card.PropertyCount(); ++i) {
        const std::string_view group = card.Property(i).Group();
        if (group.size() > 4 && AsciiEqualsIgnoreCase(group.substr(0, 4), "item")) {
            int n = 0;
            for (char c : group.substr(4)) n = c >= '0' && c <= '9' && n < 100000 ? n * 10 + (c - '0') : -1;
            groups = std::max(groups, n);
        }
    }
    std::string line, value, label;
    for (size_t i = 0; i < card.PropertyCount(); ++i) {
        const TCardProperty property = card.Property(i);
        line.clear();
        label.clear();
        bool hasCharset = false;
        std::string types;
        for (size_t k = 0; k < property.ParamCount(); ++k) {
            const TCardParam param = property.Param(k);
            const std::string_view name = TrimView(param.Name());
            hasCharset = hasCharset || AsciiEqualsIgnoreCase(name, "CHARSET");
            if (!form.LabelGroups || !property.Group().empty() || !AsciiEqualsIgnoreCase(name, "TYPE") ||
                !IsLabelled30(property.Name()))
                continue;
            for (size_t v = 0; v < param.ValueCount(); ++v) {
                const std::string_view type = TrimView(param.Value(v));
                if (type.empty()) continue;
                if (IsNamedType30(type)) types.append(types.empty() ? "" : ",").append(type);
                else if (label.empty()) label = TypeLabel(type);
            }
        }
        if (!label.empty()) line.append("item" + std::to_string(++groups) + ".");
        else if (!property.Group().empty()) line.append(property.Group()).push_back('.');
        line.append(property.Name());
        for (size_t k = 0; k < property.ParamCount(); ++k) {
            const TCardParam param = property.Param(k);
            if (!label.empty() && AsciiEqualsIgnoreCase(TrimView(param.Name()), "TYPE")) continue;
            line.push_back(';');
            AppendParam(line, param);
        }
        if (!label.empty() && !types.empty()) line.append(";TYPE=").append(types);
        value.clear();
        AppendValue(value, property, "\\n");
        if (form.ExplicitCharset && !hasCharset && !IsAscii(value)) line.append(";CHARSET=UTF-8");
        out.append(line).push_back(':');
        out.append(value).append(end);
        if (form.Base64BlankLine && ParamsOf(property).Base64) out.append(end);
        if (label.empty()) continue;
        out.append("item" + std::to_string(groups) + ".X-ABLabel");
        if (form.ExplicitCharset && !IsAscii(label)) out.append(";CHARSET=UTF-8");
        out.push_back(':');
        AppendEscaped(out, label, "\\n");
        out.append(end);
    }
    out.append("END:VCARD").append(end);
}

[[noreturn]] void FailWindows1251(std::string_view character, std::string_view property, int64_t cardNumber) {
    throw Exception("Символ «" + std::string(character) + "» в свойстве " + std::string(property) + " контакта " +
                    std::to_string(cardNumber) + " нельзя записать в кодировке Windows-1251");
}

// A 3.0 date value in the basic form 4.0 uses (1985-04-12 -> 19850412, --03-08 -> --0308); empty
// when the value is not such a date.
std::string Date40(std::string_view value) {
    auto digits = [](std::string_view text) {
        for (char c : text)
            if (c < '0' || c > '9') return false;
        return !text.empty();
    };
    if (value.size() == 10 && value[4] == '-' && value[7] == '-' && digits(value.substr(0, 4)) &&
        digits(value.substr(5, 2)) && digits(value.substr(8, 2)))
        return std::string(value.substr(0, 4)) + std::string(value.substr(5, 2)) + std::string(value.substr(8, 2));
    if (value.size() == 7 && value.substr(0, 2) == "--" && value[4] == '-' && digits(value.substr(2, 2)) &&
        digits(value.substr(5, 2)))
        return "--" + std::string(value.substr(2, 2)) + std::string(value.substr(5, 2));
    if ((value.size() == 8 && digits(value)) || (value.size() == 6 && value.substr(0, 2) == "--" && digits(value.substr(2))))
        return std::string(value);
    return std::string();
}

// "+03:00" or "-0500" as a 4.0 utc-offset (+0300); empty for any other text.
std::string UtcOffset40(std::string_view value) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (value.size() == 6 && (value[0] == '+' || value[0] == '-') && digit(value[1]) && digit(value[2]) &&
        value[3] == ':' && digit(value[4]) && digit(value[5]))
        return std::string(value.substr(0, 3)) + std::string(value.substr(4, 2));
    if (value.size() == 5 && (value[0] == '+' || value[0] == '-') && digit(value[1]) && digit(value[2]) &&
        digit(value[3]) && digit(value[4]))
        return std::string(value);
    return std::string();
}

// "55.75;37.62" (the 3.0 form) or "55.75,37.62" as a geo: URI; empty otherwise.
std::string Geo40(std::string_view text) {
    const size_t sep = text.find_first_of(";,");
    if (sep == std::string::npos) return std::string();
    auto number = [](std::string_view part) {
        part = TrimView(part);
        if (!part.empty() && (part[0] == '-' || part[0] == '+')) part.remove_prefix(1);
        bool digit = false, dot = false;
        for (char c : part) {
            if (c >= '0' && c <= '9') digit = true;
            else if (c == '.' && !dot) dot = true;
            else return false;
        }
        return digit;
    };
    const std::string_view all(text);
    const std::string_view lat = all.substr(0, sep), lon = all.substr(sep + 1);
    if (!number(lat) || !number(lon)) return std::string();
    return "geo:" + std::string(TrimView(lat)) + "," + std::string(TrimView(lon));
}

// A parameter value as RFC 6868 writes it inside double quotes: ^ ^^, " ^', line break ^n.
std::string QuotedParamValue(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '^') out.append("^^");
        else if (c == '"') out.append("^'");
        else if (c == '\n') out.append("^n");
        else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.append("^n");
        } else out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Appends one 4.0 line folded at 75 bytes (continuations start with a space), never inside a
// UTF-8 sequence, and CRLF.
void AppendFolded(std::string& out, std::string_view line) {
    size_t width = kMaxLine40;
    while (line.size() > width) {
        size_t cut = width;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.substr(0, cut));
        out.append(kCrLf);
        out.push_back(' ');
        line.remove_prefix(cut);
        width = kMaxLine40 - 1;
    }
    out.append(line);
    out.append(kCrLf);
}

// The TYPE values of a property, lower-cased and sorted: two properties of the same kind have the
// same key.
std::string TypeKey(const TCardProperty& property) {
    std::vector<std::string> types;
    for (std::string_view type : ParamsOf(property).Types) types.push_back(AsciiLower(type));
    std::sort(types.begin(), types.end());
    std::string key;
    for (const std::string& type : types) key += type + ",";
    return key;
}

void AppendProperty21(std::string& out, const TCardProperty& property, TVcardCharset charset, int64_t cardNumber) {
    const TParams params = ParamsOf(property);
    std::string head;
    if (!property.Group().empty()) {
        head.append(property.Group());
        head.push_back('.');
    }
    const std::string name = AsciiUpper(property.Name());
    bool defined = name.rfind("X-", 0) == 0;
    for (std::string_view known : kProperties21) defined = defined || name == known;
    if (!defined) head.append("X-");
    head.append(name);
    for (std::string_view type : params.Types) {
        head.push_back(';');
        if (IsWord(type)) {
            head.append(AsciiUpper(type));
        } else {
            head.append("TYPE=");
            head.append(type);
        }
    }
    AppendOtherParams(head, property);
    const bool windows1251 = charset == TVcardCharset::Windows1251;
    std::string converted, unmappable;
    if (windows1251) {
        if (!Utf8ToWindows1251(head, converted, unmappable)) FailWindows1251(unmappable, name, cardNumber);
        head = converted;
    }
    if (params.Base64) {
        out.append(head);
        out.append(";ENCODING=BASE64:");
        AppendValue(out, property, "\\n");
        out.append(kCrLf);
        out.append(kCrLf);  // 2.1 ends an inline base64 value with an empty line
        return;
    }
    // An X- property holds one text: a list (CATEGORIES, NICKNAME) keeps its commas as text.
    std::string text;
    AppendValue(text, property, kCrLf, defined ? "," : "\\,");
    if (windows1251) {
        if (!Utf8ToWindows1251(text, converted, unmappable)) FailWindows1251(unmappable, name, cardNumber);
        text.swap(converted);
    }
    bool nonAscii = false, control = false;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        nonAscii = nonAscii || u >= 0x80;
        control = control || u < 32 || u == 127;
    }
    if (!nonAscii && !control && head.size() + 1 + text.size() <= kMaxLine21) {
        out.append(head);
        out.push_back(':');
        out.append(text);
        out.append(kCrLf);
        return;
    }
    if (nonAscii) head.append(windows1251 ? ";CHARSET=WINDOWS-1251" : ";CHARSET=UTF-8");
    head.append(";ENCODING=QUOTED-PRINTABLE:");
    AppendQuotedPrintableLines(out, head, text, !windows1251);
}

// Whether Windows-1251 holds every character of the property: group, name, parameters and values.
bool FitsWindows1251(const TCardProperty& property) {
    std::string text(property.Group());
    text.append(property.Name());
    for (size_t k = 0; k < property.ParamCount(); ++k) AppendParam(text, property.Param(k));
    property.AppendText(text);
    std::string converted, unmappable;
    return Utf8ToWindows1251(text, converted, unmappable);
}

// `utf8Written`: not null, a property Windows-1251 cannot hold is written in UTF-8 and it is set.
void AppendCard21(std::string& out, const TCard& card, TVcardCharset charset, int64_t cardNumber, bool* utf8Written) {
    out.append("BEGIN:VCARD\r\nVERSION:2.1\r\n");
    for (size_t i = 0; i < card.PropertyCount(); ++i) {
        const TCardProperty property = card.Property(i);
        if (AsciiEqualsIgnoreCase(property.Name(), "VERSION")) {
            out.append("VERSION:2.1\r\n");
        } else if (utf8Written != nullptr && charset == TVcardCharset::Windows1251 && !FitsWindows1251(property)) {
            *utf8Written = true;
            AppendProperty21(out, property, TVcardCharset::Utf8, cardNumber);
        } else {
            AppendProperty21(out, property, charset, cardNumber);
        }
    }
    out.append("END:VCARD\r\n");
}

// `label`: a LABEL property of the card that this ADR carries as its LABEL parameter, or null.
void AppendProperty40(std::string& out, const TCardProperty& property, const TCardProperty* label) {
    const TParams params = ParamsOf(property);
    std::string name = AsciiUpper(property.Name());
    std::string value = Value30(property);
    std::vector<std::string> extra;  // parameters this conversion adds
    std::vector<std::string_view> types = params.Types;
    std::string text;  // the value without escapes, where a form needs it
    auto plainText = [&]() -> const std::string& {
        if (text.empty()) property.AppendText(text);
        return text;
    };

    if (const std::string_view renamed = Find(kRenames40, name); !renamed.empty()) name = renamed;
    if (const std::string_view scheme = Find(kMessengers40, name); !scheme.empty()) {
        // IMPP:xmpp:user@example.org; a value that already names its scheme keeps it.
        const std::string& handle = plainText();
        const size_t colon = handle.find(':');
        const bool hasScheme = colon != std::string::npos && colon > 0 && IsWord(std::string_view(handle).substr(0, colon));
        value = hasScheme ? handle : std::string(scheme) + handle;
        name = "IMPP";
    } else if (name == "BDAY" || name == "ANNIVERSARY" || name == "DEATHDATE") {
        const std::string date = Date40(value);
        if (date.empty()) extra.emplace_back("VALUE=text");
        else value = date;
    } else if (name == "AGENT") {
        name = "RELATED";
        extra.emplace_back("VALUE=text");
        types.push_back("agent");
    } else if (name == "LABEL") {
        // 4.0 keeps a delivery label as a parameter of an address.
        name = "ADR";
        extra.push_back("LABEL=" + QuotedParamValue(plainText()));
        value = ";;;;;;";
    } else if (name == "GEO") {
        if (std::string uri = Geo40(plainText()); !uri.empty()) value = uri;
        else extra.emplace_back("VALUE=text");
    } else if (name == "TZ") {
        if (std::string offset = UtcOffset40(plainText()); !offset.empty()) {
            value = offset;
            extra.emplace_back("VALUE=utc-offset");
        }
    } else if (name == "N" && TrimView(value).empty()) {
        value = ";;;;";
    }
    if (label != nullptr) {
        std::string labelText;
        label->AppendText(labelText);
        if (!labelText.empty()) extra.push_back("LABEL=" + QuotedParamValue(labelText));
    }
    if (params.Base64) {
        // Inline binary data: a data: URI of the media type its TYPE names.
        std::string_view media = "application/octet-stream";
        for (auto it = types.begin(); it != types.end(); ++it) {
            if (const std::string_view found = Find(kMediaTypes, *it); !found.empty()) {
                media = found;
                types.erase(it);
                break;
            }
        }
        value = "data:" + std::string(media) + ";base64," + value;
    }

    std::string line;
    if (!property.Group().empty()) {
        line.append(property.Group());
        line.push_back('.');
    }
    line.append(name);
    bool preferred = false;
    std::string typeList;
    for (std::string_view type : types) {
        if (AsciiEqualsIgnoreCase(type, "PREF")) {
            preferred = true;
            continue;
        }
        if (!typeList.empty()) typeList.push_back(',');
        typeList.append(IsWord(type) ? AsciiLower(type) : std::string(type));
    }
    for (const std::string& param : extra) {
        line.push_back(';');
        line.append(param);
    }
    if (!typeList.empty()) {
        line.append(";TYPE=");
        line.append(typeList);
    }
    if (preferred) line.append(";PREF=1");
    AppendOtherParams(line, property);
    line.push_back(':');
    line.append(value);
    AppendFolded(out, line);
}

void AppendCard40(std::string& out, const TCard& card) {
    // What 4.0 needs to know about the card as a whole: its name, its organisation, a KIND of its
    // own, and which delivery label belongs to which address (the one of the same TYPE).
    const size_t count = card.PropertyCount();
    size_t fn = count, n = count, org = count;
    bool hasKind = false;
    std::vector<size_t> labelOf(count, count);  // for an ADR: the LABEL it carries
    std::vector<bool> carried(count);             // a LABEL carried by an ADR
    for (size_t i = 0; i < count; ++i) {
        const TCardProperty property = card.Property(i);
        const std::string_view name = property.Name();
        if (AsciiEqualsIgnoreCase(name, "FN")) {
            if (fn == count && HasValue(property)) fn = i;
        } else if (AsciiEqualsIgnoreCase(name, "N")) {
            if (n == count && HasValue(property)) n = i;
        } else if (AsciiEqualsIgnoreCase(name, "ORG")) {
            if (org == count && HasValue(property)) org = i;
        } else if (AsciiEqualsIgnoreCase(name, "KIND")) hasKind = true;
        else if (AsciiEqualsIgnoreCase(name, "ADR")) {
            const std::string key = TypeKey(property);
            for (size_t k = 0; k < count; ++k) {
                if (!carried[k] && AsciiEqualsIgnoreCase(card.Property(k).Name(), "LABEL") &&
                    TypeKey(card.Property(k)) == key) {
                    carried[k] = true;
                    labelOf[i] = k;
                    break;
                }
            }
        }
    }
    std::string kind;
    if (!hasKind) {
        // A person's card has a name; an organisation's has only the organisation's.
        bool named = false;
        if (n < count) {
            const TCardProperty name = card.Property(n);
            for (size_t c = 0; c < name.ComponentCount(); ++c)
                for (size_t v = 0; v < name.ValueCount(c); ++v)
                    named = named || v > 0 || name.Value(c, v).find_first_not_of(' ') != std::string_view::npos;
        }
        // The organisation's name: the first component of ORG, a name holding ';' taken for none.
        std::string orgName;
        if (org < count) {
            const TCardProperty organisation = card.Property(org);
            for (size_t v = 0; v < organisation.ValueCount(0); ++v) {
                if (v > 0) orgName.push_back(',');
                AppendEscaped(orgName, organisation.Value(0, v), "\\n");
            }
            if (orgName.find(';') != std::string::npos) orgName.clear();
        }
        if (named) kind = "KIND:individual\r\n";
        else if (!orgName.empty() && fn < count && orgName == Value30(card.Property(fn))) kind = "KIND:org\r\n";
    }
    out.append("BEGIN:VCARD\r\nVERSION:4.0\r\n");
    out.append(kind);
    for (size_t i = 0; i < count; ++i) {
        const TCardProperty property = card.Property(i);
        if (AsciiEqualsIgnoreCase(property.Name(), "VERSION")) {
            out.append("VERSION:4.0\r\n");
            out.append(kind);
        } else if (!carried[i]) {
            const TCardProperty label = card.Property(labelOf[i] < count ? labelOf[i] : i);
            AppendProperty40(out, property, labelOf[i] < count ? &label : nullptr);
        }
    }
    out.append("END:VCARD\r\n");
}

}  // namespace

bool Utf8ToWindows1251(std::string_view text, std::string& out, std::string& unmappable) {
    out.clear();
    size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    if (ascii == text.size()) {
        out.assign(text);
        return true;
    }
    const TEncodeResult result = ConvertFromUtf8(text, "CP1251", out, unmappable);
    if (result == TEncodeResult::UnknownCharset) throw Exception("Кодировка Windows-1251 недоступна");
    return result == TEncodeResult::Done;
}

TVcardWriter::TVcardWriter(TVcardVersion version, TVcardCharset charset, TVcardTargetForm form)
    : version_(version), charset_(charset), form_(form) {}

void TVcardWriter::Append(std::string& out, const TCard& card, int64_t cardNumber, bool* utf8Written) const {
    switch (version_) {
        case TVcardVersion::V30:
            if (form_.Any()) {
                AppendCard30Form(out, card, form_);
                break;
            }
            AppendCard30(out, card);
            break;
        case TVcardVersion::V21: AppendCard21(out, card, charset_, cardNumber, utf8Written); break;
        case TVcardVersion::V40: AppendCard40(out, card); break;
    }
}
