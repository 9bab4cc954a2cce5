#include "core/named_contacts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// What a warning says of the contacts it counts, for the contacts noted in order.
TEST(NamedContacts, FirstFewByRowAndName) {
    struct TCase {
        std::vector<std::pair<int64_t, std::string>> Noted;
        const char* Text;
    };
    const std::string longName = "Общество с ограниченной ответственностью Ромашка";   // more than 60 bytes
    const TCase cases[] = {
        {{}, ""},
        {{{3, "Иван Петров"}}, " (строка 3 «Иван Петров»)"},
        {{{3, "Иван Петров"}, {3, "Иван Петров"}, {7, ""}}, " (строка 3 «Иван Петров», строка 7)"},
        {{{1, "А"}, {2, "Б"}, {4, "В"}, {5, "Г"}, {9, "Д"}}, " (строка 1 «А», строка 2 «Б», строка 4 «В» и ещё 2)"},
        // One line, cut on a character boundary.
        {{{2, "Анна\r\n  Смирнова\t"}}, " (строка 2 «Анна Смирнова»)"},
        {{{2, longName}}, " (строка 2 «Общество с ограниченной ответст…»)"},
    };
    for (const TCase& c : cases) {
        TNamedContacts named;
        for (const auto& [row, name] : c.Noted) named.Add(row, name);
        EXPECT_EQ(named.Text(), c.Text);
    }
}
