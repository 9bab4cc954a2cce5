#pragma once
// Calendar arithmetic over the model's date-time values: days since 30 December 1899, the fraction
// being the time of day. Proleptic Gregorian calendar.
#include <cstdint>

struct TDateParts {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int DayOfWeek = 0;  // 0 = Sunday
};
struct TTimeParts {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// Decodes the calendar date of the whole-day part. Returns false (parts untouched) when the value is
// not finite or outside years 1..9999.
bool DecodeDateParts(double value, TDateParts& parts);
// Decodes the time of day of the fraction, rounded to the nearest millisecond.
void DecodeTimeParts(double value, TTimeParts& parts);
// Days since 30 December 1899 of the given date.
int64_t EncodeDateDays(int year, int month, int day);
