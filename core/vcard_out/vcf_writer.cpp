#include "core/vcard_out/vcf_writer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/errors.h"
#include "base/output_file.h"
#include "base/text.h"
#include "contacts/cell_values.h"
#include "contacts/dates.h"
#include "contacts/full_column.h"
#include "contacts/names.h"
#include "contacts/table_footer.h"
#include "contacts/vocabulary.h"
#include "core/convert.h"
#include "core/csv/csv.h"
#include "core/csv/table_start.h"
#include "core/duplicates.h"
#include "core/input_kind.h"
#include "core/tables/workbook_table.h"
#include "core/text_file.h"
#include "core/vcard_out/card_files.h"
#include "core/vcard_out/vcard_version.h"

namespace {

// One of our own tables of cards, in the property or the full layout.
bool IsOwnTable(const TStringArray& headers) {
    return IsVcardPropertyTable(headers) || !FullLayoutMappings(headers).empty();
}

const char* const kNoData = "В исходной таблице нет данных для конвертации";
const char* const kNoMapping = "Не задан маппинг полей для экспорта в VCF";

// NAME[;PARAMS] of a mapping item: the name trimmed and upper-cased, the parameters trimmed.
std::string LineHead(std::string_view name, std::string_view params) {
    std::string head = AsciiUpper(TrimView(name));
    std::string_view trimmedParams = TrimView(params);
    if (!trimmedParams.empty()) {
        head.push_back(';');
        head.append(trimmedParams);
    }
    return head;
}

std::string_view CellOf(const TStringArray& row, int64_t index) { return GetCell(row, index); }

std::string_view CellOf(const std::vector<std::string_view>& row, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= row.size()) return {};
    return row[static_cast<size_t>(index)];
}

// A cell without white space of any kind at its ends; a cell of white space alone is empty.
template <class Row>
std::string_view CellText(const Row& row, int64_t index) {
    return TrimSpaceView(CellOf(row, index));
}

template <class Row>
std::string DisplayNameOf(const Row& row, const TVcfMapArray& items, int64_t rowIndex) {
    for (const TVcfMapItem& item : items) {
        std::string_view cell = CellText(row, item.ColumnIndex);
        if (!cell.empty()) return std::string(cell);
    }
    for (std::string_view cell : row) {
        std::string_view trimmed = TrimSpaceView(cell);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return "Contact " + std::to_string(rowIndex + 1);
}

// The components of the structured properties, in the order of their value.
int ComponentIndex(std::string_view property, std::string_view component, uint8_t& count) {
    static const std::string_view nameParts[] = {"FAMILY", "GIVEN", "ADDITIONAL", "PREFIX", "SUFFIX"};
    static const std::string_view addressParts[] = {"POBOX", "EXTENDED", "STREET", "LOCALITY", "REGION", "CODE", "COUNTRY"};
    static const std::string_view orgParts[] = {"NAME", "UNIT", "UNIT2", "UNIT3", "UNIT4", "UNIT5", "UNIT6", "UNIT7", "UNIT8", "UNIT9"};
    static const std::string_view dateParts[] = {"YEAR", "MONTH", "DAY"};
    const std::string_view* parts = nullptr;
    if (property == "N") {
        parts = nameParts;
        count = 5;
    } else if (property == "ADR") {
        if (component == "STREET2") component = "STREET";
        parts = addressParts;
        count = 7;
    } else if (property == "ORG") {
        parts = orgParts;
        count = 10;
    } else if (property == "BDAY" || property == "ANNIVERSARY") {
        parts = dateParts;
        count = 3;
    } else {
        return -1;
    }
    for (int i = 0; i < count; ++i)
        if (parts[i] == component) return i;
    return -1;
}

// Google's labels: "* myContacts" is every contact's, the others are joined by " ::: ".
bool IsGoogleLabelList(std::string_view value) {
    return value.find(":::") != std::string_view::npos || AsciiEqualsIgnoreCase(value, "* myContacts");
}

// The values of Google's label list, without "* myContacts" and the mark of Google's own labels.
void AddGoogleLabels(TCard& card, std::string_view value) {
    while (true) {
        const size_t sep = value.find(":::");
        std::string_view part = TrimSpaceView(value.substr(0, sep));
        if (!AsciiEqualsIgnoreCase(part, "* myContacts") && part.size() > 2 && part[0] == '*' && part[1] == ' ')
            part = TrimSpaceView(part.substr(2));   // Google's own labels ("* starred") lose their mark
        if (!part.empty() && !AsciiEqualsIgnoreCase(part, "* myContacts")) card.AddValueView(part);
        if (sep == std::string_view::npos) break;
        value.remove_prefix(sep + 3);
    }
}

// Adds a structured value (N, ADR, ORG) whose components a cell holds separated by ';' (as our own
// tables write them): a component for each part. The cells of a row stay as they are while its
// card is built and written, so the card takes them without a copy.
void AddComponents(TCard& card, std::string_view value) {
    while (true) {
        const size_t semicolon = value.find(';');
        card.AddComponent();
        card.AddValueView(value.substr(0, semicolon));
        if (semicolon == std::string_view::npos) break;
        value.remove_prefix(semicolon + 1);
    }
}

// A one-value property: a text made here (copied into the card), or (AddCellText) a cell of the
// row or a text of the mapping, taken without a copy.
void AddText(TCard& card, std::string_view value) {
    card.AddComponent();
    card.AddValue(value);
}

void AddCellText(TCard& card, std::string_view cell) {
    card.AddComponent();
    card.AddValueView(cell);
}

// A component name may end in ".n", the n-th value of its property in the card (ADR.STREET.2): the
// number is cut off and returned ("" when none).
std::string_view CutOccurrence(std::string_view& component) {
    const size_t dot = component.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == component.size()) return {};
    std::string_view number = component.substr(dot + 1);
    if (number.find_first_not_of("0123456789") != std::string_view::npos) return {};
    component = component.substr(0, dot);
    return number;
}

