#include "contacts/names.h"

#include "contacts/vocabulary.h"

namespace {

bool IsSpaceByte(char c) { return static_cast<unsigned char>(c) <= 32; }

// The next word of `text` from `at` on (runs of bytes above the space), `at` moved past it; empty
// at the end of the text.
std::string_view NextWord(std::string_view text, size_t& at)
{
    while (at < text.size() && IsSpaceByte(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !IsSpaceByte(text[at])) ++at;
    return text.substr(start, at - start);
}

// The words of `text` joined by one space each.
std::string JoinWords(std::string_view text)
{
    std::string joined;
    size_t at = 0;
    for (std::string_view word = NextWord(text, at); !word.empty(); word = NextWord(text, at)) {
        if (!joined.empty()) joined.push_back(' ');
        joined.append(word);
    }
    return joined;
}

// The text between two views into it.
std::string_view Between(std::string_view text, const char* begin, const char* end)
{
    return begin < end ? std::string_view(begin, static_cast<size_t>(end - begin)) : text.substr(0, 0);
}

}  // namespace

bool IsPatronymic(std::string_view word)
{
    static const std::string_view endings[] = {"ович", "евич", "ич", "овна", "евна", "ична", "инична"};
    constexpr size_t kLongest = 12;   // bytes of the longest ending
    // Each ending must follow more than two bytes of the word. Folding keeps lengths and changes
    // a byte only together with the lead byte before it, so the fold of the word's last bytes ends
    // as the fold of the whole word does (a first byte cut from its lead stays a continuation
    // byte either way, never the lead an ending starts with).
    if (word.size() < 4 + 3) return false;
    // Every ending ends in "ич" or "на": most words are decided by their last four bytes.
    char last[4];
    const std::string_view end = FoldContactCaseInto(word.substr(word.size() - 4), last);
    if (end != "ич" && end != "на") return false;
    const std::string_view tail = word.size() > kLongest ? word.substr(word.size() - kLongest) : word;
    char buffer[kLongest];
    const std::string_view folded = FoldContactCaseInto(tail, buffer);
    for (std::string_view ending : endings)
        if (word.size() > ending.size() + 2 && folded.size() >= ending.size() &&
            folded.compare(folded.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

bool SplitFullName(std::string_view fullName, bool familyFirst, TNameParts& parts)
{
    parts = TNameParts();
    size_t at = 0;
    const std::string_view first = NextWord(fullName, at);
    if (first.empty()) return false;
    if (familyFirst) {
        std::string_view family = first;
        if (family.size() > 1 && family.back() == ',') family.remove_suffix(1);
        parts.Family = std::string(family);
        const std::string_view given = NextWord(fullName, at);
        parts.Given = std::string(given);
        if (!given.empty()) parts.Additional = JoinWords(fullName.substr(at));
        return true;
    }
    std::string_view before = first;      // the word before `word`
    std::string_view beforeThat;          // the word before that, empty for none
    for (std::string_view word = NextWord(fullName, at); !word.empty(); word = NextWord(fullName, at)) {
        if (IsPatronymic(word)) {
            parts.Given = std::string(before);
            parts.Additional = std::string(word);
            // The family name: the words after the patronymic when the given name is the first
            // word, else the words before the given name.
            parts.Family = beforeThat.empty() ? JoinWords(fullName.substr(at))
                                              : JoinWords(Between(fullName, fullName.data(), before.data()));
            return true;
        }
        beforeThat = before;
        before = word;
    }
    return false;
}

bool SplitGivenFirst(std::string_view fullName, TNameParts& parts)
{
    parts = TNameParts();
    size_t at = 0;
    const std::string_view first = NextWord(fullName, at);
    if (first.empty()) return false;
    parts.Given = std::string(first);
    // The last word, and the words between the first and the last.
    size_t end = fullName.size();
    while (end > at && IsSpaceByte(fullName[end - 1])) --end;
    size_t lastStart = end;
    while (lastStart > at && !IsSpaceByte(fullName[lastStart - 1])) --lastStart;
    if (lastStart < end) {
        parts.Family = std::string(fullName.substr(lastStart, end - lastStart));
        parts.Additional = JoinWords(fullName.substr(at, lastStart - at));
    }
    return true;
}
