#include "contacts/names.h"

#include <vector>

#include "contacts/vocabulary.h"

namespace {

std::vector<std::string_view> SplitSpaces(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
        const size_t start = i;
        while (i < text.size() && static_cast<unsigned char>(text[i]) > 32) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string Join(const std::vector<std::string_view>& words, size_t begin, size_t end)
{
    std::string text;
    for (size_t i = begin; i < end; ++i) {
        if (!text.empty()) text.push_back(' ');
        text.append(words[i]);
    }
    return text;
}

}  // namespace

bool IsPatronymic(std::string_view word)
{
    static const std::string_view endings[] = {"ович", "евич", "ич", "овна", "евна", "ична", "инична"};
    const std::string folded = FoldContactCase(word);
    for (std::string_view ending : endings)
        if (folded.size() > ending.size() + 2 && folded.compare(folded.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

bool SplitFullName(std::string_view fullName, bool familyFirst, TNameParts& parts)
{
    parts = TNameParts();
    const std::vector<std::string_view> words = SplitSpaces(fullName);
    if (words.empty()) return false;
    if (familyFirst) {
        std::string_view family = words[0];
        if (family.size() > 1 && family.back() == ',') family.remove_suffix(1);
        parts.Family = std::string(family);
        if (words.size() > 1) parts.Given = std::string(words[1]);
        if (words.size() > 2) parts.Additional = Join(words, 2, words.size());
        return true;
    }
    for (size_t p = 1; p < words.size(); ++p) {
        if (!IsPatronymic(words[p])) continue;
        parts.Given = std::string(words[p - 1]);
        parts.Additional = std::string(words[p]);
        parts.Family = p == 1 ? Join(words, 2, words.size()) : Join(words, 0, p - 1);
        return true;
    }
    return false;
}

bool SplitGivenFirst(std::string_view fullName, TNameParts& parts)
{
    parts = TNameParts();
    const std::vector<std::string_view> words = SplitSpaces(fullName);
    if (words.empty()) return false;
    parts.Given = std::string(words[0]);
    if (words.size() > 1) parts.Family = std::string(words.back());
    if (words.size() > 2) parts.Additional = Join(words, 1, words.size() - 1);
    return true;
}
