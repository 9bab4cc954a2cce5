#pragma once
// The vCard writers: a card (contacts/card.h) written as vCard 3.0, 2.1 or 4.0. Nothing is dropped:
// a property the target version does not define is written in its nearest form there, or as an
// X- property.
//
// 3.0 (RFC 2426): [group.]NAME;PARAM=VALUE,VALUE:value, backslash, ';' and ',' inside a value
// escaped with a backslash and every line break (CR LF, LF or CR) written "\n"; LF line ends.
//
// 2.1: a value holding non-ASCII characters or line breaks, or too long for one line, is written
// quoted-printable with CHARSET=UTF-8 (or WINDOWS-1251; a character that set cannot hold raises an
// error), in lines of at most 76 characters joined by soft line breaks ("=" at the end of a line,
// the next line going on from its first column), never inside a character; the escapes \\, \; and
// \, of 3.0 stay (Evolution's 2.1 reader takes them; a reader applying the 3.0 rules to every
// card, as python-vobject does, would split a bare comma), and a line break becomes CR LF; TYPE values are bare
// parameters (TEL;CELL;PREF); properties 2.1 does not define (NICKNAME, CATEGORIES, IMPP,
// ANNIVERSARY, ...) get an X- name, their list of values one text.
//
// 4.0 (RFC 6350): TYPE values as one lower-case list (TYPE=work,voice) and PREF=1 for the preferred
// one; BDAY and ANNIVERSARY as dates (19850412, --0308) or with VALUE=text; instant-messaging X-
// properties (X-JABBER, X-SKYPE, ...) and X-ANNIVERSARY as IMPP and ANNIVERSARY; inline PHOTO, LOGO,
// SOUND and KEY as data: URIs; LABEL as the LABEL parameter of the ADR of the same TYPE (of an
// ADR of its own when there is none); AGENT as RELATED; GEO as a
// geo: URI; KIND when the card is plainly a person's (it has a name) or an organisation's (its only
// name is the organisation's); lines folded at 75 bytes.
//
// 2.1 and 4.0 use CRLF line ends, as the two standards ask.
#include <cstdint>
#include <string>
#include <string_view>

#include "contacts/card.h"
#include "core/records.h"

// Converts UTF-8 text to Windows-1251; false, with the first character it cannot hold in
// `unmappable`, when there is one.
bool Utf8ToWindows1251(std::string_view text, std::string& out, std::string& unmappable);

class TVcardWriter {
public:
    // `form`: what a target program needs of 3.0 cards (core/records.h); the 3.0 form as above when
    // none of it is asked.
    explicit TVcardWriter(TVcardVersion version, TVcardCharset charset = TVcardCharset::Utf8,
                          TVcardTargetForm form = {});

    TVcardVersion Version() const { return version_; }

    // Appends the card, "BEGIN:VCARD" to "END:VCARD". cardNumber (from 1) names the contact in the
    // error raised for a character Windows-1251 cannot hold. With `utf8Written`, such a property is
    // written quoted-printable with CHARSET=UTF-8 instead, and *utf8Written set to true.
    void Append(std::string& out, const TCard& card, int64_t cardNumber, bool* utf8Written = nullptr) const;

private:
    TVcardVersion version_;
    TVcardCharset charset_;
    TVcardTargetForm form_;
};
