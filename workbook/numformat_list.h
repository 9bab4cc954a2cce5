#pragma once
// A workbook's de-duplicated list of parsed number formats. Indexes never change while entries live.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "workbook/format_settings.h"
#include "workbook/numformat.h"

class TsNumFormatList {
public:
    explicit TsNumFormatList(const TFormatSettings& settings = DefaultFormatSettings());

    // Parses the string with the list's settings (whatever the parser status) and adds the result.
    int AddFormat(const std::string& formatString);
    // The same, also giving the parser's status and whether any section holds date or time elements
    // (the parser's IsDateTimeFormat). A string seen before is answered without parsing it again, so
    // readers may call this for every cell.
    int AddFormat(const std::string& formatString, int& status, bool& isDateTime);
    // Returns the index of an equal entry, or appends a new one.
    int AddFormat(const TsNumFormatSections& sections);
    int Find(const TsNumFormatSections& sections) const;  // -1 when absent

    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr when index is out of range.
    TsNumFormatParams* Items(int index) const;
    TsNumFormatParams* operator[](int index) const { return Items(index); }
    void Clear();
    void Delete(int index);
    const TFormatSettings& FormatSettings() const { return FSettings; }

private:
    TFormatSettings FSettings;
    std::vector<std::unique_ptr<TsNumFormatParams>> FItems;
    struct TParsedString {
        int Index;
        int Status;
        bool IsDateTime;
    };
    std::unordered_map<std::string, TParsedString> FByString;  // format strings already added
    std::unordered_multimap<size_t, int> FByHash;  // SectionsHash of every entry -> its index
    int Append(TsNumFormatSections sections, int status);
};
