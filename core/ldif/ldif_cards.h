#pragma once
// The contacts of an LDIF address book as cards: each entry a card (contacts/card.h) built through
// the attribute table (contacts/ldif_attributes.h), then read as the cards of a vCard file are, so
// an LDIF file gives the property and the full table and the cards a vCard file would.
//
// A card starts with its N (from sn, givenName ...) and FN (cn or displayName; without one, the
// given and family names, else the e-mail address, else the organisation); the other properties
// follow in the order their attributes first come in the entry. An attribute the table does not
// know is kept as an X- property named after it. A mailing list (objectClass groupOfNames) is no
// contact and is left out with a warning, as are the change records and lines that are not LDIF.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "contacts/card.h"
#include "core/ldif/ldif_reader.h"
#include "core/records.h"

// Raised for an LDIF file larger than the reader takes whole.
inline constexpr const char* kLdifTooLargeMessage = "Файл LDIF слишком велик (больше 512 МБ): разделите его на части";
inline constexpr size_t kLdifMaxBytes = size_t{512} << 20;

// Builds the card of an entry; false (the card left empty) when the entry is no contact: a mailing
// list, or nothing but bookkeeping.
bool BuildLdifCard(const TLdifRecord& record, TCard& card);

// Hands the card of each contact of an LDIF text to `take`, in file order; returns what the read
// passed over, one warning each.
TStringArray ForEachLdifCard(std::string_view text, const std::function<void(TCard&)>& take);
// ForEachLdifCard of a file (its UTF-8 byte order mark left out); kLdifTooLargeMessage for a file
// over kLdifMaxBytes.
TStringArray ForEachLdifFileCard(const std::string& path, const std::function<void(TCard&)>& take);

// The cards of an LDIF text as vCard 3.0 text, with what the read passed over.
struct TLdifCards {
    std::string Vcard;
    size_t Count = 0;
    TStringArray Warnings;
};
TLdifCards LdifCardsOfText(std::string_view text);
// LdifCardsOfText of a file (its UTF-8 byte order mark left out); kLdifTooLargeMessage for a file
// over kLdifMaxBytes.
TLdifCards ReadLdifCards(const std::string& path);

// The table of an LDIF file in the layout given, as ReadVcfTableAs gives that of a vCard file;
// the read's warnings in its Warnings.
TTableData ReadLdifTableAs(const std::string& path, TVcfTableLayout layout, size_t maxRows = 0);
