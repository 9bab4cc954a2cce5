#include "core/tables/import_layouts.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ascii_case.h"
#include "base/text.h"
#include "contacts/full_column.h"
#include "contacts/proposal.h"
#include "contacts/vocabulary.h"
#include "core/named_contacts.h"
#include "core/vcard_in/vcf_cards.h"
#include "core/vcard_in/vcf_file_text.h"
#include "core/vcard_in/vcf_full_column.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/vcard_out/vcf_writer.h"

namespace {

// The label a value of some TYPE values gets in a type cell of Google's layout ("Phone 1 - Type"):
// the words of Google's own export. Types lists the TYPE values as a set, sorted; "" for any property.
struct TLabelWord {
    std::string_view Property;
    std::string_view Types;
    std::string_view Word;
};
constexpr TLabelWord kGoogleLabels[] = {
    {"TEL", "FAX,WORK", "Work Fax"}, {"TEL", "FAX,HOME", "Home Fax"}, {"TEL", "FAX", "Other Fax"},
    {"TEL", "CELL", "Mobile"},       {"TEL", "PAGER", "Pager"},       {"TEL", "", "Main"},
    {"", "WORK", "Work"},            {"", "HOME", "Home"},
};

struct TImportLayout {
    TVcfTableLayout Layout;
    std::string_view Title;    // in warnings
    const char* Headers;       // the program's header row, comma-separated
    std::string_view Joiner;   // values of one label in one cell ("" when a cell holds one value)
    std::string_view CategoriesJoiner;
    std::string_view CategoriesFirst;  // what the categories cell starts with
    bool YearlessDates;                // a date without a year (--03-08) is a date there
};

// clang-format off
const TImportLayout kLayouts[] = {
// Google Contacts' "Google CSV" export and import (Google Contacts Help, "Import contacts"; the header
// row of its export): numbered Type / Value pairs, several values of one label in one cell joined by
// " ::: ", groups in Group Membership after "* myContacts".
{TVcfTableLayout::Google, "Google",
    "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,"
    "Family Name Yomi,Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,"
    "Location,Billing Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,Subject,"
    "Notes,Language,Photo,Group Membership,"
    "E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,E-mail 2 - Value,E-mail 3 - Type,E-mail 3 - Value,"
    "Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Phone 3 - Type,Phone 3 - Value,"
    "Phone 4 - Type,Phone 4 - Value,"
    "Address 1 - Type,Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - PO Box,"
    "Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address,"
    "Address 2 - Type,Address 2 - Formatted,Address 2 - Street,Address 2 - City,Address 2 - PO Box,"
    "Address 2 - Region,Address 2 - Postal Code,Address 2 - Country,Address 2 - Extended Address,"
    "Organization 1 - Type,Organization 1 - Name,Organization 1 - Yomi Name,Organization 1 - Title,"
    "Organization 1 - Department,Organization 1 - Symbol,Organization 1 - Location,"
    "Organization 1 - Job Description,"
    "Website 1 - Type,Website 1 - Value,Website 2 - Type,Website 2 - Value",
    " ::: ", " ::: ", "* myContacts", true},
// Outlook's CSV import (Microsoft Support, "Create or edit .csv files to import into Outlook": the
// header row of its sample file), with Categories, which Outlook's own export adds; categories
// separated by ';' as Outlook writes them.
{TVcfTableLayout::Outlook, "Outlook",
    "First Name,Middle Name,Last Name,Title,Suffix,Nickname,Given Yomi,Surname Yomi,E-mail Address,"
    "E-mail 2 Address,E-mail 3 Address,Home Phone,Home Phone 2,Business Phone,Business Phone 2,"
    "Mobile Phone,Car Phone,Other Phone,Primary Phone,Pager,Business Fax,Home Fax,Other Fax,"
    "Company Main Phone,Callback,Radio Phone,Telex,TTY/TDD Phone,IMAddress,Job Title,Department,Company,"
    "Office Location,Manager's Name,Assistant's Name,Assistant's Phone,Company Yomi,Business Street,"
    "Business City,Business State,Business Postal Code,Business Country/Region,Home Street,Home City,"
    "Home State,Home Postal Code,Home Country/Region,Other Street,Other City,Other State,"
    "Other Postal Code,Other Country/Region,Personal Web Page,Spouse,Schools,Hobby,Location,Web Page,"
    "Birthday,Anniversary,Notes,Categories",
    "", ";", "", false},
// Thunderbird's address book export and import (Mozilla Support, "Import contacts"; the header row of
// its CSV export).
{TVcfTableLayout::Thunderbird, "Thunderbird",
    "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
    "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
    "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,"
    "Work Country,Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,"
    "Birth Day,Custom 1,Custom 2,Custom 3,Custom 4,Notes",
    "", "", "", true},
};
// clang-format on

const TImportLayout& LayoutOf(TVcfTableLayout layout) {
    for (const TImportLayout& row : kLayouts)
        if (row.Layout == layout) return row;
    return kLayouts[0];
}

// The TYPE values that say nothing a column tells apart.
bool IsSoftType(std::string_view type) {
    return AsciiEqualsIgnoreCase(type, "PREF") || AsciiEqualsIgnoreCase(type, "VOICE") ||
           AsciiEqualsIgnoreCase(type, "INTERNET") || AsciiEqualsIgnoreCase(type, "X400");
}

// A column whose values are no numbers to call or write to as any other: fax, pager.
bool IsOnlyFor(const TStringArray& hardTypes) {
    for (const std::string& type : hardTypes)
        if (type == "FAX" || type == "PAGER") return true;
    return false;
}

// TYPE values as a set: upper case, sorted, the soft ones apart.
struct TTypeSet {
    TStringArray Hard;
    bool Pref = false;
};
TTypeSet TypeSetOf(const TStringArray& types) {
    TTypeSet set;
    for (const std::string& type : types) {
        // A TYPE value the vocabulary has no name for tells no column apart either.
        if (AsciiEqualsIgnoreCase(type, "PREF")) set.Pref = true;
        else if (!IsSoftType(type) && !TypeTitle(AsciiUpper(type)).empty()) set.Hard.push_back(AsciiUpper(type));
    }
    std::sort(set.Hard.begin(), set.Hard.end());
    set.Hard.erase(std::unique(set.Hard.begin(), set.Hard.end()), set.Hard.end());
    return set;
}

std::string Joined(const TStringArray& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// What a column holds, as the vocabulary reads its header.
struct TColumn {
    std::string Property;   // "" for a column nothing is written to (a type cell, Organization Type)
    std::string Component;  // N.GIVEN -> GIVEN
    TTypeSet Types;
    std::string OtherParams;  // X-SERVICE-TYPE=AIM: only a value of that kind goes there
    int32_t TypeColumn = -1;  // the cell that holds the value's label (Google's "Phone 1 - Type")
};

// The structured properties' components in the order of their values.
constexpr std::string_view kNParts[] = {"FAMILY", "GIVEN", "ADDITIONAL", "PREFIX", "SUFFIX"};
constexpr std::string_view kAdrParts[] = {"POBOX", "EXTENDED", "STREET", "LOCALITY", "REGION", "CODE", "COUNTRY"};

// One value of a card.
struct TValue {
    TVcfValueKind Kind;
    TStringArray Parts;  // the components of N, ADR, ORG; else the one text
    TTypeSet Types;
};

// A date as NormalizeVcfDate gives it: yyyy-mm-dd, --mm-dd, or any other text.
enum class TDateKind { Full, Yearless, Other };
TDateKind DateKindOf(std::string_view date) {
    auto digits = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i)
            if (date[i] < '0' || date[i] > '9') return false;
        return true;
    };
    if (date.size() == 10 && digits(0, 4) && date[4] == '-' && digits(5, 2) && date[7] == '-' && digits(8, 2))
        return TDateKind::Full;
    if (date.size() == 7 && date.substr(0, 2) == "--" && digits(2, 2) && date[4] == '-' && digits(5, 2))
        return TDateKind::Yearless;
    return TDateKind::Other;
}

