#include "contacts/full_column.h"

#include <algorithm>

#include "contacts/proposal_rows.h"
#include "contacts/vocabulary.h"
#include "contacts/vocabulary_rows.h"
#include "base/text.h"
#include "base/ascii_case.h"

namespace {

using namespace std::string_view_literals;

constexpr size_t kNone = std::string_view::npos;

// --- Words -------------------------------------------------------------------------------------------
// The words come from the contact vocabulary, which reads them back the same way; the codes below are
// vCard's own (the positions of components in a structured value).

constexpr std::string_view kNameCodes[] = {"FAMILY", "GIVEN", "ADDITIONAL", "PREFIX", "SUFFIX"};
constexpr std::string_view kAddressCodes[] = {"POBOX", "EXTENDED", "STREET", "LOCALITY", "REGION", "CODE", "COUNTRY"};
// ORG: the name, then its units (ORG.UNIT, ORG.UNIT2 ...), up to this many components, each named by
// the vocabulary's title of a unit ("отдел", "отдел 2").
constexpr int32_t kOrgComponents = 10;

std::string_view OrgUnitWord() { return ComponentTitle("ORG", "UNIT"); }

bool SameWords(std::string_view a, std::string_view b) { return FoldContactCase(a) == FoldContactCase(b); }

std::string_view PropertyWord(std::string_view property) { return PropertyTitle(property); }

// The property a word names, when the word is that property's own name.
std::string PropertyOfWord(std::string_view word) {
    const TColumnMeaning meaning = LookupHeader(word);
    if (meaning.Property.empty() || meaning.Exact) return {};
    const std::string_view title = PropertyTitle(meaning.Property);
    return !title.empty() && SameWords(title, word) ? meaning.Property : std::string();
}

std::string_view TypeWord(std::string_view type) { return TypeTitle(type); }

// The qualifier "другой": a telephone of no TYPE says so (a bare "Телефон" is read as a mobile).
std::string_view NoTypeWord() {
    for (size_t q = 0; q < kQualifierRowCount; ++q)
        if (*kQualifierRows[q].Type == '\0') return kQualifierRows[q].Title;
    return {};
}

// The TYPE value a qualifier names; empty for none (and for "другой", which names none).
std::string_view TypeOfWord(std::string_view word) {
    for (size_t q = 0; q < kQualifierRowCount; ++q)
        if (*kQualifierRows[q].Type != '\0' && SameWords(kQualifierRows[q].Title, word)) return kQualifierRows[q].Type;
    return {};
}

// The position of a type among the qualifiers (the order they are written in); past the end for a
// type without one.
size_t TypeRank(std::string_view type) {
    for (size_t q = 0; q < kQualifierRowCount; ++q)
        if (AsciiEqualsIgnoreCase(kQualifierRows[q].Type, type)) return q;
    return kQualifierRowCount;
}

std::string_view ComponentWord(std::string_view property, int32_t component) {
    if (property == "N" && component >= 0 && component < 5) return ComponentTitle("N", kNameCodes[component]);
    if (property == "ADR" && component >= 0 && component < 7) return ComponentTitle("ADR", kAddressCodes[component]);
    return {};
}

// The component a word names, -1 for none.
int32_t ComponentOfWord(std::string_view property, std::string_view word) {
    const int32_t count = property == "N" ? 5 : property == "ADR" ? 7 : 0;
    for (int32_t c = 0; c < count; ++c) {
        std::string_view title = ComponentWord(property, c);
        if (!title.empty() && SameWords(title, word)) return c;
    }
    return -1;
}

// --- Parameters --------------------------------------------------------------------------------------

// A TYPE value: one the vocabulary names in upper case (its code), any other as written (an X-
// value is often a label of the user's own: TEL;X-Дача). Values are told apart ignoring ASCII case.
void AddType(TStringArray& types, std::string_view value) {
    std::string type(TrimView(value));
    if (type.empty()) return;
    if (!TypeTitle(type).empty()) AsciiUpperInPlace(type);
    for (const std::string& known : types)
        if (AsciiEqualsIgnoreCase(known, type)) return;
    types.push_back(std::move(type));
}

// TYPE=a,b and TYPE="a,b" (vCard 4.0 quotes lists) both give a and b: a TYPE value holds neither
// ',' nor '"' (a quote left open in a damaged line is no part of a value).
void AddTypeList(TStringArray& types, std::string_view list) {
    std::string text;
    for (char c : list)
        if (c != '"') text.push_back(c);
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == kNone) comma = text.size();
        AddType(types, std::string_view(text).substr(start, comma - start));
        start = comma + 1;
    }
}

