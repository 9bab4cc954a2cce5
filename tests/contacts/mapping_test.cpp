/*
 * Checks the way from a table's header row to the map items that drive a vCard conversion. Headers
 * are normalised and matched to vocabulary words, ProposeMapping picks a layout and fills both a
 * Simple mapping and Pro rows, and BuildSimpleMapItems or BuildProMapItems turns one of these into
 * items that refer to columns by index, with -1 for no column. LeftOutWarning then compares the
 * items with the headers to name what the card will lose. The tests share no state; small helpers
 * turn rows and items into text so that a mismatch is readable. In the large layout tables the
 * expected rows are also the source of the input headers.
 */
#include "contacts/proposal.h"

#include "contacts/proposal_rows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Each input through `f` gives its output.
template <class F>
void ExpectEach(F f, std::initializer_list<std::pair<std::string, std::string>> cases)
{
    // The input is printed on failure, because the line number is the same for every pair in the
    // list.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(f(in), out) << in;
}

// A Pro row as one text: enable|column|property|parameters.
std::string RowText(const TProMapRow& row) { return row.Enable + "|" + row.Column + "|" + row.PropName + "|" + row.PropParams; }

// Compares whole proposals as lists of text, so the order and number of rows count as well as
// their content.
std::vector<std::string> RowTexts(const TProMapRows& rows)
{
    std::vector<std::string> texts;
    for (const TProMapRow& row : rows)
        texts.push_back(RowText(row));
    return texts;
}

// Map items as texts: column|property|parameters, then |name=column of a parameter taken from a
// column, and |off for a disabled item.
std::vector<std::string> ItemTexts(const TVcfMapArray& items)
{
    // TypeColumn, the second column a TYPE can come from, has no place in this text; a test that
    // depends on it has to check the field itself, as TwoTypeColumns does.
    std::vector<std::string> texts;
    for (const TVcfMapItem& item : items) {
        // A plain enabled item ends after its parameters, even when they are empty: column 2 to FN
        // reads "2|FN|". A disabled column 2 with TYPE=HOME reads "2|x-skype|TYPE=HOME|off".
        std::string text = std::to_string(item.ColumnIndex) + "|" + item.PropName + "|" + item.PropParams;
        if (item.ParamColumn >= 0)
            text += "|" + item.ParamName + "=" + std::to_string(item.ParamColumn);
        texts.push_back(item.Enabled ? text : text + "|off");
    }
    return texts;
}

// The ends lose spaces, tabs and line breaks, and inside the text spaces, hyphens, underscores and
// dots go too. Column matching rests on this: "Phone 1 - Label" and "phone_1-label" both become
// "phone1label", so a user may type either in a Pro row.
TEST(MappingTest, NormalizeHeader)
{
    ExpectEach(NormalizeHeader, {
        {"  E-Mail  ", "email"},
        {"Full_Name.x", "fullnamex"},
        {"\t Work Phone \r\n", "workphone"},
        {"a\tb", "a\tb"},                        // inner TAB stays
        {"ИМЯ Ёлка", "имяёлка"},                 // Cyrillic capitals fold, Ё included
        {"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя"},
        {"", ""},
        {"   ", ""},
        {"Ü", "Ü"},                              // other letters stay as they are
    });
}

// The order of the headers decides, not the order of the keywords. "Mobile" at 1 stands before
// "Phone" at 2, so both keyword orders give 1. No match and an empty header row both give -1.
TEST(MappingTest, FindColumnByKeywordsFirstHeaderWins)
{
    const TStringArray headers = {"ID", "Mobile", "Phone"};
    EXPECT_EQ(FindColumnByKeywords(headers, {"phone", "mobile"}), 1);
    EXPECT_EQ(FindColumnByKeywords(headers, {"mobile", "phone"}), 1);
    EXPECT_EQ(FindColumnByKeywords(headers, {"fax"}), -1);
    EXPECT_EQ(FindColumnByKeywords({}, {"phone"}), -1);
}

// Unlike the keyword search this compares whole normalised names, so "Nam" does not find "Name".
// "E-mail" and "email" normalise alike, and the lower index, 1, is returned.
TEST(MappingTest, FindHeaderIndexByNameMatchesNormalisedEquality)
{
    const TStringArray headers = {"Name", "E-mail", "email", "Телефон"};
    EXPECT_EQ(FindHeaderIndexByName(headers, "email"), 1);   // first of two alike
    EXPECT_EQ(FindHeaderIndexByName(headers, " NAME "), 0);
    EXPECT_EQ(FindHeaderIndexByName(headers, "телефон"), 3);
    EXPECT_EQ(FindHeaderIndexByName(headers, "Nam"), -1);      // no substring match
    EXPECT_EQ(FindHeaderIndexByName(headers, "Unknown"), -1);
}

// Characters that cannot stand in the name become hyphens, a run of them gives one, and those at
// the ends are dropped: "a  +  b" becomes X-A-B and "--Skype--" becomes X-SKYPE. When nothing is
// left the name is X-CUSTOM, so the result is not empty, and an X- already there is not doubled.
TEST(MappingTest, BuildCustomXName)
{
    ExpectEach(BuildCustomXName, {
        {"Skype ID", "X-SKYPE-ID"},
        {"telegram_nick", "X-TELEGRAM-NICK"},
        {"   ", "X-CUSTOM"},
        {"", "X-CUSTOM"},
        {"--Skype--", "X-SKYPE"},
        {"Никнейм", "X-NIKNEIM"},         // Russian letters transliterated, never the anonymous X-CUSTOM
        {"ICQ номер 2", "X-ICQ-NOMER-2"},
        {"X-ABLABEL", "X-ABLABEL"},       // not X-X-ABLABEL
        {"a  +  b", "X-A-B"},
    });
}

