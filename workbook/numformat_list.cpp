/*
 * Keeps one entry for each distinct set of parsed sections and hands out its index. AddFormat
 * looks the string up in FByString first; a new string is parsed and searched for by hash, and
 * appended only when no equal entry is found. Both maps hold positions in FItems, so anything that
 * moves or removes entries has to refresh them as well.
 */
#include "workbook/numformat_list.h"

#include "workbook/numformat_parser.h"

TsNumFormatList::TsNumFormatList(const TFormatSettings& settings) : FSettings(settings) {}

int TsNumFormatList::AddFormat(const std::string& formatString) {
    int status = 0;
    bool isDateTime = false;
    return AddFormat(formatString, status, isDateTime);
}

int TsNumFormatList::AddFormat(const std::string& formatString, int& status, bool& isDateTime) {
    auto it = FByString.find(formatString);
    if (it == FByString.end()) {
        TsNumFormatParser parser(formatString, FSettings);
        // Asked before TakeSections below, since the answer is read from the parser's sections.
        const bool isDateTimeFormat = parser.IsDateTimeFormat();
        int index = Find(parser.Sections());
        if (index < 0) index = Append(parser.TakeSections(), parser.Status());
        // The string keeps its own parser status, which can differ from the Status of an equal
        // entry it shares.
        it = FByString.emplace(formatString, TParsedString{index, parser.Status(), isDateTimeFormat}).first;
    }
    status = it->second.Status;
    isDateTime = it->second.IsDateTime;
    return it->second.Index;
}

int TsNumFormatList::AddFormat(const TsNumFormatSections& sections) {
    int index = Find(sections);
    if (index >= 0) return index;
    return Append(sections, 0);
}

int TsNumFormatList::Append(TsNumFormatSections sections, int status) {
    // Hashed before the move empties sections.
    const size_t hash = SectionsHash(sections);
    FItems.push_back(std::make_unique<TsNumFormatParams>(std::move(sections)));
    FItems.back()->Status = status;
    const int index = Count() - 1;
    FByHash.emplace(hash, index);
    return index;
}

int TsNumFormatList::Find(const TsNumFormatSections& sections) const {
    // Different sections can share a hash, so candidates are compared in full; the lowest index
    // wins because the multimap's order says nothing about it.
    int found = -1;
    auto [first, last] = FByHash.equal_range(SectionsHash(sections));
    for (auto it = first; it != last; ++it)
        if ((found < 0 || it->second < found) && FItems[static_cast<size_t>(it->second)]->SectionsEqualTo(sections))
            found = it->second;
    return found;
}

TsNumFormatParams* TsNumFormatList::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[static_cast<size_t>(index)].get();
}

void TsNumFormatList::Clear() {
    FItems.clear();
    FByString.clear();
    FByHash.clear();
}

void TsNumFormatList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    FItems.erase(FItems.begin() + index);
    FByString.clear();  // later indexes moved down
    FByHash.clear();
    for (size_t i = 0; i < FItems.size(); ++i) FByHash.emplace(SectionsHash(FItems[i]->Sections), static_cast<int>(i));
}
