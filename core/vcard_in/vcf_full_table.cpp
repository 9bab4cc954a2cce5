#include "core/vcard_in/vcf_full_table.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "contacts/vocabulary.h"
#include "core/text_file.h"
#include "core/vcard_in/vcf_cards.h"
#include "core/vcard_in/vcf_file_text.h"
#include "core/vcard_in/vcf_full_column.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/tables/import_layouts.h"
#include "base/ascii_case.h"
#include "base/errors.h"

namespace {

using namespace std::string_view_literals;

// One value of a card: the number of its column (as columns were found) and its text.
struct TVcfFullCell {
    uint32_t Column = 0;
    std::string Text;
};
using TVcfFullRow = std::vector<TVcfFullCell>;

// The full table as read, before its rows are put in column order: the headers in column order,
// for each of them the number of its column (Order[j] is the column number of header j), and one
// row per card holding only the card's values, so memory grows with the values, not with rows
// times columns.
struct TVcfFullTable {
    TStringArray Headers;
    std::vector<uint32_t> Order;
    std::vector<TVcfFullRow> Rows;
    size_t RowCount = 0;  // the rows of the whole file (Rows may keep fewer)
};

// Where a property stands when a person reads a card: names, phones, e-mails, organisation and
// title, addresses, dates, notes; anything else after them.
constexpr std::string_view kReadingOrder[] = {
    "FN", "N", "NICKNAME", "TEL", "EMAIL", "ORG", "TITLE", "ROLE", "ADR", "LABEL", "BDAY", "ANNIVERSARY", "NOTE",
};
constexpr size_t kRestRank = std::size(kReadingOrder);

// A header as the Pro grid tells headers apart: case folded, without ' ', '_', '-' and '.'.
std::string GridKey(std::string_view header) {
    std::string key = FoldContactCase(TrimView(header));
    key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '_' || c == '-' || c == '.'; }),
              key.end());
    return key;
}

size_t ReadingRank(std::string_view property) {
    for (size_t i = 0; i < std::size(kReadingOrder); ++i)
        if (kReadingOrder[i] == property) return i;
    return kRestRank;
}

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
    // The columns of the kind: [occurrence - 1][component + 1], kNoColumn where none is yet.
    std::vector<std::vector<uint32_t>> Columns;
    // Values of the kind in the card being finished: Count when Card is that card's stamp.
    uint64_t Card = 0;
    uint32_t Count = 0;
};

constexpr uint32_t kNoColumn = std::numeric_limits<uint32_t>::max();

struct TColumnInfo {
    uint32_t Kind = 0;
    uint32_t Occurrence = 1;
    int32_t Component = -1;
};

// What a builder does with the rows it reads: keeps them (as many as asked), only counts them (a
// first pass deciding the columns), or hands each to a sink as soon as it and the rows before it are
// complete (a second pass, whose columns come out as the first pass's did: both read the same text
// by the same rules).
enum class TRowUse { Keep, Count, Stream };

// Each card's values go straight into its row, indexed by column number (columns numbered as they
// are found); the rows are put in the final column order at the end, one at a time.
class TFullTableBuilder : public TVcfCardVisitor {
public:
    TFullTableBuilder(size_t maxCells, size_t maxRows, TRowUse use = TRowUse::Keep)
        : maxCells_(maxCells), keptRows_(use == TRowUse::Count ? 0 : maxRows > 0 ? maxRows : SIZE_MAX) {}

    // Streaming: rows go to the sink, their cells placed as the first pass's table orders columns.
    void StreamTo(const std::vector<uint32_t>& order, TVcfRowSink& sink) {
        sink_ = &sink;
        position_.assign(order.size(), 0);
        for (size_t j = 0; j < order.size(); ++j) position_[order[j]] = static_cast<uint32_t>(j);
        row_.assign(order.size(), std::string());
    }

