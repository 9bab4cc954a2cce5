#include "workbook/numformat_currency.h"

#include <mutex>
#include <vector>

#include "base/ascii_case.h"
#include "workbook/format_settings.h"

namespace {

struct Registry {
    std::mutex Lock;
    std::vector<std::string> Symbols;
    Registry()
    {
        Add("USD");
        Add("$");
        Add(DefaultFormatSettings().CurrencyString);
    }
    int Find(const std::string& s) const
    {
        for (size_t i = 0; i < Symbols.size(); ++i)
            if (AsciiEqualsIgnoreCase(Symbols[i], s)) return static_cast<int>(i);
        return -1;
    }
    int Add(const std::string& s)
    {
        int i = Find(s);
        if (i >= 0) return i;
        Symbols.push_back(s);
        return static_cast<int>(Symbols.size()) - 1;
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

bool IsCurrencySymbolRegistered(const std::string& symbol) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    return r.Find(symbol) >= 0;
}

int RegisterCurrency(const std::string& symbol) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    return r.Add(symbol);
}
