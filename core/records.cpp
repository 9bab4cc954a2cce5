#include "core/records.h"

namespace {
const std::string kEmpty;
}  // namespace

const std::string& GetCell(const TStringArray& row, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= row.size()) return kEmpty;
    return row[static_cast<size_t>(index)];
}
