#include "core/vcard_in/vcf_reader.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "core/vcard_in/vcf_card_fields.h"
#include "core/vcard_in/vcf_file_text.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/vcard_in/vcf_names_pass.h"

namespace {

// For each final column position, the index of its name in `names` (fixed names first).
std::vector<size_t> VcfColumnOrder(const TStringArray& names) {
    static const char* const kFirst[] = {"FN", "N", "TEL", "EMAIL", "CATEGORIES", "ORG", "TITLE", "NOTE"};
    std::vector<size_t> order;
    order.reserve(names.size());
    std::vector<bool> placed(names.size(), false);
    for (const char* fixed : kFirst) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (!placed[i] && names[i] == fixed) {
                order.push_back(i);
                placed[i] = true;
                break;
            }
        }
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (!placed[i]) order.push_back(i);
    return order;
}

// Collects the rows a TVcfRowSink is given into a table.
class TTableSink : public TVcfRowSink {
public:
    void Headers(const TStringArray& headers, size_t rowCount) override {
        table_.Headers = headers;
        table_.Rows.reserve(rowCount);
    }
    void Row(TStringArray& row) override { table_.Rows.push_back(std::move(row)); }
    TTableData Take() { return std::move(table_); }

private:
    TTableData table_;
};

}  // namespace

void StreamVcfFile(const std::string& path, TVcfRowSink& sink, size_t maxCells, size_t maxRows) {
    const TVcfFileText file(path);
    StreamVcfSource(file.Vcf(), sink, maxCells, maxRows);
}

void StreamVcfSource(const TVcfSource& vcf, TVcfRowSink& sink, size_t maxCells, size_t maxRows) {
    const TPieceSource& source = vcf.Pieces;
    bool utf8 = true;
    const TVcfCards shape = ScanVcfNames(source, vcf.Unicode, VcfNamesScanParts(source.Text.size()), utf8);
    const size_t cardCount = shape.CardCount;
    if (cardCount == 0) return;
    const std::vector<size_t> order = VcfColumnOrder(shape.Names);
    const size_t count = order.size();
    if (count > 0 && cardCount > maxCells / count) throw Exception(kVcfTooLargeMessage, TErrorKind::TooLarge);
    TStringArray headers;
    headers.reserve(count);
    std::unordered_map<std::string_view, uint32_t> positionOf;
    for (size_t j = 0; j < count; ++j) {
        headers.push_back(shape.Names[order[j]]);
        positionOf.emplace(shape.Names[order[j]], static_cast<uint32_t>(j));
    }
    const size_t rowsWanted = maxRows > 0 ? std::min(cardCount, maxRows) : cardCount;
    sink.Headers(headers, rowsWanted);

    TVcfCardReader reader(vcf.Unicode, utf8);
    std::vector<uint32_t> position;  // the table position of each column as this pass numbers them
    TStringArray row(count);
    size_t emitted = 0;
    // Hands out the rows of cards [emitted, upTo) from their fields.
    auto emit = [&](const TStringArray& names, std::vector<TVcfField> fields, size_t upTo) {
        while (position.size() < names.size()) {
            auto found = positionOf.find(names[position.size()]);
            // Both passes read the same text by the same rules, so they find the same names.
            if (found == positionOf.end()) throw std::logic_error("vCard column not found by the first pass");
            position.push_back(found->second);
        }
        // Fields of embedded cards interleave with those of the cards around them.
        if (upTo - emitted > 1)
            std::stable_sort(fields.begin(), fields.end(),
                             [](const TVcfField& a, const TVcfField& b) { return a.Card < b.Card; });
        size_t next = 0;
        for (; emitted < upTo && emitted < rowsWanted; ++emitted) {
            for (; next < fields.size() && fields[next].Card == emitted; ++next)
                row[position[fields[next].Column]] = std::move(fields[next].Value);
            sink.Row(row);
            if (row.size() != count) row.assign(count, std::string());
            else
                for (std::string& cell : row) cell.clear();
        }
    };
    // Read as the first pass reads a part: a piece at a time into one buffer.
    ReadTextPass(source, VcfWholeLinesLength, 1, 2, [&](std::string_view piece) {
        TVcfLineReader lines(piece);
        for (std::string_view line; emitted < rowsWanted && lines.Next(line);) {
            reader.Line(line);
            if (reader.Settled() && reader.CardCount() > emitted)
                emit(reader.Names(), reader.TakeFields(), reader.CardCount());
        }
        return emitted < rowsWanted;
    });
    if (emitted < rowsWanted) {
        TVcfCards rest = reader.Finish();
        emit(rest.Names, std::move(rest.Fields), rest.CardCount);
    }
}

TTableData ReadVcfTable(const std::string& path, size_t maxCells, size_t maxRows) {
    TTableSink sink;
    StreamVcfFile(path, sink, maxCells, maxRows);
    return sink.Take();
}

TTableData ReadVcfSourceTable(const TVcfSource& source, size_t maxCells, size_t maxRows) {
    TTableSink sink;
    StreamVcfSource(source, sink, maxCells, maxRows);
    return sink.Take();
}
