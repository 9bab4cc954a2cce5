#include "core/text_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/output_file.h"
#include "base/charset.h"
#include "base/errors.h"

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string DecodeByteOrderMark(std::string bytes) {
    if (StartsWith(bytes, "\xFF\xFE")) return ConvertToUtf8(std::string_view(bytes).substr(2), "UTF-16LE");
    if (StartsWith(bytes, "\xFE\xFF")) return ConvertToUtf8(std::string_view(bytes).substr(2), "UTF-16BE");
    if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.erase(0, 3);
    return bytes;
}

std::string DecodeTextBytes(std::string bytes, const std::string& encodingName) {
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) return DecodeByteOrderMark(std::move(bytes));
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return RepairUtf8(DecodeByteOrderMark(std::move(bytes)));
    switch (TextEncodingNamed(encodingName)) {
        case TTextEncoding::Utf8: return RepairUtf8(std::move(bytes));
        case TTextEncoding::Cp1251: return ConvertToUtf8(bytes, "CP1251");
        case TTextEncoding::Auto: break;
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

TTextEncoding TextEncodingNamed(std::string_view encodingName) {
    const std::string encoding = AsciiLower(TrimView(encodingName));
    if (encoding == "utf8" || encoding == "utf-8") return TTextEncoding::Utf8;
    if (encoding == "cp1251" || encoding == "windows-1251") return TTextEncoding::Cp1251;
    return TTextEncoding::Auto;
}

std::string ReadTextFile(const std::string& path, const std::string& encodingName) {
    return DecodeTextBytes(ReadFileBytes(path), encodingName);
}

std::vector<std::string_view> SplitTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* p = text.data();
    const char* end = p + text.size();
    const char* start = p;
    while (p < end) {
        char c = *p;
        if (c != '\n' && c != '\r') {
            ++p;
            continue;
        }
        lines.emplace_back(start, static_cast<size_t>(p - start));
        ++p;
        if (c == '\r' && p < end && *p == '\n') ++p;
        start = p;
    }
    if (start < end) lines.emplace_back(start, static_cast<size_t>(end - start));
    return lines;
}

TStringArray ReadTextFileLines(const std::string& path, const std::string& encodingName) {
    std::string text = ReadTextFile(path, encodingName);
    TStringArray lines;
    for (std::string_view line : SplitTextLines(text)) lines.emplace_back(line);
    return lines;
}

void WriteTextFile(const std::string& path, const TStringArray& lines) {
    size_t total = 0;
    for (const std::string& line : lines) total += line.size() + 1;
    std::string out;
    out.reserve(total);
    for (const std::string& line : lines) AppendTextLine(out, line);
    WriteFileAtomically(path, out);
}