// What names a card: its name from the name parts, its organisation.
struct TCardNames {
    std::string Name;
    std::string Organisation;
};

// The columns of a layout and how a card's values are put in them.
class TLayoutWriter {
public:
    explicit TLayoutWriter(const TImportLayout& layout) : layout_(layout) {
        std::string_view all(layout.Headers);
        while (!all.empty()) {
            const size_t comma = all.find(',');
            headers_.emplace_back(all.substr(0, comma));
            all.remove_prefix(comma == std::string_view::npos ? all.size() : comma + 1);
        }
        columns_.resize(headers_.size());
        const TMappingProposal proposal = ProposeMapping(headers_);
        for (const TVcfMapItem& item : BuildProMapItems(headers_, proposal.ProRows)) {
            if (item.ColumnIndex < 0 || static_cast<size_t>(item.ColumnIndex) >= columns_.size()) continue;
            TColumn& column = columns_[static_cast<size_t>(item.ColumnIndex)];
            const size_t dot = item.PropName.find('.');
            column.Property = item.PropName.substr(0, dot);
            if (dot != std::string::npos) column.Component = item.PropName.substr(dot + 1);
            TStringArray types;
            for (std::string_view param : SplitOutsideQuotes(item.PropParams, ';')) {
                param = TrimView(param);
                if (param.empty()) continue;
                if (param.size() > 5 && AsciiEqualsIgnoreCase(param.substr(0, 5), "TYPE=")) AddKindTypes(types, param.substr(5));
                else column.OtherParams += (column.OtherParams.empty() ? "" : ";") + std::string(param);
            }
            column.Types = TypeSetOf(types);
            if (item.ParamColumn >= 0 && AsciiEqualsIgnoreCase(item.ParamName, "TYPE")) column.TypeColumn = item.ParamColumn;
            if (column.Property == "NOTE") notes_ = item.ColumnIndex;
        }
        // The columns of one address: from a street column, those of the same TYPE and type cell.
        for (size_t c = 0; c < columns_.size(); ++c) {
            const TColumn& first = columns_[c];
            if (first.Property != "ADR" || first.Component != "STREET") continue;
            std::vector<size_t>& members = addresses_.emplace_back(1, c);
            for (size_t m = 0; m < columns_.size(); ++m) {
                const TColumn& other = columns_[m];
                if (m == c || other.Property != "ADR" || other.TypeColumn != first.TypeColumn ||
                    other.Types.Hard != first.Types.Hard || other.Types.Pref != first.Types.Pref)
                    continue;
                if (first.TypeColumn < 0 && other.Component == "STREET") continue;
                members.push_back(m);
            }
        }
    }

