#pragma once
// The first pass of the property table: the columns and the card count of a vCard text, keeping no
// value, the text read in parts on several threads.
#include <cstddef>

#include "base/file_pieces.h"
#include "core/vcard_in/vcf_card_fields.h"

// The names (in the order they first appear over the whole text; no fields kept) and the card count
// of a vCard text, read in up to `parts` parts at once, which gives the same result as one part; each
// part is read a piece at a time. `utf8` tells whether the text is UTF-8 (which decides how a second
// pass decodes values). The count assumes UTF-8 until the check fails and then starts over without
// it, so it never depends on bytes not yet checked. `textIsUnicode` as TVcfValueDecoder takes it.
// Reports to the current job as the first of two passes.
//
// Each part begins at a card: where the card before it has ended, a part finds what the whole
// reading finds there, and the names a later part adds come after the earlier parts' in the order it
// finds them. A part that would begin inside a card (an embedded card, one never ended) sends the
// scan back to one part.
TVcfCards ScanVcfNames(const TPieceSource& source, bool textIsUnicode, size_t parts, bool& utf8);

// How many parts a names scan of `size` bytes is read in: one per processor (at most 8), with no
// part under some megabytes (a thread is not worth starting for less).
size_t VcfNamesScanParts(size_t size);
