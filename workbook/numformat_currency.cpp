#include "workbook/numformat_currency.h"

#include <mutex>
#include <vector>

#include "workbook/format_settings.h"

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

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
            if (SameIgnoringCase(Symbols[i], s)) return static_cast<int>(i);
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

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

bool IsCurrencySymbolRegistered(const std::string& symbol)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    return r.Find(symbol) >= 0;
}

int RegisterCurrency(const std::string& symbol)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    return r.Add(symbol);
}