void AppendParam(std::string& params, std::string_view piece) {
    if (!params.empty()) params.push_back(';');
    params.append(piece);
}

// --- Header text -------------------------------------------------------------------------------------

constexpr std::string_view kOpenQuote = "«";
constexpr std::string_view kCloseQuote = "»";

// The next position of `pattern` at or after `from` outside «» quotes, or kNone.
size_t FindOutsideQuotes(std::string_view text, std::string_view pattern, size_t from = 0) {
    int depth = 0;
    for (size_t i = from; i < text.size(); ++i) {
        if (text.compare(i, kOpenQuote.size(), kOpenQuote) == 0) {
            ++depth;
            i += kOpenQuote.size() - 1;
        } else if (depth > 0 && text.compare(i, kCloseQuote.size(), kCloseQuote) == 0) {
            --depth;
            i += kCloseQuote.size() - 1;
        } else if (depth == 0 && text.compare(i, pattern.size(), pattern) == 0) {
            return i;
        }
    }
    return kNone;
}

bool LabelNeedsQuotes(std::string_view label) {
    if (label.empty() || label.front() == ' ' || label.back() == ' ') return true;
    if (label.find_first_of(",()[]:;") != kNone) return true;
    if (label.find(kOpenQuote) != kNone || label.find(kCloseQuote) != kNone) return true;
    return !TypeOfWord(label).empty() || SameWords(label, NoTypeWord());
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint32_t ToNumber(std::string_view digits) {
    uint32_t n = 0;
    for (char c : digits) n = n * 10 + static_cast<uint32_t>(c - '0');
    return n;
}

// A vCard name as the layout writes one it has no word for: ASCII capitals, digits and '-' ("X-SKYPE"),
// and in an extension's name '_' too, as real cards write them ("X-WAB-WEDDING_ANNIVERSARY").
// Headers such as "Email", "Skype" or "FIRST_NAME" are a person's words, not ours.
bool IsPlainName(std::string_view name) {
    const bool extension = name.size() > 2 && name.substr(0, 2) == "X-";
    return !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || (c == '_' && extension);
    });
}

// A TYPE value as a parameter: quoted when it holds a separator.
void AppendTypeParam(std::string& out, std::string_view type) {
    AppendParam(out, "TYPE=");
    if (type.find_first_of(";:") != kNone) {
        out.push_back('"');
        out.append(type);
        out.push_back('"');
    } else {
        out.append(type);
    }
}

}  // namespace

std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

void AddKindTypes(TStringArray& types, std::string_view list) { AddTypeList(types, list); }

bool IsStructuredProperty(std::string_view property) { return property == "N" || property == "ADR" || property == "ORG"; }

std::string FullColumnHeader(const TVcfFullColumn& column, bool quoteLabel) {
    const TVcfValueKind& kind = column.Kind;
    std::string header;
    if (kind.Property == "N" && !ComponentWord("N", column.Component).empty()) {
        header = ComponentWord("N", column.Component);
    } else {
        std::string_view word = PropertyWord(kind.Property);
        header = word.empty() ? kind.Property : std::string(word);
    }
    if (column.Occurrence > 1) {
        header.push_back(' ');
        header += std::to_string(column.Occurrence);
    }

    TStringArray named;
    TStringArray unnamed;
    for (const std::string& type : kind.Types)
        (TypeWord(type).empty() ? unnamed : named).push_back(type);
    std::stable_sort(named.begin(), named.end(),
                     [](const std::string& a, const std::string& b) { return TypeRank(a) < TypeRank(b); });
    if (named.empty() && kind.Label.empty() && kind.Property == "TEL") {
        header += " (";
        header += NoTypeWord();
        header += ")";
    } else if (!named.empty() || !kind.Label.empty()) {
        header += " (";
        bool first = true;
        for (const std::string& type : named) {
            if (!first) header += ", ";
            header += TypeWord(type);
            first = false;
        }
        if (!kind.Label.empty()) {
            if (!first) header += ", ";
            if (quoteLabel || LabelNeedsQuotes(kind.Label)) {
                header += kOpenQuote;
                header += kind.Label;
                header += kCloseQuote;
            } else {
                header += kind.Label;
            }
        }
        header += ")";
    }

    if (kind.Property == "ADR" && !ComponentWord("ADR", column.Component).empty()) {
        header += ": ";
        header += ComponentWord("ADR", column.Component);
    } else if (kind.Property == "ORG" && column.Component > 0) {
        header += ": ";
        header += OrgUnitWord();
        if (column.Component > 1) {
            header.push_back(' ');
            header += std::to_string(column.Component);
        }
    }

    std::string params;
    for (const std::string& type : unnamed) AppendTypeParam(params, type);
    if (!kind.Params.empty()) AppendParam(params, kind.Params);
    if (!params.empty()) {
        header += " [";
        header += params;
        header += "]";
    }
    return header;
}

