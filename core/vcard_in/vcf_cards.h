#pragma once
// Reading the cards of a vCard file with every line's group, parameters and value, for a reader
// that keeps them (the full table).
#include <functional>
#include <string>
#include <string_view>

// One content line of a card. The views are valid only during the call that hands it out.
struct TVcfContentLine {
    std::string_view Group;   // the text before the name's first '.', trimmed; empty when none
    std::string_view Name;    // as VcfPropNameInto gives it: upper case, no group, no parameters
    std::string_view Params;  // the text after the name's first ';', as written (empty when none)
    std::string_view Value;   // decoded as the parameters say (quoted-printable, CHARSET), still escaped
};

// Receives the cards of a vCard text in reading order. BEGIN:VCARD opens a card, also inside an open
// card (an embedded card, as vCard 2.1 AGENT holds); END:VCARD closes the innermost one and comes
// only for an open card; Property comes only inside a card and never for BEGIN, END, VERSION,
// PRODID or REV. Cards still open at the end of the text get no EndCard. Group, name and parameters
// that are not UTF-8 are read as Windows-1251, like a value without CHARSET.
class TVcfCardVisitor {
public:
    virtual ~TVcfCardVisitor() = default;
    virtual void BeginCard() = 0;
    virtual void EndCard() = 0;
    virtual void Property(const TVcfContentLine& line) = 0;
};

// Reads a vCard file (byte order mark, UTF-16; logical lines as TVcfLineReader gives them) into the
// visitor, a piece at a time (the file is never held whole). With a second visitor the file is read
// twice, each visitor reading all of it (the file opened and its encoding decided once), and
// `between` runs between the two passes.
void VisitVcfFile(const std::string& path, TVcfCardVisitor& first, const std::function<void()>& between = {},
                  TVcfCardVisitor* second = nullptr);
// VisitVcfFile of a text that is not (or not only) a file's.
struct TVcfSource;
void VisitVcfSource(const TVcfSource& source, TVcfCardVisitor& first, const std::function<void()>& between = {},
                    TVcfCardVisitor* second = nullptr);
