#include "core/vcf_full_table.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text_file.h"
#include "core/vcf_full_column.h"
#include "workbook/ascii_case.h"
#include "workbook/errors.h"

namespace {

using namespace std::string_view_literals;

// Where a property stands when a person reads a card: names, phones, e-mails, organisation and
// title, addresses, dates, notes; anything else after them.
constexpr std::string_view kReadingOrder[] = {
    "FN", "N", "NICKNAME", "TEL", "EMAIL", "ORG", "TITLE", "ROLE", "ADR", "LABEL", "BDAY", "ANNIVERSARY", "NOTE",
};
constexpr size_t kRestRank = std::size(kReadingOrder);

size_t ReadingRank(std::string_view property) {
    for (size_t i = 0; i < std::size(kReadingOrder); ++i)
        if (kReadingOrder[i] == property) return i;
    return kRestRank;
}

// Splits an escaped structured value at the ';' that are not escaped, unescaping each component.
void SplitComponents(std::string_view value, TStringArray& out) {
    out.clear();
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            ++i;
        } else if (value[i] == ';') {
            out.push_back(UnescapeVcfValue(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    out.push_back(UnescapeVcfValue(value.substr(start)));
}

struct TField {
    uint32_t Column = 0;
    uint32_t Card = 0;
    std::string Value;
};

// A line of a card not yet ended. Its strings are reused by the next card at the same depth.
struct TPendingLine {
    std::string Group;
    std::string Name;
    std::string Params;
    std::string Value;
};

struct TOpenCard {
    uint32_t Card = 0;
    size_t Used = 0;  // lines of Lines in use
    std::vector<TPendingLine> Lines;
};

struct TKindInfo {
    TVcfValueKind Kind;
    size_t PropertyFirst = 0;  // the first kind of the same property
};

struct TColumnInfo {
    uint32_t Kind = 0;
    uint32_t Occurrence = 1;
    int32_t Component = -1;
};

class TFullTableBuilder : public TVcfCardVisitor {
public:
    void BeginCard() override {
        if (cardCount_ >= std::numeric_limits<uint32_t>::max()) throw Exception(kVcfTooLargeMessage);
        if (depth_ == open_.size()) open_.emplace_back();
        TOpenCard& card = open_[depth_++];
        card.Card = static_cast<uint32_t>(cardCount_++);
        card.Used = 0;
    }

    void EndCard() override {
        FinishCard(open_[depth_ - 1]);
        --depth_;
    }

    void Property(const TVcfContentLine& line) override {
        TOpenCard& card = open_[depth_ - 1];
        if (card.Used == card.Lines.size()) card.Lines.emplace_back();
        TPendingLine& pending = card.Lines[card.Used++];
        pending.Group.assign(line.Group);
        pending.Name.assign(line.Name);
        pending.Params.assign(line.Params);
        pending.Value.assign(line.Value);
    }

    TTableData Build(size_t maxCells, size_t maxRows) {
        FinishOpenCards();
        TTableData table;
        if (cardCount_ == 0) return table;

        // Column order: reading rank, then kinds in order of first appearance (grouped by
        // property), then occurrence, then component.
        std::vector<uint32_t> order(columns_.size());
        std::iota(order.begin(), order.end(), 0u);
        auto key = [&](uint32_t c) {
            const TColumnInfo& column = columns_[c];
            const TKindInfo& kind = kinds_[column.Kind];
            const size_t rank = ReadingRank(kind.Kind.Property);
            return std::make_tuple(rank, rank == kRestRank ? kind.PropertyFirst : 0, column.Kind, column.Occurrence,
                                   column.Component);
        };
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
        std::vector<uint32_t> position(columns_.size());
        for (size_t j = 0; j < order.size(); ++j) position[order[j]] = static_cast<uint32_t>(j);

        // Each row ends at its last value.
        const size_t rows = maxRows > 0 ? std::min(cardCount_, maxRows) : cardCount_;
        std::vector<uint32_t> width(cardCount_, 0);
        for (const TField& field : fields_)
            width[field.Card] = std::max(width[field.Card], position[field.Column] + 1);
        size_t cells = 0;
        for (uint32_t w : width) {
            cells += w;
            if (cells > maxCells) throw Exception(kVcfTooLargeMessage);
        }

        table.Headers.reserve(order.size());
        for (uint32_t c : order) {
            const TColumnInfo& column = columns_[c];
            table.Headers.push_back(FullColumnHeader({kinds_[column.Kind].Kind, column.Component, column.Occurrence}));
        }
        table.Rows.resize(rows);
        for (size_t r = 0; r < rows; ++r) table.Rows[r].resize(width[r]);
        for (TField& field : fields_)
            if (field.Card < rows) table.Rows[field.Card][position[field.Column]] = std::move(field.Value);
        fields_.clear();
        return table;
    }

private:
    // Cards left open at the end of the text are kept when they hold a value; the others are
    // dropped, and the cards after them move up.
    void FinishOpenCards() {
        std::vector<uint32_t> dropped;
        while (depth_ > 0) {
            TOpenCard& card = open_[depth_ - 1];
            const size_t before = fields_.size();
            FinishCard(card);
            if (fields_.size() == before) dropped.push_back(card.Card);
            --depth_;
        }
        if (dropped.empty()) return;
        std::sort(dropped.begin(), dropped.end());
        for (TField& field : fields_) {
            auto below = std::lower_bound(dropped.begin(), dropped.end(), field.Card);
            field.Card -= static_cast<uint32_t>(below - dropped.begin());
        }
        cardCount_ -= dropped.size();
    }

    // The values of one card go to their columns.
    void FinishCard(TOpenCard& card) {
        // The labels of groups: an X-ABLabel line names the other lines of its group.
        groups_.clear();
        for (size_t i = 0; i < card.Used; ++i) {
            const TPendingLine& line = card.Lines[i];
            if (line.Group.empty()) continue;
            TGroup& group = groups_[AsciiUpper(line.Group)];
            if (line.Name == "X-ABLABEL")
                group.Label = i;
            else
                ++group.Members;
        }
        counts_.clear();
        for (size_t i = 0; i < card.Used; ++i) {
            const TPendingLine& line = card.Lines[i];
            std::string_view label;
            if (!line.Group.empty()) {
                const TGroup& group = groups_[AsciiUpper(line.Group)];
                if (line.Name == "X-ABLABEL" && group.Members > 0) continue;  // said in the other lines' columns
                if (group.Label != kNoLine && line.Name != "X-ABLABEL") {
                    labelText_ = UnescapeVcfValue(card.Lines[group.Label].Value);
                    label = labelText_;
                }
            }
            AddLine(card.Card, line, label);
        }
        card.Used = 0;
    }

    void AddLine(uint32_t card, const TPendingLine& line, std::string_view label) {
        const bool structured = IsStructuredProperty(line.Name);
        if (structured) {
            SplitComponents(line.Value, components_);
            if (std::all_of(components_.begin(), components_.end(), [](const std::string& c) { return IsBlankText(c); }))
                return;
        } else {
            value_ = UnescapeVcfValue(line.Value);
            if (IsBlankText(value_)) return;
        }
        const uint32_t kind = KindOf(line, label);
        const uint32_t occurrence = ++counts_[kind];
        if (!structured) {
            fields_.push_back(TField{ColumnOf(kind, occurrence, -1), card, std::move(value_)});
            return;
        }
        for (size_t c = 0; c < components_.size(); ++c) {
            if (IsBlankText(components_[c])) continue;
            fields_.push_back(TField{ColumnOf(kind, occurrence, static_cast<int32_t>(c)), card, std::move(components_[c])});
        }
    }

    // Lines written alike are one kind; their parameter text is read only the first time.
    uint32_t KindOf(const TPendingLine& line, std::string_view label) {
        rawText_.assign(line.Name);
        rawText_.push_back('\x1f');
        rawText_ += line.Params;
        rawText_.push_back('\x1f');
        rawText_ += label;
        auto raw = rawKindIndex_.find(rawText_);
        if (raw != rawKindIndex_.end()) return raw->second;
        const uint32_t index = KindOfNew(line, label);
        rawKindIndex_.emplace(rawText_, index);
        return index;
    }

    uint32_t KindOfNew(const TPendingLine& line, std::string_view label) {
        TVcfValueKind kind = VcfValueKindOf(line.Name, line.Params, label);
        keyText_.assign(kind.Property);
        keyText_.push_back('\x1f');
        for (const std::string& type : kind.Types) {
            keyText_ += type;
            keyText_.push_back(',');
        }
        keyText_.push_back('\x1f');
        keyText_ += kind.Label;
        keyText_.push_back('\x1f');
        keyText_ += kind.Params;
        auto found = kindIndex_.find(keyText_);
        if (found != kindIndex_.end()) return found->second;
        const uint32_t index = static_cast<uint32_t>(kinds_.size());
        auto first = propertyFirst_.emplace(kind.Property, kinds_.size()).first;
        kinds_.push_back(TKindInfo{std::move(kind), first->second});
        kindIndex_.emplace(keyText_, index);
        return index;
    }

    uint32_t ColumnOf(uint32_t kind, uint32_t occurrence, int32_t component) {
        const uint64_t key = (uint64_t{kind} << 32) ^ (uint64_t{occurrence} << 8) ^ static_cast<uint8_t>(component + 1);
        // One key may stand for two columns (a component past 254, an occurrence past 2^24).
        for (auto range = columnIndex_.equal_range(key); range.first != range.second; ++range.first) {
            const TColumnInfo& column = columns_[range.first->second];
            if (column.Kind == kind && column.Occurrence == occurrence && column.Component == component)
                return range.first->second;
        }
        const uint32_t index = static_cast<uint32_t>(columns_.size());
        columns_.push_back(TColumnInfo{kind, occurrence, component});
        columnIndex_.emplace(key, index);
        return index;
    }

    static constexpr size_t kNoLine = static_cast<size_t>(-1);
    struct TGroup {
        size_t Label = kNoLine;
        size_t Members = 0;
    };

    std::vector<TOpenCard> open_;  // open cards, innermost last; open_[depth_..] are kept for reuse
    size_t depth_ = 0;
    size_t cardCount_ = 0;
    std::vector<TField> fields_;
    std::vector<TKindInfo> kinds_;
    std::unordered_map<std::string, uint32_t> kindIndex_;
    std::unordered_map<std::string, uint32_t> rawKindIndex_;
    std::unordered_map<std::string, size_t> propertyFirst_;
    std::vector<TColumnInfo> columns_;
    std::unordered_multimap<uint64_t, uint32_t> columnIndex_;
    std::unordered_map<std::string, TGroup> groups_;     // of the card being finished
    std::unordered_map<uint32_t, uint32_t> counts_;      // values of each kind in that card
    TStringArray components_;
    std::string value_;
    std::string labelText_;
    std::string keyText_;
    std::string rawText_;
};

}  // namespace

TTableData ReadVcfFullBytes(std::string bytes, size_t maxCells, size_t maxRows) {
    TFullTableBuilder builder;
    VisitVcfBytes(std::move(bytes), builder);
    return builder.Build(maxCells, maxRows);
}

TTableData ReadVcfFullTable(const std::string& path) { return ReadVcfFullBytes(ReadFileBytes(path)); }

TTableData ReadVcfTableAs(const std::string& path, TVcfTableLayout layout, size_t maxRows) {
    if (layout == TVcfTableLayout::Full) return ReadVcfFullBytes(ReadFileBytes(path), kVcfMaxTableCells, maxRows);
    return ReadVcfBytes(ReadFileBytes(path), kVcfMaxTableCells, maxRows);
}