bool ParseFullColumnHeader(std::string_view header, TVcfFullColumn& column, bool& marked) {
    column = TVcfFullColumn();
    marked = false;
    std::string_view head = TrimView(header);
    TVcfValueKind& kind = column.Kind;

    // " [parameters]"
    const size_t bracket = FindOutsideQuotes(head, " ["sv);
    if (bracket != kNone) {
        if (head.back() != ']') return false;
        std::string_view params = head.substr(bracket + 2, head.size() - bracket - 3);
        head = head.substr(0, bracket);
        marked = true;
        for (std::string_view raw : SplitOutsideQuotes(params, ';')) {
            std::string_view piece = TrimView(raw);
            if (piece.empty()) return false;
            const size_t eq = piece.find('=');
            if (eq != kNone && AsciiEqualsIgnoreCase(TrimView(piece.substr(0, eq)), "TYPE"sv))
                AddTypeList(kind.Types, piece.substr(eq + 1));
            else
                AppendParam(kind.Params, piece);
        }
    }

    // ": component"
    std::string_view component;
    const size_t colon = FindOutsideQuotes(head, ": "sv);
    if (colon != kNone) {
        component = TrimView(head.substr(colon + 2));
        head = head.substr(0, colon);
        marked = true;
    }

    // " (qualifiers)"
    if (!head.empty() && head.back() == ')') {
        // The last " (": a label holding one is in «», a name never holds one.
        size_t open = kNone;
        for (size_t at = FindOutsideQuotes(head, " ("sv); at != kNone; at = FindOutsideQuotes(head, " ("sv, at + 1))
            open = at;
        if (open == kNone) return false;
        std::string_view qualifiers = head.substr(open + 2, head.size() - open - 3);
        head = head.substr(0, open);
        marked = true;
        bool labelSeen = false;
        size_t start = 0;
        while (start <= qualifiers.size()) {
            size_t end = FindOutsideQuotes(qualifiers, ", "sv, start);
            std::string_view item = qualifiers.substr(start, end == kNone ? kNone : end - start);
            start = end == kNone ? qualifiers.size() + 1 : end + 2;
            if (item.empty()) return false;
            std::string_view type = TypeOfWord(item);
            if (!type.empty()) {
                AddType(kind.Types, type);
                continue;
            }
            if (SameWords(item, NoTypeWord())) continue;
            if (labelSeen) return false;
            labelSeen = true;
            if (item.size() >= kOpenQuote.size() + kCloseQuote.size() && item.substr(0, kOpenQuote.size()) == kOpenQuote &&
                item.substr(item.size() - kCloseQuote.size()) == kCloseQuote)
                item = item.substr(kOpenQuote.size(), item.size() - kOpenQuote.size() - kCloseQuote.size());
            if (item.empty()) return false;
            kind.Label = std::string(item);
        }
    }

    // " n"
    const size_t space = head.rfind(' ');
    if (space != kNone && AllDigits(head.substr(space + 1)) && head.size() - space - 1 <= 6) {
        column.Occurrence = ToNumber(head.substr(space + 1));
        if (column.Occurrence < 2) return false;
        head = head.substr(0, space);
        marked = true;
    }

    // The name.
    if (head.empty()) return false;
    const int32_t namePart = ComponentOfWord("N", head);
    if (namePart >= 0) {
        kind.Property = "N";
        column.Component = namePart;
    }
    if (kind.Property.empty()) {
        std::string property = PropertyOfWord(head);
        if (!property.empty())
            kind.Property = std::move(property);
        else if (IsPlainName(head))
            kind.Property = AsciiUpper(head);
        else
            return false;
    }

    if (kind.Property == "N") {
        if (column.Component < 0 || !component.empty()) return false;
    } else if (kind.Property == "ADR") {
        column.Component = ComponentOfWord("ADR", component);
        if (column.Component < 0) return false;
    } else if (kind.Property == "ORG") {
        column.Component = 0;
        if (!component.empty()) {
            // "отдел", "отдел 2" …
            const size_t blank = component.rfind(' ');
            std::string_view number = blank == kNone ? std::string_view() : component.substr(blank + 1);
            std::string_view word = blank == kNone ? component : component.substr(0, blank);
            if (!SameWords(word, OrgUnitWord())) return false;
            column.Component = 1;
            if (blank != kNone) {
                if (!AllDigits(number) || number.size() > 2) return false;
                column.Component = static_cast<int32_t>(ToNumber(number));
                if (column.Component < 2 || column.Component >= kOrgComponents) return false;
            }
        }
    } else if (!component.empty()) {
        return false;
    } else if (kind.Property == "TEL" && !marked) {
        return false;  // the layout always qualifies a telephone; a bare "Телефон" is a person's column
    }
    std::sort(kind.Types.begin(), kind.Types.end());
    // Only a header this layout writes for the column read (case aside, as the words are read):
    // a card's property whose own name looks like a qualified column ("A (b)") is another column.
    const std::string_view whole = TrimView(header);
    return SameWords(FullColumnHeader(column), whole) || SameWords(FullColumnHeader(column, true), whole);
}

