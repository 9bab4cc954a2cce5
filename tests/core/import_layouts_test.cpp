#include "core/tables/import_layouts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/scratch_dir.h"

namespace {

// The non-empty cells of each row by header.
std::vector<std::map<std::string, std::string>> CellsOf(const TTableData& table) {
    std::vector<std::map<std::string, std::string>> rows;
    for (const TStringArray& row : table.Rows) {
        auto& cells = rows.emplace_back();
        for (size_t i = 0; i < row.size() && i < table.Headers.size(); ++i)
            if (!row[i].empty()) cells[table.Headers[i]] = row[i];
    }
    return rows;
}

}  // namespace

// Where a card's values go in each program's layout.
TEST(ImportLayouts, ValuesGoToTheColumnsTheProgramReads) {
    struct TCase {
        const char* name;
        TVcfTableLayout layout;
        const char* card;
        std::map<std::string, std::string> expected;  // cells of the first row that must be so
        std::vector<std::string> empty = {};           // cells that must be empty
    };
    const TCase cases[] = {
        {"values of one label share Google's pair", TVcfTableLayout::Google,
         "BEGIN:VCARD\nFN:A\nTEL;TYPE=CELL:1\nTEL;TYPE=CELL:2\nTEL;TYPE=HOME:3\nEND:VCARD\n",
         {{"Phone 1 - Type", "Mobile"}, {"Phone 1 - Value", "1 ::: 2"}, {"Phone 2 - Type", "Home"}, {"Phone 2 - Value", "3"}}},
        {"Google's groups after * myContacts", TVcfTableLayout::Google,
         "BEGIN:VCARD\nFN:A\nCATEGORIES:Друзья,Работа\nEND:VCARD\n",
         {{"Group Membership", "* myContacts ::: Друзья ::: Работа"}}},
        {"Outlook: a fax of work and a telephone of no type", TVcfTableLayout::Outlook,
         "BEGIN:VCARD\nN:Петров;Иван;;;\nTEL;TYPE=WORK,FAX:1\nTEL:2\nEND:VCARD\n",
         {{"Business Fax", "1"}, {"Other Phone", "2"}, {"First Name", "Иван"}, {"Last Name", "Петров"}}},
        {"Outlook: a date without a year is no date there", TVcfTableLayout::Outlook,
         "BEGIN:VCARD\nN:Петров;Иван;;;\nBDAY:--03-08\nEND:VCARD\n", {{"Notes", "Дата рождения: --03-08"}}, {"Birthday"}},
        {"Outlook: an organisation's card is named by its company", TVcfTableLayout::Outlook,
         "BEGIN:VCARD\nFN:Такси\nORG:Такси;Диспетчерская\nEND:VCARD\n",
         {{"Company", "Такси"}, {"Department", "Диспетчерская"}}, {"First Name", "Notes"}},
        {"Outlook: the street, then the extended address", TVcfTableLayout::Outlook,
         "BEGIN:VCARD\nFN:A\nADR;TYPE=WORK:;офис 12;Тверская 7;Москва;;125009;Россия\nEND:VCARD\n",
         {{"Business Street", "Тверская 7\nофис 12"}, {"Business City", "Москва"}, {"Business Postal Code", "125009"}}},
        {"Thunderbird: a number of no type goes to a telephone, not a fax", TVcfTableLayout::Thunderbird,
         "BEGIN:VCARD\nFN:A\nTEL;TYPE=X-Своё:1\nEND:VCARD\n", {{"Work Phone", "1"}}, {"Fax Number", "Notes"}},
        {"Thunderbird: a date in parts, a text that is no date in Notes", TVcfTableLayout::Thunderbird,
         "BEGIN:VCARD\nFN:A\nBDAY:1985-03-04\nANNIVERSARY:abcdefghij\nEND:VCARD\n",
         {{"Birth Year", "1985"}, {"Birth Month", "3"}, {"Birth Day", "4"}, {"Notes", "Годовщина: abcdefghij"}}},
        {"Thunderbird: what has no column is a line of Notes", TVcfTableLayout::Thunderbird,
         "BEGIN:VCARD\nFN:A\nNOTE:первая\nTEL;TYPE=CELL:1\nTEL;TYPE=CELL:2\nCATEGORIES:Семья\nEND:VCARD\n",
         {{"Mobile Number", "1"}, {"Notes", "первая\nТелефон (мобильный): 2\nКатегории: Семья"}}},
    };
    ScratchDir dir;
    for (const TCase& c : cases) {
        const std::string path = dir.Write("card.vcf", c.card);
        const TTableData table = ReadImportLayoutFile(path, c.layout);
        ASSERT_EQ(table.Headers, ImportLayoutHeaders(c.layout)) << c.name;
        const auto rows = CellsOf(table);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        for (const auto& [header, value] : c.expected) {
            const auto found = rows[0].find(header);
            EXPECT_EQ(found == rows[0].end() ? std::string("(empty)") : found->second, value) << c.name << ": " << header;
        }
        for (const std::string& header : c.empty) EXPECT_EQ(rows[0].count(header), 0u) << c.name << ": " << header;
    }
}

// An embedded card is a row after the card around it, in the order cards begin; a preview keeps the
// first rows; inline data is named in a warning.
TEST(ImportLayouts, RowsInTheOrderCardsBeginAndInlineDataNamed) {
    ScratchDir dir;
    const std::string path = dir.Write("cards.vcf",
        "BEGIN:VCARD\nFN:Внешний\nAGENT:BEGIN:VCARD\nBEGIN:VCARD\nFN:Внутренний\nEND:VCARD\n"
           "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\nEND:VCARD\nBEGIN:VCARD\nFN:Третий\nEND:VCARD\n");
    const TTableData table = ReadImportLayoutFile(path, TVcfTableLayout::Google);
    const auto rows = CellsOf(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("Name"), "Внешний");
    EXPECT_EQ(rows[1].at("Name"), "Внутренний");
    EXPECT_EQ(rows[2].at("Name"), "Третий");
    ASSERT_EQ(table.Warnings.size(), 1u);
    EXPECT_EQ(table.Warnings[0], "Фото и другие вложенные данные не помещаются в таблицу Google и не перенесены: 1 (строка 1 «Внешний»)");
    const TTableData preview = ReadImportLayoutFile(path, TVcfTableLayout::Google, 2);
    ASSERT_EQ(preview.Rows.size(), 2u);
    EXPECT_EQ(preview.Rows[1], table.Rows[1]);
}