// The rules match parts of words and the first that fits wins, so their order is part of the
// behaviour. "Hotel" contains "tel" and becomes a telephone here, while the vocabulary used by
// ProposeMapping makes it X-HOTEL in the "ordinary" case further down.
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
        // The expected property is passed on, not the suggested one, so a wrong property name does
        // not also fail the parameter check.
        EXPECT_EQ(SuggestPropParams(c.Header, c.Prop), c.Params) << c.Header;
    }
    EXPECT_EQ(SuggestPropParams("Work phone", "tel"), "TYPE=WORK");   // property compared case-insensitively
    // Only the property decides whether a word such as "Work" means a TYPE: the same header gives
    // TYPE=WORK for a telephone and nothing for a note.
    EXPECT_EQ(SuggestPropParams("Work phone", "NOTE"), "");
}

// Three calls leave one item. A negative column and a property that is blank after trimming are
// dropped without an error, while a disabled item is kept with its flag. Trimming does not change
// case: "  x-skype " stays lower case.
TEST(MappingTest, AppendMapItemTrimsAndDrops)
{
    TVcfMapArray items;
    AppendMapItem(items, -1, "TEL", "", true);
    AppendMapItem(items, 0, "  \t", "TYPE=CELL", true);
    AppendMapItem(items, 2, "  x-skype ", " TYPE=HOME\t", false);
    EXPECT_EQ(ItemTexts(items), (std::vector<std::string>{"2|x-skype|TYPE=HOME|off"}));
}

// The five numbers are the columns for FN, TEL, EMAIL, CATEGORIES and ORG, in that order. One
// column may serve two selectors: "Company Name" holds both a name word and a company word, so 0
// stands in the first and the last place.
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

// Items come in the order of the fields, not of the columns: {2, 0, -1, -1, 1} gives FN from
// column 2, then TEL from 0, then ORG from 1. A field at -1 gives no item at all, not a disabled
// one.
TEST(MappingTest, SimpleMapItemsInFieldOrder)
{
    EXPECT_EQ(ItemTexts(BuildSimpleMapItems({2, 0, -1, -1, 1})),
              (std::vector<std::string>{"2|FN|", "0|TEL|TYPE=CELL", "1|ORG|"}));
    EXPECT_TRUE(BuildSimpleMapItems({-1, -1, -1, -1, -1}).empty());
}

// SuggestProRows gives exactly one enabled row per header, with an X- name where no rule fits.
// ProposeMapping differs here, as it may give a full name column two rows, FN and N.
TEST(MappingTest, ProProposalOneRowPerHeader)
{
    EXPECT_EQ(RowTexts(SuggestProRows({"Name", "Work Phone", "Skype ID"})),
              (std::vector<std::string>{"1|Name|FN|", "1|Work Phone|TEL|TYPE=WORK", "1|Skype ID|X-SKYPE-ID|"}));
    EXPECT_TRUE(SuggestProRows({}).empty());
}

// The text is trimmed first. The Latin words are accepted in either case, but "да" counts only in
// lower case, and a text outside the accepted words, "on" and "2" included, means off.
TEST(MappingTest, EnableTexts)
{
    for (const char* on : {"1", "TRUE", "true", "Yes", "y", "Y", "да", " 1 "})
        EXPECT_TRUE(IsEnableText(on)) << on;
    for (const char* off : {"Да", "ДА", "0", "нет", "", "  ", "on", "2"})
        EXPECT_FALSE(IsEnableText(off)) << off;
}

// Five rows give two items, in the order of the rows and not of the columns: " email " is matched
// to "E-mail" at 1, then "name" to "Name" at 0. The disabled row, the row with an unknown column
// and the row with a blank property are passed over, and the rest still go through.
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
    EXPECT_EQ(ItemTexts(BuildProMapItems(headers, rows)), (std::vector<std::string>{"1|EMAIL|TYPE=WORK", "0|FN|"}));
}

}  // namespace

namespace {

// The column comes first and Enable last with a default, unlike TProMapRow, which starts with
// Enable. That way the tables below spell out only the "0" of the columns that are switched off.
struct TExpectedRow {
    const char* Column;
    const char* Prop;
    const char* Params;
    const char* Enable = "1";
};

void ExpectRows(const TMappingProposal& proposal, const std::vector<TExpectedRow>& expected, const std::string& label)
{
    // The sizes must agree before the loop indexes ProRows by the expected count. A failed ASSERT
    // leaves only this helper, so the caller goes on to its next case.
    ASSERT_EQ(proposal.ProRows.size(), expected.size()) << label;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TProMapRow& row = proposal.ProRows[i];
        EXPECT_EQ(row.Column, expected[i].Column) << label;
        EXPECT_EQ(row.PropName, expected[i].Prop) << label << ": " << expected[i].Column;
        EXPECT_EQ(row.PropParams, expected[i].Params) << label << ": " << expected[i].Column;
        EXPECT_EQ(row.Enable, expected[i].Enable) << label << ": " << expected[i].Column;
    }
}

