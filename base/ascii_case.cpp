#include "base/ascii_case.h"

void AsciiLowerInPlace(std::string& text) {
    for (char& c : text) c = AsciiLower(c);
}

void AsciiUpperInPlace(std::string& text) {
    for (char& c : text) c = AsciiUpper(c);
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    AsciiLowerInPlace(out);
    return out;
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    AsciiUpperInPlace(out);
    return out;
}

bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}
