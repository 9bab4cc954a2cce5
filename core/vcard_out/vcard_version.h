#pragma once
// Cards in vCard 2.1 and 4.0: the vCard 3.0 card the writer builds, re-expressed in the target
// version. Nothing is dropped: a property the target version does not define is written in its
// nearest form there, or as an X- property.
//
// 2.1: a value holding non-ASCII characters or line breaks, or too long for one line, is written
// quoted-printable with CHARSET=UTF-8 (or WINDOWS-1251; a character that set cannot hold raises an
// error), in lines of at most 76 characters joined by soft line breaks ("=" at the end of a line,
// the next line going on from its first column), never inside a character; the escapes \\, \; and
// \, of 3.0 stay (Evolution's 2.1 reader takes them; a reader applying the 3.0 rules to every
// card, as python-vobject does, would split a bare comma), and a line break becomes CR LF; TYPE values are bare
// parameters (TEL;CELL;PREF); properties 2.1 does not define (NICKNAME, CATEGORIES, IMPP,
// ANNIVERSARY, ...) get an X- name.
//
// 4.0 (RFC 6350): TYPE values as one lower-case list (TYPE=work,voice) and PREF=1 for the preferred
// one; BDAY and ANNIVERSARY as dates (19850412, --0308) or with VALUE=text; instant-messaging X-
// properties (X-JABBER, X-SKYPE, ...) and X-ANNIVERSARY as IMPP and ANNIVERSARY; inline PHOTO, LOGO,
// SOUND and KEY as data: URIs; LABEL as the LABEL parameter of the ADR of the same TYPE (of an
// ADR of its own when there is none); AGENT as RELATED; GEO as a
// geo: URI; KIND when the card is plainly a person's (it has a name) or an organisation's (its only
// name is the organisation's); lines folded at 75 bytes.
//
// Both use CRLF line ends, as the two standards ask.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/records.h"

// One content line: [group.]name[;params]:value, split at the first ':' outside double quotes.
struct TCardLine {
    std::string_view Group;   // without its '.'; empty when there is none
    std::string_view Name;
    std::string_view Params;  // without the leading ';'
    std::string_view Value;
};
// False for a line without a ':'.
bool SplitCardLine(std::string_view line, TCardLine& out);

// The text of a vCard 3.0 value: "\n" and "\N" give LF, a backslash before any other character
// gives that character.
std::string UnescapeVcard30Text(std::string_view value);

// Appends `head` (everything up to and including the ':') and `bytes` quoted-printable, in lines of
// at most 76 characters joined by soft line breaks, each line ended by CRLF. A character (a UTF-8
// sequence when `utf8`, else one byte) is never split between lines; a line break in the bytes (LF,
// CR LF or CR) is written as =0D=0A; '=', control bytes, bytes from 0x80 on and a space or tab
// ending the value are encoded; separators (';', ',') and backslash escapes never are (readers
// split a value before they decode it). The character before each soft break is always an encoded
// one (some readers take a line's final "=" for a soft break only after an encoded character), and
// white space opening a continuation line is encoded too.
void AppendQuotedPrintableLines(std::string& out, std::string_view head, std::string_view bytes, bool utf8);

// Converts UTF-8 text to Windows-1251; false, with the first character it cannot hold in
// `unmappable`, when there is one.
bool Utf8ToWindows1251(std::string_view text, std::string& out, std::string& unmappable);

class TVcardEncoder {
public:
    TVcardEncoder(TVcardVersion version, TVcardCharset charset);

    // Appends `card`, one vCard 3.0 as the writer builds it ("BEGIN:VCARD" to "END:VCARD", one
    // line each, LF after each), in the target version. cardNumber (from 1) names the contact in
    // the error raised for a character Windows-1251 cannot hold.
    void AppendCard(std::string& out, std::string_view card, int64_t cardNumber) const;

private:
    void AppendLine21(std::string& out, const TCardLine& line, int64_t cardNumber) const;
    // `label`: the value of a LABEL line of the card that this ADR carries as its LABEL parameter.
    void AppendLine40(std::string& out, const TCardLine& line, std::string_view label) const;

    TVcardVersion version_;
    TVcardCharset charset_;
};
