#pragma once
// The locale record a workbook formats and parses with. Its values are fixed (they never come from the
// user's locale), so every machine renders the same cell the same way.
#include <array>
#include <string>

struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    std::string DateSeparator = "-";
    std::string TimeSeparator = ":";
    std::string ListSeparator = ",";
    std::string CurrencyString = "$";
    int CurrencyFormat = 1;    // index into the positive currency templates
    int NegCurrFormat = 5;     // index into the negative currency templates
    int CurrencyDecimals = 2;
    std::string ShortDateFormat = "d/m/y";
    std::string LongDateFormat = "dd\" \"mmmm\" \"yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    // Index 0 is Sunday.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    int TwoDigitYearCenturyWindow = 50;
};

// The process-wide default settings (the values above). Workbooks and lists take copies of it.
const TFormatSettings& DefaultFormatSettings();
