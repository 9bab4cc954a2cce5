#pragma once
// Dates of contacts as people write them.
#include <string>
#include <string_view>

// The month a word names, 1..12, in English or Russian, full, in any case form or abbreviated to three
// letters or more ("March", "Mar", "марта", "мар.", "Март"); 0 for any other word.
int MonthOfName(std::string_view word);

// A date written as dd.mm.yyyy, d.m.yy, dd/mm/yyyy, m/d/yyyy (when only that reads), yyyy-mm-dd,
// yyyy.mm.dd, yyyy-mm-ddThh:mm..., "14 марта 1985", "14 March 1985", "March 14, 1985", dd.mm or
// "14 марта" (no year), or a spreadsheet serial day number (five digits, as a date cell becomes in a
// CSV file), given as yyyy-mm-dd, or --mm-dd without a year. Two-digit years are 1930..2029. Empty
// when the text is no such date.
std::string ParseContactDate(std::string_view text);

// yyyy-mm-dd (or --mm-dd, or yyyy alone) of separate year, month and day texts; the month may be a
// number or a name. Empty when they make no date.
std::string DateOfParts(std::string_view year, std::string_view month, std::string_view day);
