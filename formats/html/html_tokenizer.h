#pragma once
// Splits HTML text into start tags, end tags and runs of text, the way a browser does when the
// markup is sloppy: a tag that is never closed ends the text, a '<' that starts no tag is text,
// comments, doctypes and processing instructions are passed over, and the content of script,
// style, title and textarea elements is skipped whole. Tag and attribute names come lower-cased
// (ASCII); attribute values and text come as written (entities are decoded by the caller). Every
// step moves forward, so a pass over the text is linear in its length.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class THtmlTokenizer {
public:
    enum TToken { htText, htStart, htEnd, htEof };

    explicit THtmlTokenizer(std::string_view text) : FText(text) {}

    TToken Next();

    // htStart and htEnd: the tag's lower-cased name.
    std::string_view Name() const { return FName; }
    // htStart: the value of the attribute with that lower-cased name ("" when absent).
    std::string_view Attr(std::string_view name) const;
    // htText: the text as written.
    std::string_view Text() const { return FRun; }
    // Bytes of the text passed so far.
    size_t Offset() const { return FPos; }

private:
    struct TAttr {
        std::string Name;
        std::string_view Value;
    };
    void ReadTag(bool end);
    void SkipRawText();  // after the start tag of an element whose content is not markup

    std::string_view FText;
    size_t FPos = 0;
    std::string FName;
    std::vector<TAttr> FAttrs;
    size_t FAttrCount = 0;
    std::string_view FRun;
};
