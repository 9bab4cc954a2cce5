#include "core/vcard_in/vcf_card_fields.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "base/errors.h"
#include "base/text.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/vcard_in/vcf_reader.h"

TVcfCardReader::TVcfCardReader(bool textIsUnicode, bool textIsUtf8, bool namesOnly)
    : decoder_(textIsUnicode, textIsUtf8), namesOnly_(namesOnly) {}

std::vector<TVcfField> TVcfCardReader::TakeFields() {
    std::vector<TVcfField> fields;
    fields.swap(cards_.Fields);
    return fields;
}

void TVcfCardReader::Line(std::string_view line) {
    std::string_view t = TrimView(line);
    if (t.empty()) return;
    switch (VcfCardBoundary(t)) {
        case TVcfBoundary::Begin: BeginCard(); return;
        case TVcfBoundary::End:
            if (!open_.empty()) EndCard();
            return;
        case TVcfBoundary::None: break;
    }
    if (open_.empty()) return;
    // Counting names, a value needs decoding only while it could still add a column or be the
    // first field of its card.
    const bool counted = namesOnly_ && open_.back().FieldCount > 0;
    if (namesOnly_ && IsNothingToCount(t, counted)) return;
    size_t colon = VcfValueColon(t);
    if (colon == kNoVcfPos) return;
    VcfPropNameInto(name_, t.substr(0, colon));
    if (IsSkippedVcfName(name_)) return;
    decoder_.MakeNameUtf8(name_);
    if (counted) {
        auto found = index_.find(name_);
        if (found != index_.end()) {
            Followed(found->second);
            return;
        }
    }
    value_.clear();
    decoder_.Append(value_, t, colon);
    AddOrAppendValue();
}

TVcfCards TVcfCardReader::Finish() {
    // Cards left open that hold nothing are dropped; later cards move up in their place.
    std::vector<uint32_t> dropped;
    for (const TOpenCard& card : open_)
        if (card.FieldCount == 0) dropped.push_back(card.Card);
    if (!dropped.empty()) {
        for (TVcfField& field : cards_.Fields) {
            auto before = std::lower_bound(dropped.begin(), dropped.end(), field.Card);
            field.Card -= static_cast<uint32_t>(before - dropped.begin());
        }
        cards_.CardCount -= dropped.size();
    }
    open_.clear();
    return std::move(cards_);
}

// Counting names: whether a content line (trimmed) can add nothing, told without hashing for the
// usual cases. That is a name never counted (VERSION and the like), or, when the card already holds
// a field (`known`), the name of a column already found: cards list their properties in much the
// same order, so the column that came after the previous line's column last time, or that column
// again, is compared. False also when unsure; the line is then read in full. Its name is taken as
// VcfPropNameInto takes it: up to the first ':' or ';', after the group, when the line has a ':'.
bool TVcfCardReader::IsNothingToCount(std::string_view t, bool known) {
    // Most often the line begins with the expected column's name exactly as it was found (no group,
    // upper case) and its ':' or ';' right after; the name is then that column's as the scan below
    // would find it, provided the name holds no '.' (which that scan would take for the end of a
    // group).
    if (known && last_ < next_.size()) {
        for (uint32_t column : {next_[last_], last_}) {
            if (column >= cards_.Names.size() || !plain_[column]) continue;
            const std::string& name = cards_.Names[column];
            const size_t n = name.size();
            if (t.size() > n && (t[n] == ':' || t[n] == ';') && t.starts_with(name) &&
                (t[n] == ':' || t.find(':', n) != std::string_view::npos)) {
                Followed(column);
                return true;
            }
        }
    }
    size_t start = 0, end = 0;
    bool dotSeen = false;
    for (; end < t.size(); ++end) {
        const char c = t[end];
        if (c == ':' || c == ';') break;
        if (c == '.' && !dotSeen) {
            dotSeen = true;
            start = end + 1;
        }
    }
    if (end == t.size()) return false;
    if (t[end] == ';' && t.find(':', end) == std::string_view::npos) return false;
    const std::string_view name = TrimView(t.substr(start, end - start));
    if (IsSkippedVcfName(name)) return true;
    if (!known || last_ >= next_.size()) return false;
    for (uint32_t column : {next_[last_], last_}) {
        if (column < cards_.Names.size() &&
            (name == cards_.Names[column] || AsciiEqualsIgnoreCase(name, cards_.Names[column]))) {
            Followed(column);
            return true;
        }
    }
    return false;
}

// Notes that a line of `column` came after the line before it.
void TVcfCardReader::Followed(uint32_t column) {
    if (last_ < next_.size() && column != last_) next_[last_] = column;  // a repeat is tried anyway
    last_ = column;
}

void TVcfCardReader::BeginCard() {
    if (cards_.CardCount >= std::numeric_limits<uint32_t>::max()) throw Exception(kVcfTooLargeMessage, TErrorKind::TooLarge);
    open_.push_back(TOpenCard{static_cast<uint32_t>(cards_.CardCount), 0, undo_.size()});
    ++cards_.CardCount;
}

void TVcfCardReader::EndCard() {
    // Slots the embedded card took from the cards around it go back to them.
    const size_t mark = open_.back().UndoMark;
    while (undo_.size() > mark) {
        slots_[undo_.back().first] = undo_.back().second;
        undo_.pop_back();
    }
    open_.pop_back();
}

// Stores value_ under name_: blank values are dropped, a repeated property is joined with " | ".
void TVcfCardReader::AddOrAppendValue() {
    if (IsBlankText(value_)) return;
    auto found = index_.find(name_);
    uint32_t column;
    if (found != index_.end()) {
        column = found->second;
    } else {
        column = static_cast<uint32_t>(cards_.Names.size());
        cards_.Names.push_back(name_);
        index_.emplace(name_, column);
        slots_.emplace_back();
        if (namesOnly_) {
            next_.push_back(kNoColumn);
            plain_.push_back(name_.find('.') == std::string::npos);
        }
    }
    TOpenCard& card = open_.back();
    if (namesOnly_) {
        Followed(column);
        ++card.FieldCount;
        return;
    }
    TSlot& slot = slots_[column];
    const uint64_t id = uint64_t{card.Card} + 1;
    if (slot.Card == id) {
        std::string& cell = cards_.Fields[slot.Field].Value;
        cell += " | ";
        cell += value_;
        return;
    }
    if (open_.size() > 1 && slot.Card != 0) undo_.emplace_back(column, slot);
    slot.Card = id;
    slot.Field = cards_.Fields.size();
    cards_.Fields.push_back(TVcfField{column, card.Card, value_});
    ++card.FieldCount;
}
