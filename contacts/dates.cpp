#include "contacts/dates.h"

#include <cstdio>
#include <vector>

#include "contacts/vocabulary.h"

namespace {

bool IsValidDate(int year, int month, int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = year <= 0 || ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0);
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// yyyy-mm-dd, or --mm-dd when year is 0.
std::string Iso(int year, int month, int day)
{
    if (year < 0 || year > 9999 || !IsValidDate(year, month, day)) return {};
    char text[32];
    if (year == 0)
        std::snprintf(text, sizeof text, "--%02d-%02d", month, day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// The decimal value of a run of 1..maxDigits digits; -1 for anything else.
int Number(std::string_view text, size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A year of two or four digits (two-digit years are 1930..2029).
int Year(std::string_view text)
{
    const int value = Number(text, 4);
    if (value < 0) return -1;
    if (text.size() == 2) return value < 30 ? 2000 + value : 1900 + value;
    return text.size() == 4 ? value : -1;
}

// Tokens: runs of digits, runs of letters (anything not a digit, space or . , / -).
std::vector<std::string_view> Tokens(std::string_view text, std::string& separators)
{
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '.' || c == ',' || c == '/' || c == '-' || c == '\t') {
            if (c != ' ' && c != '\t') separators.push_back(c);
            ++i;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        const size_t start = i;
        while (i < text.size()) {
            const char d = text[i];
            if (d == ' ' || d == '.' || d == ',' || d == '/' || d == '-' || d == '\t') break;
            if ((d >= '0' && d <= '9') != digit) break;
            ++i;
        }
        tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool IsDigits(std::string_view t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos; }

// Days since 30 December 1899 to a civil date (the serial day numbers of spreadsheets from 1 March 1900).
std::string SerialDate(long serial)
{
    long z = serial - 25569 + 719468;   // days since 0000-03-01 of the Unix epoch shifted
    const long era = z / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    return Iso(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

}  // namespace

int MonthOfName(std::string_view word)
{
    static const char* const english[] = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
    // Russian stems that every case form and the usual abbreviations start with.
    static const char* const russian[] = {"янв", "фев", "мар", "апр", "ма", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
    const std::string w = FoldContactCase(word);
    if (w.size() < 3) return 0;
    for (int m = 0; m < 12; ++m) {
        const std::string_view name = english[m];
        if (w.size() <= name.size() && name.compare(0, w.size(), w) == 0) return m + 1;
    }
    // Russian: май, мая, мае; март, марта, мар
    if (w == "май" || w == "мая" || w == "мае") return 5;
    for (int m = 0; m < 12; ++m) {
        if (m == 4) continue;
        const std::string_view stem = russian[m];
        if (w.size() >= stem.size() && w.compare(0, stem.size(), stem) == 0 && w.size() <= stem.size() + 10) return m + 1;
    }
    return 0;
}

std::string ParseContactDate(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return {};
    // A spreadsheet's date with a time of day ("1990-05-01 0:00:00"): the date. (A vCard date-time
    // with 'T' is left as written.)
    if (text.size() > 10 && text[10] == ' ' && text[4] == '-') text = text.substr(0, 10);
    // "г." / "г" after the year ("14 марта 1985 г.").
    std::string separators;
    std::vector<std::string_view> tokens = Tokens(text, separators);
    if (!tokens.empty() && (FoldContactCase(tokens.back()) == "г" || FoldContactCase(tokens.back()) == "года"))
        tokens.pop_back();
    if (tokens.size() == 1 && IsDigits(tokens[0]) && tokens[0].size() == 5) {
        const int serial = Number(tokens[0], 5);
        return serial >= 10000 ? SerialDate(serial) : std::string();
    }
    if (tokens.size() < 2 || tokens.size() > 3) return {};
    std::vector<int> numbers;
    int month = 0;
    size_t monthAt = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (IsDigits(tokens[i])) {
            numbers.push_back(Number(tokens[i], 4));
            continue;
        }
        const int m = MonthOfName(tokens[i]);
        if (m == 0 || month != 0) return {};
        month = m;
        monthAt = i;
    }
    if (month != 0) {
        // "14 марта 1985", "March 14, 1985", "14 марта", "March 14"
        if (numbers.size() == 2) {
            const std::string_view a = tokens[monthAt == 0 ? 1 : 0], b = tokens[2];
            if (a.size() > 2) return {};
            return Iso(Year(b), month, Number(a, 2));
        }
        if (numbers.size() == 1 && tokens[monthAt == 0 ? 1 : 0].size() <= 2) return Iso(0, month, numbers[0]);
        return {};
    }
    // Numbers only, with one kind of separator.
    if (separators.empty() || separators.find_first_not_of(separators[0]) != std::string::npos) return {};
    const char sep = separators[0];
    if (tokens.size() == 2) {   // dd.mm
        if (sep != '.') return {};
        return tokens[0].size() <= 2 && tokens[1].size() <= 2 ? Iso(0, numbers[1], numbers[0]) : std::string();
    }
    if (tokens[0].size() == 4) {   // yyyy-mm-dd, yyyy.mm.dd, yyyy/mm/dd
        if (tokens[1].size() > 2 || tokens[2].size() > 2) return {};
        return Iso(numbers[0], numbers[1], numbers[2]);
    }
    if (tokens[0].size() > 2 || tokens[1].size() > 2 || sep == ',') return {};
    const int year = Year(tokens[2]);
    if (year < 0) return {};
    int day = numbers[0], monthNumber = numbers[1];
    if (sep == '/' && monthNumber > 12 && day <= 12) std::swap(day, monthNumber);   // only m/d/y reads
    return Iso(year, monthNumber, day);
}

std::string DateOfParts(std::string_view year, std::string_view month, std::string_view day)
{
    auto trim = [](std::string_view t) {
        while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.remove_prefix(1);
        while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.remove_suffix(1);
        return t;
    };
    year = trim(year);
    month = trim(month);
    day = trim(day);
    const int y = year.empty() ? 0 : Year(year);
    int m = IsDigits(month) ? Number(month, 2) : MonthOfName(month);
    const int d = Number(day, 2);
    if (y < 0) return {};
    if (month.empty() && day.empty()) {
        if (y <= 0) return {};
        char text[16];
        std::snprintf(text, sizeof text, "%04d", y);
        return text;
    }
    if (m <= 0 || d <= 0) return {};
    return Iso(y, m, d);
}
