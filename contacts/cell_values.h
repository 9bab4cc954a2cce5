#pragma once
// What a complete value of a repeatable property looks like (a phone number, an e-mail address, a
// link, a messenger or social account), and the separators several such values in one cell are
// written with. A cell is split only when every piece is a complete value of its kind, so a name
// ("Петрова, Анна"), an address or a number with its extension ("+7 495 123-45-67, доб. 123")
// stays whole.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class TCellValueKind : uint8_t { Phone, Email, Url, Account };

// The kind of the values of a property: TEL, EMAIL, URL, IMPP and X-SOCIALPROFILE (the name
// upper-case, without a group); none for any other property.
std::optional<TCellValueKind> CellValueKindOf(std::string_view property);

// A phone number: digits with the usual punctuation (spaces, '-', '.', brackets), at least five
// digits, an optional leading '+', an optional extension ("доб. 123", "вн. 45", "ext. 7", "x7"),
// and in front an optional label of one or two words ("моб. +7 916 …", "факс 123-45-68").
bool IsPhoneValue(std::string_view text);
// An extension alone ("доб. 123", ", ext 7"): what follows a number in the same value.
bool IsPhoneExtension(std::string_view text);
// An e-mail address (optionally "mailto:", or "Name <address>").
bool IsEmailValue(std::string_view text);
// A link: scheme://…, www.…, or a host name with a domain ("vk.com/id1").
bool IsUrlValue(std::string_view text);
// A messenger or social account: a link, a URI (skype:name), an e-mail-like address, @name, a
// phone number or a name of Latin letters, digits, '.', '_' and '-'.
bool IsAccountValue(std::string_view text);
bool IsCompleteValue(TCellValueKind kind, std::string_view text);

// The values of a cell, trimmed (white space of any kind), empty ones left out. Google's " ::: "
// always separates values; a line break, ", ", "; ", " / " (and for addresses a bare ',', ';' or a
// space) separate them only when every piece is a complete value of the kind, an extension being
// part of the number before it. Otherwise the one value is the whole cell, trimmed.
std::vector<std::string_view> SplitCellValues(TCellValueKind kind, std::string_view cell);
// Whether the cell holds a separator of values of the kind at all (when not, SplitCellValues gives
// the cell alone, trimmed).
bool MayHoldSeveralValues(TCellValueKind kind, std::string_view cell);
