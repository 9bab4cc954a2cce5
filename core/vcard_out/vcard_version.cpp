#include "core/vcard_out/vcard_version.h"

#include <iconv.h>

#include <algorithm>
#include <vector>

#include "core/text_file.h"
#include "base/ascii_case.h"
#include "base/errors.h"

namespace {

constexpr size_t kMaxLine21 = 76;    // characters of a quoted-printable line, its soft break included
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

// The parameters of a line: TYPE values (a bare parameter is one), and the others as written.
struct TParams {
    std::vector<std::string_view> Types;
    std::vector<std::string_view> Others;  // NAME=VALUE, without ENCODING and CHARSET
    std::string_view Encoding;             // the value of ENCODING
};

// Splits at `separator` outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

TParams ParseParams(std::string_view text) {
    TParams params;
    if (TrimView(text).empty()) return params;
    for (std::string_view param : SplitOutsideQuotes(text, ';')) {
        param = TrimView(param);
        if (param.empty()) continue;
        const size_t eq = param.find('=');
        if (eq == std::string_view::npos) {
            params.Types.push_back(param);
            continue;
        }
        const std::string_view name = TrimView(param.substr(0, eq));
        const std::string_view value = param.substr(eq + 1);
        if (AsciiEqualsIgnoreCase(name, "TYPE")) {
            for (std::string_view type : SplitOutsideQuotes(value, ','))
                if (!TrimView(type).empty()) params.Types.push_back(TrimView(type));
        } else if (AsciiEqualsIgnoreCase(name, "ENCODING")) {
            params.Encoding = value;
        } else if (!AsciiEqualsIgnoreCase(name, "CHARSET")) {
            params.Others.push_back(param);
        }
    }
    return params;
}

bool IsBase64Encoding(std::string_view encoding) {
    return AsciiEqualsIgnoreCase(encoding, "b") || AsciiEqualsIgnoreCase(encoding, "BASE64");
}

size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

void AppendHexByte(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out.push_back('=');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
}

// The 2.1 text of a 3.0 value: "\n" becomes a line break (CR LF, written quoted-printable); the
// escapes of backslash, ';' and ',' stay. 2.1 itself escapes only ';', but readers take all three,
// and one that reads every card by the 3.0 rules would split an unescaped comma.
std::string Text21(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == 'N')) {
            text.append(kCrLf);
            ++i;
        } else if (c == '\\' && i + 1 < value.size()) {
            text.push_back(c);
            text.push_back(value[++i]);
        } else {
            text.push_back(c);
        }
    }
    return text;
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

// "55.75;37.62" (the 3.0 form, escaped or not) or "55.75,37.62" as a geo: URI; empty otherwise.
std::string Geo40(std::string_view value) {
    std::string text = UnescapeVcard30Text(value);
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

}  // namespace

bool SplitCardLine(std::string_view line, TCardLine& out) {
    const size_t nameEnd = line.find_first_of(";:");
    if (nameEnd == std::string_view::npos) return false;
    size_t colon = nameEnd;
    if (line[nameEnd] == ';') {
        bool quoted = false;
        colon = std::string_view::npos;
        for (size_t i = nameEnd + 1; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            else if (line[i] == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        if (colon == std::string_view::npos) return false;
        out.Params = line.substr(nameEnd + 1, colon - nameEnd - 1);
    } else {
        out.Params = {};
    }
    std::string_view name = line.substr(0, nameEnd);
    const size_t dot = name.find('.');
    out.Group = dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
    out.Name = dot == std::string_view::npos ? name : name.substr(dot + 1);
    out.Value = line.substr(colon + 1);
    return true;
}

std::string UnescapeVcard30Text(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            text.push_back(c);
            continue;
        }
        const char next = value[++i];
        text.push_back(next == 'n' || next == 'N' ? '\n' : next);
    }
    return text;
}

