#pragma once
// The cards of a vCard text as the property table holds them: one field per property name in each
// card (repeated properties joined with " | ", parameters and groups dropped, values decoded and
// unescaped), read line by line.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/records.h"
#include "core/vcard_in/vcf_value_decoder.h"

// One property of a card: the index of its name in TVcfCards::Names, the number of its card and
// its value.
struct TVcfField {
    uint32_t Column = 0;
    uint32_t Card = 0;
    std::string Value;
};

// Cards as read: the distinct upper-case property names in order of first appearance, the number
// of cards kept, and the fields of all cards in the order they were read (cards embedded in other
// cards make their fields interleave). Cards are numbered from 0 in the order they begin; each holds
// its properties in order of first appearance, each name once, no blank values. One array for all
// cards keeps reading free of an allocation per card.
struct TVcfCards {
    TStringArray Names;
    std::vector<TVcfField> Fields;
    size_t CardCount = 0;
};

// Reads cards from logical lines (TVcfLineReader). BEGIN:VCARD opens a card, also inside an open
// card: that embedded card (as a vCard 2.1 AGENT holds) is a card of its own, and the card around it
// goes on after its END:VCARD. Cards are numbered, and become rows, in the order they begin. A card
// still open at the end of the text is kept when it holds a field; a card that holds none is kept
// only when it ended (a row with no cells), so a text cut off right after a BEGIN adds no row.
// Raises kVcfTooLargeMessage past 2^32 - 1 cards.
class TVcfCardReader {
public:
    // `textIsUnicode` and `textIsUtf8` as TVcfValueDecoder takes them. `namesOnly` keeps no values:
    // only the names that become columns and the number of cards.
    TVcfCardReader(bool textIsUnicode, bool textIsUtf8, bool namesOnly = false);

    void Line(std::string_view line);

    // Whether every card begun so far has ended: the fields held belong to finished cards only.
    bool Settled() const { return open_.empty(); }
    size_t CardCount() const { return cards_.CardCount; }
    const TStringArray& Names() const { return cards_.Names; }

    // Hands out the fields held (all of finished cards when Settled) and forgets them; cards go on
    // being numbered from where they were.
    std::vector<TVcfField> TakeFields();

    // The cards read, those left open included as said above.
    TVcfCards Finish();

private:
    // Where column c sits in the card that used it last: Fields[slots_[c].Field] when
    // slots_[c].Card is that card's number plus one (0: no card yet).
    struct TSlot {
        uint64_t Card = 0;
        size_t Field = 0;
    };
    struct TOpenCard {
        uint32_t Card = 0;  // its number, in the order cards begin
        size_t FieldCount = 0;
        size_t UndoMark = 0;  // undo_ size when it began
    };

    bool IsNothingToCount(std::string_view t, bool known);
    void Followed(uint32_t column);
    void BeginCard();
    void EndCard();
    void AddOrAppendValue();

    TVcfValueDecoder decoder_;
    bool namesOnly_;
    TVcfCards cards_;
    std::unordered_map<std::string, uint32_t> index_;
    std::vector<TSlot> slots_;                      // one per name
    std::vector<TOpenCard> open_;                   // the open cards, innermost last
    std::vector<std::pair<uint32_t, TSlot>> undo_;  // slots taken by embedded cards, with their old value
    // Counting names: for each column, the column whose line came after one of its lines last.
    static constexpr uint32_t kNoColumn = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> next_;
    std::vector<bool> plain_;    // for each column, whether its name holds no '.'
    uint32_t last_ = kNoColumn;  // the column of the last line counted
    std::string name_;
    std::string value_;
};
