#include "formats/html/html_charset.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "base/charset.h"
#include "base/text.h"
#include "formats/html/html_tokenizer.h"

namespace {

// How far into the file a <meta> tag is looked for.
constexpr size_t kMetaScanBytes = 64 * 1024;

// The set named after "charset=" in a Content-Type value ("text/html; charset=windows-1251").
std::string_view CharsetOfContentType(std::string_view content) {
    const std::string lower = AsciiLower(content);
    const size_t at = lower.find("charset");
    if (at == std::string::npos) return {};
    size_t p = at + 7;
    while (p < content.size() && (content[p] == ' ' || content[p] == '=')) ++p;
    if (p < content.size() && (content[p] == '"' || content[p] == '\'')) ++p;
    size_t end = p;
    while (end < content.size() && content[end] != ';' && content[end] != '"' && content[end] != '\'' && content[end] != ' ')
        ++end;
    return content.substr(p, end - p);
}

bool IsUtf8Name(std::string_view name) {
    return AsciiEqualsIgnoreCase(name, "utf-8") || AsciiEqualsIgnoreCase(name, "utf8");
}

// A name iconv is asked about: letters, digits and - _ . : only, as character-set names are
// (no "//" suffix that would change how iconv converts).
bool IsPlainCharsetName(std::string_view name) {
    if (name.size() > 40) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == ':'))
            return false;
    return true;
}

}  // namespace

std::string DeclaredHtmlCharset(std::string_view bytes) {
    THtmlTokenizer tokens(bytes.substr(0, kMetaScanBytes));
    for (THtmlTokenizer::TToken t = tokens.Next(); t != THtmlTokenizer::htEof; t = tokens.Next()) {
        if (t == THtmlTokenizer::htStart && tokens.Name() == "body") break;
        if (t != THtmlTokenizer::htStart || tokens.Name() != "meta") continue;
        std::string_view charset = TrimView(tokens.Attr("charset"));
        if (charset.empty()) charset = TrimView(CharsetOfContentType(tokens.Attr("content")));
        if (!charset.empty()) return std::string(charset);
    }
    return {};
}

std::string_view HtmlTextAsUtf8(std::string_view bytes, std::string& holder) {
    const std::string_view mark = TakeByteOrderMark(bytes);
    if (mark == "UTF-8") {
        if (IsValidUtf8(bytes)) return bytes;
        holder = RepairUtf8(std::string(bytes));
        return holder;
    }
    if (!mark.empty()) {
        holder = ConvertToUtf8(bytes, std::string(mark));
        return holder;
    }
    std::string declared = DeclaredHtmlCharset(bytes);
    // UTF-16 cannot be declared by a tag that reads as ASCII; such a declaration is wrong.
    if (AsciiLower(declared).starts_with("utf-16")) declared.clear();
    if (!declared.empty() && !IsUtf8Name(declared) && IsPlainCharsetName(declared) && IsKnownCharset(declared)) {
        // Text of a single-byte set is next to never valid UTF-8 once it holds a letter past ASCII.
        const bool utf8 = IsValidUtf8(bytes) && std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
        if (utf8) return bytes;
        holder = ConvertToUtf8(bytes, declared);
        return holder;
    }
    if (IsValidUtf8(bytes)) return bytes;
    holder = ConvertToUtf8(bytes, "CP1251");
    return holder;
}
