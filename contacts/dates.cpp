#include "contacts/dates.h"

#include <utility>

#include "contacts/vocabulary.h"

namespace {

bool IsValidDate(int year, int month, int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = year <= 0 || ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0);
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Writes `value` (0..9999) as `width` digits with leading zeros at `out`; returns the end.
char* PutDigits(char* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// yyyy-mm-dd, or --mm-dd when year is 0.
std::string Iso(int year, int month, int day)
{
    if (year < 0 || year > 9999 || !IsValidDate(year, month, day)) return {};
    char text[10];
    char* p = text;
    if (year == 0) {
        *p++ = '-';
        *p++ = '-';
    } else {
        p = PutDigits(p, year, 4);
        *p++ = '-';
    }
    p = PutDigits(p, month, 2);
    *p++ = '-';
    p = PutDigits(p, day, 2);
    return std::string(text, static_cast<size_t>(p - text));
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

bool IsDateSeparator(char c) { return c == ' ' || c == '.' || c == ',' || c == '/' || c == '-' || c == '\t'; }

// The tokens of a date text: runs of digits, runs of letters (anything not a digit, space or
// . , / -); the first kMaxTokens are kept, all are counted. Of the separators other than white
// space the first is kept and whether another kind follows it.
struct TDateTokens {
    static constexpr size_t kMaxTokens = 4;
    std::string_view Items[kMaxTokens];
    size_t Count = 0;
    char Separator = 0;     // the first separator, 0 when there is none
    bool Mixed = false;     // separators of more than one kind
};

void Tokenize(std::string_view text, TDateTokens& tokens)
{
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsDateSeparator(c)) {
            if (c != ' ' && c != '\t') {
                if (tokens.Separator == 0) tokens.Separator = c;
                else if (c != tokens.Separator) tokens.Mixed = true;
            }
            ++i;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        const size_t start = i;
        while (i < text.size()) {
            const char d = text[i];
            if (IsDateSeparator(d)) break;
            if ((d >= '0' && d <= '9') != digit) break;
            ++i;
        }
        if (tokens.Count < TDateTokens::kMaxTokens) tokens.Items[tokens.Count] = text.substr(start, i - start);
        ++tokens.Count;
    }
}

// Whether a word is "г" or "года" (after a year), in any letter case.
bool IsYearWord(std::string_view word)
{
    if (word.size() != 2 && word.size() != 8) return false;
    char buffer[8];
    const std::string_view folded = FoldContactCaseInto(word, buffer);
    return folded == "г" || folded == "года";
}

bool IsDigits(std::string_view t)
{
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return !t.empty();
}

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
    // No month name is longer than a stem and ten more bytes.
    constexpr size_t kLongest = 16;
    if (word.size() < 3 || word.size() > kLongest) return 0;
    char buffer[kLongest];
    const std::string_view w = FoldContactCaseInto(word, buffer);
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
    // The most frequent form, yyyy-mm-dd, read at once.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-' && IsDigits(text.substr(0, 4)) &&
        IsDigits(text.substr(5, 2)) && IsDigits(text.substr(8, 2)))
        return Iso(Number(text.substr(0, 4), 4), Number(text.substr(5, 2), 2), Number(text.substr(8, 2), 2));
    TDateTokens all;
    Tokenize(text, all);
    // More than three tokens besides a trailing "г." / "года" make no date.
    if (all.Count > TDateTokens::kMaxTokens) return {};
    const std::string_view* tokens = all.Items;
    size_t count = all.Count;
    // "г." / "г" after the year ("14 марта 1985 г.").
    if (count > 0 && IsYearWord(tokens[count - 1])) --count;
    if (count == 1 && IsDigits(tokens[0]) && tokens[0].size() == 5) {
        const int serial = Number(tokens[0], 5);
        return serial >= 10000 ? SerialDate(serial) : std::string();
    }
    if (count < 2 || count > 3) return {};
    int numbers[3] = {};
    size_t numberCount = 0;
    int month = 0;
    size_t monthAt = 0;
    for (size_t i = 0; i < count; ++i) {
        if (IsDigits(tokens[i])) {
            numbers[numberCount++] = Number(tokens[i], 4);
            continue;
        }
        const int m = MonthOfName(tokens[i]);
        if (m == 0 || month != 0) return {};
        month = m;
        monthAt = i;
    }
    if (month != 0) {
        // "14 марта 1985", "March 14, 1985", "14 марта", "March 14"
        if (numberCount == 2) {
            const std::string_view a = tokens[monthAt == 0 ? 1 : 0], b = tokens[2];
            if (a.size() > 2) return {};
            return Iso(Year(b), month, Number(a, 2));
        }
        if (numberCount == 1 && tokens[monthAt == 0 ? 1 : 0].size() <= 2) return Iso(0, month, numbers[0]);
        return {};
    }
    // Numbers only, with one kind of separator.
    if (all.Separator == 0 || all.Mixed) return {};
    const char sep = all.Separator;
    if (count == 2) {   // dd.mm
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
        char text[4];
        PutDigits(text, y, 4);
        return std::string(text, 4);
    }
    if (m <= 0 || d <= 0) return {};
    return Iso(y, m, d);
}
