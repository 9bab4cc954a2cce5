#include "ui/mapping.h"

#include <gtest/gtest.h>

namespace {

TEST(MappingTest, NormalizeHeader)
{
    const struct {
        std::string In, Out;
    } cases[] = {
        {"  E-Mail  ", "email"},
        {"Full_Name.x", "fullnamex"},
        {"\t Work Phone \r\n", "workphone"},
        {"a\tb", "a\tb"},                        // inner TAB stays
        {"ИМЯ Ёлка", "имяёлка"},                 // Cyrillic capitals fold, Ё included
        {"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя"},
        {"", ""},
        {"   ", ""},
        {"Ü", "Ü"},                              // other letters stay as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeHeader(c.In), c.Out) << c.In;
}

TEST(MappingTest, FindColumnByKeywordsFirstHeaderWins)
{
    const TStringArray headers = {"ID", "Mobile", "Phone"};
    EXPECT_EQ(FindColumnByKeywords(headers, {"phone", "mobile"}), 1);
    EXPECT_EQ(FindColumnByKeywords(headers, {"mobile", "phone"}), 1);
    EXPECT_EQ(FindColumnByKeywords(headers, {"fax"}), -1);
    EXPECT_EQ(FindColumnByKeywords({}, {"phone"}), -1);
}

TEST(MappingTest, FindHeaderIndexByNameMatchesNormalisedEquality)
{
    const TStringArray headers = {"Name", "E-mail", "email", "Телефон"};
    EXPECT_EQ(FindHeaderIndexByName(headers, "email"), 1);   // first of two alike
    EXPECT_EQ(FindHeaderIndexByName(headers, " NAME "), 0);
    EXPECT_EQ(FindHeaderIndexByName(headers, "телефон"), 3);
    EXPECT_EQ(FindHeaderIndexByName(headers, "Nam"), -1);      // no substring match
    EXPECT_EQ(FindHeaderIndexByName(headers, "Unknown"), -1);
}

TEST(MappingTest, BuildCustomXName)
{
    const struct {
        std::string In, Out;
    } cases[] = {
        {"Skype ID", "X-SKYPE-ID"},
        {"telegram_nick", "X-TELEGRAM-NICK"},
        {"   ", "X-CUSTOM"},
        {"", "X-CUSTOM"},
        {"--Skype--", "X-SKYPE"},
        {"Никнейм", "X-CUSTOM"},
        {"ICQ номер 2", "X-ICQ-2"},
        {"a  +  b", "X-A-B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildCustomXName(c.In), c.Out) << c.In;
}

TEST(MappingTest, SuggestPropNameAndParams)
{
    const struct {
        std::string Header, Prop, Params;
    } cases[] = {
        {"Company name", "FN", ""},   // "name" comes before the company rule
        {"Hotel", "TEL", "TYPE=CELL"},
        {"e-mail", "EMAIL", ""},
        {"Work Phone", "TEL", "TYPE=WORK"},
        {"Home phone", "TEL", "TYPE=HOME"},
        {"Phone", "TEL", "TYPE=CELL"},
        {"Work e-mail", "EMAIL", "TYPE=WORK"},
        {"Home Mail", "EMAIL", "TYPE=HOME"},
        {"Birthday", "BDAY", ""},
        {"Web site", "URL", ""},
        {"Address", "ADR", ""},
        {"Адрес", "ADR", ""},         // before the "др" of birthdays
        {"Comment", "NOTE", ""},
        {"Job title", "TITLE", ""},
        {"Должность", "TITLE", ""},
        {"Категория", "CATEGORIES", ""},
        {"Group", "CATEGORIES", ""},
        {"Организация", "ORG", ""},
        {"Имя", "FN", ""},
        {"Телефон", "TEL", "TYPE=CELL"},
        {"Почта", "EMAIL", ""},
        {"Др", "BDAY", ""},
        {"Skype ID", "X-SKYPE-ID", ""},
        {"  ", "X-CUSTOM", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SuggestPropName(c.Header), c.Prop) << c.Header;
        EXPECT_EQ(SuggestPropParams(c.Header, c.Prop), c.Params) << c.Header;
    }
    EXPECT_EQ(SuggestPropParams("Work phone", "tel"), "TYPE=WORK");   // property compared case-insensitively
    EXPECT_EQ(SuggestPropParams("Work phone", "NOTE"), "");
}

TEST(MappingTest, AppendMapItemTrimsAndDrops)
{
    TVcfMapArray items;
    AppendMapItem(items, -1, "TEL", "", true);
    AppendMapItem(items, 0, "  \t", "TYPE=CELL", true);
    AppendMapItem(items, 2, "  x-skype ", " TYPE=HOME\t", false);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].ColumnIndex, 2);
    EXPECT_EQ(items[0].PropName, "x-skype");
    EXPECT_EQ(items[0].PropParams, "TYPE=HOME");
    EXPECT_FALSE(items[0].Enabled);
}

TEST(MappingTest, SimpleProposal)
{
    const struct {
        TStringArray Headers;
        TSimpleMapping Expected;
    } cases[] = {
        {{"Company Name", "Phone"}, {0, 1, -1, -1, 0}},
        {{"имя", "телефон", "почта"}, {0, 1, 2, -1, -1}},
        {{"Имя", "Телефон", "Почта", "Категории", "Компания"}, {0, 1, 2, 3, 4}},   // capitalised Cyrillic
        {{"ФИО", "Номер", "E-Mail", "Тег", "ORGANIZATION"}, {0, 1, 2, 3, 4}},
        {{"ID", "Note"}, {-1, -1, -1, -1, -1}},
        {{}, {-1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SuggestSimpleMapping(c.Headers), c.Expected) << (c.Headers.empty() ? "" : c.Headers[0]);
}

TEST(MappingTest, SimpleMapItemsInFieldOrder)
{
    const TVcfMapArray items = BuildSimpleMapItems({2, 0, -1, -1, 1});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].ColumnIndex, 2);
    EXPECT_EQ(items[0].PropName, "FN");
    EXPECT_EQ(items[0].PropParams, "");
    EXPECT_EQ(items[1].ColumnIndex, 0);
    EXPECT_EQ(items[1].PropName, "TEL");
    EXPECT_EQ(items[1].PropParams, "TYPE=CELL");
    EXPECT_EQ(items[2].ColumnIndex, 1);
    EXPECT_EQ(items[2].PropName, "ORG");
    for (const TVcfMapItem& item : items)
        EXPECT_TRUE(item.Enabled);
    EXPECT_TRUE(BuildSimpleMapItems({-1, -1, -1, -1, -1}).empty());
}

TEST(MappingTest, ProProposalOneRowPerHeader)
{
    const TProMapRows rows = SuggestProRows({"Name", "Work Phone", "Skype ID"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Enable, "1");
    EXPECT_EQ(rows[0].Column, "Name");
    EXPECT_EQ(rows[0].PropName, "FN");
    EXPECT_EQ(rows[1].PropName, "TEL");
    EXPECT_EQ(rows[1].PropParams, "TYPE=WORK");
    EXPECT_EQ(rows[2].PropName, "X-SKYPE-ID");
    EXPECT_EQ(rows[2].PropParams, "");
    EXPECT_TRUE(SuggestProRows({}).empty());
}

TEST(MappingTest, EnableTexts)
{
    for (const char* on : {"1", "TRUE", "true", "Yes", "y", "Y", "да", " 1 "})
        EXPECT_TRUE(IsEnableText(on)) << on;
    for (const char* off : {"Да", "ДА", "0", "нет", "", "  ", "on", "2"})
        EXPECT_FALSE(IsEnableText(off)) << off;
}

TEST(MappingTest, ProMapItems)
{
    const TStringArray headers = {"Name", "E-mail", "Phone"};
    const TProMapRows rows = {
        {"1", " email ", " EMAIL ", " TYPE=WORK "},
        {"0", "Name", "FN", ""},              // disabled
        {"yes", "Missing", "NOTE", ""},       // column not found
        {"y", "Phone", "  ", ""},             // blank property
        {"да", "name", "FN", ""},
    };
    const TVcfMapArray items = BuildProMapItems(headers, rows);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].ColumnIndex, 1);
    EXPECT_EQ(items[0].PropName, "EMAIL");
    EXPECT_EQ(items[0].PropParams, "TYPE=WORK");
    EXPECT_EQ(items[1].ColumnIndex, 0);
    EXPECT_EQ(items[1].PropName, "FN");
}

}  // namespace
