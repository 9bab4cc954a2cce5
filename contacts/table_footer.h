#pragma once
// The lines a report puts below its table that are not contacts: a total ("Итого: 15", "Всего
// записей 3", "Total"), a count or a sum alone, a signature line ("Подпись ______", "М.П.").
#include <string_view>

// Whether the first text of a row (its first non-blank cell) opens such a line: a footer word at
// its start ("Итого" and "Всего" followed by anything, "Total" by nothing, ':' or a number, a
// signer's title such as "Исполнитель" by ':'), or a signature line (a run of underscores).
bool IsFooterText(std::string_view text);
// Whether the text is a count or a sum alone ("15", "1 250,00", "12 345.67 руб." is not).
bool IsFigureText(std::string_view text);