// A parameter X-ABLABEL=text, the last of the parameter text, is the label of the value: cut off
// and returned.
std::string CutLabel(std::string& params) {
    size_t at = 0;
    while (true) {
        at = AsciiUpper(params).find("X-ABLABEL=", at);
        if (at == std::string::npos) return {};
        if (at == 0 || params[at - 1] == ';') break;
        ++at;
    }
    std::string label(TrimView(std::string_view(params).substr(at + 10)));
    params.resize(at == 0 ? 0 : at - 1);
    return label;
}

}  // namespace

std::string NormalizeVcfDate(std::string_view value) {
    const std::string_view text = TrimView(value);
    // Outlook's "no date": 0/0/00.
    if (!text.empty() && text.find_first_not_of("0./-") == std::string_view::npos && text.find('0') != std::string_view::npos)
        return std::string();
    std::string date = ParseContactDate(text);
    if (date.empty()) return std::string(value);
    return date;
}

std::string TypeFromLabel(std::string_view label) { return LabelType(label); }

// The head of a mapping item, NAME[;PARAMS], as a property's group, name and parameters: the name
// ends at the first ';', the group at the first '.' of the name; the parameters are separated by
// ';' and their values by ',' outside double quotes, each kept as it is written.
TVcfCardWriter::THead TVcfCardWriter::ParseHead(std::string_view text) {
    THead head;
    const size_t nameEnd = text.find(';');
    head.name = std::string(text.substr(0, nameEnd));
    head.dot = head.name.find('.');
    if (nameEnd == std::string_view::npos) return head;
    for (std::string_view piece : SplitOutsideQuotes(text.substr(nameEnd + 1), ';')) {
        TParam& param = head.params.emplace_back();
        const size_t eq = piece.find('=');
        param.name = std::string(piece.substr(0, eq));
        if (eq == std::string_view::npos) continue;
        for (std::string_view value : SplitOutsideQuotes(piece.substr(eq + 1), ',')) param.values.emplace_back(value);
    }
    return head;
}

