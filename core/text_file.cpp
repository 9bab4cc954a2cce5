#include "core/text_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/charset.h"
#include "base/errors.h"

TTextReading DecideTextReading(std::string_view head, TTextEncoding chosen) {
    if (head.starts_with("\xFF\xFE")) return {TTextForm::Utf16Le, 2};
    if (head.starts_with("\xFE\xFF")) return {TTextForm::Utf16Be, 2};
    if (head.starts_with("\xEF\xBB\xBF")) return {TTextForm::Utf8, 3};
    switch (chosen) {
        case TTextEncoding::Utf8:
            return {TTextForm::Utf8, 0};
        case TTextEncoding::Cp1251:
            return {TTextForm::Cp1251, 0};
        case TTextEncoding::Auto:
            break;
    }
    return {TTextForm::AutoLines, 0};
}

std::string DecodeByteOrderMark(std::string bytes) {
    const TTextReading reading = DecideTextReading(bytes, TTextEncoding::Auto);
    switch (reading.Form) {
        case TTextForm::Utf16Le:
            return ConvertToUtf8(std::string_view(bytes).substr(2), "UTF-16LE");
        case TTextForm::Utf16Be:
            return ConvertToUtf8(std::string_view(bytes).substr(2), "UTF-16BE");
        default:
            bytes.erase(0, reading.MarkBytes);
            return bytes;
    }
}

std::string DecodeTextBytes(std::string bytes, TTextEncoding encoding) {
    const TTextReading reading = DecideTextReading(bytes, encoding);
    switch (reading.Form) {
        case TTextForm::Utf16Le:
        case TTextForm::Utf16Be:
            return DecodeByteOrderMark(std::move(bytes));
        case TTextForm::Utf8:
            bytes.erase(0, reading.MarkBytes);
            return RepairUtf8(std::move(bytes));
        case TTextForm::Cp1251:
            return ConvertToUtf8(bytes, "CP1251");
        case TTextForm::AutoLines:
            break;
    }
    if (IsValidUtf8(bytes)) return bytes;
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    AppendAutoDecodedLines(text, bytes);
    return text;
}

void AppendAutoDecodedLines(std::string& out, std::string_view text) {
    std::optional<TUtf8Converter> cp1251;  // opened for the first line that needs it
    while (!text.empty()) {
        const size_t valid = ValidUtf8Length(text);
        if (valid == text.size()) {
            out.append(text);
            return;
        }
        // The line holding the first ill-formed byte (a byte above 127, never a break).
        const size_t before = text.find_last_of("\r\n", valid);
        const size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
        const size_t lineEnd = std::min(text.find_first_of("\r\n", valid), text.size());
        out.append(text.substr(0, lineStart));
        if (!cp1251) cp1251.emplace("CP1251");
        cp1251->Append(out, text.substr(lineStart, lineEnd - lineStart));
        text.remove_prefix(lineEnd);
    }
}
