#pragma once
// Spreadsheet serial dates. The model keeps date-times as days since 30 December 1899 (the
// fraction is the time of day); files count days in one of two date systems.

enum TDateMode : int {
    dm1900 = 0,  // serial 1 = 1 January 1900 (with the fictitious 29 February 1900)
    dm1904 = 1   // serial 0 = 1 January 1904
};

// Serial number of a file to the model's date-time value. Values in [0, 1) are times of day and
// stay unchanged in either mode; mode 1900 keeps the serial (serials 1..59 thus come out one day
// early, 60 is 28 February 1900, 61 is 1 March 1900); mode 1904 adds 1462.
double ConvertExcelDateTimeToDateTime(double serial, TDateMode dateMode);

