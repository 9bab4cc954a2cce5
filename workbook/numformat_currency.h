#pragma once
// The currency symbols a format string may quote: "USD", "$" and the default settings' currency
// string, compared ignoring ASCII case. A quoted text that is one of them is parsed as a currency
// symbol.
#include <string>

bool IsCurrencySymbolRegistered(const std::string& symbol);
