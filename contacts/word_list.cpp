#include "contacts/word_list.h"

bool IsWordOf(std::string_view words, std::string_view text)
{
    return AnyWordOf(words, [text](std::string_view word) { return word == text; });
}

bool HoldsWordOf(std::string_view words, std::string_view text)
{
    return AnyWordOf(words, [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}
