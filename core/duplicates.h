#pragma once
// Cards of one contact merged into one. Two cards are the same contact when they share a telephone
// number (compared in international form), an e-mail address (letter case aside), or the same FN
// while their numbers and addresses do not disagree; the relation is transitive (A shares a number
// with B, B an address with C: one contact).
//
// Every card of a conversion is kept until the last one is known, so each is held compact: its
// properties encoded in one byte arena, and per card only where it sits, its row and a few
// integers of the union-find. Keys are found once the last card is in, a round of cards at a time
// on several threads, hashed (64 bits) and never kept as text; each card is looked at a constant
// number of times, so merging stays linear in the number of cards.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/card.h"

class TDuplicateMerger {
public:
    // Numbers without a country code are read as `phoneRegion`'s (RU when empty) for comparing
    // only; the numbers written stay as they were.
    explicit TDuplicateMerger(std::string_view phoneRegion = {});
    ~TDuplicateMerger();
    TDuplicateMerger(const TDuplicateMerger&) = delete;
    TDuplicateMerger& operator=(const TDuplicateMerger&) = delete;

    // Keeps a copy of the card, the contact of table row `row` (from 1).
    void Add(const TCard& card, int64_t row);
    size_t CardCount() const { return cards_.size(); }

    // Hands out one card per contact, in the order of each contact's first card, with the row of
    // that card. A card that is no one else's duplicate comes out as it went in. A merged card holds
    // the properties of its first card in their order, and what the others add, each after the last
    // property of its name (at the end when there is none): every distinct number, address, link,
    // category and other value once; one FN and one N, the fullest of them
    // (the most words, then the longest); the distinct notes joined by a line break in one NOTE; of
    // a property a card has at most once (BDAY, UID, …) the first. May be called once.
    void Emit(const std::function<void(TCard& card, int64_t row)>& out);

    // After Emit: the warning telling how many cards were merged into how many contacts, naming
    // the first few; empty when no card was merged.
    std::string Warning() const { return warning_; }

private:
    struct TStored {
        const char* Data;
        size_t Size;
        int64_t Row;
    };
    struct TKey {
        uint32_t Card;
        uint8_t Kind;  // kHoldsPhone, kHoldsEmail, or 0 for the FN
        uint64_t Hash;
    };
    class THashIndex;
    class TPhoneKeys;

    uint32_t Find(uint32_t card);
    void Unite(uint32_t a, uint32_t b);
    void FindKeys(uint32_t begin, uint32_t end, std::vector<TKey>& keys) const;
    void JoinByKeys();
    void JoinByNames();
    void Decode(uint32_t card, TCard& out) const;
    void MergeInto(const std::vector<uint32_t>& members, TCard& out);
    const char* Keep(std::string_view bytes);

    std::unique_ptr<TPhoneKeys> phones_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkUsed_ = 0;
    size_t chunkSize_ = 0;
    std::vector<TStored> cards_;
    std::vector<uint32_t> parent_;
    std::vector<uint8_t> holds_;      // of each card's set (valid at a root): kHoldsPhone | kHoldsEmail
    std::vector<uint64_t> nameHash_;  // of each card's FN, 0 when it has none
    std::string encoded_;  // the card being kept
    std::string text_;     // a value, a key
    std::string key_;
    std::string warning_;
};
