#include "workbook/number_text.h"

#include <cmath>
#include <cstdio>

std::string GeneralFormatFloat(double value, const TFormatSettings& settings)
{
    if (std::isnan(value)) return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return buf;
}

std::string ConvertFloatToStr(double value, const TsNumFormatParams* params, const TFormatSettings& settings)
{
    return GeneralFormatFloat(value, settings);
}
