// Arbitrary number-format strings and values through the parser, the format list and the renderer.
// Input: up to 8 bytes of a double, then the format string.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "workbook/number_text.h"
#include "workbook/numformat_list.h"
#include "workbook/numformat_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double value = 0.0;
    if (size >= 8) {
        std::memcpy(&value, data, 8);
        data += 8;
        size -= 8;
    }
    const std::string format(reinterpret_cast<const char*>(data), size);
    const TFormatSettings& fs = DefaultFormatSettings();

    TsNumFormatParser parser(format, fs);
    (void)parser.Status();
    (void)parser.NumFormat();
    (void)parser.IsDateTimeFormat();
    const std::string rebuilt = BuildFormatStringFromSections(parser.Sections());
    TsNumFormatParser again(rebuilt, fs);
    (void)again.Status();

    TsNumFormatList list(fs);
    const int index = list.AddFormat(format);
    if (list.AddFormat(format) != index) __builtin_trap();
    const TsNumFormatParams* params = list.Items(index);
    (void)IsDateTimeFormat(params);
    (void)IsTextFormat(params);

    const double values[] = {value, 0.0, -1.5, 0.3, 45000.75, 1e20, -1e-7, 79161234567.0,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double v : values) {
        (void)ConvertFloatToStr(v, params, fs);
    }
    (void)GeneralFormatFloat(value, fs);
    (void)DateTimeToStrWithoutFormat(value, fs);
    (void)FormatDateTime(format, value, fs);
    return 0;
}