// Rebuilds the input header row from the expected output. Only neighbours are merged: the rows
// "ФИО" to FN and "ФИО" to N.FIO give one header, but the same name further down would give a
// second column. The two rows of one column therefore have to stand together in a case.
TStringArray HeadersOf(const std::vector<TExpectedRow>& rows)
{
    // A column filling two properties has two rows, one after the other.
    TStringArray headers;
    for (const TExpectedRow& row : rows)
        if (headers.empty() || headers.back() != row.Column)
            headers.push_back(row.Column);
    return headers;
}

}  // namespace

TEST(ContactProposal, LayoutsAndTheirRows)
{
    const struct {
        const char* Name;
        TContactLayout Layout;
        // The whole text is compared. It names at most six columns and then an ellipsis: in the
        // "ordinary" case "Title" is the sixth name, and "Факс" after it is covered by the dots.
        // That case leaves out "Company name" and "Hotel", which are not what made the table more
        // than a Simple one.
        const char* Text;
        // Both the input and the expected result, in column order. The order matters, since an
        // address part without a type of its own takes the type of the address before it: "Город"
        // after "Домашний адрес" is HOME, and "Город 2" after "Рабочий адрес" is WORK.
        std::vector<TExpectedRow> Rows;
    } cases[] = {
        // An ordinary table with columns the Simple selectors cannot carry: every column from the vocabulary.
        {"ordinary", clTable, "Распознаны колонки: Мобильный, День рождения, Рабочий телефон, Никнейм, Псевдоним, Title, …",
         {{"Company name", "ORG", ""}, {"Hotel", "X-HOTEL", ""}, {"Мобильный", "TEL", "TYPE=CELL"},
          {"День рождения", "BDAY", ""}, {"Рабочий телефон", "TEL", "TYPE=WORK"}, {"Никнейм", "NICKNAME", ""},
          {"Псевдоним", "NICKNAME", ""}, {"Title", "TITLE", ""}, {"Факс", "TEL", "TYPE=FAX"}}},
        {"given name alone", clTable, "Распознаны колонки: First Name",
         {{"Имя", "N.GIVEN", ""}, {"First Name", "N.GIVEN", ""}, {"Телефон", "TEL", "TYPE=CELL"}}},
        {"the most ordinary Russian table", clTable, "Распознаны колонки: Должность, Адрес, Дата рождения, Примечание",
         {{"ФИО", "FN", ""}, {"ФИО", "N.FIO", ""}, {"Телефон", "TEL", "TYPE=CELL"}, {"Email", "EMAIL", ""},
          {"Организация", "ORG", ""}, {"Должность", "TITLE", ""}, {"Адрес", "ADR.STREET", ""},
          {"Дата рождения", "BDAY", ""}, {"Примечание", "NOTE", ""}}},
        {"messengers", clTable, "Распознаны колонки: Telegram, WhatsApp, Skype",
         {{"Имя контакта", "FN", ""}, {"Имя контакта", "N.FULL", ""}, {"Телефон (WhatsApp)", "TEL", "TYPE=CELL"},
          {"Telegram", "IMPP", "X-SERVICE-TYPE=Telegram"}, {"WhatsApp", "IMPP", "X-SERVICE-TYPE=WhatsApp"},
          {"Skype", "IMPP", "X-SERVICE-TYPE=Skype"}}},
        {"a ФИО column before a generic one", clTable, "Распознаны колонки: Ник в Telegram",
         {{"ФИО", "FN", ""}, {"ФИО", "N.FIO", ""}, {"Телефон", "TEL", "TYPE=CELL"},
          {"Последний контакт", "X-POSLEDNII-KONTAKT", ""}, {"Ник в Telegram", "IMPP", "X-SERVICE-TYPE=Telegram"}}},
        {"our own vCard table", clVcardTable, "Распознана таблица свойств vCard",
         {{"FN", "FN", ""}, {"N", "N", ""}, {"TEL", "TEL", ""}, {"TEL;TYPE=CELL", "TEL", "TYPE=CELL"},
          {"ADR", "ADR", ""}, {"X-ABLABEL", "X-ABLABEL", ""}, {"BDAY", "BDAY", ""}}},
        {"Thunderbird", clNameParts, "Распознаны колонки фамилии и имени",
         {{"First Name", "N.GIVEN", ""}, {"Last Name", "N.FAMILY", ""}, {"Display Name", "FN", ""},
          {"Primary Email", "EMAIL", "TYPE=PREF"}, {"Fax Number", "TEL", "TYPE=FAX"},
          {"Home Address", "ADR.STREET", "TYPE=HOME"}, {"Home Address 2", "ADR.STREET2", "TYPE=HOME"},
          {"Home City", "ADR.LOCALITY", "TYPE=HOME"}, {"Home ZipCode", "ADR.CODE", "TYPE=HOME"},
          {"Work Address", "ADR.STREET", "TYPE=WORK"}, {"Birth Year", "BDAY.YEAR", ""}, {"Birth Month", "BDAY.MONTH", ""},
          {"Birth Day", "BDAY.DAY", ""}, {"Custom 1", "X-CUSTOM-1", ""}}},
        {"Russian address parts after a typed address", clTable, "Распознаны колонки: Домашний адрес, Город, Индекс, Рабочий адрес, Город 2",
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""}, {"Домашний адрес", "ADR.STREET", "TYPE=HOME"},
          {"Город", "ADR.LOCALITY", "TYPE=HOME"}, {"Индекс", "ADR.CODE", "TYPE=HOME"},
          {"Рабочий адрес", "ADR.STREET", "TYPE=WORK"}, {"Город 2", "ADR.LOCALITY", "TYPE=WORK"}}},
        {"name parts", clNameParts, "Распознаны колонки фамилии и имени",
         {{"Фамилия", "N.FAMILY", ""}, {"Имя", "N.GIVEN", ""}, {"Отчество", "N.ADDITIONAL", ""},
          {"ФИО", "FN", ""}, {"Full Name", "X-FULL-NAME", ""},   // one FN per card
          {"Дата рождения", "BDAY", ""}, {"Рабочий телефон", "TEL", "TYPE=WORK"}, {"Должность", "TITLE", ""},
          {"Примечание", "NOTE", ""}, {"Title", "TITLE", ""}}},
        {"google", clGoogle, "Распознан экспорт Google Контактов",
         {{"Name", "FN", ""}, {"Given Name", "N.GIVEN", ""}, {"Family Name", "N.FAMILY", ""},
          {"Yomi Name", "X-YOMI-NAME", ""}, {"Maiden Name", "X-MAIDEN-NAME", ""},
          {"Given Name Yomi", "X-PHONETIC-FIRST-NAME", ""}, {"Group Membership", "CATEGORIES", ""},
          {"Phone 1 - Type", "X-PHONE-1-TYPE", "", "0"}, {"Phone 1 - Value", "TEL", "TYPE={Phone 1 - Type}"},
          {"E-mail 1 - Value", "EMAIL", ""},   // no label column for it
          {"Address 1 - Label", "X-ADDRESS-1-LABEL", "", "0"},
          {"Address 1 - Formatted", "ADR.STREET", "TYPE={Address 1 - Label}"},   // no parts: the street
          {"Organization 1 - Name", "ORG", ""}, {"Organization 1 - Yomi Name", "X-ORGANIZATION-1-YOMI-NAME", ""},
          {"Organization 1 - Title", "TITLE", ""}, {"Organization 1 - Symbol", "X-ORGANIZATION-1-SYMBOL", ""},
          {"Event 1 - Label", "X-EVENT-1-LABEL", "", "0"}, {"Event 1 - Value", "X-EVENT", "X-LABEL={Event 1 - Label}"}}},
        {"outlook", clOutlook, "Распознан экспорт Outlook",
         {{"Title", "N.PREFIX", ""}, {"First Name", "N.GIVEN", ""}, {"Last Name", "N.FAMILY", ""},
          {"Suffix", "N.SUFFIX", ""}, {"Company", "ORG", ""}, {"Job Title", "TITLE", ""},
          {"Business Street 2", "ADR.STREET", "TYPE=WORK"}, {"Home Country/Region", "ADR.COUNTRY", "TYPE=HOME"},
          {"Other Address PO Box", "ADR.POBOX", ""}, {"Company Main Phone", "TEL", "TYPE=WORK"},
          {"Home Fax", "TEL", "TYPE=FAX"}, {"Telex", "X-TELEX", ""}, {"E-mail Address", "EMAIL", "TYPE={E-mail Type}"},
          {"E-mail Type", "X-E-MAIL-TYPE", "", "0"}, {"E-mail Display Name", "X-E-MAIL-DISPLAY-NAME", "", "0"},
          {"E-mail 2 Address", "EMAIL", ""}, {"Manager's Name", "X-MANAGER", ""},
          {"Organizational ID Number", "X-ORGANIZATIONAL-ID-NUMBER", ""}, {"Anniversary", "ANNIVERSARY", ""}}},
        {"outlook in Russian", clOutlook, "Распознан экспорт Outlook",
         {{"Обращение", "N.PREFIX", ""}, {"Имя", "N.GIVEN", ""}, {"Фамилия", "N.FAMILY", ""},
          {"Улица (раб. адрес)", "ADR.STREET", "TYPE=WORK"}, {"Почтовый код (дом. адрес)", "ADR.CODE", "TYPE=HOME"},
          {"Телефон сот.", "TEL", "TYPE=CELL"}, {"Адрес эл. почты", "EMAIL", "TYPE={Тип эл. почты}"},
          {"Тип эл. почты", "X-TIP-EL-POCHTY", "", "0"}, {"Краткое имя эл. почты", "X-KRATKOE-IMIA-EL-POCHTY", "", "0"}}},
    };
    for (const auto& c : cases) {
        const TMappingProposal proposal = ProposeMapping(HeadersOf(c.Rows));
        EXPECT_EQ(proposal.Layout, c.Layout) << c.Name;
        // A recognised layout and the use of Pro rows go together; clNone means the Simple mapping
        // is the proposal.
        EXPECT_EQ(proposal.UsePro, c.Layout != clNone) << c.Name;
        if (c.Layout == clNone)
            continue;
        EXPECT_EQ(proposal.RecognisedText, c.Text) << c.Name;
        ExpectRows(proposal, c.Rows, c.Name);
    }
}