TVcfCardWriter::TVcfCardWriter(const TVcfMapArray& items, bool joinedValues, bool ownTable)
    : items_(items), joinedValues_(joinedValues), ownTable_(ownTable) {
    std::unordered_map<std::string, int32_t> groupOf;  // property, parameters and their source -> group
    for (const TVcfMapItem& item : items) {
        if (!item.Enabled || IsBlankText(item.PropName)) continue;
        const std::string name = AsciiUpper(TrimView(item.PropName));
        std::string params(TrimView(item.PropParams));
        Item prepared{item.ColumnIndex, THead(), name == "FN", ikPlain, -1, std::string(), false, -1, 0};
        prepared.label = CutLabel(params);
        if (item.ParamColumn >= 0 && !IsBlankText(item.ParamName)) {
            prepared.paramColumn = item.ParamColumn;
            prepared.paramName = std::string(TrimView(item.ParamName));
            prepared.translateType = AsciiEqualsIgnoreCase(TrimView(item.ParamName), "TYPE");
            prepared.typeColumn = item.TypeColumn;
        }
        const size_t dot = name.find('.');
        uint8_t count = 0;
        std::string_view componentName = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
        const std::string_view occurrence = CutOccurrence(componentName);
        const int component =
            dot == std::string::npos ? -1 : ComponentIndex(std::string_view(name).substr(0, dot), componentName, count);
        const std::string_view base = std::string_view(name).substr(0, dot == std::string::npos ? name.size() : dot);
        if (base == "N" && (name == "N.FIO" || name == "N.FULL" || name == "N.FIRSTLAST")) {
            prepared.head.name = "N";
            prepared.kind = ikFullName;
            prepared.familyFirst = name == "N.FIO";
            prepared.givenFirst = name == "N.FIRSTLAST";
            prepared_.push_back(std::move(prepared));
            continue;
        }
        if (component >= 0) {
            const std::string head = LineHead(std::string_view(name).substr(0, dot), params);
            prepared.head = ParseHead(head);
            prepared.kind = ikComponent;
            prepared.component = static_cast<uint8_t>(component);
            const std::string key = head + '\n' + prepared.paramName + '\n' + std::to_string(prepared.paramColumn) +
                                    '\n' + std::to_string(prepared.typeColumn) +
                                    '\n' + std::string(occurrence) + '\n' + prepared.label;
            auto found = groupOf.find(key);
            if (found == groupOf.end()) {
                found = groupOf.emplace(key, static_cast<int32_t>(groups_.size())).first;
                groups_.push_back({prepared_.size(), count, base == "N", {}, base == "BDAY" || base == "ANNIVERSARY"});
                if (base == "N" && nameGroup_ < 0) nameGroup_ = found->second;
            }
            prepared.group = found->second;
            groups_[static_cast<size_t>(found->second)].members.push_back(prepared_.size());
        } else {
            prepared.head = ParseHead(LineHead(item.PropName, params));
            if (name == "BDAY" || name == "ANNIVERSARY") prepared.kind = ikDate;
            else if (name == "CATEGORIES") prepared.kind = ikCategories;
            else if (CellValueKindOf(name)) prepared.kind = ikList;
            else if (name == "N") prepared.kind = ikWholeN;
            else if (name == "ADR" || name == "ORG") prepared.kind = ikStructured;
            if (const std::optional<TCellValueKind> kind = CellValueKindOf(name)) prepared.valueKind = *kind;
            prepared.textList = name == "CATEGORIES" || name == "NICKNAME";
            if (name == "IMPP") {
                // X-SERVICE-TYPE=<service> among the parameters
                const std::string params = AsciiUpper(item.PropParams);
                const size_t at = params.find("X-SERVICE-TYPE=");
                if (at != std::string::npos) {
                    const size_t begin = at + 15;
                    const size_t end = item.PropParams.find(';', begin);
                    prepared.service = std::string(TrimView(std::string_view(item.PropParams).substr(begin, end == std::string::npos ? std::string::npos : end - begin)));
                }
            }
        }
        prepared_.push_back(std::move(prepared));
    }
}

std::vector<int64_t> TVcfCardWriter::DateColumns() const {
    std::vector<int64_t> columns;
    for (const Item& item : prepared_)
        if (item.kind == ikDate) columns.push_back(item.column);
    return columns;
}

namespace {

// Adds the values of a TYPE list read from a cell to the card's last property, as one parameter
// `name`, leaving out those the property has already (a work phone whose type column says work).
void AddTypeValues(TCard& card, std::string_view name, std::string_view type) {
    if (type.empty()) return;
    const TCardProperty property = card.Property(card.PropertyCount() - 1);
    auto has = [&](std::string_view value) {
        for (size_t k = 0; k < property.ParamCount(); ++k) {
            const TCardParam param = property.Param(k);
            if (!AsciiEqualsIgnoreCase(param.Name(), name)) continue;
            for (size_t v = 0; v < param.ValueCount(); ++v)
                if (AsciiEqualsIgnoreCase(param.Value(v), value)) return true;
        }
        return false;
    };
    std::vector<std::string_view> fresh;  // decided before the card grows
    for (std::string_view value : SplitOutsideQuotes(type, ','))
        if (!has(value)) fresh.push_back(value);
    if (fresh.empty()) return;
    card.AddParam(name);
    for (std::string_view value : fresh) card.AddParamValue(value);
}

}  // namespace

