#include "workbook/numformat_currency.h"

#include <vector>

#include "base/ascii_case.h"
#include "workbook/format_settings.h"

bool IsCurrencySymbolRegistered(const std::string& symbol) {
    // Built once, on first use (thread-safe), and never changed after.
    static const std::vector<std::string> symbols = {"USD", "$", DefaultFormatSettings().CurrencyString};
    for (const std::string& known : symbols)
        if (AsciiEqualsIgnoreCase(known, symbol)) return true;
    return false;
}