    const TStringArray& Headers() const { return headers_; }
    std::string_view Title() const { return layout_.Title; }

    // The row of a card's values; false when the card holds none.
    bool Row(std::vector<TValue>& values, TStringArray& row) const {
        row.assign(headers_.size(), std::string());
        if (values.empty()) return false;
        std::vector<std::string> notes;
        // Without a preferred value of a property, its first value is the one a "Primary" column takes.
        std::unordered_set<std::string> preferred, seen;
        for (const TValue& value : values)
            if (value.Types.Pref) preferred.insert(value.Kind.Property);
        for (TValue& value : values)
            if (!preferred.count(value.Kind.Property) && seen.insert(value.Kind.Property).second) value.Types.Pref = true;
        // Notes of the card come first, so a note's place does not depend on the other values.
        const auto isNote = [](const TValue& v) { return v.Kind.Property == "NOTE"; };
        std::stable_partition(values.begin(), values.end(), isNote);
        const TCardNames names{NameOf(values), OrganisationOf(values)};
        for (TValue& value : values) Place(value, row, notes, names);
        if (!notes.empty()) {
            if (notes_ < 0) return true;
            std::string& cell = row[static_cast<size_t>(notes_)];
            for (const std::string& line : notes) cell += (cell.empty() ? "" : "\n") + line;
        }
        return true;
    }

private:
    // How well a column fits a value of these types; < 0 when it does not.
    static int Fit(const TColumn& column, const TTypeSet& types) {
        int score;
        if (column.TypeColumn >= 0) score = 2;
        else if (column.Types.Hard == types.Hard) score = 4;
        else if (column.Types.Hard.empty()) score = 1;
        else if (std::includes(types.Hard.begin(), types.Hard.end(), column.Types.Hard.begin(), column.Types.Hard.end()))
            score = 3;
        else if (types.Hard.empty() && !IsOnlyFor(column.Types.Hard)) score = 0;  // a program without such a column
        else return -1;
        return score * 2 + (column.Types.Pref == types.Pref ? 1 : 0);
    }