template <class Row>
void TVcfCardWriter::AddColumnParam(TCard& card, const Item& item, const Row& row) const {
    if (item.paramColumn < 0) return;
    const std::string_view cell = CellText(row, item.paramColumn);
    if (cell.empty()) return;
    if (item.translateType) {
        AddTypeValues(card, item.paramName, TypeFromLabel(cell));
        return;
    }
    // Any other parameter takes the text, without quotes and control characters, quoted when it
    // holds a separator.
    std::string value;
    for (char c : cell)
        if (c != '"' && static_cast<unsigned char>(c) >= 32 && c != 127) value.push_back(c);
    if (value.empty()) return;
    if (value.find_first_of(";:,") != std::string::npos) {
        value.insert(value.begin(), '"');
        value.push_back('"');
    }
    card.AddParam(item.paramName);
    card.AddParamValue(value);
}

// Adds the item's property with the parameters of its head and of its parameter column; an item
// with a label of its own puts it in the next group item1, item2 … (unless labelGroup is false)
template <class Row>
void TVcfCardWriter::AddProperty(TCard& card, const Item& item, const Row& row, int& labelGroups,
                                 bool labelGroup) const {
    const THead& head = item.head;
    if (labelGroup && !item.label.empty()) {
        card.AddProperty("item" + std::to_string(++labelGroups), head.name);
    } else if (head.dot == std::string::npos) {
        card.AddProperty({}, head.name);
    } else {
        card.AddProperty(std::string_view(head.name).substr(0, head.dot), std::string_view(head.name).substr(head.dot + 1));
    }
    for (const TParam& param : head.params) {
        card.AddParam(param.name);
        for (const std::string& value : param.values) card.AddParamValue(value);
    }
    AddColumnParam(card, item, row);
    if (item.typeColumn < 0) return;
    AddTypeValues(card, "TYPE", TypeFromLabel(TrimView(CellOf(row, item.typeColumn))));
}

// The X-ABLabel property of the group an item with a label of its own is in.
void TVcfCardWriter::AddLabel(TCard& card, const Item& item, int labelGroups) {
    if (item.label.empty()) return;
    card.AddProperty("item" + std::to_string(labelGroups), "X-ABLabel");
    AddCellText(card, item.label);
}

template <class Row>
bool TVcfCardWriter::GroupHasValue(const Group& group, const Row& row) const {
    for (size_t member : group.members)
        if (!CellText(row, prepared_[member].column).empty()) return true;
    return false;
}

template <class Row>
void TVcfCardWriter::AddGroup(TCard& card, const Group& group, const Row& row, int& labelGroups) const {
    const Item& head = prepared_[group.firstItem];
    if (group.isDate) {
        // Year, month and day columns of one date: the first value of each.
        std::string_view parts[3];
        for (size_t member : group.members) {
            const Item& item = prepared_[member];
            const std::string_view cell = CellText(row, item.column);
            if (!cell.empty() && parts[item.component].empty()) parts[item.component] = cell;
        }
        std::string date = DateOfParts(parts[0], parts[1], parts[2]);
        if (date.empty()) {
            // Parts that make no date are kept as written, year-month-day.
            for (std::string_view part : parts)
                if (!part.empty()) date += (date.empty() ? "" : "-") + std::string(part);
        }
        AddProperty(card, head, row, labelGroups);
        AddText(card, date);
        AddLabel(card, head, labelGroups);
        return;
    }
    AddProperty(card, head, row, labelGroups);
    for (uint8_t component = 0; component < group.components; ++component) {
        card.AddComponent();
        for (size_t member : group.members) {
            const Item& item = prepared_[member];
            if (item.component != component) continue;
            const std::string_view cell = CellText(row, item.column);
            if (!cell.empty()) card.AddValueView(cell);
        }
    }
    // ORG has as many units as it names: no empty ones after the last.
    if (head.head.name == "ORG") card.DropEmptyTrailingComponents();
    AddLabel(card, head, labelGroups);
}

// Whether a plain N, ADR or ORG value holds its components separated by ';' (as our own tables write
// them). An organisation name may hold a ';' of its own ("ООО \"Вектор\";", "Рога; и копыта"): ORG is
// split only where every ';' stands between two non-blank characters.
bool TVcfCardWriter::IsComponentList(const Item& item, std::string_view value) {
    if (value.find(';') == std::string_view::npos) return false;
    if (item.head.name != "ORG") return true;
    for (size_t i = value.find(';'); i != std::string_view::npos; i = value.find(';', i + 1))
        if (i == 0 || i + 1 == value.size() || static_cast<unsigned char>(value[i - 1]) <= 32 ||
            static_cast<unsigned char>(value[i + 1]) <= 32)
            return false;
    return true;
}

