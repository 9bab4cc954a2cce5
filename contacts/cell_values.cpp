#include "contacts/cell_values.h"

#include <string>

#include "base/ascii_case.h"
#include "base/byte_scan.h"
#include "base/text.h"
#include "contacts/vocabulary.h"
#include "contacts/word_list.h"

namespace {

constexpr uint8_t Bit(TCellValueKind kind) { return static_cast<uint8_t>(1u << static_cast<unsigned>(kind)); }
constexpr uint8_t kPhone = Bit(TCellValueKind::Phone);
constexpr uint8_t kEmail = Bit(TCellValueKind::Email);
constexpr uint8_t kUrl = Bit(TCellValueKind::Url);
constexpr uint8_t kAccount = Bit(TCellValueKind::Account);
constexpr uint8_t kAll = kPhone | kEmail | kUrl | kAccount;

// The properties whose cells may hold several values.
struct TKindRow {
    std::string_view Property;
    TCellValueKind Kind;
};
constexpr TKindRow kKinds[] = {
    {"TEL", TCellValueKind::Phone},          {"EMAIL", TCellValueKind::Email},
    {"URL", TCellValueKind::Url},            {"IMPP", TCellValueKind::Account},
    {"X-SOCIALPROFILE", TCellValueKind::Account},
};

// The separators between values of one cell and the kinds they may separate, longer ones first
// where one begins another: "\r\n", "\n", "\r", " / ", ", " and "; " part values of every kind;
// ',' and ';' phones, addresses and accounts (a link may hold ',' and ';' of its own, so only ", "
// and "; " part links); a space addresses and links, which never hold one.

// Google's separator of the values of one field: always a separator.
constexpr std::string_view kGoogleSeparator = " ::: ";

// The words an extension starts with (the text folded to lower case).
constexpr std::string_view kExtensionWords = "добавочный|доб|внутренний|внутр|вн|extension|ext|x|#";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char c) { return IsDigit(c) || IsAsciiLetter(c); }

// The length of a dash at the start of text: '-', U+2010-U+2015, U+2212; 0 when none.
size_t DashLengthAt(std::string_view text) {
    if (text.empty()) return 0;
    if (text[0] == '-') return 1;
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xE2) {
        const unsigned char c1 = static_cast<unsigned char>(text[1]);
        const unsigned char c2 = static_cast<unsigned char>(text[2]);
        if ((c1 == 0x80 && c2 >= 0x90 && c2 <= 0x95) || (c1 == 0x88 && c2 == 0x92)) return 3;
    }
    return 0;
}

bool HoldsSpace(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (SpaceLengthAt(text.substr(i)) > 0) return true;
    return false;
}

