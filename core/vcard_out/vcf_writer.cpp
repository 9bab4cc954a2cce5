#include "core/vcard_out/vcf_writer.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <memory>
#include <optional>
#include <unordered_map>

#include "contacts/dates.h"
#include "contacts/names.h"
#include "contacts/vocabulary.h"
#include "base/byte_scan.h"
#include "core/vcard_out/card_files.h"
#include "core/convert.h"
#include "core/csv/csv.h"
#include "core/input_kind.h"
#include "base/output_file.h"
#include "core/csv/table_start.h"
#include "core/text_file.h"
#include "core/tables/workbook_table.h"
#include "base/errors.h"

namespace {

const char* const kNoData = "В исходной таблице нет данных для конвертации";
const char* const kNoMapping = "Не задан маппинг полей для экспорта в VCF";

constexpr char kEscapedBytes[] = {'\\', ';', ',', '\r', '\n'};

std::string LineHead(std::string_view name, std::string_view params) {
    std::string head = AsciiUpper(TrimView(name));
    std::string_view trimmedParams = TrimView(params);
    if (!trimmedParams.empty()) {
        head.push_back(';');
        head.append(trimmedParams);
    }
    head.push_back(':');
    return head;
}

}  // namespace

void AppendEscapedVcfValue(std::string& out, std::string_view value) {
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
                out.append("\\n");
                break;
            default: out.append("\\n"); break;
        }
    }
}

std::string EscapeVcfValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    AppendEscapedVcfValue(out, value);
    return out;
}

std::string BuildVcfLine(std::string_view name, std::string_view params, std::string_view value) {
    std::string line = LineHead(name, params);
    AppendEscapedVcfValue(line, value);
    return line;
}

namespace {

std::string_view CellOf(const TStringArray& row, int64_t index) { return GetCell(row, index); }

std::string_view CellOf(const std::vector<std::string_view>& row, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= row.size()) return {};
    return row[static_cast<size_t>(index)];
}

template <class Row>
std::string DisplayNameOf(const Row& row, const TVcfMapArray& items, int64_t rowIndex) {
    for (const TVcfMapItem& item : items) {
        std::string_view cell = TrimView(CellOf(row, item.ColumnIndex));
        if (!cell.empty()) return std::string(cell);
    }
    for (std::string_view cell : row) {
        std::string_view trimmed = TrimView(cell);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return "Contact " + std::to_string(rowIndex + 1);
}

}  // namespace

std::string MakeDisplayName(const TStringArray& row, const TVcfMapArray& items, int64_t rowIndex) {
    return DisplayNameOf(row, items, rowIndex);
}