    // The word a type cell holds for a value: Google's label words, the value's own label, else the
    // Russian name of its first TYPE value; "* " in front of a preferred one.
    std::string LabelWord(const TValue& value) const {
        std::string word;
        if (!value.Kind.Label.empty()) {
            // The iPhone's own labels are written _$!<HomePage>!$_.
            std::string_view label = value.Kind.Label;
            if (label.size() > 8 && label.substr(0, 4) == "_$!<" && label.substr(label.size() - 4) == ">!$_")
                label = label.substr(4, label.size() - 8);
            word = label;
        }
        else {
            const std::string types = Joined(value.Types.Hard, ",");
            for (const TLabelWord& label : kGoogleLabels) {
                if (!label.Property.empty() && label.Property != value.Kind.Property) continue;
                if (label.Types == types && !(label.Types.empty() && !ExplicitPref(value))) {
                    word = label.Word;
                    break;
                }
            }
            if (word.empty() && !value.Types.Hard.empty()) {
                const std::string_view title = TypeTitle(value.Types.Hard[0]);
                word = title.empty() ? value.Types.Hard[0] : std::string(title);
            }
            if (word.empty()) word = "Other";
        }
        if (ExplicitPref(value) && word != "Main") word = "* " + word;
        return word;
    }

    static bool ExplicitPref(const TValue& value) {
        for (const std::string& type : value.Kind.Types)
            if (AsciiEqualsIgnoreCase(type, "PREF")) return true;
        return false;
    }

    // Whether the column takes a value of this kind: its property, component and other parameters.
    static bool Takes(const TColumn& column, std::string_view property, std::string_view component, const TValue& value) {
        if (column.Property != property || column.Component != component) return false;
        if (column.OtherParams.empty()) return true;
        return AsciiEqualsIgnoreCase(column.OtherParams, value.Kind.Params);
    }

    // Puts one text in the best free column of its kind (or the cell of its label, joined); false when
    // there is none.
    bool PlaceText(std::string_view property, std::string_view component, const TValue& value, const std::string& text,
                   TStringArray& row) const {
        int best = -1;
        size_t at = 0;
        const std::string label = LabelWord(value);
        for (size_t c = 0; c < columns_.size(); ++c) {
            const TColumn& column = columns_[c];
            if (!Takes(column, property, component, value)) continue;
            int fit = Fit(column, value.Types);
            if (fit < 0) continue;
            if (!row[c].empty()) {
                // A cell of the same label takes one more value where the layout joins them.
                if (layout_.Joiner.empty() || column.TypeColumn < 0 || row[static_cast<size_t>(column.TypeColumn)] != label)
                    continue;
                fit += 8;
            } else if (column.TypeColumn >= 0 && !row[static_cast<size_t>(column.TypeColumn)].empty() &&
                       row[static_cast<size_t>(column.TypeColumn)] != label) {
                continue;  // a pair taken by a value of another label
            }
            if (fit > best) {
                best = fit;
                at = c;
            }
        }
        if (best < 0) return false;
        std::string& cell = row[at];
        if (!cell.empty()) cell += layout_.Joiner;
        cell += text;
        if (columns_[at].TypeColumn >= 0) row[static_cast<size_t>(columns_[at].TypeColumn)] = label;
        return true;
    }

    // An address: the columns of one address (one TYPE, or one Google pair) take all its parts, the
    // extended address going to the street where there is no column of its own.
    bool PlaceAddress(const TValue& value, TStringArray& row) const {
        int best = -1;
        const std::vector<size_t>* found = nullptr;
        const std::string label = LabelWord(value);
        for (const std::vector<size_t>& members : addresses_) {
            const TColumn& first = columns_[members[0]];
            const int fit = Fit(first, value.Types);
            if (fit < 0 || fit <= best) continue;
            if (first.TypeColumn >= 0 && !row[static_cast<size_t>(first.TypeColumn)].empty() &&
                row[static_cast<size_t>(first.TypeColumn)] != label)
                continue;
            bool free = true;
            for (size_t m : members) free = free && row[m].empty();
            if (!free) continue;
            best = fit;
            found = &members;
        }
        if (found == nullptr) return false;
        const std::vector<size_t>& bestColumns = *found;
        auto columnOf = [&](std::string_view component) -> std::string* {
            for (size_t m : bestColumns)
                if (columns_[m].Component == component) return &row[m];
            return nullptr;
        };
        // The street before the extended address, which may share its cell.
        for (const size_t p : {0u, 2u, 1u, 3u, 4u, 5u, 6u}) {
            if (p >= value.Parts.size() || value.Parts[p].empty()) continue;
            std::string* cell = columnOf(kAdrParts[p]);
            if (cell == nullptr && kAdrParts[p] == "EXTENDED") cell = columnOf("STREET2");
            if (cell == nullptr) cell = columnOf("STREET");
            if (cell == nullptr) continue;
            if (!cell->empty()) *cell += "\n";
            *cell += value.Parts[p];
        }
        if (!bestColumns.empty() && columns_[bestColumns[0]].TypeColumn >= 0)
            row[static_cast<size_t>(columns_[bestColumns[0]].TypeColumn)] = label;
        return true;
    }