void AppendQuotedPrintableLines(std::string& out, std::string_view head, std::string_view bytes, bool utf8) {
    // The value as tokens: a character as it stands (one ASCII byte) or encoded (=XX per byte).
    // The structure of a value stays as it stands, never encoded: a separator (';' or ',') and a
    // backslash escape with its character, which readers look for before they decode.
    struct TToken {
        size_t start;   // in bytes
        size_t length;
        bool literal;
        bool fixed;     // structure: always literal
    };
    std::vector<TToken> tokens;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        TToken token{i, 1, false, false};
        if (c == '\\' && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 32 &&
            static_cast<unsigned char>(bytes[i + 1]) < 127) {
            token = {i, 2, true, true};
        } else if (c == ';' || c == ',' || c == '\\') {
            token = {i, 1, true, true};
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            token.length = 2;
        } else if (c >= 0x80 && utf8) {
            token.length = std::min(Utf8SequenceLength(c), bytes.size() - i);
        } else {
            token.literal = c >= 32 && c < 127 && c != '=' && !((c == ' ' || c == '\t') && i + 1 == bytes.size());
        }
        tokens.push_back(token);
        i += token.length;
    }
    auto width = [&](const TToken& token) {
        if (token.literal) return token.length;
        const unsigned char c = static_cast<unsigned char>(bytes[token.start]);
        return c == '\r' || c == '\n' ? size_t(6) : 3 * token.length;
    };
    auto append = [&](const TToken& token) {
        if (token.literal) {
            out.append(bytes.substr(token.start, token.length));
            return;
        }
        const unsigned char c = static_cast<unsigned char>(bytes[token.start]);
        if (c == '\r' || c == '\n') {
            out.append("=0D=0A");   // a line break, whatever its form
            return;
        }
        for (size_t k = 0; k < token.length; ++k) AppendHexByte(out, static_cast<unsigned char>(bytes[token.start + k]));
    };

    // Lines are filled greedily. A soft break always follows an encoded character (some readers
    // take "=" at a line's end for a soft break only there): the line ends at the last character
    // that can be encoded and still fits, encoded; what follows it opens the next line, where
    // white space is encoded too. Only a run of separators longer than a line could make a line
    // longer than 76 characters.
    out.append(head);
    size_t used = head.size();
    size_t first = 0;
    const size_t count = tokens.size();
    while (first < count) {
        size_t last = first;   // one past the last token of this line
        size_t length = used;
        while (last < count) {
            TToken token = tokens[last];
            const bool opensLine = last == first && first > 0;
            if (opensLine && !token.fixed && token.literal && (bytes[token.start] == ' ' || bytes[token.start] == '\t'))
                token.literal = false;
            const size_t limit = last + 1 == count ? kMaxLine21 : kMaxLine21 - 1;
            if (length + width(token) > limit && last > first) break;
            tokens[last] = token;
            length += width(token);
            ++last;
        }
        if (last < count) {
            size_t end = last;
            size_t size = length;
            while (end > first) {
                const TToken& token = tokens[end - 1];
                if (!token.fixed && size + (token.literal ? 2 : 0) <= kMaxLine21 - 1) break;
                size -= width(token);
                --end;
            }
            if (end == first) {
                // Nothing on the line can end it: it goes on to the next character that can.
                end = last;
                while (end < count && tokens[end].fixed) ++end;
                if (end < count) ++end;
            }
            last = end;
            if (last < count) tokens[last - 1].literal = false;
        }
        for (size_t t = first; t < last; ++t) append(tokens[t]);
        if (last < count) {
            out.push_back('=');
            out.append(kCrLf);
        }
        first = last;
        used = 0;
    }
    out.append(kCrLf);
}

bool Utf8ToWindows1251(std::string_view text, std::string& out, std::string& unmappable) {
    out.clear();
    size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    if (ascii == text.size()) {
        out.assign(text);
        return true;
    }
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception("Кодировка Windows-1251 недоступна");
    out.resize(text.size());
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = out.data();
    size_t toLeft = out.size();
    // Each character takes one byte at most, so the output never runs short: a failure is a
    // character the set does not hold (or, in text that is not UTF-8, a broken one).
    const size_t result = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    out.resize(out.size() - toLeft);
    if (result == static_cast<size_t>(-1)) {
        const size_t at = text.size() - inLeft;
        const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(text[at])), inLeft);
        unmappable.assign(text.substr(at, length));
        return false;
    }
    return true;
}

