#include "core/records.h"

namespace {
const std::string kEmpty;

bool IsTrimmedEmpty(const std::string& s) {
    for (unsigned char c : s)
        if (c > 32) return false;
    return true;
}
}  // namespace

const std::string& GetCell(const TStringArray& row, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= row.size()) return kEmpty;
    return row[static_cast<size_t>(index)];
}

bool IsRowBlank(const TStringArray& row) {
    for (const std::string& cell : row)
        if (!IsTrimmedEmpty(cell)) return false;
    return true;
}

void AppendRow(TStringMatrix& matrix, const TStringArray& row) { matrix.push_back(row); }

size_t MaxRowLength(const TStringMatrix& matrix) {
    size_t longest = 0;
    for (const TStringArray& row : matrix)
        if (row.size() > longest) longest = row.size();
    return longest;
}
