#include "formats/html/html_entities.h"

#include <algorithm>
#include <iterator>

#include "base/charset.h"
#include "base/text.h"

namespace {

struct TNamedReference {
    std::string_view Name;
    char32_t Code;
};

// Sorted by name (byte order), for a binary search.
constexpr TNamedReference kNamedReferences[] = {
    {"AElig", 198}, {"Aacute", 193}, {"Acirc", 194}, {"Agrave", 192}, {"Alpha", 913}, {"Aring", 197},
    {"Atilde", 195}, {"Auml", 196}, {"Beta", 914}, {"Ccedil", 199}, {"Chi", 935}, {"Dagger", 8225},
    {"Delta", 916}, {"ETH", 208}, {"Eacute", 201}, {"Ecirc", 202}, {"Egrave", 200}, {"Epsilon", 917},
    {"Eta", 919}, {"Euml", 203}, {"Gamma", 915}, {"Iacute", 205}, {"Icirc", 206}, {"Igrave", 204},
    {"Iota", 921}, {"Iuml", 207}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924}, {"NewLine", 10},
    {"Ntilde", 209}, {"Nu", 925}, {"OElig", 338}, {"Oacute", 211}, {"Ocirc", 212}, {"Ograve", 210},
    {"Omega", 937}, {"Omicron", 927}, {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214}, {"Phi", 934},
    {"Pi", 928}, {"Prime", 8243}, {"Psi", 936}, {"Rho", 929}, {"Scaron", 352}, {"Sigma", 931}, {"THORN", 222},
    {"Tab", 9}, {"Tau", 932}, {"Theta", 920}, {"Uacute", 218}, {"Ucirc", 219}, {"Ugrave", 217},
    {"Upsilon", 933}, {"Uuml", 220}, {"Xi", 926}, {"Yacute", 221}, {"Yuml", 376}, {"Zeta", 918},
    {"aacute", 225}, {"acirc", 226}, {"acute", 180}, {"aelig", 230}, {"agrave", 224}, {"alpha", 945},
    {"amp", 38}, {"apos", 39}, {"aring", 229}, {"asymp", 8776}, {"atilde", 227}, {"auml", 228},
    {"bdquo", 8222}, {"beta", 946}, {"brvbar", 166}, {"bull", 8226}, {"ccedil", 231}, {"cedil", 184},
    {"cent", 162}, {"chi", 967}, {"circ", 710}, {"copy", 169}, {"curren", 164}, {"dagger", 8224},
    {"darr", 8595}, {"dash", 8208}, {"deg", 176}, {"delta", 948}, {"divide", 247}, {"eacute", 233},
    {"ecirc", 234}, {"egrave", 232}, {"emsp", 8195}, {"ensp", 8194}, {"epsilon", 949}, {"eta", 951},
    {"eth", 240}, {"euml", 235}, {"euro", 8364}, {"fnof", 402}, {"frac12", 189}, {"frac14", 188},
    {"frac34", 190}, {"frasl", 8260}, {"gamma", 947}, {"ge", 8805}, {"gt", 62}, {"harr", 8596},
    {"hellip", 8230}, {"hyphen", 8208}, {"iacute", 237}, {"icirc", 238}, {"iexcl", 161}, {"igrave", 236},
    {"infin", 8734}, {"iota", 953}, {"iquest", 191}, {"iuml", 239}, {"kappa", 954}, {"lambda", 955},
    {"laquo", 171}, {"larr", 8592}, {"ldquo", 8220}, {"le", 8804}, {"loz", 9674}, {"lrm", 8206},
    {"lsaquo", 8249}, {"lsquo", 8216}, {"lt", 60}, {"macr", 175}, {"mdash", 8212}, {"micro", 181},
    {"middot", 183}, {"minus", 8722}, {"mu", 956}, {"nbsp", 160}, {"ndash", 8211}, {"ne", 8800}, {"not", 172},
    {"ntilde", 241}, {"nu", 957}, {"numero", 8470}, {"oacute", 243}, {"ocirc", 244}, {"oelig", 339},
    {"ograve", 242}, {"oline", 8254}, {"omega", 969}, {"omicron", 959}, {"ordf", 170}, {"ordm", 186},
    {"oslash", 248}, {"otilde", 245}, {"ouml", 246}, {"para", 182}, {"permil", 8240}, {"phi", 966},
    {"pi", 960}, {"plusmn", 177}, {"pound", 163}, {"prime", 8242}, {"psi", 968}, {"quot", 34}, {"raquo", 187},
    {"rarr", 8594}, {"rdquo", 8221}, {"reg", 174}, {"rho", 961}, {"rlm", 8207}, {"rsaquo", 8250},
    {"rsquo", 8217}, {"sbquo", 8218}, {"scaron", 353}, {"sect", 167}, {"shy", 173}, {"sigma", 963},
    {"sigmaf", 962}, {"sup1", 185}, {"sup2", 178}, {"sup3", 179}, {"szlig", 223}, {"tau", 964},
    {"theta", 952}, {"thinsp", 8201}, {"thorn", 254}, {"tilde", 732}, {"times", 215}, {"trade", 8482},
    {"uacute", 250}, {"uarr", 8593}, {"ucirc", 251}, {"ugrave", 249}, {"uml", 168}, {"upsilon", 965},
    {"uuml", 252}, {"xi", 958}, {"yacute", 253}, {"yen", 165}, {"yuml", 255}, {"zeta", 950}, {"zwj", 8205},
    {"zwnj", 8204},
};