    // Streaming: the rows of the cards still open at the end of the text.
    void FinishStream() {
        FinishOpenCards();
        EmitUpTo(rowBase_ + rows_.size());
    }

    void BeginCard() override {
        if (rowBase_ + rows_.size() >= std::numeric_limits<uint32_t>::max()) throw Exception(kVcfTooLargeMessage, TErrorKind::TooLarge);
        if (depth_ == open_.size()) open_.emplace_back();
        TOpenCard& card = open_[depth_++];
        card.Card = static_cast<uint32_t>(rowBase_ + rows_.size());
        card.Used = 0;
        rows_.emplace_back();
    }

    void EndCard() override {
        FinishCard(open_[depth_ - 1]);
        --depth_;
        // Every card before the outermost one still open has ended.
        if (sink_ != nullptr) EmitUpTo(depth_ > 0 ? open_[0].Card : rowBase_ + rows_.size());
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

    TVcfFullTable Build() {
        FinishOpenCards();
        TVcfFullTable table;
        table.RowCount = rows_.size();
        if (rows_.empty()) return table;
        if (!columns_.empty() && rows_.size() > maxCells_ / columns_.size()) throw Exception(kVcfTooLargeMessage, TErrorKind::TooLarge);

        // Column order: reading rank, then kinds in order of first appearance (grouped by
        // property), then occurrence, then component.
        std::vector<size_t> rank(kinds_.size());
        for (size_t k = 0; k < kinds_.size(); ++k) rank[k] = ReadingRank(kinds_[k].Kind.Property);
        using TKey = std::tuple<size_t, size_t, uint32_t, uint32_t, int32_t>;
        std::vector<TKey> keys;
        keys.reserve(columns_.size());
        for (const TColumnInfo& column : columns_) {
            const size_t r = rank[column.Kind];
            keys.emplace_back(r, r == kRestRank ? kinds_[column.Kind].PropertyFirst : 0, column.Kind, column.Occurrence,
                              column.Component);
        }
        table.Order.resize(columns_.size());
        std::iota(table.Order.begin(), table.Order.end(), 0u);
        std::sort(table.Order.begin(), table.Order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        table.Headers.reserve(table.Order.size());
        std::unordered_set<std::string> taken;
        for (uint32_t c : table.Order) {
            const TColumnInfo& column = columns_[c];
            const TVcfFullColumn full{kinds_[column.Kind].Kind, column.Component, column.Occurrence};
            std::string header = FullColumnHeader(full);
            if (!taken.insert(GridKey(header)).second && !full.Kind.Label.empty()) {
                header = FullColumnHeader(full, true);
                taken.insert(GridKey(header));
            }
            table.Headers.push_back(std::move(header));
        }
        if (rows_.size() > keptRows_) rows_.resize(keptRows_);
        table.Rows = std::move(rows_);
        return table;
    }

private:
    // Cards left open at the end of the text are kept when they hold a value; the others are
    // dropped, and the cards after them move up.
    void FinishOpenCards() {
        std::vector<uint32_t> dropped;
        while (depth_ > 0) {
            TOpenCard& card = open_[depth_ - 1];
            if (!FinishCard(card)) dropped.push_back(card.Card);
            --depth_;
        }
        std::sort(dropped.begin(), dropped.end());
        // Open cards have not been handed out: they all stand after rowBase_.
        for (auto at = dropped.rbegin(); at != dropped.rend(); ++at) rows_.erase(rows_.begin() + (*at - rowBase_));
    }

    // Hands out the rows before card `end` not yet handed out, and forgets them.
    void EmitUpTo(size_t end) {
        for (; rowBase_ + emitted_ < end; ++emitted_) {
            TVcfFullRow& cells = rows_[emitted_];
            for (TVcfFullCell& cell : cells) {
                if (cell.Column >= position_.size()) throw std::logic_error("vCard column not found by the first pass");
                row_[position_[cell.Column]] = std::move(cell.Text);
            }
            sink_->Row(row_);
            if (row_.size() != position_.size()) row_.assign(position_.size(), std::string());
            else
                for (TVcfFullCell& cell : cells) row_[position_[cell.Column]].clear();
            TVcfFullRow().swap(cells);
        }
        // The rows handed out leave the front of rows_ once they are most of it.
        if (emitted_ >= 4096 && emitted_ * 2 >= rows_.size()) {
            rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(emitted_));
            rowBase_ += emitted_;
            emitted_ = 0;
        }
    }

    // The values of one card go to their columns; false when it holds none.
    bool FinishCard(TOpenCard& card) {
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
        ++cardStamp_;
        values_.clear();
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
            AddLine(line, label);
        }
        const size_t used = card.Used;
        card.Used = 0;
        // A card counts as holding something as the property table counts it: a line whose value
        // is not blank, even when its components all are (N:;) and it fills no cell here.
        if (values_.empty())
            return std::any_of(card.Lines.begin(), card.Lines.begin() + static_cast<std::ptrdiff_t>(used),
                               [](const TPendingLine& line) { return !IsBlankText(UnescapeVcfValue(line.Value)); });
        // A preview keeps its first rows; a card past them is kept too while the cards around it may
        // still be dropped (cut off and empty), which would move it up.
        if (card.Card < keptRows_ || card.Card - keptRows_ < depth_ - 1) rows_[card.Card - rowBase_].swap(values_);
        return true;
    }