template <class Row>
void TVcfCardWriter::AddValueProperty(TCard& card, const Item& item, const Row& row, std::string_view value,
                                      int& labelGroups) const {
    switch (item.kind) {
        case ikDate: {
            const std::string date = NormalizeVcfDate(value);
            if (date.empty()) return;  // a date that says "none": no property
            AddProperty(card, item, row, labelGroups);
            AddText(card, date);
            break;
        }
        case ikWholeN:
        case ikStructured:
            AddProperty(card, item, row, labelGroups);
            if (IsComponentList(item, value)) AddComponents(card, value);
            else AddCellText(card, value);
            break;
        default:
            AddProperty(card, item, row, labelGroups);
            if (!item.service.empty()) AddText(card, ImppValue(item.service, value));
            else AddCellText(card, value);
            break;
    }
    AddLabel(card, item, labelGroups);
}

// The card's N: from name components (a plain N item is then left out: one N per card), else a
// plain N value, else a full name whose order is certain (a ФИО cell, or a name with a
// patronymic), else an empty one.
template <class Row>
void TVcfCardWriter::AddName(TCard& card, const Row& row, int& labelGroups) const {
    if (nameGroup_ >= 0)
        for (const Group& group : groups_)
            if (group.isN && GroupHasValue(group, row)) return AddGroup(card, group, row, labelGroups);
    for (const TKind kind : {ikWholeN, ikFullName}) {
        for (const Item& item : prepared_) {
            if (item.kind != kind) continue;
            const std::string_view cell = CellText(row, item.column);
            if (cell.empty()) continue;
            TNameParts parts;
            const bool structured = cell.find(';') != std::string_view::npos;
            if (kind == ikFullName && !structured &&
                !(item.givenFirst ? SplitGivenFirst(cell, parts) : SplitFullName(cell, item.familyFirst, parts)))
                continue;
            if (kind == ikWholeN) AddProperty(card, item, row, labelGroups, false);
            else card.AddProperty({}, "N");
            if (structured) {
                AddComponents(card, cell);
            } else if (kind == ikWholeN) {
                AddCellText(card, cell);
            } else {
                AddText(card, parts.Family);
                AddText(card, parts.Given);
                AddText(card, parts.Additional);
                card.AddComponent();
                card.AddComponent();
            }
            return;
        }
    }
    card.AddProperty({}, "N");
}

template <class Row>
bool TVcfCardWriter::HasValue(const Row& row) const {
    for (std::string_view cell : row)
        if (!TrimSpaceView(cell).empty()) return true;
    return false;
}

template <class Row>
bool TVcfCardWriter::IsFigureRowOf(const Row& row) const {
    bool any = false;
    for (std::string_view cell : row) {
        const std::string_view text = TrimSpaceView(cell);
        if (text.empty()) continue;
        if (!IsFigureText(text)) return false;
        any = true;
    }
    return any;
}

template <class Row>
bool TVcfCardWriter::IsFooterRowOf(const Row& row, bool figureFooters) const {
    // A number in a phone column (even a short one) or an address in an e-mail column is a
    // contact's: most rows are decided here.
    // The addresses first: finding an '@' costs less than reading a number.
    for (const Item& item : prepared_)
        if (item.kind == ikList && item.valueKind == TCellValueKind::Email &&
            CellText(row, item.column).find('@') != std::string_view::npos)
            return false;
    for (const Item& item : prepared_) {
        if (item.kind != ikList || item.valueKind != TCellValueKind::Phone) continue;
        const std::string_view cell = CellText(row, item.column);
        if (!cell.empty() && (IsPhoneValue(cell) || IsFigureText(cell))) return false;
    }
    std::string_view first;
    bool figures = true;
    for (std::string_view cell : row) {
        const std::string_view text = TrimSpaceView(cell);
        if (text.empty()) continue;
        if (first.empty()) first = text;
        if (!IsFigureText(text)) {
            figures = false;
            break;
        }
    }
    if (first.empty() || !((figures && figureFooters) || IsFooterText(first))) return false;
    // A name in a name column beside that text is a contact's ("Главный бухгалтер" as a position).
    for (const Item& item : prepared_) {
        const bool names = item.isFn || item.kind == ikWholeN || item.kind == ikFullName ||
                           (item.kind == ikComponent && groups_[static_cast<size_t>(item.group)].isN);
        if (!names) continue;
        const std::string_view cell = CellText(row, item.column);
        if (!cell.empty() && cell.data() != first.data()) return false;
    }
    // An e-mail address in any column is a contact's too.
    for (std::string_view cell : row)
        if (IsEmailValue(cell)) return false;
    return true;
}

