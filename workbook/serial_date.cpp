#include "workbook/serial_date.h"

namespace {
// Days from 1 January 1904 (serial 0 of the 1904 system) back to 30 December 1899.
constexpr double kDate1904Offset = 1462.0;
}

double ConvertExcelDateTimeToDateTime(double serial, TDateMode dateMode) {
    if (serial >= 0.0 && serial < 1.0) return serial;  // a pure time of day
    // In the 1900 system serial n is day n counted from 30 December 1899 with no correction for
    // the non-existent 29 February 1900: from serial 61 on the days are right.
    if (dateMode == dm1904) return serial + kDate1904Offset;
    return serial;
}

