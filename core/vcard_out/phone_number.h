#pragma once
// Telephone numbers in international form (+7 916 123-45-67), parsed and formatted by libphonenumber
// with the rules of a default region for numbers written without a country code.
#include <string>
#include <string_view>
#include <vector>

// The region used when none is named: Russia.
inline constexpr const char* kDefaultPhoneRegion = "RU";

// Every region code the phone-number metadata knows ("RU", "BY", "US", ...), sorted.
std::vector<std::string> PhoneRegionCodes();
// The country calling code of a known region (7 for RU), 0 for an unknown one.
int PhoneCountryCode(std::string_view region);
// Whether the metadata knows the region (upper-case ISO 3166 code).
bool IsKnownPhoneRegion(std::string_view region);

// Rewrites telephone numbers in international form for one default region. A text is rewritten
// only when it reads as a valid number: of the default region when it has no "+" and country code
// ("8 (916) 123-45-67", "89161234567", "916 123 45 67" for RU), or of the country it names. An
// extension is kept ("доб. 123", "ext 12" give " ext. 123"). Anything else stays as it is.
class TPhoneFormatter {
public:
    // Raises Exception naming the region when the metadata does not know it.
    explicit TPhoneFormatter(std::string_view region);

    const std::string& Region() const { return region_; }
    // The international form of `text`; false, with `out` untouched, when it is not a valid number.
    bool Format(std::string_view text, std::string& out) const;

private:
    std::string region_;
};
