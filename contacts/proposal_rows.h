#pragma once
// The rows of the automatic proposal (data only; contacts/mapping.h and contacts/proposal.h say how
// they are read). Words are lists separated by '|' (contacts/word_list.h); header words are written
// in the form NormalizeHeader gives ("E-mail 2 Address" is "email2address").
#include <cstdint>
#include <span>

#include "contacts/word_list.h"

// --- The plain proposal -------------------------------------------------------------------------------

// The plain proposal of a column: the first row a word of which the normalised header holds gives
// its property. The rows marked Simple are also the Simple selectors, in TSimpleField order: the
// first column holding one of the selector's words (SimpleWords, or Words when that is empty) fills
// the property, with SimpleParams.
struct TPlainRow {
    const char* Words;
    const char* Property;
    bool Simple = false;
    const char* SimpleWords = "";
    const char* SimpleParams = "";
};
extern const std::span<const TPlainRow> kPlainRows;

// The TYPE of a property's column in the plain Pro rows: the first of the row's TYPE values (Words)
// whose label word (TQualifierRow::Label) the header holds, else the row's Params.
extern const std::span<const TWordsRow> kPlainTypeRows;

// The texts of a Pro row's enable cell that switch it on (trimmed, ASCII case ignored).
extern const char* const kEnableWords;

// --- Recognised layouts -------------------------------------------------------------------------------

// The columns of a recognised export that the vocabulary would read otherwise: their header words and
// what they are there.
extern const std::span<const TWordsRow> kGoogleColumnRows;
extern const std::span<const TWordsRow> kOutlookColumnRows;

// The part of an address an export's column holds (Outlook's "Business Street" after its place,
// Google's "Address 1 - City" field).
extern const std::span<const TWordsRow> kAddressPartRows;

// Outlook's address columns: the place written before the part ("Business City") or after it
// ("Город (раб. адрес)") and the parameters it gives.
struct TOutlookPlaceRow {
    const char* Prefix;
    const char* Suffix;
    const char* Params;
};
extern const std::span<const TOutlookPlaceRow> kOutlookPlaceRows;

// Headers only an Outlook export has; with a family-name column they recognise the export.
extern const char* const kOutlookMarkHeaders;

// Outlook's e-mail columns, "E-mail [n] Address|Type|Display Name": a header that starts with a word
// of kOutlookEmailStarts or holds one of kOutlookEmailMarks, and whose text without its digits is one
// of the kind's words; the digits are the number.
enum TOutlookEmailKind : uint8_t { oeNone, oeAddress, oeType, oeDisplayName };
struct TOutlookEmailRow {
    TOutlookEmailKind Kind;
    const char* Words;
};
extern const char* const kOutlookEmailStarts;
extern const char* const kOutlookEmailMarks;
extern const std::span<const TOutlookEmailRow> kOutlookEmailRows;

// Google's numbered columns, "<Group> <n> - <Field>": the first row whose group ("" any) and field
// ("" any) match says what the column is.
enum TGoogleFieldUse : uint8_t {
    gfLabel,  // the label of the group's value: the TYPE source of its value column, off itself
    gfValue,  // the value: Property with TYPE from the label column; "" a custom name from the group,
              // the label as X-LABEL
    gfWhole,  // the whole address: Property beside part columns of the same number, Alone without
    gfPart,   // an address part (kAddressPartRows) with TYPE from the label column
    gfPlain,  // Property, no parameters
};
struct TGoogleFieldRow {
    const char* Group;
    const char* Field;
    TGoogleFieldUse Use;
    const char* Property;
    bool MarksExport = false;  // a label column of this group recognises a Google export
    const char* Alone = "";
};
extern const std::span<const TGoogleFieldRow> kGoogleFieldRows;
