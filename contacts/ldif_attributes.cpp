#include "contacts/ldif_attributes.h"

#include <iterator>

#include "base/ascii_case.h"

namespace {

using enum TLdifUse;

// Thunderbird's names first, then the older Netscape and Mozilla ones, the standard inetOrgPerson
// ones and their long aliases (RFC 4519) for the same meaning.
constexpr TLdifAttributeRow kLdifAttributes[] = {
    // Names.
    {"cn", Name, "FN", 0, ""},
    {"displayname", Name, "FN", 0, ""},
    {"commonname", Name, "FN", 0, ""},
    {"sn", Component, "N", 0, ""},
    {"surname", Component, "N", 0, ""},
    {"givenname", Component, "N", 1, ""},
    {"gn", Component, "N", 1, ""},
    {"personaltitle", Component, "N", 3, ""},
    {"generationqualifier", Component, "N", 4, ""},
    {"mozillanickname", Property, "NICKNAME", 0, ""},
    {"xmozillanickname", Property, "NICKNAME", 0, ""},
    {"nickname", Property, "NICKNAME", 0, ""},
    // E-mail.
    {"mail", Property, "EMAIL", 0, "INTERNET,PREF"},
    {"mozillasecondemail", Property, "EMAIL", 0, "INTERNET"},
    {"xmozillasecondemail", Property, "EMAIL", 0, "INTERNET"},
    {"rfc822mailbox", Property, "EMAIL", 0, "INTERNET"},
    {"othermailbox", Property, "EMAIL", 0, "INTERNET"},
    {"mailalternateaddress", Property, "EMAIL", 0, "INTERNET"},
    // Telephones.
    {"telephonenumber", Property, "TEL", 0, "WORK,VOICE"},
    {"homephone", Property, "TEL", 0, "HOME,VOICE"},
    {"hometelephonenumber", Property, "TEL", 0, "HOME,VOICE"},
    {"mobile", Property, "TEL", 0, "CELL"},
    {"cellphone", Property, "TEL", 0, "CELL"},
    {"mobiletelephonenumber", Property, "TEL", 0, "CELL"},
    {"facsimiletelephonenumber", Property, "TEL", 0, "FAX"},
    {"fax", Property, "TEL", 0, "FAX"},
    {"pager", Property, "TEL", 0, "PAGER"},
    {"pagerphone", Property, "TEL", 0, "PAGER"},
    {"pagertelephonenumber", Property, "TEL", 0, "PAGER"},
    // The home address.
    {"mozillahomestreet", Component, "ADR", 2, "HOME"},
    {"mozillahomestreet2", Component, "ADR", 2, "HOME"},
    {"mozillahomelocalityname", Component, "ADR", 3, "HOME"},
    {"mozillahomestate", Component, "ADR", 4, "HOME"},
    {"mozillahomepostalcode", Component, "ADR", 5, "HOME"},
    {"mozillahomecountryname", Component, "ADR", 6, "HOME"},
    {"homepostaladdress", Property, "LABEL", 0, "HOME"},
    // The work address.
    {"street", Component, "ADR", 2, "WORK"},
    {"streetaddress", Component, "ADR", 2, "WORK"},
    {"postaladdress", Property, "LABEL", 0, "WORK"},
    {"mozillaworkstreet2", Component, "ADR", 2, "WORK"},
    {"postofficebox", Component, "ADR", 0, "WORK"},
    {"l", Component, "ADR", 3, "WORK"},
    {"locality", Component, "ADR", 3, "WORK"},
    {"localityname", Component, "ADR", 3, "WORK"},
    {"st", Component, "ADR", 4, "WORK"},
    {"region", Component, "ADR", 4, "WORK"},
    {"stateorprovincename", Component, "ADR", 4, "WORK"},
    {"postalcode", Component, "ADR", 5, "WORK"},
    {"zip", Component, "ADR", 5, "WORK"},
    {"c", Component, "ADR", 6, "WORK"},
    {"co", Component, "ADR", 6, "WORK"},
    {"countryname", Component, "ADR", 6, "WORK"},
    {"friendlycountryname", Component, "ADR", 6, "WORK"},
    // Work.
    {"o", Component, "ORG", 0, ""},
    {"company", Component, "ORG", 0, ""},
    {"organizationname", Component, "ORG", 0, ""},
    {"ou", Component, "ORG", 1, ""},
    {"department", Component, "ORG", 1, ""},
    {"organizationalunitname", Component, "ORG", 1, ""},
    {"departmentnumber", Component, "ORG", 1, ""},
    {"title", Property, "TITLE", 0, ""},
    {"employeetype", Property, "ROLE", 0, ""},
    // Dates.
    {"birthyear", Date, "BDAY", 0, ""},
    {"birthmonth", Date, "BDAY", 1, ""},
    {"birthday", Date, "BDAY", 2, ""},
    {"anniversaryyear", Date, "ANNIVERSARY", 0, ""},
    {"anniversarymonth", Date, "ANNIVERSARY", 1, ""},
    {"anniversaryday", Date, "ANNIVERSARY", 2, ""},
    // Web pages, notes, messengers, custom fields.
    {"mozillahomeurl", Property, "URL", 0, "HOME"},
    {"homeurl", Property, "URL", 0, "HOME"},
    {"mozillaworkurl", Property, "URL", 0, "WORK"},
    {"workurl", Property, "URL", 0, "WORK"},
    {"labeleduri", Property, "URL", 0, ""},
    {"description", Property, "NOTE", 0, ""},
    {"notes", Property, "NOTE", 0, ""},
    {"nsaimid", Property, "X-AIM", 0, ""},
    {"nscpaimscreenname", Property, "X-AIM", 0, ""},
    {"custom1", Property, "X-MOZILLA-CUSTOM1", 0, ""},
    {"custom2", Property, "X-MOZILLA-CUSTOM2", 0, ""},
    {"custom3", Property, "X-MOZILLA-CUSTOM3", 0, ""},
    {"custom4", Property, "X-MOZILLA-CUSTOM4", 0, ""},
    {"mozillacustom1", Property, "X-MOZILLA-CUSTOM1", 0, ""},
    {"mozillacustom2", Property, "X-MOZILLA-CUSTOM2", 0, ""},
    {"mozillacustom3", Property, "X-MOZILLA-CUSTOM3", 0, ""},
    {"mozillacustom4", Property, "X-MOZILLA-CUSTOM4", 0, ""},
    {"jpegphoto", Binary, "PHOTO", 0, "JPEG"},
    // The entry's own bookkeeping.
    {"dn", Skipped, "", 0, ""},
    {"objectclass", Skipped, "", 0, ""},
    {"modifytimestamp", Skipped, "", 0, ""},
    {"createtimestamp", Skipped, "", 0, ""},
    {"mozillausehtmlmail", Skipped, "", 0, ""},
    {"xmozillausehtmlmail", Skipped, "", 0, ""},
    {"usercertificate", Skipped, "", 0, ""},
    {"usersmimecertificate", Skipped, "", 0, ""},
    {"userpassword", Skipped, "", 0, ""},
};

struct TComponentCount {
    std::string_view Property;
    uint8_t Count;
};
constexpr TComponentCount kComponentCounts[] = {{"N", 5}, {"ADR", 7}, {"ORG", 2}};

}  // namespace

const TLdifAttributeRow* FindLdifAttribute(std::string_view attribute) {
    attribute = attribute.substr(0, attribute.find(';'));
    for (const TLdifAttributeRow& row : kLdifAttributes)
        if (AsciiEqualsIgnoreCase(attribute, row.Attribute)) return &row;
    return nullptr;
}

uint8_t LdifComponentCount(std::string_view property) {
    for (const TComponentCount& row : kComponentCounts)
        if (row.Property == property) return row.Count;
    return 1;
}
