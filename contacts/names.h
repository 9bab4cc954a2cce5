#pragma once
// Splitting a full name into the components of N where their order is certain.
#include <string>
#include <string_view>

struct TNameParts {
    std::string Family;
    std::string Given;
    std::string Additional;   // the patronymic
};

// Whether a word is a Russian patronymic: it ends in -ович, -евич, -ич, -овна, -евна, -ична or -инична
// (any letter case) and is longer than its ending.
bool IsPatronymic(std::string_view word);

// The parts of a full name. With familyFirst (a ФИО column) the order is family, given, patronymic by
// definition: "Петрова Анна Сергеевна", "Петрова Анна" and "Петрова" all split; a comma after the
// family name is no part of it ("Petrova, Anna" as a "Last, First" column writes it). Otherwise a name splits
// only around a patronymic after its first word, which fixes the given name before it and the family
// name on the other side ("Петрова Анна Сергеевна", "Анна Сергеевна Петрова"). False (parts empty) when
// the order is not certain.
bool SplitFullName(std::string_view fullName, bool familyFirst, TNameParts& parts);

// The parts of a full name whose column states the given name first ("Имя Фамилия", "First Last"):
// the first word is the given name, the last the family name, the words between the middle names
// ("Анна Петрова", "Анна Сергеевна Петрова", "Anna Maria Petrova"); one word is the given name.
// False (parts empty) for a blank name.
bool SplitGivenFirst(std::string_view fullName, TNameParts& parts);
