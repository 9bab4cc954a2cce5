#include "contacts/vocabulary.h"

#include <gtest/gtest.h>

#include <tuple>

#include "contacts/dates.h"
#include "contacts/full_column.h"
#include "contacts/names.h"

namespace {

// One header and what the vocabulary must read in it: property (with component), parameters,
// number, label.
struct THeaderCase {
    const char* Header;
    const char* Prop;
    const char* Params = "";
    uint32_t Number = 0;
    const char* Label = "";
};

std::string PropOf(const TColumnMeaning& m) { return m.Component.empty() ? m.Property : m.Property + "." + m.Component; }

}  // namespace

TEST(Vocabulary, HeaderRowsOfRealExports)
{
    const THeaderCase cases[] = {
        // Thunderbird (English)
        {"First Name", "N.GIVEN"}, {"Last Name", "N.FAMILY"}, {"Display Name", "FN"}, {"Nickname", "NICKNAME"},
        {"Primary Email", "EMAIL", "TYPE=PREF"}, {"Secondary Email", "EMAIL"}, {"Screen Name", "IMPP", "X-SERVICE-TYPE=AIM"},
        {"Work Phone", "TEL", "TYPE=WORK"}, {"Home Phone", "TEL", "TYPE=HOME"}, {"Fax Number", "TEL", "TYPE=FAX"},
        {"Pager Number", "TEL", "TYPE=PAGER"}, {"Mobile Number", "TEL", "TYPE=CELL"},
        {"Home Address", "ADR.STREET", "TYPE=HOME"}, {"Home Address 2", "ADR.STREET", "TYPE=HOME", 2},
        {"Home City", "ADR.LOCALITY", "TYPE=HOME"}, {"Home State", "ADR.REGION", "TYPE=HOME"},
        {"Home ZipCode", "ADR.CODE", "TYPE=HOME"}, {"Work Country", "ADR.COUNTRY", "TYPE=WORK"},
        {"Job Title", "TITLE"}, {"Department", "X-DEPARTMENT"}, {"Organization", "ORG"}, {"Web Page 1", "URL", "", 1},
        {"Birth Year", "BDAY.YEAR"}, {"Birth Month", "BDAY.MONTH"}, {"Birth Day", "BDAY.DAY"}, {"Custom 1", "", "", 0},
        {"Notes", "NOTE"},
        // Russian exports and tables as people type them
        {"Адрес электронной почты", "EMAIL"}, {"Дополнительный адрес электронной почты", "EMAIL"},
        {"Почтовый индекс", "ADR.CODE"}, {"Страна или регион", "ADR.COUNTRY"}, {"ФИО", "N.FIO"},
        {"Дата рождения", "BDAY"}, {"ДатаРождения", "BDAY"}, {"д.р.", "BDAY"}, {"Примечание", "NOTE"},
        {"Должность (контакт)", "TITLE"}, {"тел.", "TEL"}, {"Моб. тел.", "TEL", "TYPE=CELL"}, {"эл. почта", "EMAIL"},
        {"E-mail", "EMAIL"}, {"Рабочий прямой телефон", "TEL", "TYPE=WORK"}, {"Другой телефон", "TEL"},
        {"Личный email", "EMAIL", "TYPE=HOME"}, {"Частный e-mail", "EMAIL", "TYPE=HOME"}, {"Номер факса", "TEL", "TYPE=FAX"},
        {"Улица, номер дома", "ADR.STREET"}, {"Квартира, офис, комната, этаж", "ADR.EXTENDED"},
        {"Населенный пункт", "ADR.LOCALITY"}, {"Адрес (компания)", "ADR.STREET", "TYPE=WORK"},
        {"Полное имя контакта", "FN"}, {"Название компании", "ORG"}, {"Company name", "ORG"},
        // messengers and profiles: never telephones
        {"Telegram", "IMPP", "X-SERVICE-TYPE=Telegram"}, {"Телеграм", "IMPP", "X-SERVICE-TYPE=Telegram"},
        {"Контакт Skype", "IMPP", "X-SERVICE-TYPE=Skype"}, {"WhatsApp", "IMPP", "X-SERVICE-TYPE=WhatsApp"},
        {"Jabber", "IMPP", "X-SERVICE-TYPE=Jabber"}, {"Другой IM", "IMPP"}, {"Страница ВКонтакте", "X-SOCIALPROFILE", "TYPE=vk"},
        {"Телефон (WhatsApp)", "TEL"}, {"Сот. тел.", "TEL", "TYPE=CELL"}, {"Тел. раб.", "TEL", "TYPE=WORK"},
        // only properties told apart by TYPE get one
        {"Дата рождения (ДД.ММ.ГГГГ)", "BDAY"}, {"Личная заметка", "NOTE"},
        // words inside other words are not matched; stems only take case endings
        {"Hotel", ""}, {"Отель", ""}, {"Почтовый ящик", ""}, {"Страница", "URL"},
        // columns that are not contact data get names of their own
        {"Источник", "X-ISTOCHNIK"}, {"ID", "X-ID"}, {"Тип контакта", "X-TIP-KONTAKTA"}, {"Кем создан контакт", "X-KEM-SOZDAN-KONTAKT"},
        // Outlook.com
        {"Surname Yomi", "X-PHONETIC-LAST-NAME"}, {"Personal Web Page", "URL", "TYPE=HOME"},
        {"Business Country/Region", "ADR.COUNTRY", "TYPE=WORK"}, {"IMAddress", "IMPP"},
        // our own tables
        {"TEL;TYPE=CELL", "TEL", "TYPE=CELL"}, {"X-ABLABEL", "X-ABLABEL"}, {"N", "N"}, {"ADR", "ADR"},
        // the names the vCard table gives its columns
        {"Телефон 2 (мобильный)", "TEL", "TYPE=CELL", 2}, {"Телефон (Дача)", "TEL", "TYPE=Дача", 0, "Дача"},
        {"Адрес (домашний): город", "ADR.LOCALITY", "TYPE=HOME"}, {"Эл. почта (рабочий, основной)", "EMAIL", "TYPE=WORK,PREF"},
    };
    for (const THeaderCase& c : cases) {
        const TColumnMeaning m = LookupHeader(c.Header);
        EXPECT_EQ(std::make_tuple(PropOf(m), m.Params, m.Number, m.Label),
                  std::make_tuple(std::string(c.Prop), std::string(c.Params), c.Number, std::string(c.Label)))
            << c.Header;
    }
}