TVcardEncoder::TVcardEncoder(TVcardVersion version, TVcardCharset charset) : version_(version), charset_(charset) {}

namespace {

// The TYPE values of a line, lower-cased and sorted: two lines of the same kind have the same key.
std::string TypeKey(std::string_view params) {
    std::vector<std::string> types;
    for (std::string_view type : ParseParams(params).Types) types.push_back(AsciiLower(type));
    std::sort(types.begin(), types.end());
    std::string key;
    for (const std::string& type : types) key += type + ",";
    return key;
}

}  // namespace

void TVcardEncoder::AppendCard(std::string& out, std::string_view card, int64_t cardNumber) const {
    std::vector<std::string_view> lines;
    for (size_t pos = 0; pos < card.size();) {
        size_t end = card.find('\n', pos);
        if (end == std::string_view::npos) end = card.size();
        std::string_view line = card.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
    }
    // What 4.0 needs to know about the card as a whole: its name, its organisation, a KIND of its
    // own, and which delivery label belongs to which address (the one of the same TYPE).
    std::string_view fn, n, org;
    bool hasKind = false;
    std::vector<TCardLine> split(lines.size());
    std::vector<bool> isLine(lines.size());
    std::vector<std::string_view> labelOf(lines.size());  // for an ADR: the LABEL value to carry
    std::vector<bool> carried(lines.size());              // a LABEL carried by an ADR
    for (size_t i = 0; i < lines.size(); ++i) isLine[i] = SplitCardLine(lines[i], split[i]);
    if (version_ == TVcardVersion::V40) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!isLine[i]) continue;
            const std::string_view name = split[i].Name;
            if (AsciiEqualsIgnoreCase(name, "FN") && fn.empty()) fn = split[i].Value;
            else if (AsciiEqualsIgnoreCase(name, "N") && n.empty()) n = split[i].Value;
            else if (AsciiEqualsIgnoreCase(name, "ORG") && org.empty()) org = split[i].Value;
            else if (AsciiEqualsIgnoreCase(name, "KIND")) hasKind = true;
            else if (AsciiEqualsIgnoreCase(name, "ADR")) {
                const std::string key = TypeKey(split[i].Params);
                for (size_t k = 0; k < lines.size(); ++k) {
                    if (isLine[k] && !carried[k] && AsciiEqualsIgnoreCase(split[k].Name, "LABEL") &&
                        TypeKey(split[k].Params) == key) {
                        carried[k] = true;
                        labelOf[i] = split[k].Value;
                        break;
                    }
                }
            }
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (AsciiEqualsIgnoreCase(line, "BEGIN:VCARD") || AsciiEqualsIgnoreCase(line, "END:VCARD")) {
            out.append(line);
            out.append(kCrLf);
            continue;
        }
        if (isLine[i] && AsciiEqualsIgnoreCase(split[i].Name, "VERSION")) {
            out.append(version_ == TVcardVersion::V21 ? "VERSION:2.1" : "VERSION:4.0");
            out.append(kCrLf);
            if (version_ == TVcardVersion::V40 && !hasKind) {
                // A person's card has a name; an organisation's has only the organisation's.
                const bool named = n.find_first_not_of("; ") != std::string_view::npos;
                const std::string_view orgName = org.substr(0, org.find(';'));
                if (named) out.append("KIND:individual\r\n");
                else if (!orgName.empty() && orgName == fn) out.append("KIND:org\r\n");
            }
            continue;
        }
        if (!isLine[i]) {
            // Not a content line: kept as it is.
            out.append(line);
            out.append(kCrLf);
            continue;
        }
        if (version_ == TVcardVersion::V21) AppendLine21(out, split[i], cardNumber);
        else if (!carried[i]) AppendLine40(out, split[i], labelOf[i]);
    }
}