    void AddLine(const TPendingLine& line, std::string_view label) {
        const bool structured = IsStructuredProperty(line.Name);
        if (structured) {
            SplitVcfComponents(line.Value, components_);
            if (std::all_of(components_.begin(), components_.end(), [](const std::string& c) { return IsBlankText(c); }))
                return;
        } else {
            value_ = UnescapeVcfValue(line.Value);
            if (IsBlankText(value_)) return;
        }
        const uint32_t kind = KindOf(line, label);
        TKindInfo& info = kinds_[kind];
        if (info.Card != cardStamp_) {
            info.Card = cardStamp_;
            info.Count = 0;
        }
        const uint32_t occurrence = ++info.Count;
        if (!structured) {
            values_.push_back(TVcfFullCell{ColumnOf(kind, occurrence, -1), std::move(value_)});
            return;
        }
        for (size_t c = 0; c < components_.size(); ++c) {
            if (IsBlankText(components_[c])) continue;
            values_.push_back(TVcfFullCell{ColumnOf(kind, occurrence, static_cast<int32_t>(c)), std::move(components_[c])});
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
        std::vector<std::vector<uint32_t>>& byOccurrence = kinds_[kind].Columns;
        if (byOccurrence.size() < occurrence) byOccurrence.resize(occurrence);
        std::vector<uint32_t>& byComponent = byOccurrence[occurrence - 1];
        const size_t slot = static_cast<size_t>(component + 1);
        if (byComponent.size() <= slot) byComponent.resize(slot + 1, kNoColumn);
        if (byComponent[slot] == kNoColumn) {
            byComponent[slot] = static_cast<uint32_t>(columns_.size());
            columns_.push_back(TColumnInfo{kind, occurrence, component});
        }
        return byComponent[slot];
    }

    static constexpr size_t kNoLine = static_cast<size_t>(-1);
    struct TGroup {
        size_t Label = kNoLine;
        size_t Members = 0;
    };

    const size_t maxCells_;
    const size_t keptRows_;
    std::vector<TOpenCard> open_;  // open cards, innermost last; open_[depth_..] are kept for reuse
    size_t depth_ = 0;
    std::vector<TVcfFullRow> rows_;  // one per card begun, from card rowBase_ on
    size_t rowBase_ = 0;             // streaming: the number of the card rows_[0] holds
    size_t emitted_ = 0;             // streaming: rows of rows_ already handed out
    TVcfRowSink* sink_ = nullptr;
    std::vector<uint32_t> position_;  // streaming: the place of each column in a row
    TStringArray row_;                // streaming: the row being handed out
    TVcfFullRow values_;             // of the card being finished
    std::vector<TKindInfo> kinds_;
    std::unordered_map<std::string, uint32_t> kindIndex_;
    std::unordered_map<std::string, uint32_t> rawKindIndex_;
    std::unordered_map<std::string, size_t> propertyFirst_;
    std::vector<TColumnInfo> columns_;
    std::unordered_map<std::string, TGroup> groups_;     // of the card being finished
    uint64_t cardStamp_ = 0;                             // one per card finished
    TStringArray components_;
    std::string value_;
    std::string labelText_;
    std::string keyText_;
    std::string rawText_;
};

// The table with its rows in column order, each ending at its last value.
TTableData OrderVcfFullTable(TVcfFullTable full) {
    TTableData table;
    table.Headers = std::move(full.Headers);
    std::vector<uint32_t> position(full.Order.size());
    for (size_t j = 0; j < full.Order.size(); ++j) position[full.Order[j]] = static_cast<uint32_t>(j);
    table.Rows.reserve(full.Rows.size());
    for (TVcfFullRow& cells : full.Rows) {
        uint32_t width = 0;
        for (const TVcfFullCell& cell : cells) width = std::max(width, position[cell.Column] + 1);
        TStringArray& row = table.Rows.emplace_back(width);
        for (TVcfFullCell& cell : cells) row[position[cell.Column]] = std::move(cell.Text);
        TVcfFullRow().swap(cells);
    }
    return table;
}

}  // namespace