// The references browsers take without their ';' (the oldest ones).
constexpr std::string_view kBareReferences[] = {"amp", "lt", "gt", "quot", "nbsp", "copy", "reg"};

constexpr size_t kLongestName = 8;

// The code of a named reference, 0 when the name is unknown.
char32_t NamedCode(std::string_view name) {
    const auto* end = std::end(kNamedReferences);
    const auto* it = std::lower_bound(std::begin(kNamedReferences), end, name,
                                      [](const TNamedReference& r, std::string_view n) { return r.Name < n; });
    return it != end && it->Name == name ? it->Code : 0;
}

// Decodes the reference at text[pos] ('&'); returns the length it takes, 0 when there is none.
size_t DecodeReference(std::string_view text, size_t pos, std::string& out) {
    size_t p = pos + 1;
    if (p < text.size() && text[p] == '#') {
        ++p;
        const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
        if (hex) ++p;
        const size_t digitsStart = p;
        uint32_t value = 0;
        for (; p < text.size(); ++p) {
            const int d = hex ? HexDigitValue(text[p]) : (text[p] >= '0' && text[p] <= '9' ? text[p] - '0' : -1);
            if (d < 0) break;
            if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (p == digitsStart) return 0;
        if (p < text.size() && text[p] == ';') ++p;
        // NUL and numbers past U+10FFFF name no character.
        AppendUtf8(out, value == 0 || value > 0x10FFFF ? U'\uFFFD' : static_cast<char32_t>(value));
        return p - pos;
    }
    const size_t nameStart = p;
    while (p < text.size() && p - nameStart <= kLongestName &&
           ((text[p] >= 'a' && text[p] <= 'z') || (text[p] >= 'A' && text[p] <= 'Z') || (text[p] >= '0' && text[p] <= '9')))
        ++p;
    const std::string_view name = text.substr(nameStart, p - nameStart);
    const bool closed = p < text.size() && text[p] == ';';
    if (closed) {
        if (const char32_t code = NamedCode(name)) {
            AppendUtf8(out, code);
            return p + 1 - pos;
        }
        return 0;
    }
    // Without ';' only the oldest names count, and only as the longest of them that starts the word.
    for (std::string_view bare : kBareReferences)
        if (name.starts_with(bare)) {
            AppendUtf8(out, NamedCode(bare));
            return 1 + bare.size();
        }
    return 0;
}

}  // namespace

void AppendHtmlDecoded(std::string& out, std::string_view text) {
    size_t start = 0;
    for (size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
        std::string decoded;
        const size_t length = DecodeReference(text, amp, decoded);
        if (length == 0) continue;
        out.append(text.substr(start, amp - start));
        out += decoded;
        start = amp + length;
        amp = start - 1;
    }
    out.append(text.substr(start));
}
