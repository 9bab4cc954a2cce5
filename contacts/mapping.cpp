#include "contacts/mapping.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "contacts/proposal_rows.h"
#include "contacts/vocabulary.h"
#include "contacts/word_list.h"
#include "base/ascii_case.h"
#include "base/text.h"

namespace {

// Trimmed text (codes up to 32 off both ends), as a string.
std::string TrimText(std::string_view text) { return std::string(TrimView(text)); }

}  // namespace

std::string NormalizeHeader(const std::string& text)
{
    const std::string folded = FoldContactCase(TrimText(text));
    std::string result;
    result.reserve(folded.size());
    for (char c : folded)
        if (c != ' ' && c != '_' && c != '-' && c != '.')
            result.push_back(c);
    return result;
}

int32_t FindColumnByKeywords(const TStringArray& headers, const TStringArray& keywords)
{
    TStringArray normalizedKeywords;
    normalizedKeywords.reserve(keywords.size());
    for (const std::string& keyword : keywords)
        normalizedKeywords.push_back(NormalizeHeader(keyword));
    for (size_t i = 0; i < headers.size(); ++i) {
        const std::string header = NormalizeHeader(headers[i]);
        for (const std::string& keyword : normalizedKeywords)
            if (header.find(keyword) != std::string::npos)
                return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindHeaderIndexByName(const TStringArray& headers, const std::string& name)
{
    const std::string wanted = NormalizeHeader(name);
    for (size_t i = 0; i < headers.size(); ++i)
        if (NormalizeHeader(headers[i]) == wanted)
            return static_cast<int32_t>(i);
    return -1;
}

std::string BuildCustomXName(const std::string& header)
{
    return ContactXName(header);
}

std::string SuggestPropName(const std::string& header)
{
    const std::string h = NormalizeHeader(header);
    for (const TPlainRow& row : kPlainRows)
        if (HoldsWordOf(row.Words, h))
            return row.Property;
    return BuildCustomXName(header);
}

std::string SuggestPropParams(const std::string& header, const std::string& propName)
{
    const std::string h = NormalizeHeader(header);
    for (const TWordsRow& row : kPlainTypeRows) {
        if (!AsciiEqualsIgnoreCase(row.Property, propName))
            continue;
        std::string params = row.Params;
        AnyWordOf(row.Words, [&](std::string_view type) {
            if (!HoldsWordOf(TypeLabelWords(type), h))
                return false;
            params = "TYPE=" + std::string(type);
            return true;
        });
        return params;
    }
    return "";
}

void AppendMapItem(TVcfMapArray& items, int32_t columnIndex, const std::string& propName,
                   const std::string& propParams, bool enabled)
{
    if (columnIndex < 0)
        return;
    std::string prop = TrimText(propName);
    if (prop.empty())
        return;
    TVcfMapItem item;
    item.ColumnIndex = columnIndex;
    item.PropName = std::move(prop);
    item.PropParams = TrimText(propParams);
    item.Enabled = enabled;
    items.push_back(std::move(item));
}

namespace {

// The plain rows of the Simple selectors, in field order.
const TPlainRow& SimpleRow(TSimpleField field)
{
    static const std::array<const TPlainRow*, SimpleFieldCount> rows = [] {
        std::array<const TPlainRow*, SimpleFieldCount> found{};
        size_t f = 0;
        for (const TPlainRow& row : kPlainRows)
            if (row.Simple && f < SimpleFieldCount)
                found[f++] = &row;
        return found;
    }();
    return *rows[static_cast<size_t>(field)];
}

}  // namespace

const TStringArray& SimpleFieldKeywords(TSimpleField field)
{
    static const std::array<TStringArray, SimpleFieldCount> keywords = [] {
        std::array<TStringArray, SimpleFieldCount> lists;
        for (size_t f = 0; f < SimpleFieldCount; ++f) {
            const TPlainRow& row = SimpleRow(static_cast<TSimpleField>(f));
            AnyWordOf(*row.SimpleWords ? row.SimpleWords : row.Words, [&](std::string_view word) {
                lists[f].emplace_back(word);
                return false;
            });
        }
        return lists;
    }();
    return keywords[static_cast<size_t>(field)];
}

std::string_view SimpleFieldProperty(TSimpleField field) { return SimpleRow(field).Property; }

TSimpleMapping SuggestSimpleMapping(const TStringArray& headers)
{
    TSimpleMapping mapping{};
    for (size_t f = 0; f < SimpleFieldCount; ++f)
        mapping[f] = FindColumnByKeywords(headers, SimpleFieldKeywords(static_cast<TSimpleField>(f)));
    return mapping;
}

TVcfMapArray BuildSimpleMapItems(const TSimpleMapping& mapping)
{
    TVcfMapArray items;
    for (size_t f = 0; f < SimpleFieldCount; ++f)
        AppendMapItem(items, mapping[f], SimpleRow(static_cast<TSimpleField>(f)).Property,
                      SimpleRow(static_cast<TSimpleField>(f)).SimpleParams, true);
    return items;
}

bool IsEnableText(const std::string& text)
{
    return IsWordOf(kEnableWords, AsciiLower(TrimText(text)));
}

TProMapRows SuggestProRows(const TStringArray& headers)
{
    TProMapRows rows;
    rows.reserve(headers.size());
    for (const std::string& header : headers) {
        std::string prop = SuggestPropName(header);
        std::string params = SuggestPropParams(header, prop);
        rows.push_back({"1", header, std::move(prop), std::move(params)});
    }
    return rows;
}

namespace {

// Splits one NAME={COLUMN} element off a parameter text; false (nothing changed) when there is none.
bool SplitColumnParam(const std::string& params, std::string& rest, std::string& name, std::string& column)
{
    const size_t open = params.find("={");
    if (open == std::string::npos)
        return false;
    const size_t close = params.find('}', open + 2);
    if (close == std::string::npos)
        return false;
    const size_t start = params.rfind(';', open);
    const size_t nameBegin = start == std::string::npos ? 0 : start + 1;
    const size_t end = params.find(';', close);
    if (!TrimText(std::string_view(params).substr(close + 1, (end == std::string::npos ? params.size() : end) - close - 1))
             .empty())
        return false;   // text after the closing brace: not a column reference
    name = TrimText(std::string_view(params).substr(nameBegin, open - nameBegin));
    if (name.empty())
        return false;
    column = params.substr(open + 2, close - open - 2);
    std::string before = TrimText(std::string_view(params).substr(0, start == std::string::npos ? 0 : start));
    std::string after = end == std::string::npos ? std::string() : TrimText(std::string_view(params).substr(end + 1));
    rest = before.empty() ? after : after.empty() ? before : before + ";" + after;
    return true;
}

}  // namespace

TVcfMapArray BuildProMapItems(const TStringArray& headers, const TProMapRows& rows)
{
    TVcfMapArray items;
    items.reserve(rows.size());
    // Normalised header -> its first column, built once: each row is then one lookup, and rows in
    // column order need none.
    TStringArray normalized;
    normalized.reserve(headers.size());
    for (const std::string& header : headers)
        normalized.push_back(NormalizeHeader(header));
    std::unordered_map<std::string_view, int32_t> columns;   // built when a row first needs it
    auto byName = [&](const std::string& wanted) -> int32_t {
        if (columns.empty() && !normalized.empty()) {
            columns.reserve(normalized.size());
            for (size_t i = 0; i < normalized.size(); ++i)
                columns.emplace(normalized[i], static_cast<int32_t>(i));
        }
        const auto found = columns.find(wanted);
        return found == columns.end() ? -1 : found->second;
    };
    // Rows name their columns in column order (a column filling two properties has two rows one
    // after the other): a row naming the header of the column after the previous row's, or of that
    // same column, takes it, so two columns with the same header keep their own rows.
    size_t next = 0;
    for (const TProMapRow& row : rows) {
        const std::string wanted = NormalizeHeader(row.Column);
        int32_t column;
        if (next < normalized.size() && normalized[next] == wanted)
            column = static_cast<int32_t>(next);
        else if (next > 0 && next - 1 < normalized.size() && normalized[next - 1] == wanted)
            column = static_cast<int32_t>(next - 1);
        else
            column = byName(wanted);
        if (column >= 0)
            next = static_cast<size_t>(column) + 1;
        if (!IsEnableText(row.Enable))
            continue;
        const size_t before = items.size();
        std::string params = TrimText(row.PropParams);
        std::string rest, name, source;
        const bool fromColumn = SplitColumnParam(params, rest, name, source);
        AppendMapItem(items, column, TrimText(row.PropName), fromColumn ? rest : params, true);
        if (fromColumn && items.size() > before) {
            const int32_t sourceColumn = byName(NormalizeHeader(source));
            if (sourceColumn >= 0) {
                items.back().ParamName = name;
                items.back().ParamColumn = sourceColumn;
            }
            // A second TYPE={COLUMN} after a first one: another column whose label gives TYPE values.
            std::string last, secondName, secondSource;
            if (AsciiEqualsIgnoreCase(name, "TYPE") && SplitColumnParam(rest, last, secondName, secondSource) &&
                AsciiEqualsIgnoreCase(secondName, "TYPE")) {
                items.back().PropParams = TrimText(last);
                items.back().TypeColumn = byName(NormalizeHeader(secondSource));
            }
        }
    }
    return items;
}
