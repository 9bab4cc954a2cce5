// The contact vocabulary: what column headers mean. One row per meaning, grouped by property.
//
// Phrases are separated by '|'. Words are matched as contacts/vocabulary.h says: a word ending in '*'
// is a stem (it matches the start of a header word followed by at most three more letters, a case
// ending), any other word matches a whole header word; a dot only ends an abbreviation ("тел." is the
// word "тел"). Of the matching rows the stronger row wins (a telephone word over any other: "Телефон
// (WhatsApp)" is a telephone; any word over a generic one), then the longest phrase ("адрес электронной
// почты" is an e-mail), then the earlier row.
// Adding the columns of a new export is adding phrases or rows here.
#include "contacts/vocabulary_rows.h"

namespace {
constexpr TRowStrength G = rsGeneric;
constexpr TRowStrength O = rsOrdinary;
constexpr TRowStrength P = rsPhone;
}  // namespace

// clang-format off
const TVocabularyRow kVocabularyRows[] = {
// property   component     parameters  strength  title  with parts  phrases
// --- names -------------------------------------------------------------------------------------------
{"FN",  "",           "", O, "Полное имя", "",
    "полн* имя|отображаем* имя|имя контакт*|"
    "full name|fullname|display name|displayname|contact name|formatted name|контактн* лиц*|"
    "наименовани*|название контакт*"},
{"FN",  "",           "", G, "", "",   "name|контакт*|fio"},
{"N",   "FIO",        "", O, "ФИО", "", "фио|ф.и.о.|фамилия имя отчеств*|фамилия имя и отчеств*|фамилия и.о.|"
                                       "фамилия имя|фамилия и имя|last first|last name first name|"
                                       "surname first name|surname given name|family name given name"},
// A full name whose header states the given name first.
{"N",   "FIRSTLAST",  "", O, "", "",   "имя фамилия|имя и фамилия|имя отчеств* фамили*|first last|"
                                       "first name last name|given name family name|first name surname"},
{"N",   "FAMILY",     "", O, "", "",   "фамили*|last name|lastname|surname|family name|familyname|second name"},
{"N",   "GIVEN",      "", O, "", "",   "first name|firstname|given name|givenname|forename|личн* имя"},
{"FN",  "",           "", G, "", "N.GIVEN", "имя|имени"},
{"N",   "ADDITIONAL", "", O, "", "",   "отчеств*|middle name|middlename|additional name|additionalname|"
                                       "second given name|patronymic"},
{"N",   "PREFIX",     "", O, "", "",   "обращени*|prefix|name prefix|nameprefix|honorific prefix|salutation"},
{"N",   "SUFFIX",     "", O, "", "",   "суффикс*|suffix|name suffix|namesuffix|honorific suffix"},
// Phonetic readings of names (Outlook's and Google's "Yomi" columns) are no second name.
{"X-PHONETIC-FIRST-NAME", "", "", O, "", "", "given yomi|given name yomi|phonetic first name|first name yomi"},
{"X-PHONETIC-MIDDLE-NAME", "", "", O, "", "", "middle name yomi|additional name yomi|phonetic middle name"},
{"X-PHONETIC-LAST-NAME", "", "", O, "", "", "surname yomi|family name yomi|last name yomi|phonetic last name"},
{"X-PHONETIC-ORG", "", "", O, "", "", "company yomi|organization yomi|organization yomi name"},
{"NICKNAME", "",      "", G, "Псевдоним", "", "псевдоним*|прозвищ*|ник|никнейм*|nickname|nick|nick name"},
// --- telephones -------------------------------------------------------------------------------------
{"TEL", "",           "", P, "Телефон", "",
    "телефон*|тел.|телеф.|phone*|telephone*|tel|tel.|phone number|номер телефон*|тел. номер|"
    "contact number|контактн* номер*|contact phone"},
{"TEL", "",           "", G, "", "",   "номер*|number|no.|#"},
{"TEL", "",           "TYPE=CELL", P, "", "", "мобильн*|моб.|мобил*|сотов*|сот.|mobile|mobile number|cell|cellphone|"
                                       "cell phone|cellular|mobilephone|handy"},
{"TEL", "",           "TYPE=FAX", P, "", "", "факс*|fax|fax number|telefax"},
// Outlook's "Home Fax" and "Business Fax": the fax of a home or of a work place.
{"TEL", "",           "TYPE=HOME,FAX", P, "", "", "home fax|домашн* факс*"},
{"TEL", "",           "TYPE=PAGER", P, "", "", "пейджер*|pager|pager number|beeper"},
// --- e-mail -----------------------------------------------------------------------------------------
{"EMAIL", "",         "", O, "Эл. почта", "",
    "почт*|эл. почт*|электронн* почт*|адрес электронн* почт*|адрес эл. почт*|e-mail*|email*|"
    "e-mail address|email address|mail|e mail|мейл*|емейл*|имейл*|емэйл*|майл*|mail address|"
    "эл. адрес*|электронн* адрес*|э/п|e-mail адрес*|email адрес*|"
    "электронк*"},
// --- addresses ---------------------------------------------------------------------------------------
{"ADR", "STREET",     "", G, "Адрес", "", "адрес*|address|addr|addr.|mailing address|почтов* адрес*|"
                                       "местожительств*|address line"},
{"ADR", "STREET",     "", O, "", "",   "улиц*|ул.|street|street address|address line 1|улица дом|"
                                       "улица и дом|улица номер дома|улица дом квартира|streetaddress"},
{"ADR", "STREET2",    "", O, "", "",   "address line 2|address line 3|street 2|street 3|улица 2|улица 3|дом|д.|"
                                       "номер дома|house|house number|строени*|корпус*|стр.|корп."},
{"ADR", "EXTENDED",   "", O, "", "",   "квартир*|кв.|офис|квартира офис|apartment|apt|suite|"
                                       "extended address|extendedaddress|доп. адрес|дополнительн* адрес"},
{"ADR", "POBOX",      "", O, "", "",   "а/я|абонентск* ящик*|po box|pobox|p.o. box|post office box|"
                                       "address po box|addresspobox"},
{"ADR", "LOCALITY",   "", O, "", "",   "город*|г.|населенн* пункт*|населённ* пункт*|city|town|locality|"
                                       "нас. пункт"},
{"ADR", "REGION",     "", O, "", "",   "област*|регион*|край|район*|республик*|субъект*|state|province|"
                                       "region|county|district"},
{"ADR", "CODE",       "", O, "", "",   "индекс*|почтов* индекс*|почтов* код*|postal code|postalcode|"
                                       "post code|postcode|zip|zip code|zipcode|postal|zip postal code"},
{"ADR", "COUNTRY",    "", O, "", "",   "страна|страны|стране|страну|страной|страна или регион|страна регион|country|country region|"
                                       "country or region|nation"},
{"LABEL", "",         "", O, "Надпись адреса", "", "надпис* адрес*|address label|formatted address|"
                                       "адрес одной строкой"},
// --- organisation -----------------------------------------------------------------------------------
{"ORG", "",           "", O, "Организация", "",
    "организаци*|компани*|фирм*|предприяти*|работодател*|место работы|org|company|organization|"
    "organisation|employer|business name|company name|organization name|название компани*|название организаци*|"
    "наименовани* организаци*|наименовани* компани*|организация компания|юр. лицо|юрлиц*|"
    "контрагент|наименовани* контрагент*|название контрагент*|полн* наименовани* контрагент*|"
    "юридическ* лиц*|название клиент*|наименовани* клиент*"},
// A customer column names the organisation in a table that also has a person column, else the person
// ("Адрес клиента", "ИНН контрагента" are the customer's address and tax number: see the qualifiers).
{"FN",  "",           "", G, "", "ORG", "клиент|заказчик|покупатель|customer|client"},
{"TITLE", "",         "", O, "Должность", "", "должност*|job title|jobtitle|title|position|job|"
                                       "organization title|organisation title|company title|"
                                       "job position|позици*|занимаем* должност*"},
{"ROLE", "",          "", O, "Роль", "", "роль|role"},
{"X-DEPARTMENT", "",  "", O, "Отдел", "", "отдел*|подразделени*|департамент*|department|dept|"
                                       "organization department|division"},
{"X-PROFESSION", "",  "", O, "Профессия", "", "профессия|profession|occupation"},
// --- dates -------------------------------------------------------------------------------------------
{"BDAY", "",          "", O, "Дата рождения", "BDAY.DAY",
    "день рождени*"},
{"BDAY", "",          "", O, "", "",   "дат* рождени*|рождени*|д.р.|др|д. р.|birthday|birthdate|birth date|"
                                       "date of birth|dob|bday|born|дн|рожд.|дат* рожд."},
{"BDAY", "YEAR",      "", O, "", "",   "год рождени*|birth year|year of birth|birthyear"},
{"BDAY", "MONTH",     "", O, "", "",   "месяц рождени*|birth month|month of birth|birthmonth"},
{"BDAY", "DAY",       "", O, "", "",   "birth day|day of birth|число рождени*|birthday day"},
{"ANNIVERSARY", "",   "", O, "Годовщина", "", "годовщин*|anniversary|wedding anniversary|"
                                       "дат* свадьб*|wedding date"},
// --- notes, web, groups ------------------------------------------------------------------------------
{"NOTE", "",          "", O, "Примечание", "", "примечани*|прим.|заметк*|комментари*|коммент*|описани*|"
                                       "информаци*|доп. информаци*|note|notes|comment*|remark*|"
                                       "description|memo|about"},
{"URL", "",           "", O, "Сайт", "", "сайт*|веб сайт*|веб страниц*|интернет страниц*|web page|"
                                       "webpage|website|web site|web address|homepage|home page|url|www|"
                                       "site|web|ссылк*|link|сайт* компани*|сайт* организаци*|company website|company site"},
{"URL", "",           "", G, "", "",   "страниц*|page"},
{"CATEGORIES", "",    "", O, "Категории", "", "категори*|групп*|тег*|метк*|categories|category|group*|"
                                       "tag*|labels|group membership|contact group"},
// --- messengers and profiles (never telephones) --------------------------------------------------------
{"IMPP", "",          "X-SERVICE-TYPE=Telegram", O, "", "", "telegram|телеграм*|телеграмм*|tg|телега"},
{"IMPP", "",          "X-SERVICE-TYPE=WhatsApp", O, "", "", "whatsapp|whats app|ватсап*|вотсап*|вацап*|"
                                       "ватсапп*"},
{"IMPP", "",          "X-SERVICE-TYPE=Viber", O, "", "", "viber|вайбер*"},
{"IMPP", "",          "X-SERVICE-TYPE=Skype", O, "", "", "skype|скайп*|skype id|skype name", "skype:"},
{"IMPP", "",          "X-SERVICE-TYPE=ICQ", O, "", "", "icq|аська|аськ*", "icq:"},
{"IMPP", "",          "X-SERVICE-TYPE=Jabber", O, "", "", "jabber|xmpp|джаббер*|jabber id", "xmpp:"},
{"IMPP", "",          "X-SERVICE-TYPE=AIM", O, "", "", "aim|screen name|screenname", "aim:"},
{"IMPP", "",          "X-SERVICE-TYPE=GoogleTalk", O, "", "", "google talk|gtalk|hangouts", "xmpp:"},
{"IMPP", "",          "X-SERVICE-TYPE=MSN", O, "", "", "msn|msn live|windows live", "msnim:"},
{"IMPP", "",          "X-SERVICE-TYPE=SIP", O, "", "", "sip|sip address|sip адрес", "sip:"},
// Services whose addresses a card may name but no header does: their URI schemes only.
{"IMPP", "",          "X-SERVICE-TYPE=XMPP", O, "", "", "", "xmpp:"},
{"IMPP", "",          "X-SERVICE-TYPE=Yahoo", O, "", "", "", "ymsgr:"},
{"IMPP", "",          "", O, "Мессенджер", "", "мессенджер*|im|im address|imaddress|instant messenger|"
                                       "messenger|чат|online chat|онлайн чат|другой контакт|other contact|"
                                       "открыт* лини*|битрикс*|bitrix*"},
{"X-SOCIALPROFILE", "", "TYPE=vk", O, "", "", "vk|вк|вконтакте|vkontakte|в контакте|vk.com"},
{"X-SOCIALPROFILE", "", "TYPE=facebook", O, "", "", "facebook|фейсбук*|fb"},
{"X-SOCIALPROFILE", "", "TYPE=instagram", O, "", "", "instagram|инстаграм*|инстаграмм*|insta"},
{"X-SOCIALPROFILE", "", "TYPE=twitter", O, "", "", "twitter|твиттер*|микроблог twitter"},
{"X-SOCIALPROFILE", "", "TYPE=linkedin", O, "", "", "linkedin|линкедин*|linked in"},
{"X-SOCIALPROFILE", "", "TYPE=livejournal", O, "", "", "livejournal|живой журнал|жж"},
{"X-SOCIALPROFILE", "", "TYPE=odnoklassniki", O, "", "", "одноклассник*|odnoklassniki"},
{"X-SOCIALPROFILE", "", "", O, "Профиль в соцсети", "", "соцсет*|социальн* сет*|social profile|social network|"
                                       "profile|профил*"},
// --- other contact data -------------------------------------------------------------------------------
{"X-GENDER", "",      "", O, "Пол", "", "пол|gender|sex"},
{"X-SPOUSE", "",      "", O, "Супруг", "", "супруг*|spouse|partner"},
{"X-CHILDREN", "",    "", O, "Дети", "", "дети|children"},
{"X-ASSISTANT", "",   "", O, "Помощник", "", "помощник*|ассистент*|assistant|assistant's name|assistants name"},
{"X-ASSISTANT-PHONE", "", "", P, "Телефон помощника", "", "телефон* помощник*|assistant's phone|assistants phone|assistant phone"},
{"X-MANAGER", "",     "", O, "Руководитель", "", "руководител*|manager|manager's name|managers name"},
{"TZ", "",            "", O, "Часовой пояс", "", "часов* пояс*|time zone|timezone"},
// Outlook's other fields, under the names its English export's columns get.
{"X-TELEX", "",       "", O, "Телекс", "", "телекс|telex"},
{"X-ACCOUNT", "",     "", O, "Учётная запись", "", "учетн* запис*|учётн* запис*|account"},
{"X-BILLING-INFORMATION", "", "", O, "", "", "счета|billing information"},
{"X-DIRECTORY-SERVER", "", "", O, "", "", "сервер каталогов|directory server"},
{"X-GOVERNMENT-ID-NUMBER", "", "", O, "", "", "личн* код|government id number"},
{"X-HOBBY", "",       "", O, "Хобби", "", "хобби|hobby"},
{"X-INITIALS", "",    "", O, "Инициалы", "", "инициалы|initials"},
{"X-INTERNET-FREE-BUSY", "", "", O, "", "", "сведения о доступности в интернете|internet free busy"},
{"X-KEYWORDS", "",    "", O, "Ключевые слова", "", "ключев* слов*|keywords"},
{"X-LANGUAGE", "",    "", O, "Язык", "", "язык*|language"},
{"X-LOCATION", "",    "", O, "", "", "местонахождени*|location"},
{"X-OFFICE-LOCATION", "", "", O, "", "", "расположени*|office location"},
{"X-ORGANIZATIONAL-ID-NUMBER", "", "", O, "", "", "код организаци*|organizational id number"},
{"X-PRIORITY", "",    "", O, "", "", "важность|priority"},
{"X-PRIVATE", "",     "", O, "", "", "частное|private"},
{"X-REFERRED-BY", "", "", O, "", "", "кем предложен*|referred by"},
{"X-MILEAGE", "",     "", O, "", "", "расстояни*|mileage"},
{"X-SENSITIVITY", "", "", O, "", "", "пометка|sensitivity"},
// --- columns that are not contact data: named from their header, so no generic word claims them ------
{"X-", "",            "", O, "", "",   "id|тип*|type|вид|ответственн*|responsible|owner|владел*|"
                                       "дата создани*|создан*|created|изменен*|modified|updated|кем создан*|"
                                       "кем изменен*|кем изменён*|изменён*|статус*|status|источник*|source|этап*|stage|последн* контакт*|last contact|"
                                       "дата контакта"},
};
// clang-format on
const size_t kVocabularyRowCount = sizeof kVocabularyRows / sizeof kVocabularyRows[0];