// Header rows of CRM, accounting and hand-typed tables: companion columns give the TYPE or PREF of the
// value beside them, a customer column is the organisation beside a person, names whose header
// states their order fill N.
TEST(ContactProposal, CompanionColumnsCustomersAndOrderedNames)
{
    const struct {
        const char* Name;
        TContactLayout Layout;
        // A telephone without a type column gets TYPE=CELL. A type column beside it replaces that
        // with TYPE={Вид}, but a main flag alone says nothing of the kind of phone, so TYPE=CELL
        // stays in front of TYPE={Основной}. A type stated in the header, as in "Мобильный
        // телефон", is kept too. The companion's own row is switched off with "0", as its content
        // already reaches the card through the value's parameter; a type column that qualifies
        // nothing keeps an enabled X- row.
        std::vector<TExpectedRow> Rows;
    } cases[] = {
        {"a CRM's phone with its type and main flag", clTable,
         {{"name", "FN", ""}, {"name", "N.FULL", ""}, {"phone_number", "TEL", "TYPE={phone_number_type};TYPE={is_main_phone_number}"},
          {"phone_number_type", "X-PHONE-NUMBER-TYPE", "", "0"}, {"is_main_phone_number", "X-IS-MAIN-PHONE-NUMBER", "", "0"}}},
        {"a main flag alone", clTable,
         {{"ФИО", "FN", ""}, {"ФИО", "N.FIO", ""}, {"Телефон", "TEL", "TYPE=CELL;TYPE={Основной}"},
          {"Основной", "X-OSNOVNOI", "", "0"}}},
        {"a type after each value", clTable,
         {{"Контактное лицо", "FN", ""}, {"Контактное лицо", "N.FULL", ""}, {"Телефон", "TEL", "TYPE={Вид}"},
          {"Вид", "X-VID", "", "0"}, {"E-mail", "EMAIL", "TYPE={Тип}"}, {"Тип", "X-TIP", "", "0"},
          {"Тип контакта", "X-TIP-KONTAKTA", ""}}},
        {"a type column before its value", clTable,
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""}, {"Тип телефона", "X-TIP-TELEFONA", "", "0"},
          {"Номер телефона", "TEL", "TYPE={Тип телефона}"}}},
        {"a typed telephone keeps its TYPE", clTable,
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""}, {"Мобильный телефон", "TEL", "TYPE=CELL;TYPE={Вид}"},
          {"Вид", "X-VID", "", "0"}}},
        {"numbered types after their values", clTable,
         {{"ФИО", "FN", ""}, {"ФИО", "N.FIO", ""}, {"Телефон 1", "TEL", "TYPE={Тип телефона 1}"},
          {"Телефон 2", "TEL", "TYPE={Тип телефона 2}"}, {"Тип телефона 1", "X-TIP-TELEFONA-1", "", "0"},
          {"Тип телефона 2", "X-TIP-TELEFONA-2", "", "0"}}},
        {"a main flag with its yes/no hint", clTable,
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""}, {"E-mail", "EMAIL", "TYPE={Основной (да/нет)}"},
          {"Основной (да/нет)", "X-OSNOVNOI-DA-NET", "", "0"}}},
        {"a type column and a main flag apart from the phone they name", clTable,
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""},
          {"Раб.", "TEL", "TYPE=WORK;TYPE={phone_number_type};TYPE={is_main_phone_number}"}, {"Эл. адрес", "EMAIL", ""},
          {"Адрес (город)", "ADR.LOCALITY", ""}, {"phone_number_type", "X-PHONE-NUMBER-TYPE", "", "0"},
          {"is_main_phone_number", "X-IS-MAIN-PHONE-NUMBER", "", "0"}}},
        {"a type beside no value stays a column", clTable,
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""}, {"Вид", "X-VID", ""}, {"Должность", "TITLE", ""}}},
        {"an address type gives every part of the address its TYPE", clTable,
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""}, {"Адрес", "ADR.STREET", "TYPE={Тип адреса}"},
          {"Город", "ADR.LOCALITY", "TYPE={Тип адреса}"}, {"Тип адреса", "X-TIP-ADRESA", "", "0"}}},
        {"1C counterparties", clTable,
         {{"Контрагент", "ORG", ""}, {"ИНН", "X-INN", ""}, {"Контактное лицо", "FN", ""},
          {"Контактное лицо", "N.FULL", ""}, {"Телефон", "TEL", "TYPE=CELL"}, {"Эл. адрес", "EMAIL", ""},
          {"Адрес (город)", "ADR.LOCALITY", ""}, {"Ответственный", "X-OTVETSTVENNYI", ""}}},
        {"two addresses of a counterparty stay two", clTable,
         {{"Наименование контрагента", "ORG", ""}, {"Юридический адрес", "ADR.STREET", "TYPE=Юридический"},
          {"Фактический адрес", "ADR.STREET", "TYPE=Фактический"}, {"Город доставки", "ADR.LOCALITY", "TYPE=Фактический"},
          {"Телефон контрагента", "TEL", "TYPE=CELL"}, {"ИНН контрагента", "X-INN-KONTRAGENTA", ""}}},
        {"a customer beside a person is the organisation", clTable,
         {{"Клиент", "ORG", ""}, {"Контактное лицо", "FN", ""}, {"Контактное лицо", "N.FULL", ""},
          {"Раб.", "TEL", "TYPE=WORK"}, {"Дом.", "TEL", "TYPE=HOME"}}},
        {"an abbreviated house beside address parts", clTable,
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""}, {"Улица", "ADR.STREET", ""}, {"Дом.", "ADR.STREET2", ""},
          {"Кв.", "ADR.EXTENDED", ""}, {"Город", "ADR.LOCALITY", ""}}},
        {"an abbreviated home beside a free-form address", clTable,
         {{"Имя", "FN", ""}, {"Имя", "N.FULL", ""}, {"Адрес", "ADR.STREET", ""}, {"Дом.", "TEL", "TYPE=HOME"},
          {"Раб.", "TEL", "TYPE=WORK"}}},
        {"a customer alone is the person", clTable,
         {{"Клиент", "FN", ""}, {"Клиент", "N.FULL", ""}, {"Раб.", "TEL", "TYPE=WORK"}}},
        {"a customer beside name parts", clNameParts,
         {{"Фамилия", "N.FAMILY", ""}, {"Имя", "N.GIVEN", ""}, {"Заказчик", "ORG", ""}}},
        {"given name first", clTable,
         {{"Имя Фамилия", "FN", ""}, {"Имя Фамилия", "N.FIRSTLAST", ""}, {"Телефон", "TEL", "TYPE=CELL"}}},
        {"family name first", clTable,
         {{"Фамилия И.О.", "FN", ""}, {"Фамилия И.О.", "N.FIO", ""}, {"Телефон", "TEL", "TYPE=CELL"}}},
        {"Last, First", clTable,
         {{"Last, First", "FN", ""}, {"Last, First", "N.FIO", ""}, {"Email", "EMAIL", ""}}},
        {"an ordered name beside name parts is the display name", clNameParts,
         {{"Фамилия", "N.FAMILY", ""}, {"Имя", "N.GIVEN", ""}, {"Имя Фамилия", "FN", ""}}},
    };
    // Several headers here change meaning with their neighbours, so a vocabulary change has to
    // keep both sides. "Клиент" is the organisation beside "Контактное лицо" and the person when
    // alone. "Дом." is part of the address beside "Улица" but a home telephone beside a free-form
    // "Адрес".
    for (const auto& c : cases) {
        const TMappingProposal proposal = ProposeMapping(HeadersOf(c.Rows));
        EXPECT_EQ(proposal.Layout, c.Layout) << c.Name;
        ExpectRows(proposal, c.Rows, c.Name);
    }
    // A Simple table keeps its Simple proposal: "ФИО" is the selector's own word.
    EXPECT_EQ(ProposeMapping({"ФИО", "Телефон"}).Layout, clNone);
    // So does one whose type column qualifies nothing.
    EXPECT_EQ(ProposeMapping({"Имя", "Компания", "Тип"}).Layout, clNone);
    // The counterpart of the line above: "Тип" now has a telephone to qualify, and a Simple
    // mapping has no place for a TYPE taken from a column, so the Pro rows are needed.
    EXPECT_EQ(ProposeMapping({"Имя", "Телефон", "Тип"}).Layout, clTable);
}

