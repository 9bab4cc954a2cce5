#pragma once
// Reading the records of an LDIF file (RFC 2849): blocks of "name: value" lines between blank
// lines, each usually opened by its "dn:". A line that starts with one space goes on from the line
// before it (the space left out); a line starting with '#' is a comment, continued the same way.
// "name:: text" is base64 (how Thunderbird writes every value that is not plain ASCII), "name:<
// url" a reference kept as its text (nothing is fetched). Attribute options (";binary", ";lang-ru")
// are left out of the name. The "version: 1" line before the first record is the file's, not a
// record's. A record holding "changetype:" is a change to a directory, not an entry: it is passed
// over and counted. A line without ':' is passed over and counted.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One attribute of a record.
struct TLdifValue {
    std::string Name;     // lower case, without options
    std::string Text;     // well-formed UTF-8: base64 decoded bytes that are not UTF-8 read as Windows-1251
    std::string Base64;   // a "::" value's base64 text, without what is not base64; empty otherwise
    bool Url = false;     // a ":<" value: Text is the URL
};
using TLdifRecord = std::vector<TLdifValue>;

struct TLdifCounts {
    size_t ChangeRecords = 0;  // records with changetype, passed over
    size_t BadLines = 0;       // lines without ':', passed over
};

// Hands each entry of the text to `take` in file order. The text is the file's bytes after a UTF-8
// byte order mark; work and memory are linear in its length.
void ReadLdifRecords(std::string_view text, const std::function<void(const TLdifRecord&)>& take, TLdifCounts& counts);
