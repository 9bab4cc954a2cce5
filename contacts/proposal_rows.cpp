// The rows of the automatic proposal: the Simple selectors' keywords, the plain Pro rows' keywords
// and the rules of the exports recognised by their layout (Google Contacts, Outlook in English and
// Russian). Adding a column of an export is adding words or rows here.
#include "contacts/proposal_rows.h"

#define ROW_COUNT(rows) (sizeof rows / sizeof rows[0])

// clang-format off
const TSimpleFieldRow kSimpleFieldRows[] = {
    {"FN",         "",          "name|fullname|fio|имя|фио|контакт"},
    {"TEL",        "TYPE=CELL", "phone|mobile|tel|телефон|номер"},
    {"EMAIL",      "",          "email|e-mail|mail|почта"},
    {"CATEGORIES", "",          "categories|category|group|категория|категории|тег"},
    {"ORG",        "",          "org|organization|company|организация|компания"},
};
const size_t kSimpleFieldRowCount = ROW_COUNT(kSimpleFieldRows);

const TPlainPropertyRow kPlainPropertyRows[] = {
    {"FN",         "fullname|name|fio|имя|фио"},
    {"TEL",        "phone|mobile|tel|телефон|номер"},
    {"EMAIL",      "email|mail|почта"},
    {"CATEGORIES", "categor|group|катег|тег"},
    {"ORG",        "org|company|орган|компан"},
    {"TITLE",      "title|job|position|долж"},
    {"NOTE",       "note|comment|замет|коммент"},
    {"ADR",        "address|addr|адрес"},
    {"URL",        "url|site|web|сайт"},
    {"BDAY",       "bday|birth|birthday|др"},
};
const size_t kPlainPropertyRowCount = ROW_COUNT(kPlainPropertyRows);

const TPlainTypeRow kPlainTypeRows[] = {
    {"TEL",   "WORK|HOME", "CELL"},
    {"EMAIL", "WORK|HOME", ""},
};
const size_t kPlainTypeRowCount = ROW_COUNT(kPlainTypeRows);

const char* const kEnableWords = "1|true|yes|y|да";

const TLayoutColumnRow kGoogleColumnRows[] = {
    {"name",                                   "FN", ""},   // the full name of the earlier layout
    {"phoneticfirstname|givennameyomi",        "X-PHONETIC-FIRST-NAME", ""},
    {"phoneticmiddlename|additionalnameyomi",  "X-PHONETIC-MIDDLE-NAME", ""},
    {"phoneticlastname|familynameyomi",        "X-PHONETIC-LAST-NAME", ""},
    {"organizationdepartment",                 "X-DEPARTMENT", ""},
};
const size_t kGoogleColumnRowCount = ROW_COUNT(kGoogleColumnRows);

const TLayoutColumnRow kOutlookColumnRows[] = {
    {"title",                                                    "N.PREFIX", ""},   // Outlook's first column
    {"businessphone2|companymainphone|телефонраб2|основнойтелефонорганизации", "TEL", "TYPE=WORK"},
    {"mobilephone|телефонсот|мобильныйтелефон",                  "TEL", "TYPE=CELL"},
    {"isdn",                                                     "TEL", "TYPE=ISDN"},
    {"homefax|otherfax",                                         "TEL", "TYPE=FAX"},
    {"otherphone|callback|radiophone|tty/tddphone|другойтелефон|обратныйвызов|радиотелефон|"
     "телетайп/телефонстекстовымрежимом",                        "TEL", ""},
    // The Russian export's other columns, under the names the English export's columns get.
    {"пользователь1", "X-USER-1", ""},
    {"пользователь2", "X-USER-2", ""},
    {"пользователь3", "X-USER-3", ""},
    {"пользователь4", "X-USER-4", ""},
};
const size_t kOutlookColumnRowCount = ROW_COUNT(kOutlookColumnRows);

const TAddressPartRow kAddressPartRows[] = {
    {"street|street2|street3|улица|улица2|улица3",                        "ADR.STREET"},
    {"city|город",                                                        "ADR.LOCALITY"},
    {"state|region|область|регион",                                       "ADR.REGION"},
    {"postalcode|индекс|почтовыйкод|почтовыйиндекс",                      "ADR.CODE"},
    {"country|country/region|страна|странаилирегион|страна/регион",       "ADR.COUNTRY"},
    {"addresspobox|pobox|абонентскийящик",                                "ADR.POBOX"},
    {"extendedaddress",                                                   "ADR.EXTENDED"},
    {"address|адрес",                                                     "LABEL"},
};
const size_t kAddressPartRowCount = ROW_COUNT(kAddressPartRows);

const TOutlookPlaceRow kOutlookPlaceRows[] = {
    {"business", "", "TYPE=WORK"}, {"home", "", "TYPE=HOME"}, {"other", "", ""},
    {"", "(рабадрес)", "TYPE=WORK"}, {"", "(домадрес)", "TYPE=HOME"}, {"", "(другойадрес)", ""},
};
const size_t kOutlookPlaceRowCount = ROW_COUNT(kOutlookPlaceRows);

const char* const kOutlookMarkHeaders = "emailtype|emaildisplayname|типэлпочты|краткоеимяэлпочты|businessstreet|"
                                        "homestreet|улица(рабадрес)|улица(домадрес)";

const TOutlookEmailMark kOutlookEmailMarks[] = {{"email", true}, {"элпочты", false}};
const size_t kOutlookEmailMarkCount = ROW_COUNT(kOutlookEmailMarks);

const TOutlookEmailRow kOutlookEmailRows[] = {
    {oeAddress,     "emailaddress|адресэлпочты"},
    {oeType,        "emailtype|типэлпочты"},
    {oeDisplayName, "emaildisplayname|краткоеимяэлпочты"},
};
const size_t kOutlookEmailRowCount = ROW_COUNT(kOutlookEmailRows);

const TGoogleFieldRow kGoogleFieldRows[] = {
    {"",             "type|label",  gfLabel, ""},
    {"phone",        "value",       gfValue, "TEL", true},
    {"email",        "value",       gfValue, "EMAIL", true},
    {"website",      "value",       gfValue, "URL"},
    {"",             "value",       gfValue, ""},   // events, relations, messengers, custom fields
    {"address",      "formatted",   gfWhole, "LABEL", false, "ADR.STREET"},
    {"address",      "",            gfPart,  ""},
    {"organization", "name",        gfPlain, "ORG"},
    {"organization", "title",       gfPlain, "TITLE"},
    {"organization", "department",  gfPlain, "X-DEPARTMENT"},
};
const size_t kGoogleFieldRowCount = ROW_COUNT(kGoogleFieldRows);
// clang-format on
