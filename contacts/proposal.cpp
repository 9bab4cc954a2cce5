// The automatic mapping of contact tables: what each column means comes from the contact vocabulary
// (contacts/vocabulary.h) and, in a recognised export, from its layout's rows (contacts/proposal_rows.cpp);
// this file adds what only the whole table shows - Google's numbered columns and Outlook's e-mail
// columns with their label columns, which name and address columns belong together, one display name,
// and whether the Simple selectors can carry the table at all.
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "contacts/full_column.h"
#include "contacts/proposal.h"
#include "contacts/proposal_rows.h"
#include "contacts/vocabulary.h"
#include "contacts/word_list.h"
#include "base/text.h"

namespace {

using std::string_view;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decided column: its property (possibly a component such as N.GIVEN) and parameters; an "off"
// column keeps a custom name for the user to switch on.
struct TDecision {
    std::string Prop;
    std::string Params;
    bool Enabled = true;
    bool Label = false;   // a Type/Label column: the TYPE source of a value column, never a value itself
    std::string Second;   // a second property the same column fills (N.FIO, N.FULL beside FN)
};

TDecision Prop(std::string prop, std::string params = {}) { return {std::move(prop), std::move(params), true, false, {}}; }

// Google's numbered columns, "<Group> <n> - <Field>", with group and field normalised.
struct TNumbered {
    std::string Group;
    std::string Number;
    std::string Field;
    std::string GroupText;   // the group as written, for custom names
};

bool ParseNumbered(const std::string& header, TNumbered& out)
{
    const string_view text = TrimView(header);
    const size_t dash = text.find(" - ");
    if (dash == string_view::npos)
        return false;
    const string_view left = TrimView(text.substr(0, dash));
    size_t digits = left.size();
    while (digits > 0 && IsDigit(left[digits - 1]))
        --digits;
    if (digits == left.size() || digits < 2 || left[digits - 1] != ' ')
        return false;
    out.GroupText = std::string(TrimView(left.substr(0, digits)));
    out.Group = NormalizeHeader(out.GroupText);
    out.Number = std::string(left.substr(digits));
    out.Field = NormalizeHeader(std::string(text.substr(dash + 3)));
    return !out.Group.empty() && !out.Field.empty();
}

// The first row of Google's numbered columns that names the group and field.
const TGoogleFieldRow* GoogleField(const TNumbered& n, size_t from = 0)
{
    for (const TGoogleFieldRow& row : kGoogleFieldRows.subspan(from))
        if ((!*row.Group || n.Group == row.Group) && (!*row.Field || IsWordOf(row.Field, n.Field)))
            return &row;
    return nullptr;
}

bool IsLabelField(const TNumbered& n)
{
    const TGoogleFieldRow* row = GoogleField(n);
    return row && row->Use == gfLabel;
}

// Whether a label column of the group recognises a Google export.
bool MarksGoogleExport(const std::string& group)
{
    return std::any_of(kGoogleFieldRows.begin(), kGoogleFieldRows.end(),
                       [&](const TGoogleFieldRow& row) { return row.MarksExport && group == row.Group; });
}

// Whether the field is a part of an address whose group has a whole-address field (any other field).
bool IsPartOfWhole(const TNumbered& n)
{
    return std::any_of(kGoogleFieldRows.begin(), kGoogleFieldRows.end(), [&](const TGoogleFieldRow& row) {
        return row.Use == gfWhole && n.Group == row.Group && !IsWordOf(row.Field, n.Field);
    });
}

// Outlook's e-mail columns: the kind and the number ("" for the first).
TOutlookEmailKind OutlookEmailKind(const std::string& h, std::string& number)
{
    if (!StartsWithWordOf(kOutlookEmailStarts, h) && !HoldsWordOf(kOutlookEmailMarks, h))
        return oeNone;
    std::string kind;
    number.clear();
    for (char c : h)
        (IsDigit(c) ? number : kind).push_back(c);
    for (const TOutlookEmailRow& row : kOutlookEmailRows)
        if (IsWordOf(row.Words, kind))
            return row.Kind;
    return oeNone;
}

const char* AddressComponent(const std::string& part)
{
    const TWordsRow* row = RowNaming(kAddressPartRows, part);
    return row ? row->Property : nullptr;
}

// What the vocabulary says of one header: a property (or component) with its parameters, a custom
// X- name for a header it does not know. A telephone without a qualifier is a mobile number, as the
// Simple mapping writes it.
TDecision VocabularyDecision(const std::string& header, const TColumnMeaning& m)
{
    if (m.Property.empty())
        return Prop(ContactXName(header));
    TDecision d = Prop(m.Component.empty() ? m.Property : m.Property + "." + m.Component, m.Params);
    if (!m.Exact && m.Property == "TEL" && !m.Typed && m.Params.find("TYPE=") == std::string::npos)
        d.Params = d.Params.empty() ? "TYPE=CELL" : d.Params + ";TYPE=CELL";
    return d;
}

// A full name in a certain order: family first (N.FIO) or given first (N.FIRSTLAST).
bool IsOrderedName(const std::string& prop) { return prop == "N.FIO" || prop == "N.FIRSTLAST"; }

bool IsNamePart(const std::string& prop) { return prop.rfind("N.", 0) == 0 && !IsOrderedName(prop) && prop != "N.FULL"; }

// The parameters of a parameter text, split at ';'.
std::vector<string_view> SplitParams(string_view params)
{
    std::vector<string_view> parts;
    while (!params.empty()) {
        const size_t semicolon = params.find(';');
        if (semicolon != 0)
            parts.push_back(params.substr(0, semicolon));
        if (semicolon == string_view::npos)
            break;
        params.remove_prefix(semicolon + 1);
    }
    return parts;
}

// Whether a normalised header is one of a Simple selector's own words.
bool IsSimpleKeyword(TSimpleField field, const std::string& normalized)
{
    for (const std::string& keyword : SimpleFieldKeywords(field))
        if (NormalizeHeader(keyword) == normalized)
            return true;
    return false;
}

// The properties whose values a companion column can qualify (the properties told apart by TYPE).
bool TakesCompanion(const std::string& property)
{
    static const char* const properties[] = {"TEL", "EMAIL", "ADR", "LABEL", "URL", "IMPP", "X-SOCIALPROFILE"};
    return std::find(std::begin(properties), std::end(properties), property) != std::end(properties);
}

// The row of an export's own columns that names the header.
bool LayoutColumn(std::span<const TWordsRow> rows, const std::string& h, TDecision& out)
{
    const TWordsRow* row = RowNaming(rows, h);
    if (row)
        out = Prop(row->Property, row->Params);
    return row != nullptr;
}

// Outlook's address columns: "Business|Home|Other <part>" and "<part> (раб.|дом.|другой адрес)".
bool OutlookPlace(const std::string& h, TDecision& out)
{
    for (const TOutlookPlaceRow& place : kOutlookPlaceRows) {
        const string_view prefix = place.Prefix;
        const string_view suffix = place.Suffix;
        const bool prefixed = !prefix.empty() && h.size() > prefix.size() && h.rfind(prefix, 0) == 0;
        const bool suffixed = !suffix.empty() && h.size() > suffix.size() &&
                              h.compare(h.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (!prefixed && !suffixed)
            continue;
        const std::string part = prefixed ? h.substr(prefix.size()) : h.substr(0, h.size() - suffix.size());
        if (const char* component = AddressComponent(part))
            return out = Prop(component, place.Params), true;
    }
    return false;
}

TDecision Off(const std::string& header, bool label)
{
    TDecision d;
    d.Prop = BuildCustomXName(header);
    d.Enabled = false;
    d.Label = label;
    return d;
}

// "TYPE={<header>}" for the label column at `index`, or "" when there is none.
std::string TypeFrom(const TStringArray& headers, int32_t index)
{
    if (index < 0 || headers[static_cast<size_t>(index)].find('}') != std::string::npos)
        return {};
    return "TYPE={" + std::string(TrimView(headers[static_cast<size_t>(index)])) + "}";
}

// The status text naming a recognised layout; empty for none (an ordinary table names its columns).
std::string RecognisedText(TContactLayout layout)
{
    static const struct {
        TContactLayout Layout;
        const char* Text;
    } texts[] = {
        {clGoogle, "Распознан экспорт Google Контактов"},
        {clOutlook, "Распознан экспорт Outlook"},
        {clNameParts, "Распознаны колонки фамилии и имени"},
        {clVcardTable, "Распознана таблица свойств vCard"},
        {clVcfFullTable, "Распознана подробная таблица vCard"},
    };
    for (const auto& text : texts)
        if (text.Layout == layout)
            return text.Text;
    return {};
}

// The property of a decision without its component: "ADR" of "ADR.CODE".
std::string BaseOf(const std::string& prop) { return prop.substr(0, prop.find('.')); }

class TProposer {
public:
    explicit TProposer(const TStringArray& headers) : FHeaders(headers)
    {
        FNorm.reserve(headers.size());
        FMeanings.reserve(headers.size());
        for (const std::string& header : headers) {
            FNorm.push_back(NormalizeHeader(header));
            FMeanings.push_back(LookupHeader(header));
        }
    }

    TMappingProposal Run()
    {
        TMappingProposal result;
        result.Layout = DetectLayout();
        std::vector<TDecision> decisions;
        decisions.reserve(FHeaders.size());
        for (size_t i = 0; i < FHeaders.size(); ++i)
            decisions.push_back(Decide(i, result.Layout));
        std::vector<std::pair<size_t, size_t>> companions;   // companion column, value column
        if (result.Layout != clGoogle && result.Layout != clOutlook)
            companions = FindCompanions(decisions);
        JoinTheTable(decisions);
        JoinCompanions(decisions, companions);

        if (result.Layout == clNone) {
            // An ordinary table: the Simple selectors stay the proposal when they carry every column the
            // vocabulary names; otherwise the columns they would drop make it a table for the Pro grid.
            const TSimpleMapping simple = SuggestSimpleMapping(FHeaders);
            std::string found;
            size_t foundCount = 0;
            bool ownTable = !FHeaders.empty();
            for (size_t i = 0; i < FHeaders.size(); ++i) {
                const TColumnMeaning& m = FMeanings[i];
                ownTable = ownTable && (m.Exact || IsBlankText(FHeaders[i]));
                // A companion named by no property counts when it qualifies a value beside it.
                const bool companion = std::any_of(companions.begin(), companions.end(),
                                                   [&](const auto& pair) { return pair.first == i; });
                if (m.Property.empty() || (m.Custom && !companion))
                    continue;
                // A column a Simple selector takes is carried, unless it is a name whose header states
                // the order of its parts beyond the selector's own word ("Имя Фамилия", not "ФИО"):
                // Simple would give it no N.
                const bool ordered = IsOrderedName(m.Component.empty() ? m.Property : m.Property + "." + m.Component) &&
                                     !IsSimpleKeyword(sfFN, FNorm[i]);
                if (!ordered && std::find(simple.begin(), simple.end(), static_cast<int32_t>(i)) != simple.end())
                    continue;
                if (++foundCount <= 6)
                    found += (found.empty() ? "" : ", ") + std::string(TrimView(FHeaders[i]));
            }
            if (foundCount > 6)
                found += ", …";
            if (ownTable)
                result.Layout = clVcardTable;
            else if (foundCount > 0)
                result.Layout = clTable;
            if (result.Layout == clNone) {
                result.ProRows = SuggestProRows(FHeaders);
                result.Simple = simple;
                return result;
            }
            if (result.Layout == clTable)
                result.RecognisedText = "Распознаны колонки: " + found;
        }

        AddNameRows(decisions);
        result.ProRows.reserve(FHeaders.size() + 1);
        for (size_t i = 0; i < FHeaders.size(); ++i) {
            result.ProRows.push_back({decisions[i].Enabled ? "1" : "0", FHeaders[i], decisions[i].Prop,
                                      decisions[i].Params});
            if (!decisions[i].Second.empty())
                result.ProRows.push_back({"1", FHeaders[i], decisions[i].Second, ""});
        }
        result.UsePro = true;
        if (result.Layout != clTable)
            result.RecognisedText = RecognisedText(result.Layout);
        result.Simple = ProposeSimple(decisions, result.Layout);
        return result;
    }

private:
    const TStringArray& FHeaders;
    TStringArray FNorm;
    std::vector<TColumnMeaning> FMeanings;
    bool FHasFamily = false;
    // Label columns by "<group><number>" (Google) or by e-mail number (Outlook).
    std::unordered_map<std::string, int32_t> FGoogleLabels;
    std::unordered_map<std::string, bool> FGoogleAddressParts;   // "<number>": the address has parts
    std::unordered_map<std::string, int32_t> FOutlookEmailTypes;

    TContactLayout DetectLayout()
    {
        bool googlePair = false, outlook = false;
        TNumbered n;
        std::string number;
        for (size_t i = 0; i < FNorm.size(); ++i) {
            const std::string& h = FNorm[i];
            if (FMeanings[i].Property == "N" && FMeanings[i].Component == "FAMILY")
                FHasFamily = true;
            if (IsWordOf(kOutlookMarkHeaders, h))
                outlook = true;
            if (OutlookEmailKind(h, number) == oeType)
                FOutlookEmailTypes.emplace(number, static_cast<int32_t>(i));
            if (ParseNumbered(FHeaders[i], n)) {
                if (IsLabelField(n)) {
                    FGoogleLabels.emplace(n.Group + n.Number, static_cast<int32_t>(i));
                    googlePair = googlePair || MarksGoogleExport(n.Group);
                } else if (IsPartOfWhole(n)) {
                    FGoogleAddressParts[n.Group + n.Number] = true;
                }
            }
        }
        if (googlePair)
            return clGoogle;
        if (outlook && FHasFamily)
            return clOutlook;
        return FHasFamily ? clNameParts : clNone;
    }

    TDecision Decide(size_t i, TContactLayout layout)
    {
        const std::string& header = FHeaders[i];
        const std::string& h = FNorm[i];
        TDecision d;
        if (layout == clGoogle) {
            TNumbered n;
            if (ParseNumbered(header, n))
                return DecideNumbered(header, n);
            if (LayoutColumn(kGoogleColumnRows, h, d))
                return d;
        }
        if (layout == clOutlook) {
            std::string number;
            switch (OutlookEmailKind(h, number)) {
            case oeAddress: {
                const auto label = FOutlookEmailTypes.find(number);
                return Prop("EMAIL", TypeFrom(FHeaders, label == FOutlookEmailTypes.end() ? -1 : label->second));
            }
            case oeType: return Off(header, true);
            case oeDisplayName: return Off(header, false);
            case oeNone: break;
            }
            if (LayoutColumn(kOutlookColumnRows, h, d) || OutlookPlace(h, d))
                return d;
        }
        d = VocabularyDecision(header, FMeanings[i]);
        // In an export every "...Name" header that names no known part would be another display name.
        if ((layout == clGoogle || layout == clOutlook) && d.Prop == "FN" && FMeanings[i].Weak &&
            FMeanings[i].WithParts.empty())
            d = Prop(BuildCustomXName(header));
        return d;
    }

    // What only the whole table shows: which name, date and address columns belong together.
    void JoinTheTable(std::vector<TDecision>& decisions)
    {
        bool nameParts = false, dateParts = false;
        for (const TDecision& d : decisions) {
            nameParts = nameParts || IsNamePart(d.Prop);
            dateParts = dateParts || d.Prop == "BDAY.YEAR" || d.Prop == "BDAY.MONTH";
        }
        for (size_t i = 0; i < decisions.size(); ++i) {
            const std::string& withParts = FMeanings[i].WithParts;
            if ((withParts == "N.GIVEN" && nameParts && decisions[i].Prop == "FN") ||
                (withParts == "BDAY.DAY" && dateParts && decisions[i].Prop == "BDAY") ||
                (withParts == "ORG" && decisions[i].Prop == "FN" && HasPersonBesides(decisions, i)))
                decisions[i].Prop = withParts;
            // A telephone qualifier that also names an address part ("Дом.") is that part beside other parts.
            if (withParts.rfind("ADR.", 0) == 0 && decisions[i].Prop == "TEL" && HasAddressPartBesides(decisions, i))
                decisions[i] = Prop(withParts);
            // A full-name column beside name parts is only the display name.
            if (IsOrderedName(decisions[i].Prop) && nameParts)
                decisions[i].Prop = "FN";
        }

        // Exactly one display name: the first specific FN or ФИО column stays (a generic one such as
        // "Контакт" only when there is no specific one); the other FN columns become custom properties.
        int32_t keep = -1;
        bool keepWeak = true;
        for (size_t i = 0; i < decisions.size(); ++i) {
            const bool fio = IsOrderedName(decisions[i].Prop);
            if (decisions[i].Prop != "FN" && !fio)
                continue;
            const bool weak = !fio && FMeanings[i].Weak;
            if (keep < 0 || (keepWeak && !weak)) {
                keep = static_cast<int32_t>(i);
                keepWeak = weak;
            }
        }
        for (size_t i = 0; i < decisions.size(); ++i)
            if (decisions[i].Prop == "FN" && static_cast<int32_t>(i) != keep)
                decisions[i] = Prop(ContactXName(FHeaders[i]));

        JoinAddresses(decisions);
    }

    // Address columns of one group (one TYPE) make one address: its free-form columns are the street
    // and its further lines. A part without a qualifier belongs to the group of the qualified address column before it
    // (Thunderbird's "Рабочий адрес", "Город", ...) unless that group has such a part already.
    void JoinAddresses(std::vector<TDecision>& decisions)
    {
        std::map<std::string, std::vector<size_t>> groups;   // parameters -> columns
        std::string current;
        bool hasCurrent = false;
        for (size_t i = 0; i < decisions.size(); ++i) {
            TDecision& d = decisions[i];
            if (BaseOf(d.Prop) != "ADR" || d.Params.find("={") != std::string::npos)
                continue;
            if (FMeanings[i].Typed || d.Params.find("TYPE=") != std::string::npos) {
                current = d.Params;
                hasCurrent = true;
            } else if (hasCurrent) {
                bool taken = false;
                for (size_t other : groups[current])
                    taken = taken || (decisions[other].Prop == d.Prop && d.Prop != "ADR.STREET");
                if (!taken)
                    d.Params = current;
            }
            groups[d.Params].push_back(i);
        }
        for (auto& group : groups) {
            const std::vector<size_t>& columns = group.second;
            bool street = false;
            for (size_t c : columns) {
                TDecision& d = decisions[c];
                if (d.Prop != "ADR.STREET" && d.Prop != "ADR")
                    continue;
                if (FMeanings[c].Exact)
                    continue;
                // A free-form address is the street (never the post-office box); a further one in the
                // same group is a further street line.
                d.Prop = street ? "ADR.STREET2" : "ADR.STREET";
                street = true;
            }
        }
    }

    // Whether a column other than `column` is a part of an address (a street, a city; not a free-form
    // address).
    bool HasAddressPartBesides(const std::vector<TDecision>& decisions, size_t column) const
    {
        for (size_t i = 0; i < decisions.size(); ++i)
            if (i != column && BaseOf(decisions[i].Prop) == "ADR" && !FMeanings[i].Weak && !FMeanings[i].Exact)
                return true;
        return false;
    }

    // Whether a column other than `column` names a person: a display name or a part of the name.
    bool HasPersonBesides(const std::vector<TDecision>& decisions, size_t column) const
    {
        for (size_t i = 0; i < decisions.size(); ++i)
            if (i != column && decisions[i].Enabled && FMeanings[i].WithParts != "ORG" &&
                (decisions[i].Prop == "FN" || decisions[i].Prop.rfind("N.", 0) == 0 || decisions[i].Prop == "N"))
                return true;
        return false;
    }

    // The value column a companion at `column` qualifies: a numbered companion ("Тип телефона 2") the
    // value of its number; else the nearest column before it that is no companion itself, else the
    // nearest after it, when that column holds a property told apart by TYPE (the companion's own
    // property, when its header names one), else the nearest column of the property it names; -1
    // for none.
    int32_t ValueBeside(const std::vector<TDecision>& decisions, size_t column) const
    {
        const TColumnMeaning& companion = FMeanings[column];
        auto fits = [&](size_t i) {
            const TDecision& d = decisions[i];
            const std::string base = BaseOf(d.Prop);
            return d.Enabled && !d.Label && TakesCompanion(base) && (companion.Custom || base == companion.Property);
        };
        if (companion.Number > 0)
            for (size_t i = 0; i < decisions.size(); ++i)
                if (FMeanings[i].Companion.empty() && FMeanings[i].Number == companion.Number && fits(i))
                    return static_cast<int32_t>(i);
        for (int step : {-1, 1}) {
            int64_t i = static_cast<int64_t>(column) + step;
            while (i >= 0 && static_cast<size_t>(i) < decisions.size() && !FMeanings[static_cast<size_t>(i)].Companion.empty())
                i += step;
            if (i >= 0 && static_cast<size_t>(i) < decisions.size() && fits(static_cast<size_t>(i)))
                return static_cast<int32_t>(i);
        }
        // A companion that names its property ("phone_number_type") qualifies the nearest column of
        // that property, when other columns stand between them.
        if (companion.Custom)
            return -1;
        int32_t nearest = -1;
        for (size_t i = 0; i < decisions.size(); ++i) {
            if (!FMeanings[i].Companion.empty() || !fits(i))
                continue;
            const size_t distance = i < column ? column - i : i - column;
            if (nearest < 0 || distance < (static_cast<size_t>(nearest) < column ? column - static_cast<size_t>(nearest)
                                                                                 : static_cast<size_t>(nearest) - column))
                nearest = static_cast<int32_t>(i);
        }
        return nearest;
    }

    // Companion columns give the TYPE of the value beside them ("Тип телефона": work, mobile) or its
    // PREF (a main-flag "is_main_phone_number": true), read from their cells as label columns are;
    // they are no values of their own (off, before the table is joined). A value takes two such
    // columns at most (a type and a main flag).
    std::vector<std::pair<size_t, size_t>> FindCompanions(std::vector<TDecision>& decisions)
    {
        std::vector<std::pair<size_t, size_t>> pairs;
        std::vector<int> taken(decisions.size(), 0);
        for (size_t i = 0; i < decisions.size(); ++i) {
            if (FMeanings[i].Companion.empty() || FMeanings[i].Exact)
                continue;
            const int32_t value = ValueBeside(decisions, i);
            if (value < 0)
                continue;
            const size_t v = static_cast<size_t>(value);
            if (taken[v] < 2 && !TypeFrom(FHeaders, static_cast<int32_t>(i)).empty() &&
                decisions[v].Params.find("={") == std::string::npos) {
                ++taken[v];
                pairs.emplace_back(i, v);
            }
            decisions[i] = Off(FHeaders[i], true);
        }
        return pairs;
    }

    // The companions' parameters on their values; every column of an address takes its companion.
    void JoinCompanions(std::vector<TDecision>& decisions, const std::vector<std::pair<size_t, size_t>>& pairs)
    {
        for (const auto& [companion, v] : pairs) {
            const std::string source = TypeFrom(FHeaders, static_cast<int32_t>(companion));
            const bool address = BaseOf(decisions[v].Prop) == "ADR";
            const std::string params = decisions[v].Params;
            for (size_t k = 0; k < decisions.size(); ++k) {
                TDecision& d = decisions[k];
                if (k != v && (!address || BaseOf(d.Prop) != "ADR" || d.Params != params))
                    continue;
                // A telephone's default TYPE=CELL yields to the type its companion names.
                std::string own;
                const bool cellByDefault = d.Prop == "TEL" && !FMeanings[k].Typed && !FMeanings[k].Exact &&
                                           FMeanings[k].Params.find("TYPE=") == std::string::npos;
                for (string_view param : SplitParams(d.Params))
                    if (!(cellByDefault && FMeanings[companion].Companion == "TYPE" && param == "TYPE=CELL")) {
                        if (!own.empty())
                            own.push_back(';');
                        own.append(param);
                    }
                d.Params = own.empty() ? source : own + ";" + source;
            }
        }
    }

    // A full-name column also fills N where its order is certain: a ФИО column by definition, any
    // other display-name column when its value holds a patronymic (decided per value by the writer).
    void AddNameRows(std::vector<TDecision>& decisions)
    {
        bool names = false, fn = false;
        for (const TDecision& d : decisions) {
            names = names || IsNamePart(d.Prop) || d.Prop == "N" || d.Prop == "N.FULL";
            fn = fn || d.Prop == "FN";
        }
        if (names)
            return;
        for (TDecision& d : decisions) {
            if (IsOrderedName(d.Prop)) {
                if (!fn) {
                    d.Second = d.Prop;
                    d.Prop = "FN";
                    fn = true;
                }
                return;
            }
        }
        for (size_t i = 0; i < decisions.size(); ++i)
            if (decisions[i].Prop == "FN" && decisions[i].Enabled && !FMeanings[i].Exact) {
                decisions[i].Second = "N.FULL";
                return;
            }
    }

    TDecision DecideNumbered(const std::string& header, const TNumbered& n)
    {
        const auto label = FGoogleLabels.find(n.Group + n.Number);
        const std::string type = TypeFrom(FHeaders, label == FGoogleLabels.end() ? -1 : label->second);
        for (size_t from = 0; const TGoogleFieldRow* row = GoogleField(n, from);
             from = static_cast<size_t>(row - kGoogleFieldRows.data()) + 1) {
            switch (row->Use) {
            case gfLabel: return Off(header, true);
            case gfValue:
                if (*row->Property)
                    return Prop(row->Property, type);
                // A custom property with its label.
                return Prop(BuildCustomXName(n.GroupText), type.empty() ? std::string() : "X-LABEL" + type.substr(4));
            case gfWhole: return Prop(FGoogleAddressParts.count(n.Group + n.Number) ? row->Property : row->Alone, type);
            case gfPart:
                if (const char* component = AddressComponent(n.Field))
                    return Prop(component, type);
                break;
            case gfPlain: return Prop(row->Property);
            }
        }
        return Prop(BuildCustomXName(header));
    }

    TSimpleMapping ProposeSimple(const std::vector<TDecision>& decisions, TContactLayout layout) const
    {
        TSimpleMapping mapping{};
        for (size_t f = 0; f < SimpleFieldCount; ++f) {
            TStringArray keywords;
            for (const std::string& keyword : SimpleFieldKeywords(static_cast<TSimpleField>(f)))
                keywords.push_back(NormalizeHeader(keyword));
            mapping[f] = -1;
            for (size_t i = 0; i < FNorm.size() && mapping[f] < 0; ++i) {
                if (decisions[i].Label)
                    continue;
                for (const std::string& keyword : keywords)
                    if (FNorm[i].find(keyword) != std::string::npos) {
                        mapping[f] = static_cast<int32_t>(i);
                        break;
                    }
            }
        }
        if (layout == clNone)
            return mapping;
        // A recognised layout: the value columns its rows chose, a mobile number first, a fax last.
        for (size_t f = 0; f < SimpleFieldCount; ++f) {
            const std::string_view property = SimpleFieldProperty(static_cast<TSimpleField>(f));
            int32_t best = -1, bestRank = 3;
            for (size_t i = 0; i < decisions.size(); ++i) {
                const TDecision& d = decisions[i];
                if (!d.Enabled || d.Prop != property)
                    continue;
                int32_t rank = 1;
                if (f == sfTel)
                    rank = d.Params == "TYPE=CELL" ? 0 : d.Params.find("FAX") != std::string::npos ? 2 : 1;
                if (rank < bestRank) {
                    best = static_cast<int32_t>(i);
                    bestRank = rank;
                }
            }
            if (best >= 0)
                mapping[f] = best;
        }
        return mapping;
    }
};

// The proposal for a full vCard table: one row per column read from its header, and the Simple
// selectors of SuggestSimpleMapping. Layout clNone and no rows when the headers are not a full table's.
TMappingProposal ProposeFullTable(const TStringArray& headers)
{
    TMappingProposal proposal;
    const std::vector<TVcfFullMapping> mappings = FullLayoutMappings(headers);
    if (mappings.empty())
        return proposal;
    proposal.Layout = clVcfFullTable;
    proposal.UsePro = true;
    for (size_t i = 0; i < headers.size(); ++i)
        proposal.ProRows.push_back({"1", headers[i], mappings[i].PropName, mappings[i].PropParams});
    proposal.Simple = SuggestSimpleMapping(headers);
    proposal.RecognisedText = RecognisedText(clVcfFullTable);
    return proposal;
}

}  // namespace

TMappingProposal ProposeMapping(const TStringArray& headers)
{
    TMappingProposal full = ProposeFullTable(headers);
    if (full.UsePro)
        return full;
    return TProposer(headers).Run();
}

TStringArray ColumnsLeftOut(const TStringArray& headers, const TVcfMapArray& items)
{
    std::vector<bool> used(headers.size(), false);
    for (const TVcfMapItem& item : items) {
        if (!item.Enabled)
            continue;
        for (int32_t column : {item.ColumnIndex, item.ParamColumn, item.TypeColumn})
            if (column >= 0 && static_cast<size_t>(column) < used.size())
                used[static_cast<size_t>(column)] = true;
    }
    TStringArray left;
    for (size_t i = 0; i < headers.size(); ++i)
        if (!used[i] && !IsBlankText(headers[i]))
            left.push_back(headers[i]);
    return left;
}

std::string LeftOutWarning(const TStringArray& headers, const TVcfMapArray& items)
{
    const TStringArray left = ColumnsLeftOut(headers, items);
    if (left.empty())
        return {};
    // A very wide table names its first columns and counts the rest.
    constexpr size_t kNamed = 30;
    std::string text = "Колонки не перенесены в VCF: ";
    for (size_t i = 0; i < left.size() && i < kNamed; ++i)
        text += (i > 0 ? ", " : "") + left[i];
    if (left.size() > kNamed)
        text += " и ещё " + std::to_string(left.size() - kNamed);
    return text;
}