void TVcardEncoder::AppendLine21(std::string& out, const TCardLine& line, int64_t cardNumber) const {
    const TParams params = ParseParams(line.Params);
    std::string head;
    if (!line.Group.empty()) {
        head.append(line.Group);
        head.push_back('.');
    }
    const std::string name = AsciiUpper(line.Name);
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
    for (std::string_view other : params.Others) {
        head.push_back(';');
        head.append(other);
    }
    const bool windows1251 = charset_ == TVcardCharset::Windows1251;
    std::string converted, unmappable;
    if (windows1251) {
        if (!Utf8ToWindows1251(head, converted, unmappable)) FailWindows1251(unmappable, name, cardNumber);
        head = converted;
    }
    if (IsBase64Encoding(params.Encoding)) {
        out.append(head);
        out.append(";ENCODING=BASE64:");
        out.append(line.Value);
        out.append(kCrLf);
        out.append(kCrLf);  // 2.1 ends an inline base64 value with an empty line
        return;
    }
    std::string text = Text21(line.Value);
    if (!defined) {
        // An X- property holds one text: a list (CATEGORIES, NICKNAME) keeps its commas as text.
        std::string escaped;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                escaped.push_back(text[i]);
                escaped.push_back(text[++i]);
                continue;
            }
            if (text[i] == ',') escaped.push_back('\\');
            escaped.push_back(text[i]);
        }
        text.swap(escaped);
    }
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

void TVcardEncoder::AppendLine40(std::string& out, const TCardLine& line, std::string_view label) const {
    const TParams params = ParseParams(line.Params);
    std::string name = AsciiUpper(line.Name);
    std::string value(line.Value);
    std::vector<std::string> extra;  // parameters this conversion adds
    std::vector<std::string_view> types = params.Types;

    if (const std::string_view renamed = Find(kRenames40, name); !renamed.empty()) name = renamed;
    if (const std::string_view scheme = Find(kMessengers40, name); !scheme.empty()) {
        // IMPP:xmpp:user@example.org; a value that already names its scheme keeps it.
        const std::string text = UnescapeVcard30Text(line.Value);
        const size_t colon = text.find(':');
        const bool hasScheme = colon != std::string::npos && colon > 0 && IsWord(std::string_view(text).substr(0, colon));
        value = hasScheme ? text : std::string(scheme) + text;
        name = "IMPP";
    } else if (name == "BDAY" || name == "ANNIVERSARY" || name == "DEATHDATE") {
        const std::string date = Date40(line.Value);
        if (date.empty()) extra.emplace_back("VALUE=text");
        else value = date;
    } else if (name == "AGENT") {
        name = "RELATED";
        extra.emplace_back("VALUE=text");
        types.push_back("agent");
    } else if (name == "LABEL") {
        // 4.0 keeps a delivery label as a parameter of an address.
        name = "ADR";
        extra.push_back("LABEL=" + QuotedParamValue(UnescapeVcard30Text(line.Value)));
        value = ";;;;;;";
    } else if (name == "GEO") {
        if (std::string uri = Geo40(line.Value); !uri.empty()) value = uri;
        else extra.emplace_back("VALUE=text");
    } else if (name == "TZ") {
        if (std::string offset = UtcOffset40(UnescapeVcard30Text(line.Value)); !offset.empty()) {
            value = offset;
            extra.emplace_back("VALUE=utc-offset");
        }
    } else if (name == "N" && TrimView(line.Value).empty()) {
        value = ";;;;";
    }
    if (!label.empty()) extra.push_back("LABEL=" + QuotedParamValue(UnescapeVcard30Text(label)));
    if (IsBase64Encoding(params.Encoding)) {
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

    std::string text;
    if (!line.Group.empty()) {
        text.append(line.Group);
        text.push_back('.');
    }
    text.append(name);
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
        text.push_back(';');
        text.append(param);
    }
    if (!typeList.empty()) {
        text.append(";TYPE=");
        text.append(typeList);
    }
    if (preferred) text.append(";PREF=1");
    for (std::string_view other : params.Others) {
        text.push_back(';');
        text.append(other);
    }
    text.push_back(':');
    text.append(value);
    AppendFolded(out, text);
}
