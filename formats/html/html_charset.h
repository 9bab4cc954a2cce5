#pragma once
// The character set of an HTML file and its text in UTF-8. A byte order mark decides first; then
// the charset a <meta> tag near the start declares (<meta charset="..."> or the http-equiv
// Content-Type's "charset=..."); without either, text that is valid UTF-8 is UTF-8 and any other
// text is Windows-1251. Exports that declare one set and write another exist: a declared UTF-8
// that is not valid UTF-8 is read as Windows-1251, and text declared in another set that is valid
// UTF-8 holding letters past ASCII is read as UTF-8; a declared set iconv does not know is detected
// as if none was declared.
#include <string>
#include <string_view>

// The character set the first <meta> tags of the text declare, as written; "" when none does.
std::string DeclaredHtmlCharset(std::string_view bytes);

// The text in UTF-8 as the rules above decide: the bytes themselves when they are that text
// already, else the converted text, kept in holder.
std::string_view HtmlTextAsUtf8(std::string_view bytes, std::string& holder);
