#include "workbook/format_settings.h"

const TFormatSettings& DefaultFormatSettings() {
    static const TFormatSettings settings;
    return settings;
}
