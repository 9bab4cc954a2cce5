#pragma once
// Column mapping: how table headers are matched to vCard properties in the plain proposal (the
// keywords of contacts/proposal_rows.cpp), and how the Simple selectors and the Pro rows become map
// items. The automatic proposal for a whole table is contacts/proposal.h.
//
// Header matching folds the case of ASCII letters and of the Russian alphabet (А-Я, Ё), so "Имя" and
// "имя" are the same header for every rule below.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/map_records.h"

// Trims, folds case (ASCII and Cyrillic) and removes every ' ', '_', '-' and '.'.
std::string NormalizeHeader(const std::string& text);

// Index of the first header (in column order) whose normalised form contains any of the normalised
// keywords; -1 when none does.
int32_t FindColumnByKeywords(const TStringArray& headers, const TStringArray& keywords);

// Index of the first header whose normalised form equals the normalised name; -1 when none.
int32_t FindHeaderIndexByName(const TStringArray& headers, const std::string& name);

// A custom property name "X-..." made of the header's letters and digits, Russian letters transliterated
// ("Источник" -> X-ISTOCHNIK, "Skype ID" -> X-SKYPE-ID); a header that already starts with "X-" keeps it
// once (X-ABLABEL). "X-CUSTOM" for a header without letters or digits.
std::string BuildCustomXName(const std::string& header);

// The vCard property proposed for a column header (a custom X- name when no rule applies).
std::string SuggestPropName(const std::string& header);

// The parameter text proposed for a header and its property ("TYPE=..." for TEL and EMAIL).
std::string SuggestPropParams(const std::string& header, const std::string& propName);

// Appends an enabled-or-not item with the trimmed property and parameters; does nothing when the column
// is negative or the property is blank.
void AppendMapItem(TVcfMapArray& items, int32_t columnIndex, const std::string& propName,
                   const std::string& propParams, bool enabled);

// --- Simple mapping: five fixed contact fields -------------------------------------------------------

enum TSimpleField { sfFN, sfTel, sfEmail, sfCategories, sfOrg };
constexpr size_t SimpleFieldCount = 5;

// The chosen column of each field, in the order FN, TEL, EMAIL, CATEGORIES, ORG; -1 = not used.
using TSimpleMapping = std::array<int32_t, SimpleFieldCount>;

// The keywords that find the column of a field, in their order.
const TStringArray& SimpleFieldKeywords(TSimpleField field);

// The property a field fills ("FN", "TEL", "EMAIL", "CATEGORIES", "ORG").
std::string_view SimpleFieldProperty(TSimpleField field);

// The automatic proposal: each field gets the first column matching its keywords (or -1). The fields are
// searched independently, so one column may serve several fields.
TSimpleMapping SuggestSimpleMapping(const TStringArray& headers);

// Map items for the Simple choices, in field order: FN, TEL with TYPE=CELL, EMAIL, CATEGORIES, ORG.
// Fields at -1 add nothing.
TVcfMapArray BuildSimpleMapItems(const TSimpleMapping& mapping);

// --- Pro mapping: free rows of (enable, column, property, parameters) ---------------------------------

struct TProMapRow {
    std::string Enable;     // "1", "true", "yes", "y" or "да" (trimmed, ASCII case-insensitive) enables
    std::string Column;     // a header name, matched with FindHeaderIndexByName
    std::string PropName;
    std::string PropParams;
};
using TProMapRows = std::vector<TProMapRow>;

// Whether the text of an enable cell switches its row on.
bool IsEnableText(const std::string& text);

// The automatic proposal: one enabled row per header, in column order, with the suggested property and
// parameters. Empty when there are no headers.
TProMapRows SuggestProRows(const TStringArray& headers);

// Map items for the Pro rows, in row order: enabled rows whose column is found and whose property is not
// blank. Columns are looked up through one table of the normalised headers, so the work grows linearly
// with the number of headers and rows. Rows in column order keep to their own columns when two headers
// are alike (a row naming the header of the column after the previous row's, or of that same column,
// takes it); any other row takes the first column of its header.
//
// A parameter of the form NAME={COLUMN} in a row's parameter text (for example
// "TYPE={Phone 1 - Label}", possibly among static ones: "X-A=1;TYPE={Phone 1 - Label}") takes its value
// from the column COLUMN of the same table row; it becomes the item's ParamName/ParamColumn and leaves
// PropParams. A COLUMN that names no header drops that one parameter. A second TYPE={COLUMN} after a
// first one ("TYPE={Тип телефона};TYPE={Основной}") becomes the item's TypeColumn: that column's
// label gives TYPE values too (a main flag: "да" -> PREF).
TVcfMapArray BuildProMapItems(const TStringArray& headers, const TProMapRows& rows);

// The headers of the columns no enabled map item reads (as a value or as a parameter source), in
// column order; blank headers are left out.
TStringArray ColumnsLeftOut(const TStringArray& headers, const TVcfMapArray& items);

// The one warning naming the columns left out of a conversion ("" when there are none); past the
// first 30 names it counts the rest.
std::string LeftOutWarning(const TStringArray& headers, const TVcfMapArray& items);