// clang-format off
const TQualifierRow kQualifierRows[] = {
{"HOME",  "домашний",      "домашн*|дом.|home|personal|личн*|private|частн*|priv", "home", true, "личный|частный|priv"},
{"WORK",  "рабочий",       "рабоч*|раб.|work|business|office|служебн*|company|корпоративн*|corporate|"
                           "direct|прям*|организаци*|компани*", "work", true, "служебный|workdd"},
{"CELL",  "мобильный",     "мобильн*|моб.|mobile|cell|сотов*|сот.", "mobile|cell|mob", true, "сотовый"},
{"FAX",   "факс",          "факс*|fax", "", false, "fax|акс"},
{"PAGER", "пейджер",       "пейджер*|pager"},
{"VOICE", "голосовой",     "голосов*|voice"},
{"CAR",   "автомобильный", "автомобильн*|car|в машине"},
{"VIDEO", "видео",         "видео|video"},
{"MSG",   "сообщения",     "сообщени*|messages|msg"},
{"ISDN",  "ISDN",          "isdn"},
{"MODEM", "модем",         "модем*|modem"},
{"BBS",   "BBS",           "bbs"},
{"TEXTPHONE", "текстовый", "текстов*|textphone|tty|tty tdd|tdd"},
{"INTERNET", "интернет",   "интернет|internet"},
{"X400",  "X.400",         "x400|x.400"},
{"POSTAL", "почтовый",     "почтов*|postal"},
{"PARCEL", "посылочный",   "посылочн*|parcel"},
{"DOM",   "внутренний",    "внутренн*|domestic"},
{"INTL",  "международный", "международн*|international"},
// A main-flag column's cell that says yes is a label of PREF too.
{"PREF",  "основной",      "основн*|главн*|main|primary|preferred|pref", "main|true|yes|y|1|да|+", true},
{"OTHER", "прочий",        "проч*"},
{"",      "другой",        "друг*|other|дополнительн*|доп.|secondary|additional|alternative|alternate|"
                           "ещё|еще|иной|запасн*|доб.|добавочн*|ext|extension"},
// Whose value it is ("Телефон контрагента", "Адрес клиента"): words taken without qualifying the value.
{"",      "",              "контрагент*|клиент*|заказчик*|покупател*"},
};
// clang-format on
const size_t kQualifierRowCount = sizeof kQualifierRows / sizeof kQualifierRows[0];

