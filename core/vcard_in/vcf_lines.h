#pragma once
// The lines of a vCard text as every reader of cards splits them: physical lines, logical lines
// (folding and quoted-printable soft breaks undone), the parts of a content line (name, parameters,
// value) and the one unescape rule.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kNoVcfPos = std::string_view::npos;

// The physical lines of a text one at a time, split at CR LF, LF and CR as the core splits every
// text file: the breaks belong to no line, and a break at the very end adds no empty line.
class TTextLineCursor {
public:
    explicit TTextLineCursor(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line);

private:
    size_t NextBreak(size_t from);
    uint64_t TailMask() const;

    std::string_view text_;
    size_t pos_ = 0;
    size_t block_ = SIZE_MAX - 63;  // the start of the block mask_ describes (none yet)
    uint64_t mask_ = 0;             // the breaks of the 64 bytes from block_, one bit each
};

// The logical lines of a vCard text: a line beginning with a space or TAB continues the line before
// it (its first character removed); a quoted-printable value ending in "=" continues with the next
// physical line exactly as it stands (the "=" removed), unless that line is a card boundary, so one
// stray "=" cannot swallow the end of a card. A line that needs no joining is handed out as a view
// into the text; joined lines are built in one reused buffer.
class TVcfLineReader {
public:
    explicit TVcfLineReader(std::string_view text) : cursor_(text) { hasAhead_ = cursor_.Next(ahead_); }

    // The next logical line; the view stays valid until the next call.
    bool Next(std::string_view& line);

private:
    bool IsSoftBreak(std::string_view current, size_t equalsAt, std::string_view following);

    TTextLineCursor cursor_;
    std::string_view ahead_;
    bool hasAhead_ = false;
    std::string joined_;
    // What is learnt about the logical line while it grows, so a line of many pieces is still read
    // in linear time.
    size_t colon_ = kNoVcfPos;       // the ':' outside quotes that starts the value, once found
    size_t firstColon_ = kNoVcfPos;  // the first ':' of all, once found
    size_t scanned_ = 0;             // the line before this position has been scanned for them
    bool inParams_ = false;          // a ';' was seen: quotes count from here on
    bool quoted_ = false;            // the scan stands inside a quoted parameter value
    int quotedPrintable_ = -1;       // whether its parameters name quoted-printable; -1 not yet known
};

// The length of the start of `window` after which the line reader joins no lines across: it ends
// at the start of a line (not inside a CR LF) that begins with no space or TAB, the line before it
// not ending in "=". 0 when there is no such place. Reading the pieces so cut one after the other
// gives the lines of the whole text.
size_t VcfWholeLinesLength(std::string_view window);

// A logical line that is a card boundary: BEGIN:VCARD or END:VCARD in any case, the line trimmed.
enum class TVcfBoundary { None, Begin, End };
TVcfBoundary VcfCardBoundary(std::string_view trimmedLine);

// A content line's value starts at the first ':' outside a quoted parameter value
// (TEL;TYPE="a:b":1 has the value 1); quotes count only after a ';' that comes before the first ':'.
// When every ':' stands inside quotes (a quote left open), the first ':' is taken. kNoVcfPos: none.
size_t VcfValueColon(std::string_view line);

// The parts of a content line, [group.]name[;params]:value, as the line writes them.
struct TVcfLineParts {
    std::string_view Group;   // the text before the name's first '.', trimmed; empty when none
    std::string_view Name;    // after the group's '.', before the first ';', as written (not trimmed)
    std::string_view Params;  // the text after the name's first ';' (empty when none)
    size_t Colon = kNoVcfPos;  // where the value's ':' stands (VcfValueColon); the value follows it
};
// False for a line without a ':'.
bool SplitVcfLine(std::string_view line, TVcfLineParts& out);

// The property name of a content line's head (the text before its value's ':'), written into
// `out`: without parameters (from the first ';') and group (up to the first '.'), trimmed and
// upper-cased (ASCII). "item1.tel;type=CELL" gives TEL, "a.b.c" gives B.C.
void VcfPropNameInto(std::string& out, std::string_view head);

// Whether a property name (trimmed, in any case) is one that never becomes a column: blank, BEGIN,
// END, VERSION, PRODID or REV.
bool IsSkippedVcfName(std::string_view name);

// The parameters that decide how a value is decoded.
enum class TVcfEncoding { None, QuotedPrintable, Base64 };
struct TVcfParams {
    TVcfEncoding Encoding = TVcfEncoding::None;
    std::string_view Charset;  // empty when the line names none
};
// The decoding parameters of a content line's head. Both the vCard 3.0 form
// ENCODING=QUOTED-PRINTABLE and the bare vCard 2.1 form QUOTED-PRINTABLE count. A parameter value in
// double quotes may hold ';' (and ':'): the quotes are not part of the value.
TVcfParams ParseVcfParams(std::string_view head);

// Undoes vCard escaping in one pass: "\n" or "\N" becomes LF, "\," ",", "\;" ";", "\\" one
// backslash; any other backslash stays as it is.
void AppendVcfUnescaped(std::string& out, std::string_view text);
std::string UnescapeVcfValue(std::string_view text);

// The components of an escaped structured value (N, ADR, ORG): split at each ';' that is not
// escaped, each component unescaped. `out` is cleared first; it holds at least one component.
void SplitVcfComponents(std::string_view value, std::vector<std::string>& out);
