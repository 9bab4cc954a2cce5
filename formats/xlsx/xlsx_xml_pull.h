#pragma once
// A pull parser for the large parts of a package (worksheets, shared strings). It reads the part's
// text piece by piece from a source, so a part is never held whole, and hands out one event at a
// time: an element's start (name and attributes), its end, or a piece of its text.
//
// Text comes with the five predefined entities and character references decoded and line ends
// normalised to LF; CDATA sections are text; comments and processing instructions are skipped;
// unknown entities are kept as written. Attribute values are decoded the same way, with TAB, CR
// and LF turned into spaces. Names are not resolved against namespaces: they are compared as
// written, or by their local part (LocalName).
//
// Text that is not well-formed (a mismatched or missing end tag, a broken tag, markup after the
// root element's start that is not allowed there) raises EWorkbookReadError.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline std::string_view XmlLocalName(std::string_view name);

class TXmlPullParser {
public:
    // Writes up to size bytes to out and returns how many; 0 at the end of the text.
    using TSource = std::function<size_t(char* out, size_t size)>;

    enum TEvent { xeStart, xeEnd, xeText, xeEof };

    // window: the size the read buffer starts with (it grows only for a single larger token). The
    // source is asked for `window` bytes at a time, ahead of the parser on a thread of the parser's
    // own when there is more than one processor (the source must then not touch what the caller
    // uses meanwhile); a fault of the source is raised when the parser comes to the bytes it failed
    // on, as without the thread.
    explicit TXmlPullParser(TSource source, size_t window = 256 * 1024);
    ~TXmlPullParser();
    TXmlPullParser(TXmlPullParser&&) noexcept;
    TXmlPullParser& operator=(TXmlPullParser&&) noexcept;
    // A parser over text held in memory, read where it lies (it must outlive the parser and is
    // never written to).
    static TXmlPullParser OfText(std::string_view text);

    TEvent Next();

    // xeStart and xeEnd: the element's name as written, and without its prefix.
    std::string_view Name() const { return FName; }
    std::string_view LocalName() const { return XmlLocalName(FName); }
    // xeStart: the element's attributes, in document order.
    size_t AttrCount() const { return FAttrs.size(); }
    std::string_view AttrName(size_t i) const { return FAttrs[i].Name; }
    std::string_view AttrValue(size_t i) const { return FAttrs[i].Value; }
    // The value of the first attribute with that name (as written); empty when there is none.
    std::string_view Attr(std::string_view name) const;
    // xeText: the decoded text; Cdata tells whether it came from a CDATA section.
    std::string_view Text() const { return FText; }
    bool Cdata() const { return FCdata; }
    // A text longer than the window comes in pieces: true when the next event goes on with it.
    bool TextGoesOn() const { return FTextGoesOn; }
    // True for a parser over text held in memory (OfText): what it hands out stays valid as long
    // as that text, but for attribute values that had to be decoded (AttrValuesDecoded).
    bool ReadsInPlace() const { return FOwned == nullptr; }
    // xeStart: whether some attribute value of the element was decoded (an entity or a character
    // reference in it): such values live in the parser and change with the next start tag.
    bool AttrValuesDecoded() const { return !FAttrText.empty(); }
    // How far into the text the parser has got, and the text's size when it is known (0 else):
    // the progress of a long read.
    uint64_t Offset() const { return FBase + FPos; }
    uint64_t SizeHint() const { return FSizeHint; }
    void SetSizeHint(uint64_t size) { FSizeHint = size; }
    // Elements open after the last event (1 inside the root element).

    // Reads on to the next child element of the element open now, passing over text: true at its
    // xeStart; false once that element ends (its xeEnd consumed) or the text does.
    bool NextChild() {
        for (;;) {
            const TEvent e = Next();
            if (e == xeStart) return true;
            if (e != xeText) return false;
        }
    }
    // After xeStart: reads on to the end of that element (its xeEnd is consumed).
    void SkipElement();
    // After xeStart of an element that holds nothing but text with nothing to decode, its end tag
    // already in the buffer: appends that text to out, consumes the end and returns true. Otherwise
    // returns false and consumes nothing.
    bool TakePlainText(std::string& out);

    // Everything handed out is valid until the next call of Next or SkipElement.

private:
    struct TAttr {
        std::string_view Name;
        std::string_view Value;
    };
    bool Fill();  // reads more text; false at the end of the source
    bool Ensure(size_t n);  // at least n bytes from FPos on, as far as the text has them
    [[noreturn]] void Fail(const char* what) const;
    // Finds the end of the token starting at FPos, reading more text when needed; returns the
    // offset just past it (from the buffer's start).
    size_t TokenEnd(std::string_view close);
    size_t TagEnd();
    void SkipPast(std::string_view close);  // comments and processing instructions, kept nowhere
    bool ScanStartTag();  // the common case in one pass; false leaves everything to the two below
    void ParseStartTag(size_t end);
    void DecodeInto(std::string& out, std::string_view raw, bool attribute);
    void SkipProlog();

    explicit TXmlPullParser(std::string_view text);

    struct TReadAhead;
    std::unique_ptr<TReadAhead> FAhead;  // the source and the pieces read from it
    std::unique_ptr<char[]> FOwned;  // the window, unless the text is read where it lies
    char* FBuf = nullptr;
    size_t FCap = 0;
    size_t FPos = 0;       // next byte to look at
    size_t FEnd = 0;       // bytes held
    uint64_t FBase = 0;    // offset of FBuf[0] in the text (for messages)
    uint64_t FSizeHint = 0;
    bool FSourceDone = false;
    bool FStarted = false;
    bool FDone = false;
    bool FPendingEnd = false;  // a self-closing element's end comes next

    std::string_view FName;
    std::string FNameHold;  // the name of a pending end
    std::vector<TAttr> FAttrs;
    std::string FAttrText;  // decoded attribute values
    std::string_view FText;
    std::string FTextHold;  // decoded text
    bool FCdata = false;
    bool FTextGoesOn = false;
    std::vector<std::string> FStack;  // names of the open elements (the first FDepth)
    size_t FDepth = 0;
};

// The local part of a name: what follows its prefix ("x:row" -> "row").
inline std::string_view XmlLocalName(std::string_view name) {
    // Names are short: a plain loop beats a library search here.
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == ':') return name.substr(i + 1);
    return name;
}

// After xeStart: appends the element's text to out and reads on to its end. Text and CDATA pieces
// are joined in order (child elements are skipped); a piece of blanks counts only when it is the
// element's whole content.
void AppendXmlElementText(TXmlPullParser& xml, std::string& out);

// The value of the attribute naming a relationship: "r:id", or "id" under another prefix.
std::string_view XmlRelIdAttr(const TXmlPullParser& xml);
