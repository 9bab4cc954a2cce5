#include "core/csv/table_start.h"

#include <algorithm>
#include <string_view>

#include "base/text.h"
#include "contacts/vocabulary.h"

namespace {

bool IsBlankField(const std::string& field) {
    for (char c : field)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

// "Период: март 2024", "Дата формирования: 04.01.2027": a label, ": " and a value. The columns of
// our own full table name a component so ("Адрес (домашний): город [X-FOO=1]"): they are not.
bool IsLabelAndValue(std::string_view field) {
    const size_t colon = field.find(": ");
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view value = TrimView(field.substr(colon + 2));
    if (value.empty()) return false;
    value = TrimView(value.substr(0, value.find(" [")));
    const TColumnMeaning meaning = LookupHeader(field);
    const std::string_view title = ComponentTitle(meaning.Property, meaning.Component);
    return meaning.Component.empty() || title.empty() || FoldContactCase(value) != FoldContactCase(title);
}

// The non-blank fields of a record the vocabulary is asked about: a header row's first ones decide.
constexpr size_t kFieldsLookedUp = 64;

// How one of a table's first records looks to the header search.
struct TRecordLook {
    size_t Fields = 0;     // fields, blank ones included
    size_t NonBlank = 0;   // non-blank fields
    size_t LookedUp = 0;   // non-blank fields the vocabulary was asked about
    size_t Named = 0;      // of those, the ones it names a meaning for
    size_t Specific = 0;   // of those, the ones more than a generic word names
    bool Parameter = false;

    bool ReadsAsHeaders() const { return !Parameter && LookedUp > 0 && 2 * Named > LookedUp; }
};

TRecordLook LookAt(const TStringArray& record) {
    TRecordLook look;
    look.Fields = record.size();
    bool first = true;
    bool parameter = false;
    for (const std::string& field : record) {
        const std::string_view text = TrimView(field);
        if (text.empty()) continue;
        ++look.NonBlank;
        if (look.LookedUp == kFieldsLookedUp) continue;
        ++look.LookedUp;
        const bool caption = text.back() == ':';
        const bool labelled = IsLabelAndValue(text);
        if (first) parameter = caption || labelled;
        first = false;
        if (caption || labelled) continue;
        const TColumnMeaning meaning = LookupHeader(text);
        if (meaning.Property.empty()) continue;
        ++look.Named;
        if (!meaning.Weak) ++look.Specific;
    }
    // A parameter line is a label and its value: one field "label: value", or a caption and a value.
    look.Parameter = parameter && look.NonBlank <= 2 && 2 * look.Named <= look.LookedUp;
    return look;
}

// Whether a record above a header row of `headerFields` non-blank fields is clearly not the table.
bool IsAboveTable(const TRecordLook& look, size_t headerFields) {
    return look.NonBlank == 0 || look.Parameter || (!look.ReadsAsHeaders() && look.NonBlank < headerFields);
}

// Whether a record reads like a row of column names rather than of values: no field begins with a
// space (as the words after a comma in "Петрова, Анна" do) and none holds a digit.
bool LooksLikeNames(const TStringArray& record) {
    for (const std::string& field : record) {
        if (!field.empty() && static_cast<unsigned char>(field.front()) <= 32) return false;
        if (std::any_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    }
    return true;
}

// Whether the one-field record at `index`, read as headers, is the title of the table below it.
bool IsTitle(const TStringMatrix& records, const std::vector<TRecordLook>& looks, size_t index) {
    size_t next = index + 1;
    while (next < looks.size() && (looks[next].Parameter || looks[next].NonBlank == 0)) ++next;
    if (next == looks.size() || looks[next].NonBlank < 2) return false;
    if (looks[next].ReadsAsHeaders()) return true;
    return (looks[index].Specific == 0 || looks[next].NonBlank >= 3) && LooksLikeNames(records[next]);
}

}  // namespace

THeaderRecord FindHeaderRecord(const TStringMatrix& records) {
    std::vector<TRecordLook> looks;
    for (size_t i = 0; i < records.size() && i < kTableStartSearch; ++i) looks.push_back(LookAt(records[i]));

    for (size_t h = 0; h < looks.size(); ++h) {
        if (!looks[h].ReadsAsHeaders()) continue;
        if (looks[h].NonBlank == 1 && IsTitle(records, looks, h)) continue;
        bool above = true;
        for (size_t i = 0; i < h && above; ++i)
            above = IsAboveTable(looks[i], looks[h].NonBlank) ||
                    (looks[i].NonBlank == 1 && looks[i].ReadsAsHeaders() && IsTitle(records, looks, i));
        if (above) return {h, true};
        break;
    }
    for (size_t i = 0; i < looks.size(); ++i)
        if (looks[i].NonBlank >= 2 && !looks[i].Parameter) return {i, false};
    return {};
}

size_t LeadingNonTableRecords(const TStringMatrix& records) { return FindHeaderRecord(records).Index; }

std::string UnnamedColumnName(size_t index) {
    return "Column " + std::to_string(index + 1);
}

void NameColumns(TStringArray& headers, size_t count) {
    if (headers.size() < count) headers.resize(count);
    for (size_t i = 0; i < count; ++i)
        if (IsBlankField(headers[i])) headers[i] = UnnamedColumnName(i);
}

TTableStart FindTableStart(const TStringMatrix& head, bool firstRowIsHeader, size_t widthRecords) {
    TTableStart start;
    start.Leading = LeadingNonTableRecords(head);
    if (start.Leading >= head.size()) return start;
    if (firstRowIsHeader) start.Headers = head[start.Leading];
    size_t columns = 0;
    for (size_t i = start.Leading; i < head.size() && i - start.Leading < widthRecords; ++i)
        columns = std::max(columns, head[i].size());
    NameColumns(start.Headers, columns);
    return start;
}