// The headers of Russian services' exports and of tables typed by hand: abbreviations, accounting and
// CRM words, qualifiers after a comma, a dash or in parentheses, names that state their order.
TEST(Vocabulary, HeaderRowsOfRussianServicesAndHandTypedTables)
{
    const THeaderCase cases[] = {
        // telephone qualifiers alone; "Дом" without its dot is the house of an address
        {"Раб.", "TEL", "TYPE=WORK"}, {"Раб", "TEL", "TYPE=WORK"}, {"Дом.", "TEL", "TYPE=HOME"}, {"Дом", "ADR.STREET2"},
        {"Моб.", "TEL", "TYPE=CELL"}, {"Рабочий", "TEL", "TYPE=WORK"}, {"Домашний", "TEL", "TYPE=HOME"},
        {"Раб. 2", "TEL", "TYPE=WORK", 2}, {"Дом./раб.", "TEL", "TYPE=HOME,WORK"}, {"Тел. дом.", "TEL", "TYPE=HOME"},
        // e-mail abbreviations
        {"Эл. адрес", "EMAIL"}, {"э/п", "EMAIL"}, {"Э/П", "EMAIL"}, {"эл. почта", "EMAIL"}, {"Электронный адрес", "EMAIL"},
        {"Адрес электронной почты (рабочий)", "EMAIL", "TYPE=WORK"}, {"E-mail адрес", "EMAIL"},
        // 1C and CRM exports
        {"Контрагент", "ORG"}, {"Наименование контрагента", "ORG"}, {"Полное наименование контрагента", "ORG"},
        {"Юридическое лицо", "ORG"}, {"Клиент", "FN"}, {"Ответственный", "X-OTVETSTVENNYI"},
        {"Ответственный менеджер", "X-OTVETSTVENNYI-MENEDZHER"}, {"Источник", "X-ISTOCHNIK"},
        {"ИНН", "", "", 0}, {"Тип контакта", "X-TIP-KONTAKTA"},
        {"Заказчик", "FN"}, {"Телефон контрагента", "TEL"}, {"Адрес клиента", "ADR.STREET"}, {"ИНН контрагента", ""},
        {"Компания клиента", "ORG"}, {"Сайт компании", "URL"},
        // qualifiers in parentheses, after a comma or a dash
        {"Адрес (город)", "ADR.LOCALITY"}, {"Адрес (индекс)", "ADR.CODE"}, {"Адрес (компания)", "ADR.STREET", "TYPE=WORK"},
        {"Телефон, рабочий", "TEL", "TYPE=WORK"}, {"Телефон - рабочий", "TEL", "TYPE=WORK"},
        {"Город - доставка", "ADR.LOCALITY", "TYPE=доставка", 0, "доставка"},
        {"Телефон - дача", "TEL", "TYPE=дача", 0, "дача"}, {"Phone 1 - Value", "TEL", "", 1},
        {"Улица, номер дома", "ADR.STREET"}, {"Квартира, офис, комната, этаж", "ADR.EXTENDED"},
        // free-form addresses named by their own words: one address each
        {"Юридический адрес", "ADR.STREET", "TYPE=Юридический", 0, "Юридический"},
        {"Адрес доставки", "ADR.STREET", "TYPE=доставки", 0, "доставки"},
        {"Адрес регистрации", "ADR.STREET", "TYPE=регистрации", 0, "регистрации"},
        {"Почтовый адрес", "ADR.STREET"}, {"Адрес", "ADR.STREET"}, {"Адрес 2", "ADR.STREET", "", 2},
        // names in a stated order
        {"Фамилия Имя", "N.FIO"}, {"Фамилия И.О.", "N.FIO"}, {"Фамилия, имя", "N.FIO"}, {"Last, First", "N.FIO"},
        {"Фамилия Имя Отчество", "N.FIO"}, {"Имя Фамилия", "N.FIRSTLAST"}, {"Имя и фамилия", "N.FIRSTLAST"},
        {"First Last", "N.FIRSTLAST"}, {"First Name Last Name", "N.FIRSTLAST"}, {"Полное имя", "FN"},
    };
    for (const THeaderCase& c : cases) {
        const TColumnMeaning m = LookupHeader(c.Header);
        EXPECT_EQ(std::make_tuple(PropOf(m), m.Params, m.Number, m.Label),
                  std::make_tuple(std::string(c.Prop), std::string(c.Params), c.Number, std::string(c.Label)))
            << c.Header;
        EXPECT_EQ(m.Companion, "") << c.Header;
    }
}