bool TVcfCardWriter::HoldsValue(const TStringArray& row) const { return HasValue(row); }

bool TVcfCardWriter::HoldsValue(const std::vector<std::string_view>& row) const { return HasValue(row); }

bool TVcfCardWriter::IsFooterRow(const TStringArray& row, bool figureFooters) const {
    return IsFooterRowOf(row, figureFooters);
}

bool TVcfCardWriter::IsFooterRow(const std::vector<std::string_view>& row, bool figureFooters) const {
    return IsFooterRowOf(row, figureFooters);
}

bool TVcfCardWriter::IsFigureRow(const TStringArray& row) const { return IsFigureRowOf(row); }

bool TVcfCardWriter::IsFigureRow(const std::vector<std::string_view>& row) const { return IsFigureRowOf(row); }

template <class Row>
bool TVcfCardWriter::BuildCardOf(TCard& card, const Row& row, int64_t rowIndex) const {
    card.Clear();
    if (!HasValue(row)) return false;
    int labelGroups = 0;  // item1., item2. … used so far
    AddName(card, row, labelGroups);

    bool hasFn = false;
    for (const Item& item : prepared_) {
        if (item.isFn && !CellText(row, item.column).empty()) {
            hasFn = true;
            break;
        }
    }
    if (!hasFn) {
        std::string name;
        if (nameGroup_ >= 0) {
            // prefix given additional family suffix, without the empty parts
            for (uint8_t component : {3, 1, 2, 0, 4})
                for (size_t member : groups_[static_cast<size_t>(nameGroup_)].members) {
                    const Item& item = prepared_[member];
                    if (item.component != component) continue;
                    const std::string_view cell = CellText(row, item.column);
                    if (cell.empty()) continue;
                    if (!name.empty()) name.push_back(' ');
                    name.append(cell);
                }
        }
        if (name.empty()) name = DisplayNameOf(row, items_, rowIndex);
        card.AddProperty({}, "FN");
        AddText(card, name);
    }
    for (size_t i = 0; i < prepared_.size(); ++i) {
        const Item& item = prepared_[i];
        if (item.kind == ikFullName || item.kind == ikWholeN) continue;   // the N is added above
        if (item.kind == ikComponent) {
            const Group& group = groups_[static_cast<size_t>(item.group)];
            if (!group.isN && group.firstItem == i && GroupHasValue(group, row)) AddGroup(card, group, row, labelGroups);
            continue;
        }
        std::string_view cell = CellText(row, item.column);
        if (cell.empty()) continue;
        if (item.kind == ikCategories && IsGoogleLabelList(cell)) {
            AddProperty(card, item, row, labelGroups);
            card.AddComponent();
            AddGoogleLabels(card, cell);
            if (card.Property(card.PropertyCount() - 1).ValueCount(0) == 0) {
                card.RemoveLastProperty();
                if (!item.label.empty()) --labelGroups;
                continue;
            }
            AddLabel(card, item, labelGroups);
            continue;
        }
        // Our own tables hold a text list's values joined by ',': one property of those values.
        if (item.textList && ownTable_ && cell.find(',') != std::string_view::npos) {
            AddProperty(card, item, row, labelGroups);
            card.AddComponent();
            for (size_t comma = cell.find(','); comma != std::string_view::npos; comma = cell.find(',')) {
                card.AddValueView(cell.substr(0, comma));
                cell.remove_prefix(comma + 1);
            }
            card.AddValueView(cell);
            AddLabel(card, item, labelGroups);
            continue;
        }
        // Several values in one cell: numbers, addresses, links or accounts separated as people write
        // them (or by Google's " ::: "), and " | " between the repeated values of our own tables,
        // whose cells are otherwise taken as they are. A property for each.
        if (item.kind == ikList && !joinedValues_ && MayHoldSeveralValues(item.valueKind, cell)) {
            for (std::string_view value : SplitCellValues(item.valueKind, cell))
                AddValueProperty(card, item, row, value, labelGroups);
            continue;
        }
        std::string_view separator;
        if (item.kind == ikList && joinedValues_ && cell.find(" ::: ") != std::string_view::npos)
            separator = ":::";
        else if (joinedValues_ && !item.isFn && item.kind != ikWholeN && cell.find(" | ") != std::string_view::npos)
            separator = " | ";
        if (!separator.empty()) {
            while (true) {
                const size_t sep = cell.find(separator);
                const std::string_view part = TrimSpaceView(cell.substr(0, sep));
                if (!part.empty()) AddValueProperty(card, item, row, part, labelGroups);
                if (sep == std::string_view::npos) break;
                cell.remove_prefix(sep + separator.size());
            }
            continue;
        }
        AddValueProperty(card, item, row, cell, labelGroups);
    }
    return true;
}