    bool HasColumn(std::string_view property, std::string_view component = {}) const {
        for (const TColumn& column : columns_)
            if (column.Property == property && column.Component == component) return true;
        return false;
    }

    static void Note(std::vector<std::string>& notes, const TValue& value, int32_t component, std::string_view text) {
        notes.push_back(FullColumnHeader(TVcfFullColumn{value.Kind, component, 1}) + ": " + std::string(text));
    }

    // "prefix given additional family suffix", as a card without FN is named from its N.
    static std::string NameOf(const std::vector<TValue>& values) {
        for (const TValue& value : values) {
            if (value.Kind.Property != "N") continue;
            TStringArray order;
            for (size_t p : {3u, 1u, 2u, 0u, 4u})
                if (p < value.Parts.size()) order.push_back(value.Parts[p]);
            return Joined(order, " ");
        }
        return {};
    }

    static std::string OrganisationOf(const std::vector<TValue>& values) {
        for (const TValue& value : values)
            if (value.Kind.Property == "ORG") return value.Parts[0];
        return {};
    }

    void Place(const TValue& value, TStringArray& row, std::vector<std::string>& notes, const TCardNames& names) const {
        const std::string& property = value.Kind.Property;
        if (property == "N") {
            for (size_t p = 0; p < value.Parts.size() && p < std::size(kNParts); ++p)
                if (!value.Parts[p].empty() && !PlaceText("N", kNParts[p], value, value.Parts[p], row))
                    Note(notes, value, static_cast<int32_t>(p), value.Parts[p]);
            return;
        }
        if (property == "ADR") {
            if (!PlaceAddress(value, row))
                for (size_t p = 0; p < value.Parts.size(); ++p)
                    if (!value.Parts[p].empty()) Note(notes, value, static_cast<int32_t>(p), value.Parts[p]);
            return;
        }
        if (property == "ORG") {
            for (size_t p = 0; p < value.Parts.size(); ++p) {
                if (value.Parts[p].empty()) continue;
                if (!PlaceText(p == 0 ? "ORG" : "X-DEPARTMENT", "", value, value.Parts[p], row))
                    Note(notes, value, static_cast<int32_t>(p), value.Parts[p]);
            }
            return;
        }
        const std::string& text = value.Parts[0];
        if (property == "FN" && !HasColumn("FN")) {
            // A program without a display-name column names the contact from the name parts.
            // A card of an organisation alone is named from its company column.
            if (names.Name.empty() && text == names.Organisation) return;
            if (names.Name.empty() && PlaceText("N", "GIVEN", value, text, row)) return;
            if (names.Name != text) Note(notes, value, -1, text);
            return;
        }
        if (property == "BDAY" || property == "ANNIVERSARY") {
            const std::string date = NormalizeVcfDate(text);
            const TDateKind kind = DateKindOf(date);
            if (kind == TDateKind::Full || (kind == TDateKind::Yearless && layout_.YearlessDates)) {
                if (PlaceText(property, "", value, date, row)) return;
                if (HasColumn(property, "DAY")) {
                    // Month and day as numbers, as Thunderbird writes them: 3, not 03.
                    auto number = [](std::string_view digits) {
                        return std::string(digits.substr(digits[0] == '0' ? 1 : 0));
                    };
                    if (kind == TDateKind::Full) PlaceText(property, "YEAR", value, date.substr(0, 4), row);
                    PlaceText(property, "MONTH", value, number(std::string_view(date).substr(date.size() - 5, 2)), row);
                    PlaceText(property, "DAY", value, number(std::string_view(date).substr(date.size() - 2)), row);
                    return;
                }
            } else if (kind == TDateKind::Other && PlaceText(property, "", value, text, row)) {
                return;
            }
            Note(notes, value, -1, text);
            return;
        }
        if (property == "CATEGORIES" && !layout_.CategoriesJoiner.empty()) {
            for (size_t c = 0; c < columns_.size(); ++c) {
                if (columns_[c].Property != "CATEGORIES") continue;
                std::string& cell = row[c];
                if (cell.empty()) cell = layout_.CategoriesFirst;
                TStringArray list = SplitList(text);
                for (const std::string& item : list) cell += (cell.empty() ? "" : std::string(layout_.CategoriesJoiner)) + item;
                return;
            }
        }
        if (property == "NOTE" && notes_ >= 0) {
            std::string& cell = row[static_cast<size_t>(notes_)];
            cell += (cell.empty() ? "" : "\n") + text;
            return;
        }
        if (!PlaceText(property, "", value, text, row)) Note(notes, value, -1, text);
    }