// Columns that qualify the value beside them: the property they name (an X- name for none) and the
// parameter they give; a value column named alike is none.
TEST(Vocabulary, CompanionColumns)
{
    const struct {
        const char* Header;
        const char* Prop;
        const char* Companion;
    } cases[] = {
        {"phone_number_type", "TEL", "TYPE"}, {"Тип телефона", "TEL", "TYPE"}, {"Вид", "X-VID", "TYPE"},
        {"Тип", "X-TIP", "TYPE"}, {"Type", "X-TYPE", "TYPE"}, {"E-mail Type", "EMAIL", "TYPE"},
        {"Тип адреса", "ADR.STREET", "TYPE"}, {"is_main_phone_number", "TEL", "PREF"}, {"isPrimary", "X-ISPRIMARY", "PREF"},
        {"Основной", "X-OSNOVNOI", "PREF"}, {"Признак основного", "X-PRIZNAK-OSNOVNOGO", "PREF"},
        {"Main", "X-MAIN", "PREF"},
        // values
        {"Основной телефон", "TEL", ""}, {"Primary Email", "EMAIL", ""}, {"Тип контакта", "X-TIP-KONTAKTA", ""},
        {"Вид деятельности", "X-VID-DEIATELNOSTI", ""}, {"TEL;TYPE=CELL", "TEL", ""},
    };
    for (const auto& c : cases) {
        const TColumnMeaning m = LookupHeader(c.Header);
        EXPECT_EQ(PropOf(m), c.Prop) << c.Header;
        EXPECT_EQ(m.Companion, c.Companion) << c.Header;
    }
}