bool TVcfCardWriter::BuildCard(TCard& card, const TStringArray& row, int64_t rowIndex) const {
    return BuildCardOf(card, row, rowIndex);
}

bool TVcfCardWriter::BuildCard(TCard& card, const std::vector<std::string_view>& row, int64_t rowIndex) const {
    return BuildCardOf(card, row, rowIndex);
}

namespace {

// The first text of a row, cut to a few words, to name the row in a warning.
std::string FirstTextOf(const TStringArray& row) {
    constexpr size_t kMaxLength = 80;
    for (const std::string& cell : row) {
        const std::string_view text = TrimSpaceView(cell);
        if (text.empty()) continue;
        if (text.size() <= kMaxLength) return std::string(text);
        return std::string(TrimSpaceView(text.substr(0, CompleteUtf8Length(text.substr(0, kMaxLength))))) + "…";
    }
    return {};
}

// The cards of one conversion: gathered in a buffer that goes to the (temporary) output file
// whenever it is full, so memory stays flat however many contacts there are; the target is
// replaced only by Commit, and an output never committed leaves nothing behind. Cards in another
// version, with numbers in international form or in a file each go through a card sink instead.
// Cards to merge are all kept until the last row, then written merged.
class TCardOutput {
public:
    TCardOutput(const std::string& path, const TConvertOptions& options) {
        if (options.MergeDuplicates) merger_.emplace(options.PhoneRegion);
        if (NeedsCardSink(options)) {
            sink_.emplace(path, options);
            return;
        }
        file_.emplace(path);
        out_.reserve(kFlushSize + 16384);
    }

    // The card of a row. A row that reads as a report's footer (a total, a signature) after a
    // contact is held back: it becomes a card only when a contact follows it.
    template <class Row>
    void Add(const TVcfCardWriter& writer, const Row& row, int64_t rowIndex) {
        if (!writer.HoldsValue(row)) return;  // a row of white space: no card, wherever it stands
        if (written_ > 0 && writer.IsFooterRow(row, textRows_)) {
            if (held_.size() < kMaxHeld) {
                held_.push_back({TStringArray(row.begin(), row.end()), rowIndex});
                return;
            }
        }
        AddHeld(writer);
        AddCard(writer, row, rowIndex);
    }

    // The rows held back as footers are left out; the warning names them by their data row number
    // (the one a card is numbered by, from 1 below the headers) and their first text.
    TStringArray Commit() {
        TStringArray warnings;
        if (!held_.empty()) {
            std::string rows;
            for (const THeldRow& held : held_)
                rows += (rows.empty() ? "" : ", ") + std::to_string(held.rowIndex + 1) + " «" + FirstTextOf(held.cells) + "»";
            warnings.push_back("Строки под таблицей, не похожие на контакты (итоги, подписи), пропущены: " + rows);
        }
        if (merger_) {
            merger_->Emit([&](TCard& card, int64_t row) { Write(card, row); });
            if (!merger_->Warning().empty()) warnings.push_back(merger_->Warning());
        }
        if (sink_) {
            for (std::string& warning : sink_->Commit()) warnings.push_back(std::move(warning));
            return warnings;
        }
        file_->Write(out_);
        file_->Commit();
        return warnings;
    }

private:
    struct THeldRow {
        TStringArray cells;
        int64_t rowIndex;
    };

    template <class Row>
    void AddCard(const TVcfCardWriter& writer, const Row& row, int64_t rowIndex) {
        if (!writer.BuildCard(card_, row, rowIndex)) return;
        ++written_;
        if (!textRows_) textRows_ = !writer.IsFigureRow(row);
        if (merger_) merger_->Add(card_, rowIndex + 1);
        else Write(card_, rowIndex + 1);
    }

    void Write(TCard& card, int64_t row) {
        if (sink_) {
            sink_->Add(card, row);
            return;
        }
        vcard30_.Append(out_, card, row);
        if (out_.size() >= kFlushSize) {
            file_->Write(out_);
            out_.clear();
        }
    }

    // Rows held back as footers that a later contact shows to be part of the table.
    void AddHeld(const TVcfCardWriter& writer) {
        for (const THeldRow& held : held_) AddCard(writer, held.cells, held.rowIndex);
        held_.clear();
    }