    // A CATEGORIES value's items: split at commas, as the card lists them.
    static TStringArray SplitList(const std::string& text) {
        TStringArray items;
        std::string_view rest(text);
        while (true) {
            const size_t comma = rest.find(',');
            const std::string_view item = TrimView(rest.substr(0, comma));
            if (!item.empty()) items.emplace_back(item);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        return items;
    }

    const TImportLayout& layout_;
    TStringArray headers_;
    std::vector<TColumn> columns_;
    std::vector<std::vector<size_t>> addresses_;  // the columns of each address, its street first
    int32_t notes_ = -1;
};

// Whether a line holds inline binary data (a base64 photo, logo, sound or key).
bool IsInlineData(const TVcfContentLine& line) {
    const std::string params = AsciiUpper(line.Params);
    if (params.find("ENCODING=B") != std::string::npos || params.find("BASE64") != std::string::npos) return true;
    return line.Value.size() > 5 && AsciiEqualsIgnoreCase(line.Value.substr(0, 5), "data:");
}

// Reads cards into layout rows; rows go out in the order their cards begin (an embedded card's row
// after the card around it), each as soon as the outermost card around it has ended.
class TLayoutRows : public TVcfCardVisitor {
public:
    TLayoutRows(const TLayoutWriter& writer, TVcfRowSink* sink, size_t maxRows)
        : writer_(writer), sink_(sink), maxRows_(maxRows) {}

    size_t RowCount() const { return rows_; }
    const TNamedContacts& Inline() const { return inline_; }

    void BeginCard() override {
        open_.emplace_back();
        open_.back().Number = ++begun_;
    }
    void EndCard() override { Close(); }
    void Property(const TVcfContentLine& line) override {
        if (open_.empty()) return;
        TCardLines& card = open_.back();
        card.Lines.push_back({std::string(line.Group), std::string(line.Name), std::string(line.Params),
                              std::string(line.Value), IsInlineData(line)});
    }
    // Cards cut off by the end of the file.
    void Finish() {
        while (!open_.empty()) Close();
    }

private:
    struct TLine {
        std::string Group, Name, Params, Value;
        bool Inline;
    };
    struct TCardLines {
        uint64_t Number = 0;
        std::vector<TLine> Lines;
    };

    void Close() {
        TCardLines card = std::move(open_.back());
        open_.pop_back();
        std::vector<TValue> values;
        std::string name;
        bool inlineData = false;
        std::unordered_map<std::string, std::string> labels;  // of each group, by the group's name
        for (const TLine& line : card.Lines)
            if (line.Name == "X-ABLABEL" && !line.Group.empty()) labels[AsciiUpper(line.Group)] = UnescapeVcfValue(line.Value);
        for (const TLine& line : card.Lines) {
            if (line.Name == "X-ABLABEL" && !line.Group.empty()) continue;
            if (line.Inline) {
                inlineData = true;
                continue;
            }
            std::string label;
            if (!line.Group.empty())
                if (const auto found = labels.find(AsciiUpper(line.Group)); found != labels.end()) label = found->second;
            TValue value;
            value.Kind = VcfValueKindOf(line.Name, line.Params, label);
            if (IsStructuredProperty(line.Name)) SplitVcfComponents(line.Value, value.Parts);
            else value.Parts.push_back(UnescapeVcfValue(line.Value));
            bool blank = true;
            for (std::string& part : value.Parts) {
                part = std::string(TrimView(part));
                blank = blank && IsBlankText(part);
            }
            if (blank) continue;
            value.Types = TypeSetOf(value.Kind.Types);
            if (line.Name == "FN" && name.empty()) name = value.Parts[0];
            values.push_back(std::move(value));
        }
        TStringArray row;
        const bool holds = writer_.Row(values, row) || inlineData;
        if (holds) {
            ++rows_;
            if (sink_ != nullptr) {
                THeld& held = held_.emplace_back();
                held.Number = card.Number;
                if (maxRows_ == 0 || emitted_ < maxRows_) held.Row = std::move(row);
                if (inlineData) held.InlineName = name;
                held.Inline = inlineData;
            }
        }
        if (open_.empty()) Emit();
    }

