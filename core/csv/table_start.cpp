#include "core/csv/table_start.h"

#include <algorithm>

namespace {

bool IsBlankField(const std::string& field) {
    for (char c : field)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

}  // namespace

size_t LeadingNonTableRecords(const std::vector<size_t>& nonBlankFields) {
    const size_t searched = std::min(nonBlankFields.size(), kTableStartSearch);
    for (size_t i = 0; i < searched; ++i)
        if (nonBlankFields[i] >= 2) return i;
    return 0;
}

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
    std::vector<size_t> counts;
    for (size_t i = 0; i < head.size() && i < kTableStartSearch; ++i)
        counts.push_back(static_cast<size_t>(std::count_if(
            head[i].begin(), head[i].end(), [](const std::string& f) { return !IsBlankField(f); })));
    start.Leading = LeadingNonTableRecords(counts);
    if (start.Leading >= head.size()) return start;
    if (firstRowIsHeader) start.Headers = head[start.Leading];
    size_t columns = 0;
    for (size_t i = start.Leading; i < head.size() && i - start.Leading < widthRecords; ++i)
        columns = std::max(columns, head[i].size());
    NameColumns(start.Headers, columns);
    return start;
}