const char* const kPhoneQualifierTypes = "HOME|WORK|CELL|FAX";

// clang-format off
const TCompanionRow kCompanionRows[] = {
// parameter  words                                                        marks
{"TYPE", "тип*|type|вид|kind", ""},
{"PREF", "основн*|главн*|main|primary|preferred|pref|default|по умолчанию|приоритетн*",
         "is|признак*|флаг*|flag|да|нет|yes|no|true|false"},
};
// clang-format on
const size_t kCompanionRowCount = sizeof kCompanionRows / sizeof kCompanionRows[0];

const TComponentTitle kComponentTitles[] = {
    {"N", "FAMILY", "Фамилия"},       {"N", "GIVEN", "Имя"},          {"N", "ADDITIONAL", "Отчество"},
    {"N", "PREFIX", "Обращение"},     {"N", "SUFFIX", "Суффикс"},     {"N", "FIO", "ФИО"},
    {"ADR", "POBOX", "а/я"},          {"ADR", "EXTENDED", "квартира/офис"}, {"ADR", "STREET", "улица"},
    {"ADR", "STREET2", "улица 2"},    {"ADR", "LOCALITY", "город"},   {"ADR", "REGION", "регион"},
    {"ADR", "CODE", "индекс"},        {"ADR", "COUNTRY", "страна"},
    {"BDAY", "YEAR", "Год рождения"}, {"BDAY", "MONTH", "Месяц рождения"}, {"BDAY", "DAY", "Число рождения"},
    {"ORG", "UNIT", "отдел"},
};
const size_t kComponentTitleCount = sizeof kComponentTitles / sizeof kComponentTitles[0];
