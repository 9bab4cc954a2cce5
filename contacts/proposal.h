#pragma once
// The automatic proposal for a table's headers, shared by the window and the command-line converter.
#include <string>

#include "contacts/mapping.h"

// --- Contact exports: recognised layouts -------------------------------------------------------------

// What a table's headers were recognised as.
// clTable: an ordinary table with columns the Simple selectors cannot carry (a title, an address, ...);
// clVcardTable: a table whose headers are vCard property names (our own vCard tables read back);
// clVcfFullTable: the full table of a vCard file (contacts/full_column.h).
enum TContactLayout { clNone, clGoogle, clOutlook, clNameParts, clTable, clVcardTable, clVcfFullTable };

struct TMappingProposal {
    TContactLayout Layout = clNone;
    bool UsePro = false;         // a recognised layout: the Pro grid is the proposal to show and use
    TProMapRows ProRows;         // the Pro proposal, one row per header (always filled)
    TSimpleMapping Simple{};     // the Simple selectors (never a Type/Label column)
    std::string RecognisedText;  // a status text naming the layout; empty when none was recognised
};

// The automatic mapping for a table's headers, shared by the window and the command-line converter.
// Every column's meaning comes from the contact vocabulary (contacts/vocabulary.h). A Google Contacts
// export, an Outlook export (English or Russian), a table with a family-name column, a table of vCard
// property names, and any table with a column the Simple selectors cannot carry (a title, an address,
// a birthday, a note, a messenger, ...) get the Pro proposal: every column a deliberate row (name parts
// as N.* components, address parts of one group as ADR.* components of one address, date parts as one
// date, label columns as the TYPE source of their value column, companion columns (a type, a main flag)
// as the TYPE source of the value beside them, a customer column beside a person as ORG, a name whose
// header states its order as FN and N, never more than one FN, custom X- names
// for the rest). A table whose every named column a Simple selector carries keeps the Simple proposal
// and the rows of SuggestProRows exactly. The full table of a vCard file (--vcf-table full) gets one
// row per column read from its header, which converts it back into the same cards.
TMappingProposal ProposeMapping(const TStringArray& headers);