// The names the full vCard table gives its columns are made of the vocabulary's titles and read back
// to the same property, component, TYPE and number.
TEST(Vocabulary, ColumnTitlesReadBack)
{
    const struct {
        const char *Prop, *Component;
        int32_t Index;  // the component's position in the structured value
        const char *Types, *Label;
        uint32_t Number;
        const char *Title, *Params;
    } cases[] = {
        {"TEL", "", -1, "CELL", "", 0, "Телефон (мобильный)", "TYPE=CELL"},
        {"TEL", "", -1, "CELL", "", 2, "Телефон 2 (мобильный)", "TYPE=CELL"},
        {"TEL", "", -1, "", "Дача", 0, "Телефон (Дача)", "TYPE=Дача"},
        {"TEL", "", -1, "", "", 0, "Телефон (другой)", ""},
        {"TEL", "", -1, "WORK,FAX", "", 0, "Телефон (рабочий, факс)", "TYPE=WORK,FAX"},
        {"ADR", "LOCALITY", 3, "HOME", "", 0, "Адрес (домашний): город", "TYPE=HOME"},
        {"ADR", "POBOX", 0, "WORK", "", 0, "Адрес (рабочий): а/я", "TYPE=WORK"},
        {"ADR", "EXTENDED", 1, "", "", 0, "Адрес: квартира/офис", ""},
        {"N", "FAMILY", 0, "", "", 0, "Фамилия", ""},
        {"N", "ADDITIONAL", 2, "", "", 0, "Отчество", ""},
        {"EMAIL", "", -1, "WORK,PREF", "", 0, "Эл. почта (рабочий, основной)", "TYPE=WORK,PREF"},
        {"NOTE", "", -1, "", "", 0, "Примечание", ""},
        {"BDAY", "", -1, "", "", 0, "Дата рождения", ""},
        {"X-ICQ", "", -1, "HOME", "", 0, "X-ICQ (домашний)", "TYPE=HOME"},
    };
    for (const auto& c : cases) {
        TVcfFullColumn column;
        column.Kind.Property = c.Prop;
        AddKindTypes(column.Kind.Types, c.Types);
        column.Kind.Label = c.Label;
        column.Component = c.Index;
        column.Occurrence = c.Number > 0 ? c.Number : 1;
        const std::string title = FullColumnHeader(column);
        EXPECT_EQ(title, c.Title);
        const TColumnMeaning m = LookupHeader(title);
        EXPECT_EQ(m.Property, c.Prop) << title;
        EXPECT_EQ(m.Component, c.Component) << title;
        EXPECT_EQ(m.Number, c.Number) << title;
        EXPECT_EQ(m.Params, c.Params) << title;
    }
}

TEST(Vocabulary, CustomNamesAreTransliterated)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Источник", "X-ISTOCHNIK"}, {"Дополнительно об источнике", "X-DOPOLNITELNO-OB-ISTOCHNIKE"},
        {"Щука, Жук и Юля", "X-SHCHUKA-ZHUK-I-IULIA"}, {"Skype ID", "X-SKYPE-ID"}, {"   ", "X-CUSTOM"},
        {"X-ABLABEL", "X-ABLABEL"},
    };
    for (const auto& [header, name] : cases) EXPECT_EQ(ContactXName(header), name) << header;
}

// The service's URI scheme in front where it has one (services no header names too; names compared
// ignoring case); a value that is already a URI or link, or of a service without one, stays.
TEST(Vocabulary, MessengerAddresses)
{
    const struct {
        const char *Service, *Handle, *Value;
    } cases[] = {
        {"Skype", "olga.p", "skype:olga.p"}, {"Jabber", "olga@jabber.ru", "xmpp:olga@jabber.ru"},
        {"Telegram", "@svolkov", "@svolkov"}, {"Skype", "skype:olga.p", "skype:olga.p"},
        {"Telegram", "https://t.me/svolkov", "https://t.me/svolkov"}, {"Yahoo", "olga", "ymsgr:olga"},
        {"xmpp", "olga@jabber.ru", "xmpp:olga@jabber.ru"}, {"Viber", "+79161234567", "+79161234567"},
    };
    for (const auto& c : cases) EXPECT_EQ(ImppValue(c.Service, c.Handle), c.Value) << c.Service << " " << c.Handle;
}

TEST(ContactNames, FullNamesSplitWhereTheOrderIsCertain)
{
    const struct {
        const char* Name;
        bool FamilyFirst, Splits;
        const char *Family, *Given, *Additional;
    } cases[] = {
        {"Петрова Анна Сергеевна", false, true, "Петрова", "Анна", "Сергеевна"},
        {"Анна Сергеевна Петрова", false, true, "Петрова", "Анна", "Сергеевна"},
        {"Шостакович Дмитрий Дмитриевич", false, true, "Шостакович", "Дмитрий", "Дмитриевич"},
        {"Иван Ильич", false, true, "", "Иван", "Ильич"},
        {"Олег Лукинична", false, true, "", "Олег", "Лукинична"},
        {"Anna Petrova", false, false, "", "", ""},
        {"Петрова Анна", false, false, "", "", ""},
        {"Петрова Анна", true, true, "Петрова", "Анна", ""},
        {"Петрова Анна Сергеевна", true, true, "Петрова", "Анна", "Сергеевна"},
        {"Petrova, Anna", true, true, "Petrova", "Anna", ""},   // a "Last, First" column
        {"Петрова А.С.", true, true, "Петрова", "А.С.", ""},
    };
    for (const auto& c : cases) {
        TNameParts parts;
        EXPECT_EQ(SplitFullName(c.Name, c.FamilyFirst, parts), c.Splits) << c.Name;
        EXPECT_EQ(parts.Family, c.Family) << c.Name;
        EXPECT_EQ(parts.Given, c.Given) << c.Name;
        EXPECT_EQ(parts.Additional, c.Additional) << c.Name;
    }
}

