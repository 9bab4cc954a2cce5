#pragma once
// Column-mapping heuristics: how table headers are matched to vCard properties. Plain C++ working on a
// list of header names, shared by the window and the command-line converter.
//
// Header matching folds the case of ASCII letters and of the Russian alphabet (А-Я, Ё), so "Имя" and
// "имя" are the same header for every rule below.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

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
// PropParams. A COLUMN that names no header drops that one parameter.
TVcfMapArray BuildProMapItems(const TStringArray& headers, const TProMapRows& rows);

// --- Contact exports: recognised layouts -------------------------------------------------------------

// What a table's headers were recognised as.
// clTable: an ordinary table with columns the Simple selectors cannot carry (a title, an address, ...);
// clVcardTable: a table whose headers are vCard property names (our own vCard tables read back);
// clVcfFullTable: the full table of a vCard file (ui/mapping_full_table.h).
enum TContactLayout { clNone, clGoogle, clOutlook, clNameParts, clTable, clVcardTable, clVcfFullTable };

struct TMappingProposal {
    TContactLayout Layout = clNone;
    bool UsePro = false;          // a recognised layout: the Pro grid is the proposal to show and use
    TProMapRows ProRows;          // the Pro proposal, one row per header (always filled)
    TSimpleMapping Simple{};      // the Simple selectors (never a Type/Label column)
    std::string RecognisedText;   // a status text naming the layout; empty when none was recognised
};

// The automatic mapping for a table's headers, shared by the window and the command-line converter.
// Every column's meaning comes from the contact vocabulary (contacts/vocabulary.h). A Google Contacts
// export, an Outlook export (English or Russian), a table with a family-name column, a table of vCard
// property names, and any table with a column the Simple selectors cannot carry (a title, an address,
// a birthday, a note, a messenger, ...) get the Pro proposal: every column a deliberate row (name parts
// as N.* components, address parts of one group as ADR.* components of one address, date parts as one
// date, label columns as the TYPE source of their value column, never more than one FN, custom X- names
// for the rest). A table whose every named column a Simple selector carries keeps the Simple proposal
// and the rows of SuggestProRows exactly.
TMappingProposal ProposeMapping(const TStringArray& headers);

// The headers of the columns no enabled map item reads (as a value or as a parameter source), in
// column order; blank headers are left out.
TStringArray ColumnsLeftOut(const TStringArray& headers, const TVcfMapArray& items);

// The one warning naming the columns left out of a conversion ("" when there are none); past the
// first 30 names it counts the rest.
std::string LeftOutWarning(const TStringArray& headers, const TVcfMapArray& items);