namespace {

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

void AppendGoogleLabels(std::string& out, std::string_view value) {
    bool first = true;
    while (true) {
        const size_t sep = value.find(":::");
        std::string_view part = TrimView(value.substr(0, sep));
        if (!AsciiEqualsIgnoreCase(part, "* myContacts") && part.size() > 2 && part[0] == '*' && part[1] == ' ')
            part = TrimView(part.substr(2));   // Google's own labels ("* starred") lose their mark
        if (!part.empty() && !AsciiEqualsIgnoreCase(part, "* myContacts")) {
            if (!first) out.push_back(',');
            AppendEscapedVcfValue(out, part);
            first = false;
        }
        if (sep == std::string_view::npos) break;
        value.remove_prefix(sep + 3);
    }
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

TVcfCardWriter::TVcfCardWriter(const TVcfMapArray& items, bool joinedValues)
    : items_(items), joinedValues_(joinedValues) {
    std::unordered_map<std::string, int32_t> groupOf;  // property, parameters and their source -> group
    for (const TVcfMapItem& item : items) {
        if (!item.Enabled || IsBlankText(item.PropName)) continue;
        const std::string name = AsciiUpper(TrimView(item.PropName));
        std::string params(TrimView(item.PropParams));
        Item prepared{item.ColumnIndex, std::string(), name == "FN", ikPlain, -1, std::string(), false, -1, 0};
        prepared.label = CutLabel(params);
        if (item.ParamColumn >= 0 && !IsBlankText(item.ParamName)) {
            prepared.paramColumn = item.ParamColumn;
            prepared.paramHead.push_back(';');
            prepared.paramHead.append(TrimView(item.ParamName));
            prepared.paramHead.push_back('=');
            prepared.translateType = AsciiEqualsIgnoreCase(TrimView(item.ParamName), "TYPE");
        }
        const size_t dot = name.find('.');
        uint8_t count = 0;
        std::string_view componentName = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
        const std::string_view occurrence = CutOccurrence(componentName);
        const int component =
            dot == std::string::npos ? -1 : ComponentIndex(std::string_view(name).substr(0, dot), componentName, count);
        const std::string_view base = std::string_view(name).substr(0, dot == std::string::npos ? name.size() : dot);
        if (base == "N" && (name == "N.FIO" || name == "N.FULL")) {
            prepared.head = "N";
            prepared.kind = ikFullName;
            prepared.familyFirst = name == "N.FIO";
            prepared_.push_back(std::move(prepared));
            continue;
        }
        if (component >= 0) {
            prepared.head = LineHead(std::string_view(name).substr(0, dot), params);
            prepared.head.pop_back();  // the ':' comes after the parameter taken from a column
            prepared.kind = ikComponent;
            prepared.component = static_cast<uint8_t>(component);
            const std::string key = prepared.head + '\n' + prepared.paramHead + '\n' + std::to_string(prepared.paramColumn) +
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
            prepared.head = LineHead(item.PropName, params);
            prepared.head.pop_back();
            if (name == "BDAY" || name == "ANNIVERSARY") prepared.kind = ikDate;
            else if (name == "CATEGORIES") prepared.kind = ikCategories;
            else if (name == "TEL" || name == "EMAIL" || name == "URL" || name == "IMPP") prepared.kind = ikList;
            else if (name == "N") prepared.kind = ikWholeN;
            else if (name == "ADR" || name == "ORG") prepared.kind = ikStructured;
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

template <class Row>
void TVcfCardWriter::AppendParam(std::string& out, const Item& item, const Row& row) const {
    if (item.paramColumn < 0) return;
    const std::string_view cell = TrimView(CellOf(row, item.paramColumn));
    if (cell.empty()) return;
    if (item.translateType) {
        const std::string type = TypeFromLabel(cell);
        if (type.empty()) return;
        out.append(item.paramHead);
        out.append(type);
        return;
    }
    // Any other parameter takes the text, without quotes and control characters, quoted when it
    // holds a separator.
    std::string value;
    for (char c : cell)
        if (c != '"' && static_cast<unsigned char>(c) >= 32 && c != 127) value.push_back(c);
    if (value.empty()) return;
    out.append(item.paramHead);
    const bool quote = value.find_first_of(";:,") != std::string::npos;
    if (quote) out.push_back('"');
    out.append(value);
    if (quote) out.push_back('"');
}

void TVcfCardWriter::OpenLabelGroup(std::string& out, const Item& item, int& groups) {
    if (item.label.empty()) return;
    out.append("item");
    out.append(std::to_string(++groups));
    out.push_back('.');
}

void TVcfCardWriter::CloseLabelGroup(std::string& out, const Item& item, int groups) {
    if (item.label.empty()) return;
    out.append("item");
    out.append(std::to_string(groups));
    out.append(".X-ABLabel:");
    AppendEscapedVcfValue(out, item.label);
    out.push_back('\n');
}

template <class Row>
bool TVcfCardWriter::GroupHasValue(const Group& group, const Row& row) const {
    for (size_t member : group.members)
        if (!TrimView(CellOf(row, prepared_[member].column)).empty()) return true;
    return false;
}

template <class Row>
void TVcfCardWriter::AppendGroupLine(std::string& out, const Group& group, const Row& row) const {
    const Item& head = prepared_[group.firstItem];
    if (group.isDate) {
        // Year, month and day columns of one date: the first value of each.
        std::string_view parts[3];
        for (size_t member : group.members) {
            const Item& item = prepared_[member];
            const std::string_view cell = TrimView(CellOf(row, item.column));
            if (!cell.empty() && parts[item.component].empty()) parts[item.component] = cell;
        }
        std::string date = DateOfParts(parts[0], parts[1], parts[2]);
        if (date.empty()) {
            // Parts that make no date are kept as written, year-month-day.
            for (std::string_view part : parts)
                if (!part.empty()) date += (date.empty() ? "" : "-") + std::string(part);
        }
        out.append(head.head);
        AppendParam(out, head, row);
        out.push_back(':');
        AppendEscapedVcfValue(out, date);
        out.push_back('\n');
        return;
    }
    out.append(head.head);
    AppendParam(out, head, row);
    out.push_back(':');
    size_t end = out.size();  // after the last component with a value
    for (uint8_t component = 0; component < group.components; ++component) {
        if (component > 0) out.push_back(';');
        bool first = true;
        for (size_t member : group.members) {
            const Item& item = prepared_[member];
            if (item.component != component) continue;
            const std::string_view cell = TrimView(CellOf(row, item.column));
            if (cell.empty()) continue;
            if (!first) out.push_back(',');
            AppendEscapedVcfValue(out, cell);
            first = false;
        }
        if (!first) end = out.size();
    }
    // ORG has as many units as it names: no empty ones after the last.
    if (std::string_view(head.head).substr(0, 3) == "ORG") out.resize(end);
    out.push_back('\n');
}

namespace {

// Appends a structured value (N, ADR, ORG) whose components a cell holds separated by ';' (as our own
// tables write them): each component escaped, the separators kept.
void AppendStructuredValue(std::string& out, std::string_view value) {
    while (true) {
        const size_t semicolon = value.find(';');
        AppendEscapedVcfValue(out, value.substr(0, semicolon));
        if (semicolon == std::string_view::npos) break;
        out.push_back(';');
        value.remove_prefix(semicolon + 1);
    }
}

}  // namespace

// Whether a plain N, ADR or ORG value holds its components separated by ';' (as our own tables write
// them). An organisation name may hold a ';' of its own ("ООО \"Вектор\";", "Рога; и копыта"): ORG is
// split only where every ';' stands between two non-blank characters.
bool TVcfCardWriter::IsComponentList(const Item& item, std::string_view value) {
    if (value.find(';') == std::string_view::npos) return false;
    if (item.head.compare(0, 3, "ORG") != 0) return true;
    for (size_t i = value.find(';'); i != std::string_view::npos; i = value.find(';', i + 1))
        if (i == 0 || i + 1 == value.size() || static_cast<unsigned char>(value[i - 1]) <= 32 ||
            static_cast<unsigned char>(value[i + 1]) <= 32)
            return false;
    return true;
}

template <class Row>
void TVcfCardWriter::AppendValueLine(std::string& out, const Item& item, const Row& row, std::string_view value,
                                     int& labelGroups) const {
    const size_t lineStart = out.size();
    OpenLabelGroup(out, item, labelGroups);
    out.append(item.head);
    AppendParam(out, item, row);
    out.push_back(':');
    switch (item.kind) {
        case ikDate: {
            const std::string date = NormalizeVcfDate(value);
            if (date.empty()) {   // a date that says "none": no line
                out.resize(lineStart);
                if (!item.label.empty()) --labelGroups;
                return;
            }
            AppendEscapedVcfValue(out, date);
            break;
        }
        case ikWholeN:
        case ikStructured:
            if (IsComponentList(item, value)) {
                AppendStructuredValue(out, value);
            } else {
                AppendEscapedVcfValue(out, value);
            }
            break;
        default:
            if (!item.service.empty())
                AppendEscapedVcfValue(out, ImppValue(item.service, value));
            else
                AppendEscapedVcfValue(out, value);
            break;
    }
    out.push_back('\n');
    CloseLabelGroup(out, item, labelGroups);
}

template <class Row>
void TVcfCardWriter::AppendCardOf(std::string& out, const Row& row, int64_t rowIndex) const {
    out.append("BEGIN:VCARD\nVERSION:3.0\n");
    int labelGroups = 0;  // item1., item2. … used so far
    // Name components fill the head's N line; a plain N item is then left out (one N line per card).
    bool nameWritten = false;
    if (nameGroup_ >= 0) {
        for (const Group& group : groups_) {
            if (group.isN && GroupHasValue(group, row)) {
                OpenLabelGroup(out, prepared_[group.firstItem], labelGroups);
                AppendGroupLine(out, group, row);
                CloseLabelGroup(out, prepared_[group.firstItem], labelGroups);
                nameWritten = true;
                break;
            }
        }
    }
    if (!nameWritten) {
        // A plain N value, then a full name whose order is certain (a ФИО cell, or a name with a
        // patronymic).
        for (const Item& item : prepared_) {
            if (item.kind != ikWholeN) continue;
            const std::string_view cell = TrimView(CellOf(row, item.column));
            if (cell.empty()) continue;
            out.append(item.head);
            AppendParam(out, item, row);
            out.push_back(':');
            if (cell.find(';') != std::string_view::npos)
                AppendStructuredValue(out, cell);
            else
                AppendEscapedVcfValue(out, cell);
            out.push_back('\n');
            nameWritten = true;
            break;
        }
    }
    if (!nameWritten) {
        for (const Item& item : prepared_) {
            if (item.kind != ikFullName) continue;
            const std::string_view cell = TrimView(CellOf(row, item.column));
            if (cell.empty()) continue;
            TNameParts parts;
            const bool structured = cell.find(';') != std::string_view::npos;
            if (!structured && !SplitFullName(cell, item.familyFirst, parts)) continue;
            out.append("N:");
            if (structured) {
                AppendStructuredValue(out, cell);
            } else {
                AppendEscapedVcfValue(out, parts.Family);
                out.push_back(';');
                AppendEscapedVcfValue(out, parts.Given);
                out.push_back(';');
                AppendEscapedVcfValue(out, parts.Additional);
                out.append(";;");
            }
            out.push_back('\n');
            nameWritten = true;
            break;
        }
    }
    if (!nameWritten) out.append("N:\n");

    bool hasFn = false;
    for (const Item& item : prepared_) {
        if (item.isFn && !TrimView(CellOf(row, item.column)).empty()) {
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
                    const std::string_view cell = TrimView(CellOf(row, item.column));
                    if (cell.empty()) continue;
                    if (!name.empty()) name.push_back(' ');
                    name.append(cell);
                }
        }
        if (name.empty()) name = DisplayNameOf(row, items_, rowIndex);
        out.append("FN:");
        AppendEscapedVcfValue(out, name);
        out.push_back('\n');
    }
    for (size_t i = 0; i < prepared_.size(); ++i) {
        const Item& item = prepared_[i];
        if (item.kind == ikFullName || item.kind == ikWholeN) continue;   // the N line is written above
        if (item.kind == ikComponent) {
            const Group& group = groups_[static_cast<size_t>(item.group)];
            if (!group.isN && group.firstItem == i && GroupHasValue(group, row)) {
                OpenLabelGroup(out, item, labelGroups);
                AppendGroupLine(out, group, row);
                CloseLabelGroup(out, item, labelGroups);
            }
            continue;
        }
        std::string_view cell = TrimView(CellOf(row, item.column));
        if (cell.empty()) continue;
        if (item.kind == ikCategories && IsGoogleLabelList(cell)) {
            std::string labels;
            AppendGoogleLabels(labels, cell);
            if (labels.empty()) continue;
            OpenLabelGroup(out, item, labelGroups);
            out.append(item.head);
            AppendParam(out, item, row);
            out.push_back(':');
            out.append(labels);
            out.push_back('\n');
            CloseLabelGroup(out, item, labelGroups);
            continue;
        }
        // Several values in one cell: Google's " ::: " in a number, address or link list, and " | "
        // between the repeated values of our own tables. A line for each.
        std::string_view separator;
        if (item.kind == ikList && cell.find(" ::: ") != std::string_view::npos)
            separator = ":::";
        else if (joinedValues_ && !item.isFn && item.kind != ikWholeN && cell.find(" | ") != std::string_view::npos)
            separator = " | ";
        if (!separator.empty()) {
            while (true) {
                const size_t sep = cell.find(separator);
                const std::string_view part = TrimView(cell.substr(0, sep));
                if (!part.empty()) AppendValueLine(out, item, row, part, labelGroups);
                if (sep == std::string_view::npos) break;
                cell.remove_prefix(sep + separator.size());
            }
            continue;
        }
        AppendValueLine(out, item, row, cell, labelGroups);
    }
    out.append("END:VCARD\n");
}

void TVcfCardWriter::AppendCard(std::string& out, const TStringArray& row, int64_t rowIndex) const {
    AppendCardOf(out, row, rowIndex);
}

void TVcfCardWriter::AppendCard(std::string& out, const std::vector<std::string_view>& row, int64_t rowIndex) const {
    AppendCardOf(out, row, rowIndex);
}

namespace {

// The cards of one conversion: gathered in a buffer that goes to the (temporary) output file
// whenever it is full, so memory stays flat however many contacts there are; the target is
// replaced only by Commit, and an output never committed leaves nothing behind. Cards in another
// version, with numbers in international form or in a file each go through a card sink instead.
class TCardOutput {
public:
    TCardOutput(const std::string& path, const TConvertOptions& options) {
        if (NeedsCardSink(options)) {
            sink_.emplace(path, options);
            return;
        }
        file_.emplace(path);
        out_.reserve(kFlushSize + 16384);
    }

    template <class Row>
    void Add(const TVcfCardWriter& writer, const Row& row, int64_t rowIndex) {
        if (sink_) {
            out_.clear();
            writer.AppendCard(out_, row, rowIndex);
            sink_->Add(out_);
            return;
        }
        writer.AppendCard(out_, row, rowIndex);
        if (out_.size() >= kFlushSize) {
            file_->Write(out_);
            out_.clear();
        }
    }

    TStringArray Commit() {
        if (sink_) return sink_->Commit();
        file_->Write(out_);
        file_->Commit();
        return {};
    }

private:
    static constexpr size_t kFlushSize = 1 << 18;
    std::optional<TOutputFile> file_;
    std::optional<TCardSink> sink_;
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

    const TVcfCardWriter writer(items, IsVcardPropertyTable(headers));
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
    const TVcfCardWriter writer(items, IsVcardPropertyTable(table.Headers()));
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
