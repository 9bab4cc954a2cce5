#pragma once
// What the attributes of an LDIF address book (Thunderbird's export, an LDAP directory's
// inetOrgPerson entries) are on a contact card: the property, the component of a structured value
// and the TYPE values. Data only, read by one small matcher.
#include <cstdint>
#include <string_view>

// How an attribute's value goes onto a card.
enum class TLdifUse : uint8_t {
    Property,   // a property of its own for every value (TEL, EMAIL, URL, NOTE, X-...)
    Component,  // one component of the card's one property of that name and TYPE (N, ADR, ORG)
    Date,       // the year (0), month (1) or day (2) of the card's one date of that name (BDAY)
    Name,       // the display name (FN): the first such value, a further different one is kept as X-
    Binary,     // data kept in its base64 form (PHOTO;ENCODING=b)
    Skipped,    // the entry's own bookkeeping, not contact data (objectClass, modifyTimestamp)
};

struct TLdifAttributeRow {
    std::string_view Attribute;  // lower case, without options (";binary", ";lang-ru")
    TLdifUse Use;
    std::string_view Property;
    int8_t Component;            // Component and Date: the position in the value
    std::string_view Type;       // TYPE values, ',' between them; empty for none
};

// The row of an attribute name (ASCII letter case ignored, options after ';' left out); nullptr
// for an attribute the table does not know.
const TLdifAttributeRow* FindLdifAttribute(std::string_view attribute);

// How many components the structured property has on a card (N 5, ADR 7, ORG 2).
uint8_t LdifComponentCount(std::string_view property);
