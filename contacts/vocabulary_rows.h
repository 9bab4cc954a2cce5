#pragma once
// The rows of the contact vocabulary (data only; contacts/vocabulary.h says how they are matched).
#include <cstddef>
#include <cstdint>

// How strongly a row claims a header when another row of as many words matches it too.
enum TRowStrength : uint8_t {
    rsGeneric = 0,   // a generic word ("Name", "Номер", "Контакт", "Страница"): any other row wins
    rsOrdinary = 1,
    rsPhone = 2,     // a telephone word: "Телефон (WhatsApp)" is a telephone, not a messenger
};

// One meaning: the property (and component) a column holds, with its parameters, and the phrases
// that name it, separated by '|'. Title, when given, is the canonical Russian name of the meaning.
// Property "X-" stands for a custom name made from the header (columns that are not contact data,
// such as a CRM's "ID" or "Ответственный", so that no generic word claims them).
// WithParts, when given, is what the column is instead in a table that has columns of that
// property's components ("Имя" beside "Фамилия" is the given name; "День рождения" beside
// "Год рождения" is the day).
struct TVocabularyRow {
    const char* Property;
    const char* Component;
    const char* Params;
    TRowStrength Strength;
    const char* Title;
    const char* WithParts;
    const char* Phrases;
    const char* Scheme = "";   // a messenger's row (X-SERVICE-TYPE=...): the URI scheme its addresses
                               // take ("skype:"); "" when the service has none (the handle is kept)
};

// A qualifier: header words that add a TYPE value to the property ("" consumes the words without a
// TYPE, as "Другой" does; with an empty Title too, without making the column a typed one either).
// Title is the canonical Russian qualifier of the TYPE value.
// The label words say which labels of a label column (Google's "Phone 1 - Label") name the TYPE:
// Label holds whole labels (case ignored; the plain proposal also finds them in a header),
// TitleIsLabel makes the Title one too (as written or with a capital first letter), LabelParts are
// texts found anywhere in a label ("Home Fax", "Факс").
struct TQualifierRow {
    const char* Type;
    const char* Title;
    const char* Phrases;
    const char* Label = "";
    bool TitleIsLabel = false;
    const char* LabelParts = "";
};

// The TYPE values ('|'-separated) whose qualifiers alone name a telephone: a header made only of them
// is a telephone of those types when no row names it ("Рабочий", "Домашний") or when one of its words
// is written as an abbreviation ("Раб.", "Дом." beside a house-number column "Дом").
extern const char* const kPhoneQualifierTypes;

// A companion column: it qualifies the value of the column beside it instead of holding one. Words
// name the companion; a TYPE companion is a header of a type word and the words of a property that
// takes TYPE ("phone_number_type", "Тип телефона") or of type words alone ("Вид"); a PREF companion
// is a main-flag ("is_main_phone_number", "Признак основного") - its words after a mark, or its words
// alone ("Основной").
struct TCompanionRow {
    const char* Param;
    const char* Words;
    const char* Marks;
};
extern const TCompanionRow kCompanionRows[];
extern const size_t kCompanionRowCount;

extern const TVocabularyRow kVocabularyRows[];
extern const size_t kVocabularyRowCount;
extern const TQualifierRow kQualifierRows[];
extern const size_t kQualifierRowCount;

// The canonical Russian names of components: property, component, title.
struct TComponentTitle {
    const char* Property;
    const char* Component;
    const char* Title;
};
extern const TComponentTitle kComponentTitles[];
extern const size_t kComponentTitleCount;
