#pragma once
// The contacts a warning that counts names, so that the user can find them: the first few by their
// row and FN, then how many more there are.
//   "… оставлены как есть: 4 (строка 2 «Иван Петров», строка 5 «Анна Смирнова», строка 9 «ООО Ромашка»
//    и ещё 1)"
// A row is the contact's row of the table, counted from 1 after the header, as the window's preview
// lists them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TNamedContacts {
public:
    static constexpr size_t kNamed = 3;          // contacts named; the rest are counted
    static constexpr size_t kMaxNameBytes = 60;  // a longer FN is cut, never inside a character, and ends in "…"

    // Notes one contact; the row noted last noted again is the same contact.
    void Add(int64_t row, std::string_view name);
    // How many contacts were noted.
    int64_t Count() const { return count_; }
    // " (строка 2 «Иван Петров», строка 5 и ещё 3)", with a leading space; "" when none was noted.
    // A contact without an FN is its row alone.
    std::string Text() const;

private:
    std::vector<std::pair<int64_t, std::string>> named_;
    int64_t count_ = 0;
    int64_t lastRow_ = -1;
};
