#pragma once
// The columns of the full table of a vCard file. A column holds one kind of value (a property with
// its TYPE values, label and other parameters), the n-th value of that kind in a card, and for a
// structured property (N, ADR, ORG) one component of it. Its name says all of that in words a
// person reads ("Телефон 2 (мобильный)", "Адрес (домашний): город", "Телефон (Дача)"), and reading
// the name back gives the same column, so the table converts back into the same cards.
//
// The name of a column:
//   NAME [" " n] [" (" QUALIFIERS ")"] [": " COMPONENT] [" [" PARAMETERS "]"]
// NAME is the property's name (for N the component's: "Фамилия"); a property without a name of its
// own keeps its vCard name ("X-SKYPE"). n is the occurrence from 2 on. QUALIFIERS are the TYPE values
// that have names, then the label, separated by ", "; a label that could be read as something else
// (a TYPE word, or holding , ( ) [ ] : « ») stands in «». PARAMETERS are the other parameters as the
// card wrote them, separated by ';', TYPE values without a name among them as TYPE=value.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/map_records.h"

// What a property line says besides its value.
struct TVcfValueKind {
    std::string Property;  // upper case
    TStringArray Types;    // TYPE values, distinct (ASCII case ignored), sorted; those the vocabulary
                           // names in upper case, others as written
    std::string Label;     // the label of the value (X-ABLabel of its group, Android's custom label)
    std::string Params;    // every other parameter as written, joined by ';'
};

// Adds the TYPE values of a parameter value (TYPE=a,b and TYPE="a,b" both give a and b) as a kind
// keeps them: those the vocabulary names in upper case, others as written, distinct (ASCII case ignored).
void AddKindTypes(TStringArray& types, std::string_view list);

// Splits a parameter text at `separator` outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator);

// N, ADR and ORG: their values are split into component columns.
bool IsStructuredProperty(std::string_view property);

struct TVcfFullColumn {
    TVcfValueKind Kind;
    int32_t Component = -1;   // position in a structured value; -1: the whole value
    uint32_t Occurrence = 1;  // the n-th value of its kind in a card
};

// The column's name; quoteLabel writes the label in «» even where it needs none (two labels that
// differ only in letter case or in ' ', '_', '-', '.' would otherwise be one column to the Pro grid).
std::string FullColumnHeader(const TVcfFullColumn& column, bool quoteLabel = false);

// Reads a header FullColumnHeader could have written; false for any other text. `marked` tells
// whether the header says more than a name (qualifiers, an occurrence, a component, parameters):
// a table of bare names is an ordinary table, not taken for a full one.
bool ParseFullColumnHeader(std::string_view header, TVcfFullColumn& column, bool& marked);

// What the vCard writer is given for a column: the property (with its component, N.FAMILY,
// ADR.LOCALITY, ORG.UNIT, and the occurrence of a structured value from 2 on: ADR.LOCALITY.2) and the
// parameter text (TYPE, the other parameters, and the label last as X-ABLABEL=label).
struct TVcfFullMapping {
    std::string PropName;
    std::string PropParams;
};
TVcfFullMapping FullColumnMapping(const TVcfFullColumn& column);

// The mappings of a full table, one per header in order, when every header is a full-layout header
// and the table is told from a person's table of plain names: a header is marked, or names a property
// (by its word) that none of the Simple fields (FN, TEL, EMAIL, CATEGORIES, ORG) carries, such as
// "Примечание" or "Фамилия". Empty otherwise.
std::vector<TVcfFullMapping> FullLayoutMappings(const TStringArray& headers);
