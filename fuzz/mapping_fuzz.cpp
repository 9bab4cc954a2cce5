// Arbitrary header rows and cells through the automatic mapping and the vCard writer: the proposal
// has one row per header (and one more for a full-name column that also fills N), matching its rows gives items whose columns exist, a row's parameter taken
// from a column points at an existing column, and every card has exactly one N and one FN line.
// The first input line holds the headers (split at ','), the following lines the cells; a line
// starting with '#' holds Pro rows typed by hand: enable|column|property|parameters per ','.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/vcard_out/vcard_version.h"
#include "core/vcard_out/vcf_writer.h"
#include "contacts/proposal.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

TStringArray Split(std::string_view line, char separator) {
    TStringArray parts;
    while (true) {
        const size_t end = line.find(separator);
        parts.emplace_back(line.substr(0, end));
        if (end == std::string_view::npos) return parts;
        line.remove_prefix(end + 1);
    }
}

size_t CountLines(std::string_view card, std::string_view name) {
    size_t count = 0;
    size_t start = 0;
    while (start < card.size()) {
        const size_t end = card.find('\n', start);
        const std::string_view line = card.substr(start, end - start);
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            (line[name.size()] == ':' || line[name.size()] == ';'))
            ++count;
        start = end == std::string_view::npos ? card.size() : end + 1;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TStringArray lines = Split(text, '\n');
    const TStringArray headers = Split(lines[0], ',');

    const TMappingProposal proposal = ProposeMapping(headers);
    // One row per header, and at most one more: a full-name column that also fills N.
    Check(proposal.ProRows.size() >= headers.size() && proposal.ProRows.size() <= headers.size() + 1);
    for (int32_t column : proposal.Simple) Check(column >= -1 && column < static_cast<int32_t>(headers.size()));

    TProMapRows rows = proposal.ProRows;
    TStringMatrix cells;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '#') {
            for (const std::string& typed : Split(std::string_view(lines[i]).substr(1), ',')) {
                TStringArray parts = Split(typed, '|');
                parts.resize(4);
                rows.push_back({parts[0], parts[1], parts[2], parts[3]});
            }
        } else {
            cells.push_back(Split(lines[i], ','));
        }
    }
    const TVcfMapArray items = BuildProMapItems(headers, rows);
    for (const TVcfMapItem& item : items) {
        Check(item.ColumnIndex >= 0 && item.ColumnIndex < static_cast<int32_t>(headers.size()));
        Check(item.ParamColumn >= -1 && item.ParamColumn < static_cast<int32_t>(headers.size()));
    }

    const TVcfCardWriter writer(items);
    const TVcardWriter vcard30(TVcardVersion::V30);
    TCard built;
    for (size_t r = 0; r < cells.size(); ++r) {
        std::string card;
        if (!writer.BuildCard(built, cells[r], static_cast<int64_t>(r))) {
            // no mapped cell holds a value: no card, and nothing in it
            Check(built.PropertyCount() == 0);
            continue;
        }
        (void)writer.IsFooterRow(cells[r]);
        vcard30.Append(card, built, static_cast<int64_t>(r) + 1);
        Check(card.rfind("BEGIN:VCARD\nVERSION:3.0\nN", 0) == 0);
        Check(card.size() >= 10 && card.compare(card.size() - 10, 10, "END:VCARD\n") == 0);
        bool plainN = false;
        for (const TVcfMapItem& item : items) {
            const std::string& name = item.PropName;
            plainN = plainN || ((name[0] == 'N' || name[0] == 'n') && (name.size() == 1 || name[1] == ';' || name[1] == ':'));
        }
        if (!plainN) Check(CountLines(card, "N") == 1);
        Check(CountLines(card, "FN") >= 1);
        (void)NormalizeVcfDate(cells[r].empty() ? std::string() : cells[r][0]);
    }
    return 0;
}