// A value with a type column and a main-flag column: the second TYPE={COLUMN} is the item's TypeColumn,
// and neither companion is left out.
TEST(ProMapItems, TwoTypeColumns)
{
    // Column 0 is the name, 1 the number, 2 its type and 3 the main flag; the indexes checked
    // below refer to this order.
    const TStringArray headers = {"name", "phone_number", "phone_number_type", "is_main_phone_number"};
    const TVcfMapArray items = BuildProMapItems(headers, ProposeMapping(headers).ProRows);
    // Four columns give three items: "name" fills FN and N.FULL, "phone_number" fills TEL, and the
    // two companion rows are off.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].PropName, "TEL");
    // Both TYPE references have moved into ParamColumn and TypeColumn, so no fixed parameter text
    // is left. A reference that stayed here would be written to the card as it stands.
    EXPECT_EQ(items[2].PropParams, "");
    EXPECT_EQ(items[2].ParamName, "TYPE");
    EXPECT_EQ(items[2].ParamColumn, 2);
    EXPECT_EQ(items[2].TypeColumn, 3);
    // Columns 2 and 3 have no item of their own, so the warning is empty only if both ParamColumn
    // and TypeColumn count as reading a column.
    EXPECT_EQ(LeftOutWarning(headers, items), "");
    // A fixed parameter in front of the two references stays in PropParams and does not shift
    // which reference becomes the second one.
    const TVcfMapArray kept = BuildProMapItems(headers, {{"1", "phone_number", "TEL", "X-A=1;TYPE={phone_number_type};TYPE={is_main_phone_number}"}});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].PropParams, "X-A=1");
    EXPECT_EQ(kept[0].TypeColumn, 3);
}

