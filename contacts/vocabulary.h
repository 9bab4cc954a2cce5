#pragma once
// The contact vocabulary: what the columns of a contact table mean, in both directions.
//
// Reading a table: a column header is split into words (letters and digits; case folded for ASCII and
// the Russian alphabet; camelCase split) and matched against the rows of one data table
// (contacts/vocabulary_rows.cpp). A row's phrase matches when its words appear in the header in their
// order, next to each other. A phrase word written with a trailing '*' is a stem: it matches a header
// word that starts with it and goes on by at most three letters (a case ending: "почт*" matches почта,
// почты, почтой but not почтовый); any other phrase word matches a whole header word only ("тел." is
// the word "тел", so "Телеграм" and "Hotel" are no telephones). Of the rows that match, the stronger
// row wins (telephone words over others, others over generic words such as "Name"), then the longest
// phrase in words ("адрес электронной почты" is EMAIL, "Company name" ORG), then the earlier row. The header words no phrase took
// are then read as qualifiers (Домашний -> TYPE=HOME, Рабочий -> TYPE=WORK, Мобильный -> TYPE=CELL,
// Другой -> no TYPE, ...), a number ("Телефон 2") as the column's ordinal, and a text in parentheses
// that no qualifier names ("Телефон (Дача)") as the column's label.
//
// A header made only of telephone qualifiers is a telephone ("Рабочий"; "Раб.", "Дом." with their dots,
// where "Дом" alone is a house number). Within one property a component in parentheses wins over the
// generic word ("Адрес (город)" is the city), and a text after " - " that nothing names is the label,
// as one in parentheses is ("Город - доставка"); so are the words of a free-form address that nothing
// else names ("Юридический адрес", "Адрес доставки": two addresses). A companion header ("Тип телефона", "Вид",
// "is_main_phone_number", "Основной") qualifies the value of the column beside it (Companion).
//
// A header that is a vCard property name, with or without parameters ("FN", "TEL", "TEL;TYPE=CELL",
// "X-ABLABEL"), means that property exactly (our own tables read back).
//
// Naming columns: the titles of properties, components and TYPE values below are the words the
// full vCard table names its columns with (FullColumnHeader), which LookupHeader reads back to the
// same meaning ("Телефон 2 (мобильный)", "Адрес (домашний): город", "Фамилия").
// Plain C++, no Qt; below core's writers and the window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a column header says its column holds. Property is empty when nothing in the header is known.
struct TColumnMeaning {
    std::string Property;    // "TEL", "EMAIL", "N", "ADR", "BDAY", "IMPP", "X-SOCIALPROFILE", "X-..."
    std::string Component;   // a part of Property: N (FAMILY, GIVEN, ADDITIONAL, PREFIX, SUFFIX, FULL,
                             // FIO), ADR (POBOX, EXTENDED, STREET, STREET2, LOCALITY, REGION, CODE,
                             // COUNTRY), dates (YEAR, MONTH, DAY); empty for the whole property
    std::string Params;      // vCard parameter text: the row's own parameters and the qualifiers'
                             // TYPE values, e.g. "TYPE=WORK,FAX" or "X-SERVICE-TYPE=Telegram"
    std::string Label;       // the words in parentheses that no qualifier names ("Дача"); else empty
    uint32_t Number = 0;     // the ordinal written in the header ("Телефон 2", "Address 2"); 0 for none
    bool Exact = false;      // the header is a vCard property name (with its parameters)
    bool Weak = false;       // only a generic word matched ("Name", "Номер", "Контакт"): a column
                             // named so in a table with a more specific column of the same property
                             // yields to it
    bool Custom = false;     // the header names something that is not contact data ("ID", "Источник",
                             // "Ответственный"): Property is an X- name made from it
    bool Typed = false;      // a qualifier or label was found ("Другой" too, which adds no TYPE)
    std::string WithParts;   // "N.GIVEN", "BDAY.DAY": what the column is in a table that has columns of
                             // that property's components ("Имя" beside "Фамилия"); else empty
                             // ("ORG": "Клиент" beside a person column is the organisation;
                             // "ADR.STREET2": "Дом." beside address parts is the house)
    std::string Companion;   // "TYPE" or "PREF": the column qualifies the value of the column beside it
                             // ("Тип телефона", "Вид", "is_main_phone_number", "Основной") instead
                             // of holding one; Property is the property it names (or an X- name)
};

