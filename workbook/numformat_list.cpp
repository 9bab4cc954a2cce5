#include "workbook/numformat_list.h"

#include "workbook/numformat_parser.h"

TsNumFormatList::TsNumFormatList(const TFormatSettings& settings) : FSettings(settings) {}

int TsNumFormatList::AddFormat(const std::string& formatString)
{
    int status = 0;
    bool isDateTime = false;
    return AddFormat(formatString, status, isDateTime);
}

int TsNumFormatList::AddFormat(const std::string& formatString, int& status, bool& isDateTime)
{
    auto it = FByString.find(formatString);
    if (it == FByString.end()) {
        TsNumFormatParser parser(formatString, FSettings);
        int index = Find(parser.Sections());
        if (index < 0) {
            FItems.push_back(std::make_unique<TsNumFormatParams>(parser.Sections()));
            FItems.back()->Status = parser.Status();
            index = Count() - 1;
        }
        it = FByString.emplace(formatString, TParsedString{index, parser.Status(), parser.IsDateTimeFormat()}).first;
    }
    status = it->second.Status;
    isDateTime = it->second.IsDateTime;
    return it->second.Index;
}

int TsNumFormatList::AddFormat(const TsNumFormatSections& sections)
{
    int index = Find(sections);
    if (index >= 0) return index;
    FItems.push_back(std::make_unique<TsNumFormatParams>(sections));
    return static_cast<int>(FItems.size()) - 1;
}

int TsNumFormatList::Find(const TsNumFormatSections& sections) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->SectionsEqualTo(sections)) return static_cast<int>(i);
    return -1;
}

TsNumFormatParams* TsNumFormatList::Items(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[static_cast<size_t>(index)].get();
}

void TsNumFormatList::Clear()
{
    FItems.clear();
    FByString.clear();
}

void TsNumFormatList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    FItems.erase(FItems.begin() + index);
    FByString.clear();  // later indexes moved down
}