    static constexpr size_t kFlushSize = 1 << 18;
    // A footer is a few lines; more rows that read as one are taken as contacts.
    static constexpr size_t kMaxHeld = 32;
    std::vector<THeldRow> held_;
    int64_t written_ = 0;
    // Whether a contact row held more than figures: only below such rows is a row of figures alone
    // a count or a sum (in a list of numbers it is one more number).
    bool textRows_ = false;
    std::optional<TOutputFile> file_;
    std::optional<TCardSink> sink_;
    std::optional<TDuplicateMerger> merger_;
    const TVcardWriter vcard30_{TVcardVersion::V30};
    TCard card_;  // the card of the row, its storage kept from row to row
    std::string out_;
};

// The map items: the rule's answer for the headers, or the options' items when there is no rule.
TVcfMapArray ResolveMapItems(const TVcfMapRule& mapRule, const TStringArray& headers, const TConvertOptions& options) {
    return mapRule ? mapRule(headers) : options.MapItems;
}

// Cards are written while the file is read: the same result as loading the whole table first,
// without holding the file or its fields in memory.
TStringArray WriteCsvCards(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options,
                           const TVcfMapRule& mapRule) {
    TCsvFileReader reader(inputPath, options);
    TFieldViews fields;
    // The records a preview holds come first: the headers are named as the preview names them,
    // up to its widest record, so the mapping is the one a preview would have led to.
    // Records above the table (a title, notes) are left out, as the preview leaves them.
    const size_t first = options.FirstRowIsHeader ? 1 : 0;
    TStringMatrix head;
    bool more = true;
    while (head.size() < kPreviewRowCount + first + kTableStartSearch && (more = reader.Next(fields)))
        head.emplace_back(fields.begin(), fields.end());
    const TTableStart start = FindTableStart(head, options.FirstRowIsHeader, kPreviewRowCount + first);
    head.erase(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(start.Leading));
    const TStringArray& headers = start.Headers;
    const TVcfMapArray items = ResolveMapItems(mapRule, headers, options);
    if (head.size() <= first) throw Exception(kNoData);
    if (items.empty()) throw Exception(kNoMapping);

    const TVcfCardWriter writer(items, IsVcardPropertyTable(headers), IsOwnTable(headers));
    TCardOutput output(outputPath, options);
    int64_t rowIndex = 0;
    for (size_t i = first; i < head.size(); ++i) output.Add(writer, head[i], rowIndex++);
    if (more)
        while (reader.Next(fields)) output.Add(writer, fields, rowIndex++);
    return output.Commit();
}

}  // namespace

TStringArray WriteVcfFile(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options,
                          const TVcfMapRule& mapRule) {
    if (InputKindFor(inputPath, options) == TInputKind::Csv) return WriteCsvCards(inputPath, outputPath, options, mapRule);
    // Cards are rendered straight from the sheet's cells, row by row; the output file is created
    // only once a data row and a mapping are known to exist.
    TWorkbookTable table(inputPath, options);
    const TVcfMapArray items = ResolveMapItems(mapRule, table.Headers(), options);
    const TVcfCardWriter writer(items, IsVcardPropertyTable(table.Headers()), IsOwnTable(table.Headers()));
    table.SetIsoDateColumns(writer.DateColumns());
    std::unique_ptr<TCardOutput> output;
    int64_t rowIndex = 0;
    table.ForEachRow([&](const std::vector<std::string_view>& row) {
        if (!output) {
            if (items.empty()) throw Exception(kNoMapping);
            output = std::make_unique<TCardOutput>(outputPath, options);
        }
        output->Add(writer, row, rowIndex++);
        return true;
    });
    if (!output) throw Exception(kNoData);
    TStringArray warnings = table.ReadWarnings();
    for (std::string& warning : output->Commit()) warnings.push_back(std::move(warning));
    return warnings;
}

TStringArray WriteVcfTable(const TTableData& table, const std::string& outputPath, const TConvertOptions& options,
                           const TVcfMapRule& mapRule) {
    const TVcfMapArray items = ResolveMapItems(mapRule, table.Headers, options);
    if (table.Rows.empty()) throw Exception(kNoData);
    if (items.empty()) throw Exception(kNoMapping);
    const TVcfCardWriter writer(items, IsVcardPropertyTable(table.Headers), IsOwnTable(table.Headers));
    TCardOutput output(outputPath, options);
    int64_t rowIndex = 0;
    for (const TStringArray& row : table.Rows) output.Add(writer, row, rowIndex++);
    TStringArray warnings = table.Warnings;
    for (std::string& warning : output.Commit()) warnings.push_back(std::move(warning));
    return warnings;
}