// The meaning of one column header.
TColumnMeaning LookupHeader(std::string_view header);

// Whether a table is one of our own property tables: it has headers, and every header is a vCard
// property name (with or without parameters) or blank. Only in such a table does a cell hold several
// values of its property joined by " | ".
bool IsVcardPropertyTable(const std::vector<std::string>& headers);

// Folds ASCII and Cyrillic capitals (А-Я, Ѐ-Џ with Ё) to lower case; every other byte stays. The one
// case fold of header matching and of file names compared as case-insensitive file systems do.
std::string FoldContactCase(std::string_view text);
// The same fold into `out`, which holds text.size() bytes (the fold keeps every length); returns
// the folded text there. For the per-row checks, which fold short texts into a buffer of their own.
std::string_view FoldContactCaseInto(std::string_view text, char* out);

// --- Naming direction ----------------------------------------------------------------------------

// The canonical Russian name of a property ("TEL" -> "Телефон", "EMAIL" -> "Эл. почта", "BDAY" ->
// "День рождения"); empty when the vocabulary has none (X- properties and rare ones).
std::string_view PropertyTitle(std::string_view property);

// The canonical Russian name of a component ("N","FAMILY" -> "Фамилия"; "ADR","LOCALITY" -> "город");
// empty when none.
std::string_view ComponentTitle(std::string_view property, std::string_view component);

// The names a mapping row can give, with their Russian titles, in the vocabulary's order: every
// property it titles ("TEL", "Телефон"), each followed by the components of it that are titled
// ("N.GIVEN", "Имя"). What the window's property picker offers.
struct TPropertyChoice {
    std::string Name;
    std::string_view Title;
};
std::vector<TPropertyChoice> PropertyChoices();

// The canonical Russian qualifier of one TYPE value ("CELL" -> "мобильный", "HOME" -> "домашний",
// "WORK" -> "рабочий", "FAX" -> "факс", "PREF" -> "основной", "VOICE" -> "голосовой"); empty when none.
std::string_view TypeTitle(std::string_view type);

// The TYPE value a label names, as a label column's cell gives it ("Mobile" -> CELL, "Рабочий" ->
// WORK, "Home Fax" -> FAX, "Main" -> PREF), ",PREF" added for a label marked "* " as preferred ("* Work"
// -> "WORK,PREF", "* Дача" -> "PREF"); empty for a label that names none (the qualifier rows' label
// words).
std::string LabelType(std::string_view label);

// The whole labels that name a TYPE value ("work" for WORK; empty when none), as the plain proposal
// looks for them in a header.
std::string_view TypeLabelWords(std::string_view type);

// --- Messengers ------------------------------------------------------------------------------------

// The IMPP value of a handle for a service named by X-SERVICE-TYPE: the service's URI scheme in front
// ("skype:olga.p", "xmpp:olga@jabber.ru") where it has one; a handle of a service without one, or a
// value that is already a URI or link, stays as written.
std::string ImppValue(std::string_view service, std::string_view handle);

// --- X- names for columns no row names ------------------------------------------------------------

// Russian letters transliterated by the scheme of Russian passports (ICAO Doc 9303: ж zh, х kh, ц ts,
// ч ch, ш sh, щ shch, ы y, ъ ie, э e, ю iu, я ia, й i, ь dropped), ASCII kept, everything else a space.
std::string TransliterateRussian(std::string_view text);

// "X-" and the header's letters and digits, Cyrillic transliterated, upper-cased, other runs as one
// '-' ("Источник" -> "X-ISTOCHNIK", "Skype ID" -> "X-SKYPE-ID"); "X-CUSTOM" for a header without any.
std::string ContactXName(std::string_view header);