TEST(ContactDates, FormsPeopleWrite)
{
    const struct {
        const char *Text, *Date;
    } cases[] = {
        {"14.03.1985", "1985-03-14"}, {"14.03.85", "1985-03-14"}, {"1.3.05", "2005-03-01"}, {"14/03/1985", "1985-03-14"},
        {"03/14/1985", "1985-03-14"}, {"1985-03-14", "1985-03-14"}, {"1985.03.14", "1985-03-14"},
        {"1985-03-14 00:00:00", "1985-03-14"}, {"1985-03-14T00:00:00", ""}, {"14 марта 1985", "1985-03-14"}, {"14 марта 1985 г.", "1985-03-14"},
        {"14 мая 1985", "1985-05-14"}, {"14 Mar 1985", "1985-03-14"}, {"March 14, 1985", "1985-03-14"},
        {"14 марта", "--03-14"}, {"14.03", "--03-14"}, {"31120", "1985-03-14"}, {"29.02.1985", ""}, {"скоро", ""},
        {"1985", ""}, {"12345678", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseContactDate(c.Text), c.Date) << c.Text;
    EXPECT_EQ(DateOfParts("1985", "3", "14"), "1985-03-14");
    EXPECT_EQ(DateOfParts("", "03", "14"), "--03-14");
    EXPECT_EQ(DateOfParts("1985", "", ""), "1985");
    EXPECT_EQ(DateOfParts("85", "March", "14"), "1985-03-14");
    EXPECT_EQ(DateOfParts("1985", "13", "14"), "");
}

// A label cell names a TYPE by a qualifier's label words or its Russian title, as written or with a
// capital first letter; other qualifier titles name none.
TEST(Vocabulary, LabelsNameTypes)
{
    const struct {
        const char *Label, *Type;
    } cases[] = {
        {"Домашний", "HOME"}, {"домашний", "HOME"}, {"Основной", "PREF"}, {"* Рабочий", "WORK,PREF"},
        {"CELL", "CELL"}, {"Факс", "FAX"}, {"Рабочий факс", "FAX"}, {"пейджер", ""}, {"голосовой", ""},
        {"* Дача", "PREF"}, {"Дача", ""},
        // a main flag's cells, and the words of Russian exports
        {"true", "PREF"}, {"да", "PREF"}, {"Да", "PREF"}, {"1", "PREF"}, {"false", ""}, {"нет", ""}, {"0", ""},
        {"Личный", "HOME"}, {"ЛИЧНЫЙ", "HOME"}, {"Служебный", "WORK"}, {"Сотовый", "CELL"}, {"РАБОЧИЙ", "WORK"},
    };
    for (const auto& c : cases) EXPECT_EQ(LabelType(c.Label), c.Type) << c.Label;
    EXPECT_EQ(TypeLabelWords("WORK"), "work");
    EXPECT_EQ(TypeLabelWords("VIDEO"), "");
}

TEST(ContactNames, GivenNameFirst)
{
    const struct {
        const char* Name;
        bool Splits;
        const char *Family, *Given, *Additional;
    } cases[] = {
        {"Анна Петрова", true, "Петрова", "Анна", ""},
        {"Анна Сергеевна Петрова", true, "Петрова", "Анна", "Сергеевна"},
        {"Anna Maria  Petrova", true, "Petrova", "Anna", "Maria"},
        {"Анна", true, "", "Анна", ""},
        {"  ", false, "", "", ""},
    };
    for (const auto& c : cases) {
        TNameParts parts;
        EXPECT_EQ(SplitGivenFirst(c.Name, parts), c.Splits) << c.Name;
        EXPECT_EQ(std::make_tuple(parts.Family, parts.Given, parts.Additional),
                  std::make_tuple(std::string(c.Family), std::string(c.Given), std::string(c.Additional)))
            << c.Name;
    }
}
