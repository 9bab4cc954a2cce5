#pragma once
// Process-wide, case-insensitive registry of currency symbols. A quoted text in a format string that is
// registered here is parsed as a currency symbol. Holds "USD", "$" and the default currency string.
#include <string>

bool IsCurrencySymbolRegistered(const std::string& symbol);
// Adds a symbol (no-op when already present); returns its index in the registry.
int RegisterCurrency(const std::string& symbol);