TVcfFullMapping FullColumnMapping(const TVcfFullColumn& column) {
    const TVcfValueKind& kind = column.Kind;
    TVcfFullMapping mapping;
    mapping.PropName = kind.Property;
    if (column.Component >= 0) {
        mapping.PropName.push_back('.');
        if (kind.Property == "N")
            mapping.PropName += kNameCodes[column.Component];
        else if (kind.Property == "ADR")
            mapping.PropName += kAddressCodes[column.Component];
        else if (column.Component == 0)
            mapping.PropName += "NAME";
        else
            mapping.PropName += column.Component == 1 ? std::string("UNIT") : "UNIT" + std::to_string(column.Component);
        if (column.Occurrence > 1) {
            mapping.PropName.push_back('.');
            mapping.PropName += std::to_string(column.Occurrence);
        }
    }
    std::string plain;
    for (const std::string& type : kind.Types) {
        if (type.find_first_of(";:") != kNone) {
            AppendTypeParam(mapping.PropParams, type);
            continue;
        }
        if (!plain.empty()) plain.push_back(',');
        plain += type;
    }
    if (!plain.empty()) mapping.PropParams = "TYPE=" + plain + (mapping.PropParams.empty() ? "" : ";" + mapping.PropParams);
    if (!kind.Params.empty()) AppendParam(mapping.PropParams, kind.Params);
    if (!kind.Label.empty()) AppendParam(mapping.PropParams, "X-ABLABEL=" + kind.Label);
    return mapping;
}

std::vector<TVcfFullMapping> FullLayoutMappings(const TStringArray& headers) {
    // The fields a table of plain names may be carried by without a full mapping: the Simple selectors'.
    auto simpleField = [](const std::string& property) {
        return std::any_of(kPlainRows.begin(), kPlainRows.end(),
                           [&](const TPlainRow& row) { return row.Simple && property == row.Property; });
    };
    std::vector<TVcfFullMapping> mappings;
    bool ours = false;
    for (const std::string& header : headers) {
        TVcfFullColumn column;
        bool marked = false;
        if (!ParseFullColumnHeader(header, column, marked)) return {};
        const bool named = !IsPlainName(TrimView(header));
        ours = ours || marked || (named && !simpleField(column.Kind.Property));
        mappings.push_back(FullColumnMapping(column));
    }
    if (!ours) return {};
    return mappings;
}