// A host name: labels of letters (any script), digits and '-', separated by '.', at least two,
// the last one of at least two characters and not only digits.
bool IsHostName(std::string_view host) {
    if (host.empty()) return false;
    size_t labels = 0;
    std::string_view last;
    while (true) {
        const size_t dot = host.find('.');
        const std::string_view label = host.substr(0, dot);
        if (label.empty()) return false;
        for (char c : label)
            if (!IsAsciiAlnum(c) && c != '-' && static_cast<unsigned char>(c) < 0x80) return false;
        ++labels;
        last = label;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    if (labels < 2 || last.size() < 2) return false;
    for (char c : last)
        if (!IsDigit(c)) return true;
    return false;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AsciiEqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool IsAddress(std::string_view text) {
    const size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) return false;
    for (char c : text.substr(0, at))
        if (static_cast<unsigned char>(c) <= 32 || std::string_view("<>(),;:\"[]\\").find(c) != std::string_view::npos)
            return false;
    const std::string_view local = text.substr(0, at);
    if (local.front() == '.' || local.back() == '.' || HoldsSpace(local)) return false;
    return IsHostName(text.substr(at + 1));
}

// The bytes separators begin with (a cell without one is one value).
constexpr char kSeparatorStarts[] = {'\r', '\n', ' ', ',', ';'};

// The length of the separator of values of the kind at the start of text, 0 when none: the
// separators above, the longer first.
size_t SeparatorLengthAt(TCellValueKind kind, std::string_view text) {
    if (text.empty()) return 0;
    const uint8_t bit = Bit(kind);
    switch (text[0]) {
        case '\r': return text.size() > 1 && text[1] == '\n' ? 2 : 1;
        case '\n': return 1;
        case ' ':
            if (text.size() > 2 && text[1] == '/' && text[2] == ' ') return 3;
            return (bit & (kEmail | kUrl)) ? 1 : 0;
        case ',':
        case ';':
            if (text.size() > 1 && text[1] == ' ') return 2;
            return (bit & (kPhone | kEmail | kAccount)) ? 1 : 0;
        default: return 0;
    }
}

// Adds the values of one piece of a cell (no Google separator in it): the pieces between the
// separators of the kind when every one is a complete value (an extension joined to the number
// before it), else the piece whole.
void AddValuesOf(TCellValueKind kind, std::string_view part, std::vector<std::string_view>& values) {
    part = TrimSpaceView(part);
    if (part.empty()) return;
    const size_t begin = values.size();
    const auto addPiece = [&](std::string_view piece) {
        piece = TrimSpaceView(piece);
        if (piece.empty()) return;
        if (kind == TCellValueKind::Phone && values.size() > begin && IsPhoneExtension(piece)) {
            // the extension of the number before it: one value, the separator kept
            std::string_view& number = values.back();
            number = std::string_view(number.data(), static_cast<size_t>(piece.data() + piece.size() - number.data()));
            return;
        }
        values.push_back(piece);
    };
    size_t start = 0;
    for (size_t i = 0; i < part.size();) {
        const size_t length = SeparatorLengthAt(kind, part.substr(i));
        if (length == 0) {
            ++i;
            continue;
        }
        addPiece(part.substr(start, i - start));
        i += length;
        start = i;
    }
    addPiece(part.substr(start));
    bool complete = values.size() - begin > 1;
    for (size_t i = begin; complete && i < values.size(); ++i) complete = IsCompleteValue(kind, values[i]);
    if (!complete) {
        values.resize(begin);
        values.push_back(part);
    }
}

}  // namespace

std::optional<TCellValueKind> CellValueKindOf(std::string_view property) {
    for (const TKindRow& row : kKinds)
        if (row.Property == property) return row.Kind;
    return std::nullopt;
}

bool IsPhoneExtension(std::string_view text) {
    text = TrimSpaceView(text);
    while (!text.empty() && (text.front() == ',' || text.front() == ';' || text.front() == '/'))
        text = TrimSpaceView(text.substr(1));
    const std::string folded = FoldContactCase(text);
    std::string_view rest = folded;
    const bool marked = AnyWordOf(kExtensionWords, [&](std::string_view word) {
        if (rest.substr(0, word.size()) != word) return false;
        rest.remove_prefix(word.size());
        return true;
    });
    if (!marked) return false;
    if (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    rest = TrimSpaceView(rest);
    if (!rest.empty() && (rest.front() == ':' || rest.front() == '#')) rest = TrimSpaceView(rest.substr(1));
    if (rest.empty() || rest.size() > 8) return false;
    for (char c : rest)
        if (!IsDigit(c)) return false;
    return true;
}

// Cuts a label in front of a number: one or two words of letters, each may end in '.', then an
// optional ':' ("моб. +7 916 …", "раб. тел.: 123-45-67", "Work: …"). Nothing is cut when what
// follows is not the start of a number.
std::string_view CutNumberLabel(std::string_view text) {
    std::string_view rest = text;
    for (int words = 0; words < 2; ++words) {
        size_t i = 0;
        while (i < rest.size()) {
            const unsigned char c = static_cast<unsigned char>(rest[i]);
            if (IsAsciiLetter(static_cast<char>(c))) ++i;
            else if (c >= 0xC0 && c < 0xF0 && SpaceLengthAt(rest.substr(i)) == 0) ++i;  // a letter of another script
            else if (c >= 0x80 && c < 0xC0 && i > 0) ++i;
            else break;
        }
        if (i == 0) break;
        if (i < rest.size() && (rest[i] == '.' || rest[i] == ':')) ++i;
        rest = TrimSpaceView(rest.substr(i));
        if (!rest.empty() && rest.front() == ':') rest = TrimSpaceView(rest.substr(1));
        if (!rest.empty() && (IsDigit(rest.front()) || rest.front() == '+' || rest.front() == '(')) return rest;
    }
    return text;
}

bool IsPhoneValue(std::string_view text) {
    text = TrimSpaceView(text);
    if (StartsWithIgnoringCase(text, "tel:")) text.remove_prefix(4);
    else if (!text.empty() && !IsDigit(text.front()) && text.front() != '+' && text.front() != '(') text = CutNumberLabel(text);
    size_t digits = 0;
    size_t i = 0;
    if (!text.empty() && text[0] == '+') i = 1;
    while (i < text.size()) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++digits;
            ++i;
        } else if (c == ' ' || c == '.' || c == '(' || c == ')') {
            ++i;
        } else if (const size_t dash = DashLengthAt(text.substr(i))) {
            i += dash;
        } else if (const size_t space = SpaceLengthAt(text.substr(i))) {
            i += space;
        } else {
            break;
        }
    }
    if (digits < 5 || digits > 20) return false;
    return i == text.size() || IsPhoneExtension(text.substr(i));
}