// Without a recognised layout ProposeMapping has to give just what SuggestSimpleMapping and
// SuggestProRows give. The Pro rows are filled even though UsePro is false. Columns with no known
// meaning, such as "Источник" and "ID", are not enough to leave the Simple mapping.
TEST(ContactProposal, OrdinaryTablesKeepTodaysProposal)
{
    for (const TStringArray& headers : std::vector<TStringArray>{
             {"Name", "Work Phone", "E-mail"}, {"ФИО", "Телефон", "Почта", "Категории", "Компания"},
             {"Company Name", "Phone"}, {"Name", "Phone", "Источник", "ID"}, {}}) {
        const TMappingProposal proposal = ProposeMapping(headers);
        EXPECT_FALSE(proposal.UsePro);
        EXPECT_TRUE(proposal.RecognisedText.empty());
        EXPECT_EQ(proposal.Simple, SuggestSimpleMapping(headers));
        EXPECT_EQ(RowTexts(proposal.ProRows), RowTexts(SuggestProRows(headers)));
    }
}

TEST(ContactProposal, SimpleSelectorsTakeValueColumns)
{
    // Type/Label columns come first in Google's pairs and hold the keywords; the selectors skip them.
    const TStringArray headers = {"First Name", "Last Name", "Organization Name", "Labels", "E-mail 1 - Label",
                                  "E-mail 1 - Value", "Phone 1 - Label", "Phone 1 - Value", "Phone 2 - Label",
                                  "Phone 2 - Value"};
    const TMappingProposal proposal = ProposeMapping(headers);
    // The telephone is column 7, the value of the first pair, not its label at 6 nor the second
    // number at 9. The e-mail is 5 and not the label at 4. "Labels" at 3 is itself a value, the
    // categories, and "Organization Name" at 2 does not take the name from "First Name" at 0.
    EXPECT_EQ(proposal.Simple, (TSimpleMapping{0, 7, 5, 3, 2}));
    // Outlook: the mobile number before the fax that comes first.
    const TMappingProposal outlook =
        ProposeMapping({"First Name", "Last Name", "Business Fax", "Business Phone", "Mobile Phone", "E-mail Type",
                        "E-mail Address", "Company"});
    // The telephone is 4, past the fax at 2 and the business number at 3. The e-mail is 6, past
    // its type column at 5, and -1 shows that no column holds categories.
    EXPECT_EQ(outlook.Simple, (TSimpleMapping{0, 4, 6, -1, 7}));
}

