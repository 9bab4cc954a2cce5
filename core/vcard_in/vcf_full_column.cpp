#include "core/vcard_in/vcf_full_column.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "base/charset.h"
#include "base/text.h"
#include "core/quoted_printable.h"

namespace {

using namespace std::string_view_literals;

constexpr size_t kNone = std::string_view::npos;

std::string_view Unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

// Android's X-CUSTOM(CHARSET=UTF-8,ENCODING=QUOTED-PRINTABLE,label): the label decoded.
std::string CustomLabel(std::string_view piece) {
    std::string_view inner = piece.substr(9, piece.size() - 10);
    std::string_view charset;
    bool quotedPrintable = false;
    std::string_view label = inner;
    while (true) {
        const size_t comma = label.find(',');
        if (comma == kNone) break;
        std::string_view item = label.substr(0, comma);
        const size_t eq = item.find('=');
        if (eq == kNone || eq == 0) break;
        std::string_view key = TrimView(item.substr(0, eq));
        std::string_view value = TrimView(item.substr(eq + 1));
        if (AsciiEqualsIgnoreCase(key, "CHARSET"sv))
            charset = value;
        else if (AsciiEqualsIgnoreCase(key, "ENCODING"sv))
            quotedPrintable = AsciiEqualsIgnoreCase(value, "QUOTED-PRINTABLE"sv);
        else
            break;
        label.remove_prefix(comma + 1);
    }
    std::string bytes = quotedPrintable ? DecodeQuotedPrintable(label) : std::string(label);
    if (!charset.empty() && !AsciiEqualsIgnoreCase(charset, "UTF-8"sv) &&
        IsKnownCharset(std::string(charset)))
        bytes = ConvertToUtf8(bytes, std::string(charset));
    return std::string(TrimView(RepairUtf8(std::move(bytes))));
}

bool IsCustomLabelPiece(std::string_view piece) {
    return piece.size() >= 10 && AsciiEqualsIgnoreCase(piece.substr(0, 9), "X-CUSTOM("sv) &&
           piece.back() == ')';
}

void AppendParam(std::string& params, std::string_view piece) {
    if (!params.empty()) params.push_back(';');
    params.append(piece);
}

}  // namespace

TVcfValueKind VcfValueKindOf(std::string_view property, std::string_view params,
                             std::string_view groupLabel) {
    TVcfValueKind kind;
    kind.Property = std::string(property);
    std::string customLabel;
    if (!TrimView(params).empty()) {
        for (std::string_view raw : SplitOutsideQuotes(params, ';')) {
            std::string_view piece = TrimView(raw);
            if (piece.empty()) continue;
            const size_t eq = piece.find('=');
            if (IsCustomLabelPiece(piece)) {
                if (customLabel.empty()) customLabel = CustomLabel(piece);
                continue;
            }
            if (eq == kNone) {
                if (AsciiEqualsIgnoreCase(piece, "QUOTED-PRINTABLE"sv)) continue;
                if (AsciiEqualsIgnoreCase(piece, "BASE64"sv) || AsciiEqualsIgnoreCase(piece, "8BIT"sv) ||
                    AsciiEqualsIgnoreCase(piece, "7BIT"sv)) {
                    AppendParam(kind.Params, piece);  // a vCard 2.1 encoding, kept as written
                    continue;
                }
                AddKindTypes(kind.Types, piece);
                continue;
            }
            std::string_view key = TrimView(piece.substr(0, eq));
            std::string_view value = TrimView(piece.substr(eq + 1));
            if (AsciiEqualsIgnoreCase(key, "TYPE"sv)) {
                AddKindTypes(kind.Types, value);
            } else if (AsciiEqualsIgnoreCase(key, "CHARSET"sv)) {
                continue;
            } else if (AsciiEqualsIgnoreCase(key, "ENCODING"sv) &&
                       AsciiEqualsIgnoreCase(Unquote(value), "QUOTED-PRINTABLE"sv)) {
                continue;
            } else {
                AppendParam(kind.Params, piece);
            }
        }
    }
    kind.Label = std::string(TrimView(groupLabel));
    if (kind.Label.empty()) kind.Label = std::move(customLabel);
    std::sort(kind.Types.begin(), kind.Types.end());
    return kind;
}