TTableData ReadVcfFullFile(const std::string& path, size_t maxCells, size_t maxRows) {
    const TVcfFileText file(path);
    return ReadVcfFullSource(file.Vcf(), maxCells, maxRows);
}

TTableData ReadVcfFullSource(const TVcfSource& source, size_t maxCells, size_t maxRows) {
    TFullTableBuilder builder(maxCells, maxRows);
    VisitVcfSource(source, builder);
    return OrderVcfFullTable(builder.Build());
}

void StreamVcfFullFile(const std::string& path, TVcfRowSink& sink, size_t maxCells) {
    const TVcfFileText file(path);
    StreamVcfFullSource(file.Vcf(), sink, maxCells);
}

void StreamVcfFullSource(const TVcfSource& source, TVcfRowSink& sink, size_t maxCells) {
    TFullTableBuilder counting(maxCells, 0, TRowUse::Count);
    TFullTableBuilder streaming(maxCells, 0, TRowUse::Stream);
    bool any = false;
    VisitVcfSource(
        source, counting,
        [&] {
            const TVcfFullTable shape = counting.Build();
            any = shape.RowCount > 0;
            if (!any) return;
            sink.Headers(shape.Headers, shape.RowCount);
            streaming.StreamTo(shape.Order, sink);
        },
        &streaming);
    if (any) streaming.FinishStream();
}

TTableData ReadVcfTableAs(const std::string& path, TVcfTableLayout layout, size_t maxRows) {
    if (layout == TVcfTableLayout::Full) return ReadVcfFullFile(path, kVcfMaxTableCells, maxRows);
    if (layout != TVcfTableLayout::Property) return ReadImportLayoutFile(path, layout, maxRows);
    return ReadVcfTable(path, kVcfMaxTableCells, maxRows);
}

TTableData ReadVcfSourceAs(const TVcfSource& source, TVcfTableLayout layout, size_t maxRows) {
    if (layout == TVcfTableLayout::Full) return ReadVcfFullSource(source, kVcfMaxTableCells, maxRows);
    if (layout != TVcfTableLayout::Property) return ReadImportLayoutSource(source, layout, maxRows);
    return ReadVcfSourceTable(source, kVcfMaxTableCells, maxRows);
}