// The header rows of the real exports: at most one FN, none from the many "...Name" headers, and
// every label column off.
TEST(ContactProposal, ExportHeaderRowsHaveOneDisplayNameAtMost)
{
    const struct {
        const char* File;
        TContactLayout Layout;
        // The exact number of rows mapped to FN, checked after the loop over the rows. Zero is
        // right for a header row that has name parts but no display name column.
        int FnRows;
    } files[] = {
        {"google-current/contacts.csv", clGoogle, 0},
        {"google-earlier/google.csv", clGoogle, 1},
        {"outlook-en/outlook.csv", clOutlook, 0},
    };
    for (const auto& f : files) {
        std::ifstream in(std::string(TESSARO_FIXTURES "/contacts/e2e/") + f.File);
        std::string line;
        ASSERT_TRUE(std::getline(in, line)) << f.File;
        // Files with CRLF line ends leave the CR on the line, and it would become part of the last
        // header.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        TStringArray headers;
        // A plain split at commas, which is enough while the fixtures' header rows have no quoted
        // header with a comma inside. Only this first line of each file is read.
        std::stringstream split(line);
        for (std::string header; std::getline(split, header, ',');)
            headers.push_back(header);
        const TMappingProposal proposal = ProposeMapping(headers);
        EXPECT_EQ(proposal.Layout, f.Layout) << f.File;
        int fn = 0;
        for (const TProMapRow& row : proposal.ProRows) {
            // The comparison adds 1 or 0, so fn counts the FN rows.
            fn += row.PropName == "FN";
            EXPECT_FALSE(row.PropName.empty()) << row.Column;
            // Label columns are found by the raw header text and not by the proposal, so the check
            // does not lean on the code it tests. Google's pairs end in " - Type" or " - Label",
            // and Outlook's column starts with "E-mail Type".
            const bool label = row.Column.find(" - Type") != std::string::npos ||
                               row.Column.find(" - Label") != std::string::npos || row.Column.find("E-mail Type") == 0;
            if (label) {
                EXPECT_EQ(row.Enable, "0") << row.Column;
            }
        }
        EXPECT_EQ(fn, f.FnRows) << f.File;
    }
}

// A parameter becomes a column reference only when it has a name and its whole value is {COLUMN}.
// A letter after the brace or a missing name makes it ordinary text, kept as typed. A well-formed
// reference to an unknown column is dropped instead, since its braces would otherwise end up in
// the card.
TEST(ProMapItems, ParameterFromAnotherColumn)
{
    const TStringArray headers = {"Phone 1 - Label", "Phone 1 - Value"};
    const struct {
        const char* Params;
        // What stays in PropParams once the reference is taken out, without a stray semicolon:
        // "TYPE={Phone 1 - Label};X-B=2" leaves "X-B=2", whichever side the reference stood on.
        const char* Static;
        // The name is kept as the user typed it, so "type" stays in lower case.
        const char* Name;
        int32_t Column;
    } cases[] = {
        {"TYPE={Phone 1 - Label}", "", "TYPE", 0},
        {" X-A=1 ; type={phone_1-label} ", "X-A=1", "type", 0},   // matched like a column name
        {"TYPE={Phone 1 - Label};X-B=2", "X-B=2", "TYPE", 0},
        {"TYPE={Missing}", "", "", -1},                          // an unknown column drops the parameter
        {"TYPE={Phone 1 - Label}x", "TYPE={Phone 1 - Label}x", "", -1},   // not a reference: kept as typed
        {"={Phone 1 - Label}", "={Phone 1 - Label}", "", -1},
        {"TYPE=CELL", "TYPE=CELL", "", -1},
    };
    for (const auto& c : cases) {
        const TVcfMapArray items = BuildProMapItems(headers, {{"1", "Phone 1 - Value", "TEL", c.Params}});
        ASSERT_EQ(items.size(), 1u) << c.Params;
        EXPECT_EQ(items[0].ColumnIndex, 1) << c.Params;
        EXPECT_EQ(items[0].PropParams, c.Static) << c.Params;
        EXPECT_EQ(items[0].ParamName, c.Name) << c.Params;
        EXPECT_EQ(items[0].ParamColumn, c.Column) << c.Params;
    }
}

