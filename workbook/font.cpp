#include "workbook/font.h"

#include <cmath>

namespace {

bool SameTextIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool SameFont(const TsFont& a, const TsFont& b) {
    return SameTextIgnoringAsciiCase(a.FontName, b.FontName) && std::fabs(a.Size - b.Size) < 0.001f &&
           a.Style == b.Style && a.Color == b.Color && a.Position == b.Position;
}