    // The rows held, in the order their cards begin: each is numbered so, and handed out as far as
    // the rows kept go.
    void Emit() {
        std::sort(held_.begin(), held_.end(), [](const THeld& a, const THeld& b) { return a.Number < b.Number; });
        for (THeld& held : held_) {
            ++numbered_;
            if (held.Inline) inline_.Add(static_cast<int64_t>(numbered_), held.InlineName);
            if (maxRows_ > 0 && emitted_ >= maxRows_) continue;
            sink_->Row(held.Row);
            ++emitted_;
        }
        held_.clear();
    }

    const TLayoutWriter& writer_;
    TVcfRowSink* sink_;
    size_t maxRows_;
    std::vector<TCardLines> open_;
    struct THeld {
        uint64_t Number = 0;  // the card's, in the order cards begin
        TStringArray Row;     // empty past the rows kept
        bool Inline = false;  // the card held inline data
        std::string InlineName;
    };
    std::vector<THeld> held_;
    size_t numbered_ = 0;  // rows numbered in the order cards begin
    uint64_t begun_ = 0;
    size_t rows_ = 0;
    size_t emitted_ = 0;  // rows handed to the sink
    TNamedContacts inline_;
};

// Keeps the rows handed to it.
class TKeptRows : public TVcfRowSink {
public:
    explicit TKeptRows(TTableData& table) : table_(table) {}
    void Headers(const TStringArray& headers, size_t) override { table_.Headers = headers; }
    void Row(TStringArray& row) override { table_.Rows.push_back(std::move(row)); }

private:
    TTableData& table_;
};

// The writer of a layout, its columns read from the header row once.
const TLayoutWriter& WriterOf(TVcfTableLayout layout) {
    static const TLayoutWriter google(LayoutOf(TVcfTableLayout::Google));
    static const TLayoutWriter outlook(LayoutOf(TVcfTableLayout::Outlook));
    static const TLayoutWriter thunderbird(LayoutOf(TVcfTableLayout::Thunderbird));
    if (layout == TVcfTableLayout::Outlook) return outlook;
    if (layout == TVcfTableLayout::Thunderbird) return thunderbird;
    return google;
}

TStringArray Stream(const TVcfSource& source, TVcfTableLayout layout, TVcfRowSink& sink, size_t maxRows) {
    const TLayoutWriter& writer = WriterOf(layout);
    TLayoutRows counting(writer, nullptr, 0);
    TLayoutRows rows(writer, &sink, maxRows);
    VisitVcfSource(
        source, counting,
        [&] {
            counting.Finish();
            if (counting.RowCount() > 0) sink.Headers(writer.Headers(), maxRows > 0 ? std::min(maxRows, counting.RowCount()) : counting.RowCount());
        },
        &rows);
    if (counting.RowCount() == 0) return {};
    rows.Finish();
    TStringArray warnings;
    const TNamedContacts& left = rows.Inline();
    if (left.Count() > 0)
        warnings.push_back("Фото и другие вложенные данные не помещаются в таблицу " + std::string(writer.Title()) +
                           " и не перенесены: " + std::to_string(left.Count()) + left.Text());
    return warnings;
}

}  // namespace

char ImportLayoutDelimiter(TVcfTableLayout layout, char otherwise) {
    for (const TImportLayout& row : kLayouts)
        if (row.Layout == layout) return ',';
    return otherwise;
}

const TStringArray& ImportLayoutHeaders(TVcfTableLayout layout) { return WriterOf(layout).Headers(); }

TStringArray StreamImportLayoutFile(const std::string& path, TVcfTableLayout layout, TVcfRowSink& sink) {
    const TVcfFileText file(path);
    return Stream(file.Vcf(), layout, sink, 0);
}

TTableData ReadImportLayoutFile(const std::string& path, TVcfTableLayout layout, size_t maxRows) {
    const TVcfFileText file(path);
    return ReadImportLayoutSource(file.Vcf(), layout, maxRows);
}

TTableData ReadImportLayoutSource(const TVcfSource& source, TVcfTableLayout layout, size_t maxRows) {
    TTableData table;
    TKeptRows kept(table);
    table.Warnings = Stream(source, layout, kept, maxRows);
    return table;
}