// Matching rows to columns goes through one table of the normalised headers: a very wide table is
// proposed and matched in one pass (the first of two headers that normalise alike is found).
TEST(ProMapItems, WideTables)
{
    // Wide enough for a search of all headers for each row to show: that would take up to 200000 x
    // 200000, or 40 billion, comparisons. Nothing here measures time, so such a change would
    // appear as a test that hardly ends.
    constexpr size_t kColumns = 200000;
    TStringArray headers;
    headers.reserve(kColumns);
    for (size_t i = 0; i < kColumns; ++i)
        headers.push_back("Column " + std::to_string(i));
    // The label and its value stand almost the whole table apart, so they can be paired only by
    // name and not by being neighbours.
    headers[7] = "Phone 1 - Label";
    headers[kColumns - 2] = "Phone 1 - Value";
    headers[kColumns - 1] = "column_5";   // normalises like "Column 5"

    const TProMapRows rows = SuggestProRows(headers);
    ASSERT_EQ(rows.size(), kColumns);
    const TVcfMapArray items = BuildProMapItems(headers, rows);
    ASSERT_EQ(items.size(), kColumns);
    EXPECT_EQ(items[123456].ColumnIndex, 123456);
    EXPECT_EQ(items[123456].PropName, "X-COLUMN-123456");
    // A lookup by name alone would give 5 for this row, as "column_5" and "Column 5" both
    // normalise to "column5". Each row came from its own header, and the last one has to keep its
    // own index.
    EXPECT_EQ(items[kColumns - 1].ColumnIndex, static_cast<int32_t>(kColumns - 1));   // its own, not column 5's

    const TMappingProposal proposal = ProposeMapping(headers);
    // One label and value pair among 200000 columns is enough for the Google layout.
    EXPECT_EQ(proposal.Layout, clGoogle);
    ASSERT_EQ(proposal.ProRows.size(), kColumns);
    EXPECT_EQ(proposal.ProRows[kColumns - 2].PropParams, "TYPE={Phone 1 - Label}");
    const TVcfMapArray proposed = BuildProMapItems(headers, proposal.ProRows);
    ASSERT_EQ(proposed.size(), kColumns - 1);   // the label column is off
    // The switched-off label row at 7 gives no item, so every item after it moves down by one: the
    // value at row 199998 is item 199997, which is kColumns - 3.
    EXPECT_EQ(proposed[kColumns - 3].ParamColumn, 7);
}

TEST(ContactProposal, ColumnsLeftOutAreNamedOnce)
{
    // The Simple mapping takes "Name" and "Phone"; the other two are reported in column order and
    // under their original spelling, not the normalised one.
    const TStringArray headers = {"Name", "Phone", "Comment", "Column 4"};
    TVcfMapArray items = BuildSimpleMapItems(SuggestSimpleMapping(headers));
    EXPECT_EQ(ColumnsLeftOut(headers, items), (TStringArray{"Comment", "Column 4"}));
    EXPECT_EQ(LeftOutWarning(headers, items), "Колонки не перенесены в VCF: Comment, Column 4");
    // A column read only as a parameter source is not left out; a switched-off row reads nothing.
    items = BuildProMapItems(headers, {{"1", "Phone", "TEL", "TYPE={Comment}"}, {"0", "Name", "FN", ""}});
    // "Comment" is read through the TYPE of "Phone" and so counts as used, while "Name" is
    // reported because its only row is off.
    EXPECT_EQ(ColumnsLeftOut(headers, items), (TStringArray{"Name", "Column 4"}));
    // SuggestProRows enables a row for every header, so nothing is left out and the warning is an
    // empty text.
    EXPECT_EQ(LeftOutWarning(headers, BuildProMapItems(headers, SuggestProRows(headers))), "");

    TStringArray wide;
    for (int i = 0; i < 100; ++i)
        wide.push_back("h" + std::to_string(i));
    // With no items all 100 columns are left out. The warning names the first 30, h0 to h29, and
    // gives the other 100 - 30 = 70 as a number, so a wide table does not produce an endless
    // message.
    const std::string warning = LeftOutWarning(wide, {});
    const std::string tail = "h28, h29 и ещё 70";
    EXPECT_EQ(warning.substr(warning.size() - tail.size()), tail);
}

// The layouts' header words are compared with normalised headers: a word written otherwise
// ("E-mail Type", "Business Street") would never match.
TEST(ContactProposal, LayoutWordsAreNormalised)
{
    // Gathers the word lists of the layouts. A new table of header words is covered only once it
    // is added here.
    std::vector<std::string_view> lists = {kOutlookMarkHeaders, kOutlookEmailStarts, kOutlookEmailMarks};
    for (const TPlainRow& row : kPlainRows)
        lists.push_back(row.Words);
    for (const auto rows : {kGoogleColumnRows, kOutlookColumnRows, kAddressPartRows})
        for (const TWordsRow& row : rows)
            lists.push_back(row.Words);
    for (const TOutlookEmailRow& row : kOutlookEmailRows)
        lists.push_back(row.Words);
    // Prefix and suffix are matched against parts of a normalised header, so each has to be in
    // normalised form by itself; the same holds for the group and field words below.
    for (const TOutlookPlaceRow& row : kOutlookPlaceRows)
        lists.insert(lists.end(), {row.Prefix, row.Suffix});
    for (const TGoogleFieldRow& row : kGoogleFieldRows)
        lists.insert(lists.end(), {row.Group, row.Field});
    for (std::string_view list : lists)
        AnyWordOf(list, [](std::string_view word) {
            // A word passes if normalising leaves it unchanged. "E-mail Type" would turn into
            // "emailtype" and fail, and the message shows the form to write.
            EXPECT_EQ(NormalizeHeader(std::string(word)), word);
            return false;
        });
}
