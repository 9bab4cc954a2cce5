#pragma once
// Texts of cell values that do not depend on a number format. The worksheet's ReadAsText
// (worksheet.h) renders whole cells.
#include <string>

#include "workbook/cell.h"

// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "<FMLA?>" for the error
// values; "" for errOK; "#UNKNOWN!" for anything else.
std::string GetErrorValueStr(TsErrorValue value);
// "TRUE" or "FALSE".
std::string GetBoolValueStr(bool value);