bool IsEmailValue(std::string_view text) {
    text = TrimSpaceView(text);
    if (StartsWithIgnoringCase(text, "mailto:")) text.remove_prefix(7);
    if (!text.empty() && text.back() == '>') {
        const size_t open = text.rfind('<');
        if (open == std::string_view::npos) return false;
        text = text.substr(open + 1, text.size() - open - 2);
    }
    return IsAddress(text);
}

bool IsUrlValue(std::string_view text) {
    text = TrimSpaceView(text);
    if (text.empty() || HoldsSpace(text)) return false;
    const size_t scheme = text.find("://");
    if (scheme != std::string_view::npos) {
        if (scheme < 2 || scheme + 3 == text.size()) return false;
        for (char c : text.substr(0, scheme))
            if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return false;
        return true;
    }
    const std::string_view host = text.substr(0, text.find_first_of("/?#:"));
    return host.find('@') == std::string_view::npos && IsHostName(host);
}

bool IsAccountValue(std::string_view text) {
    text = TrimSpaceView(text);
    if (text.empty() || HoldsSpace(text)) return false;
    if (IsUrlValue(text) || IsEmailValue(text) || IsPhoneValue(text)) return true;
    if (text.front() == '@') text.remove_prefix(1);
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        // a URI: scheme:account
        if (colon == 0 || colon + 1 == text.size()) return false;
        for (char c : text.substr(0, colon))
            if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return false;
        return true;
    }
    bool letter = false;
    for (char c : text) {
        if (IsAsciiLetter(c)) letter = true;
        else if (!IsDigit(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return letter && text.size() >= 2;
}

bool IsCompleteValue(TCellValueKind kind, std::string_view text) {
    switch (kind) {
        case TCellValueKind::Phone: return IsPhoneValue(text);
        case TCellValueKind::Email: return IsEmailValue(text);
        case TCellValueKind::Url: return IsUrlValue(text);
        case TCellValueKind::Account: return IsAccountValue(text);
    }
    return false;
}

std::vector<std::string_view> SplitCellValues(TCellValueKind kind, std::string_view cell) {
    std::vector<std::string_view> values;
    if (cell.find(kGoogleSeparator) == std::string_view::npos) {
        AddValuesOf(kind, cell, values);
        return values;
    }
    while (true) {
        const size_t sep = cell.find(":::");
        AddValuesOf(kind, cell.substr(0, sep), values);
        if (sep == std::string_view::npos) break;
        cell.remove_prefix(sep + 3);
    }
    return values;
}

bool MayHoldSeveralValues(TCellValueKind kind, std::string_view cell) {
    // Google's separator begins with a space, one of the bytes separators begin with.
    const char* p = cell.data();
    const char* end = p + cell.size();
    while ((p = FindFirstOfBytes(p, end, kSeparatorStarts)) != end) {
        const std::string_view rest(p, static_cast<size_t>(end - p));
        if (SeparatorLengthAt(kind, rest) > 0 || rest.substr(0, kGoogleSeparator.size()) == kGoogleSeparator) return true;
        ++p;
    }
    return false;
}
