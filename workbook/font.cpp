#include "workbook/font.h"

#include <cmath>

#include "base/ascii_case.h"

bool SameFont(const TsFont& a, const TsFont& b) {
    return AsciiEqualsIgnoreCase(a.FontName, b.FontName) && std::fabs(a.Size - b.Size) < 0.001f &&
           a.Style == b.Style && a.Color == b.Color && a.Position == b.Position;
}
