#pragma once
// The tables other programs import as they are: a vCard file written in the CSV layout of Google
// Contacts ("Google CSV"), of Outlook (its English header row) or of Thunderbird. The header row is
// the program's own (data, import_layouts.cpp); what each column holds is what the contact vocabulary
// reads from its header (contacts/vocabulary.h), so the table reads back through our own mapping into
// the same values. Each card value goes to the column of its kind: a telephone to the column of its
// TYPE (Outlook's "Mobile Phone", "Business Fax"), else to a column of its property without a type,
// else, in Google's numbered "Phone 1 - Type / Phone 1 - Value" pairs, to a pair of its own, values of
// one label sharing a cell joined by " ::: "; an address to the columns of one address; dates as
// yyyy-mm-dd (Thunderbird: year, month and day apart). A value without a column of its kind is a line
// "name: value" in the Notes column, never lost. Inline binary data (a photo, a logo, a sound, a key)
// has no place in a table: it is left out and named in a warning.
//
// What a layout cannot hold as a value of its own (it goes to Notes):
//   Google: a fifth telephone label, a fourth e-mail label, a third address, a third web-site label,
//           IMPP, ANNIVERSARY, TZ, GEO, ROLE.
//   Outlook: an FN the name parts do not give, a date without a year, a fourth e-mail, more than one
//           home, one work and one other address (the extended address goes to the street); e-mail
//           addresses lose their TYPE, telephones past the columns of their TYPE go to the columns
//           of no type (Other Phone, Callback, …).
//   Thunderbird: CATEGORIES, a third e-mail, a second telephone of a TYPE, an address other than
//           home or work, ANNIVERSARY, IMPP but one AIM screen name, a third web page.
#include <string>

#include "core/records.h"
#include "core/vcard_in/vcf_reader.h"

// The delimiter a CSV file of the layout is written with: a comma for the programs' layouts (their
// imports split at commas), `otherwise` for our own.
char ImportLayoutDelimiter(TVcfTableLayout layout, char otherwise);

// The header row of a layout (Google, Outlook or Thunderbird).
const TStringArray& ImportLayoutHeaders(TVcfTableLayout layout);

// The table of the vCard file in the layout handed to the sink a row at a time (a first pass counts
// the cards); returns the warnings (inline data left out, naming the contacts).
TStringArray StreamImportLayoutFile(const std::string& path, TVcfTableLayout layout, TVcfRowSink& sink);

// The same table whole; maxRows > 0 keeps only the first rows.
TTableData ReadImportLayoutFile(const std::string& path, TVcfTableLayout layout, size_t maxRows = 0);
// The same of a text that is not (or not only) a file's: the cards of several inputs joined.
struct TVcfSource;
TTableData ReadImportLayoutSource(const TVcfSource& source, TVcfTableLayout layout, size_t maxRows = 0);
