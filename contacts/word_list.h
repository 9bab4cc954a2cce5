#pragma once
// A list of words written as one text, the words separated by '|' ("work|home"): the form the
// proposal's tables keep their header and label words in.
#include <span>
#include <string_view>

// Words and what they name: a property (or component) with its parameters.
struct TWordsRow {
    const char* Words;
    const char* Property;
    const char* Params = "";
};

// Whether text is one of the words.
bool IsWordOf(std::string_view words, std::string_view text);

// Whether text holds one of the words anywhere.
bool HoldsWordOf(std::string_view words, std::string_view text);

// Whether text starts with one of the words.
bool StartsWithWordOf(std::string_view words, std::string_view text);

// The first row one of whose words the text is; nullptr when none.
const TWordsRow* RowNaming(std::span<const TWordsRow> rows, std::string_view text);

// Calls visit(word) for each word in order (none for an empty list); stops at the first call that
// returns true and returns true then.
template <class F>
bool AnyWordOf(std::string_view words, F&& visit) {
    if (words.empty()) return false;
    while (true) {
        const size_t bar = words.find('|');
        if (visit(words.substr(0, bar))) return true;
        if (bar == std::string_view::npos) return false;
        words.remove_prefix(bar + 1);
    }
}
