// The rows of the automatic proposal: the keywords of the plain Pro rows and of the Simple selectors,
// and the rules of the exports recognised by their layout (Google Contacts, Outlook in English and
// Russian). Adding a column of an export is adding words or rows here.
#include "contacts/proposal_rows.h"

// clang-format off
const TPlainRow kPlainRowsData[] = {
// words (plain Pro rows)              property     Simple  the Simple selector's own words
    {"fullname|name|fio|имя|фио",      "FN",         true,  "name|fullname|fio|имя|фио|контакт"},
    {"phone|mobile|tel|телефон|номер", "TEL",        true,  "", "TYPE=CELL"},
    {"email|mail|почта",               "EMAIL",      true},
    {"categor|group|катег|тег",        "CATEGORIES", true,  "categories|category|group|категория|категории|тег"},
    {"org|company|орган|компан",       "ORG",        true,  "org|organization|company|организация|компания"},
    {"title|job|position|долж",        "TITLE"},
    {"note|comment|замет|коммент",     "NOTE"},
    {"address|addr|адрес",             "ADR"},
    {"url|site|web|сайт",              "URL"},
    {"bday|birth|birthday|др",         "BDAY"},
};
const std::span<const TPlainRow> kPlainRows = kPlainRowsData;

const TWordsRow kPlainTypeRowsData[] = {
    {"WORK|HOME", "TEL",   "TYPE=CELL"},
    {"WORK|HOME", "EMAIL", ""},
};
const std::span<const TWordsRow> kPlainTypeRows = kPlainTypeRowsData;

const char* const kEnableWords = "1|true|yes|y|да";

const TWordsRow kGoogleColumnRowsData[] = {
    {"name",                                   "FN", ""},   // the full name of the earlier layout
    {"phoneticfirstname|givennameyomi",        "X-PHONETIC-FIRST-NAME", ""},
    {"phoneticmiddlename|additionalnameyomi",  "X-PHONETIC-MIDDLE-NAME", ""},
    {"phoneticlastname|familynameyomi",        "X-PHONETIC-LAST-NAME", ""},
    {"organizationdepartment",                 "X-DEPARTMENT", ""},
};
const std::span<const TWordsRow> kGoogleColumnRows = kGoogleColumnRowsData;

const TWordsRow kOutlookColumnRowsData[] = {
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
const std::span<const TWordsRow> kOutlookColumnRows = kOutlookColumnRowsData;

const TWordsRow kAddressPartRowsData[] = {
    {"street|street2|street3|улица|улица2|улица3",                        "ADR.STREET"},
    {"city|город",                                                        "ADR.LOCALITY"},
    {"state|region|область|регион",                                       "ADR.REGION"},
    {"postalcode|индекс|почтовыйкод|почтовыйиндекс",                      "ADR.CODE"},
    {"country|country/region|страна|странаилирегион|страна/регион",       "ADR.COUNTRY"},
    {"addresspobox|pobox|абонентскийящик",                                "ADR.POBOX"},
    {"extendedaddress",                                                   "ADR.EXTENDED"},
    {"address|адрес",                                                     "LABEL"},
};
const std::span<const TWordsRow> kAddressPartRows = kAddressPartRowsData;

const TOutlookPlaceRow kOutlookPlaceRowsData[] = {
    {"business", "", "TYPE=WORK"}, {"home", "", "TYPE=HOME"}, {"other", "", ""},
    {"", "(рабадрес)", "TYPE=WORK"}, {"", "(домадрес)", "TYPE=HOME"}, {"", "(другойадрес)", ""},
};
const std::span<const TOutlookPlaceRow> kOutlookPlaceRows = kOutlookPlaceRowsData;

const char* const kOutlookMarkHeaders = "emailtype|emaildisplayname|типэлпочты|краткоеимяэлпочты|businessstreet|"
                                        "homestreet|улица(рабадрес)|улица(домадрес)";

const char* const kOutlookEmailStarts = "email";
const char* const kOutlookEmailMarks = "элпочты";

const TOutlookEmailRow kOutlookEmailRowsData[] = {
    {oeAddress,     "emailaddress|адресэлпочты"},
    {oeType,        "emailtype|типэлпочты"},
    {oeDisplayName, "emaildisplayname|краткоеимяэлпочты"},
};
const std::span<const TOutlookEmailRow> kOutlookEmailRows = kOutlookEmailRowsData;

const TGoogleFieldRow kGoogleFieldRowsData[] = {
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
const std::span<const TGoogleFieldRow> kGoogleFieldRows = kGoogleFieldRowsData;
// clang-format on
