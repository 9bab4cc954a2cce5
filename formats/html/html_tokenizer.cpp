#include "formats/html/html_tokenizer.h"

#include "base/ascii_case.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Elements whose content is taken as it stands up to their own end tag.
constexpr std::string_view kRawTextElements[] = {"script", "style", "title", "textarea", "xmp", "noscript"};

// The attributes of one tag that are kept.
constexpr size_t kMaxAttrs = 64;

}  // namespace

std::string_view THtmlTokenizer::Attr(std::string_view name) const {
    for (size_t i = 0; i < FAttrCount; ++i)
        if (FAttrs[i].Name == name) return FAttrs[i].Value;
    return {};
}

THtmlTokenizer::TToken THtmlTokenizer::Next() {
    const size_t size = FText.size();
    while (FPos < size) {
        if (FText[FPos] != '<') {
            const size_t lt = FText.find('<', FPos);
            const size_t end = lt == std::string_view::npos ? size : lt;
            FRun = FText.substr(FPos, end - FPos);
            FPos = end;
            return htText;
        }
        const char next = FPos + 1 < size ? FText[FPos + 1] : '\0';
        if (IsAsciiLetter(next)) {
            ReadTag(false);
            for (std::string_view raw : kRawTextElements)
                if (FName == raw) {
                    SkipRawText();
                    break;
                }
            return htStart;
        }
        if (next == '/' && FPos + 2 < size && IsAsciiLetter(FText[FPos + 2])) {
            ReadTag(true);
            return htEnd;
        }
        if (next == '!' && FText.substr(FPos, 4) == "<!--") {
            const size_t close = FText.find("-->", FPos + 4);
            FPos = close == std::string_view::npos ? size : close + 3;
            continue;
        }
        if (next == '!' || next == '?' || next == '/') {
            // A doctype, a processing instruction, a CDATA section or a broken end tag: up to '>'.
            const size_t close = FText.find('>', FPos + 2);
            FPos = close == std::string_view::npos ? size : close + 1;
            continue;
        }
        // A '<' that starts no markup is text.
        const size_t lt = FText.find('<', FPos + 1);
        const size_t end = lt == std::string_view::npos ? size : lt;
        FRun = FText.substr(FPos, end - FPos);
        FPos = end;
        return htText;
    }
    return htEof;
}

void THtmlTokenizer::ReadTag(bool end) {
    const size_t size = FText.size();
    size_t p = FPos + (end ? 2 : 1);
    FName.clear();
    while (p < size && !IsSpace(FText[p]) && FText[p] != '>' && FText[p] != '/') FName += AsciiLower(FText[p++]);
    FAttrCount = 0;
    for (;;) {
        while (p < size && (IsSpace(FText[p]) || FText[p] == '/')) ++p;
        if (p >= size) break;
        if (FText[p] == '>') {
            ++p;
            break;
        }
        const size_t nameStart = p;
        while (p < size && !IsSpace(FText[p]) && FText[p] != '>' && FText[p] != '=' && FText[p] != '/') ++p;
        const size_t nameEnd = p;
        if (p == nameStart) ++p;  // a lone '=' is passed over
        std::string_view value;
        size_t q = p;
        while (q < size && IsSpace(FText[q])) ++q;
        if (q < size && FText[q] == '=') {
            ++q;
            while (q < size && IsSpace(FText[q])) ++q;
            if (q < size && (FText[q] == '"' || FText[q] == '\'')) {
                const size_t close = FText.find(FText[q], q + 1);
                const size_t valueEnd = close == std::string_view::npos ? size : close;
                value = FText.substr(q + 1, valueEnd - q - 1);
                q = close == std::string_view::npos ? size : close + 1;
            } else {
                const size_t valueStart = q;
                while (q < size && !IsSpace(FText[q]) && FText[q] != '>') ++q;
                value = FText.substr(valueStart, q - valueStart);
            }
            p = q;
        }
        // An end tag's attributes mean nothing; past kMaxAttrs a tag's attributes are not kept.
        if (end || FAttrCount >= kMaxAttrs) continue;
        if (FAttrCount == FAttrs.size()) FAttrs.emplace_back();
        TAttr& attr = FAttrs[FAttrCount++];
        attr.Name.clear();
        for (size_t i = nameStart; i < nameEnd; ++i) attr.Name += AsciiLower(FText[i]);
        attr.Value = value;
    }
    FPos = p;
}

void THtmlTokenizer::SkipRawText() {
    // The content ends at "</name" in any case; without one the rest of the text is content.
    const std::string close = "</" + FName;
    const size_t size = FText.size();
    for (size_t p = FPos; p < size;) {
        const size_t lt = FText.find("</", p);
        if (lt == std::string_view::npos) break;
        if (AsciiEqualsIgnoreCase(FText.substr(lt, close.size()), close)) {
            FPos = lt;
            return;
        }
        p = lt + 2;
    }
    FPos = size;
}
