#include "contacts/word_list.h"

bool IsWordOf(std::string_view words, std::string_view text) {
    return AnyWordOf(words, [text](std::string_view word) { return word == text; });
}

bool HoldsWordOf(std::string_view words, std::string_view text) {
    return AnyWordOf(words,
                     [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

bool StartsWithWordOf(std::string_view words, std::string_view text) {
    return AnyWordOf(words, [text](std::string_view word) { return text.substr(0, word.size()) == word; });
}

const TWordsRow* RowNaming(std::span<const TWordsRow> rows, std::string_view text) {
    for (const TWordsRow& row : rows)
        if (IsWordOf(row.Words, text)) return &row;
    return nullptr;
}
