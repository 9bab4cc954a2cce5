#include "core/inputs/joined_cards.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "base/charset.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/text.h"
#include "core/ldif/ldif_cards.h"
#include "core/vcard_in/vcf_lines.h"

namespace {

constexpr std::string_view kSourceProperty = "X-TESSARO-SOURCE";

// The name as a vCard 3.0 value: backslash, ';' and ',' escaped, well-formed UTF-8.
std::string EscapedName(const std::string& name) {
    std::string out;
    for (char c : RepairUtf8(name)) {
        if (c == '\\' || c == ';' || c == ',') out.push_back('\\');
        if (c == '\r' || c == '\n') c = ' ';
        out.push_back(c);
    }
    return out;
}

}  // namespace

void TJoinedCards::Add(const TInputItem& input) {
    if (input.Kind == TInputKind::Ldif) {
        TLdifCards cards = input.Held ? LdifCardsOfText(input.Bytes) : ReadLdifCards(input.Path);
        for (std::string& warning : cards.Warnings)
            warnings_.push_back(nameInputs_ ? "«" + input.Name + "»: " + warning : std::move(warning));
        AppendCards(cards.Vcard, input.Name);
        return;
    }
    std::string converted;
    std::string_view text;
    if (input.Held) {
        DecodeVcfByteOrderMark(input.Bytes, converted, text);
        AppendCards(text, input.Name);
        return;
    }
    const TMappedFile file(input.Path);
    DecodeVcfByteOrderMark(file.View(), converted, text);
    AppendCards(text, input.Name);
}

void TJoinedCards::AppendCards(std::string_view text, const std::string& name) {
    // The cards left open, counted over the lines as the readers join them.
    size_t depth = 0;
    TVcfLineReader lines(text);
    for (std::string_view line; lines.Next(line);) {
        const TVcfBoundary boundary = VcfCardBoundary(TrimView(line));
        if (boundary == TVcfBoundary::Begin) ++depth;
        else if (boundary == TVcfBoundary::End && depth > 0) --depth;
    }
    if (!sourceColumn_) {
        text_.append(text);
    } else {
        // Our property goes after each BEGIN:VCARD line that no line continues.
        const std::string sourceLine = std::string(kSourceProperty) + ":" + EscapedName(name) + "\n";
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string_view line = text.substr(at, end - at);
            text_.append(text.substr(at, std::min(end + 1, text.size()) - at));
            at = end + 1;
            const bool continued = at < text.size() && (text[at] == ' ' || text[at] == '\t');
            if (!continued && !line.empty() && line[0] != ' ' && line[0] != '\t' &&
                VcfCardBoundary(TrimView(line)) == TVcfBoundary::Begin) {
                if (end == text.size()) text_.push_back('\n');
                text_ += sourceLine;
            }
        }
    }
    // An empty line ends whatever the last line would go on with (folding, a soft line break), the
    // cards left open end, and another empty line keeps the next input's first lines from going on
    // from those.
    text_ += "\n\n";
    for (; depth > 0; --depth) text_ += "END:VCARD\n";
    text_ += "\n";
}

void TJoinedCards::NameSourceColumn(TTableData& table) const {
    if (!sourceColumn_) return;
    auto found = std::find_if(table.Headers.begin(), table.Headers.end(),
                              [](const std::string& header) { return AsciiEqualsIgnoreCase(header, kSourceProperty); });
    if (found == table.Headers.end()) return;
    const size_t column = static_cast<size_t>(found - table.Headers.begin());
    table.Headers.erase(found);
    table.Headers.push_back(kSourceColumnHeader);
    const size_t width = table.Headers.size();
    for (TStringArray& row : table.Rows) {
        std::string source = column < row.size() ? std::move(row[column]) : std::string();
        if (column < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(column));
        row.resize(width - 1);
        row.push_back(std::move(source));
    }
}
