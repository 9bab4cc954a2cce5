#include "core/vcard_out/phone_number.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <set>

#include "base/errors.h"

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

const PhoneNumberUtil& Util() { return *PhoneNumberUtil::GetInstance(); }

// Numbers are a few dozen characters; a longer text is not one (and is not handed to the parser).
constexpr size_t kMaxPhoneText = 250;

bool IsPhoneChar(char c) {
    return (c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '+' || c == '-' || c == '(' || c == ')' || c == '.' ||
           c == '/';
}

// An extension after the number: a marker ("ext", "x", "#", "доб", "вн", with an optional dot or
// colon) and digits, nothing else.
bool IsExtensionTail(std::string_view tail) {
    static const std::string_view markers[] = {"доб.", "доб", "вн.", "вн", "ext.", "ext", "EXT.", "EXT", "Ext.", "Ext",
                                               "x", "X", "#"};
    for (std::string_view marker : markers) {
        if (tail.substr(0, marker.size()) != marker) continue;
        std::string_view rest = tail.substr(marker.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':')) rest.remove_prefix(1);
        return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

// Whether the text is nothing but a number and perhaps an extension: the parser itself would also
// pick a number out of "Иван 8 916 123-45-67" or "1-800-FLOWERS", and what it left aside would be lost.
bool LooksLikeOneNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsPhoneChar(text[i])) ++i;
    const std::string_view number = text.substr(0, i);
    if (std::none_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return i == text.size() || IsExtensionTail(text.substr(i));
}

}  // namespace

std::vector<std::string> PhoneRegionCodes() {
    std::set<std::string> regions;
    Util().GetSupportedRegions(&regions);
    return std::vector<std::string>(regions.begin(), regions.end());
}

int PhoneCountryCode(std::string_view region) {
    if (!IsKnownPhoneRegion(region)) return 0;
    return Util().GetCountryCodeForRegion(std::string(region));
}

bool IsKnownPhoneRegion(std::string_view region) {
    if (region.size() != 2) return false;
    std::set<std::string> regions;
    Util().GetSupportedRegions(&regions);
    return regions.count(std::string(region)) > 0;
}

TPhoneFormatter::TPhoneFormatter(std::string_view region) : region_(region) {
    if (!IsKnownPhoneRegion(region_)) throw Exception("Неизвестный регион телефонных номеров: " + region_);
}

bool TPhoneFormatter::Format(std::string_view text, std::string& out) const {
    if (text.empty() || text.size() > kMaxPhoneText || !LooksLikeOneNumber(text)) return false;
    const PhoneNumberUtil& util = Util();
    PhoneNumber number;
    if (util.Parse(std::string(text), region_, &number) != PhoneNumberUtil::NO_PARSING_ERROR) return false;
    if (!util.IsValidNumber(number)) return false;
    util.Format(number, PhoneNumberUtil::INTERNATIONAL, &out);
    return true;
}
