#include "workbook/calendar.h"

#include <cmath>

namespace {

// Days from 0001-03-01-based civil era arithmetic (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;  // days since 1970-01-01
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

const int64_t kEpochShift = DaysFromCivil(1899, 12, 30);  // 1899-12-30 relative to 1970-01-01
const double kMinDays = -693593.0;                        // 0001-01-01
const double kMaxDays = 2958465.0;                        // 9999-12-31

}  // namespace

int64_t EncodeDateDays(int year, int month, int day) { return DaysFromCivil(year, month, day) - kEpochShift; }

bool DecodeDateParts(double value, TDateParts& parts) {
    if (!std::isfinite(value)) return false;
    const double whole = std::trunc(value);
    if (whole < kMinDays || whole > kMaxDays) return false;
    const int64_t days = static_cast<int64_t>(whole);
    int64_t y, m, d;
    CivilFromDays(days + kEpochShift, y, m, d);
    parts.Year = static_cast<int>(y);
    parts.Month = static_cast<int>(m);
    parts.Day = static_cast<int>(d);
    // 1899-12-30 was a Saturday (6).
    int64_t w = (days + 6) % 7;
    if (w < 0) w += 7;
    parts.DayOfWeek = static_cast<int>(w);
    return true;
}

void DecodeTimeParts(double value, TTimeParts& parts) {
    parts = TTimeParts{};
    if (!std::isfinite(value)) return;
    double frac = std::fabs(value - std::trunc(value));
    int64_t ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
    if (ms >= 86400000) ms = 86399999;
    if (ms < 0) ms = 0;
    parts.Hour = static_cast<int>(ms / 3600000);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.Millisecond = static_cast<int>(ms % 1000);
}
