#include "core/duplicates.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/ascii_case.h"
#include "base/errors.h"
#include "base/text.h"
#include "contacts/vocabulary.h"
#include "core/convert.h"
#include "core/named_contacts.h"
#include "core/vcard_out/phone_number.h"

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
constexpr uint8_t kHoldsPhone = 1;
constexpr uint8_t kHoldsEmail = 2;
// A number that does not parse is compared by its digits; fewer than these (an internal extension,
// "112") say nothing about who the contact is.
constexpr size_t kMinPhoneDigits = 5;
constexpr size_t kChunkSize = size_t{4} << 20;
// Keys are found for this many cards at a time, on several threads: reading a number is most of
// the work of merging.
constexpr size_t kKeyRound = size_t{1} << 16;
constexpr size_t kMaxKeyThreads = 8;

// Properties a card holds once: of merged cards the first is kept.
const std::string_view kSingleProperties[] = {"BDAY", "ANNIVERSARY", "GENDER", "KIND", "UID",
                                              "REV",  "PRODID",      "CLASS",  "SORT-STRING", "PHOTO"};

bool IsSingleProperty(std::string_view name) {
    for (std::string_view single : kSingleProperties)
        if (AsciiEqualsIgnoreCase(name, single)) return true;
    return false;
}

// --- The compact form of a card: counts and lengths as LEB128 numbers, texts as their bytes ---------

void PutNumber(std::string& out, size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7f) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

void PutText(std::string& out, std::string_view text) {
    PutNumber(out, text.size());
    out.append(text);
}

// One property; `group` stands for its own, and without `withValue` it has no components.
void EncodeProperty(std::string& out, const TCardProperty& property, std::string_view group, bool withValue = true) {
    PutText(out, group);
    PutText(out, property.Name());
    PutNumber(out, property.ParamCount());
    for (size_t k = 0; k < property.ParamCount(); ++k) {
        const TCardParam param = property.Param(k);
        PutText(out, param.Name());
        PutNumber(out, param.ValueCount());
        for (size_t v = 0; v < param.ValueCount(); ++v) PutText(out, param.Value(v));
    }
    const size_t components = withValue ? property.ComponentCount() : 0;
    PutNumber(out, components);
    for (size_t c = 0; c < components; ++c) {
        PutNumber(out, property.ValueCount(c));
        for (size_t v = 0; v < property.ValueCount(c); ++v) PutText(out, property.Value(c, v));
    }
}

void Encode(const TCard& card, std::string& out) {
    out.clear();
    PutNumber(out, card.PropertyCount());
    for (size_t p = 0; p < card.PropertyCount(); ++p) EncodeProperty(out, card.Property(p), card.Property(p).Group());
}

// Reads what Encode wrote (bytes of this process, so a short read is a fault of the code).
class TReader {
public:
    explicit TReader(std::string_view bytes) : rest_(bytes) {}

    size_t Number() {
        size_t n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (rest_.empty()) Fail();
            const unsigned char byte = static_cast<unsigned char>(rest_.front());
            rest_.remove_prefix(1);
            n |= static_cast<size_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) return n;
        }
        Fail();
    }
    std::string_view Text() {
        const size_t size = Number();
        if (size > rest_.size()) Fail();
        const std::string_view text = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return text;
    }

private:
    [[noreturn]] static void Fail() { throw Exception("Merged card store is damaged"); }
    std::string_view rest_;
};

// Appends one property EncodeProperty wrote to `out`.
void DecodeProperty(TReader& in, TCard& out) {
    const std::string_view group = in.Text();
    out.AddProperty(group, in.Text());
    const size_t params = in.Number();
    for (size_t k = 0; k < params; ++k) {
        out.AddParam(in.Text());
        const size_t values = in.Number();
        for (size_t v = 0; v < values; ++v) out.AddParamValue(in.Text());
    }
    const size_t components = in.Number();
    for (size_t c = 0; c < components; ++c) {
        out.AddComponent();
        const size_t values = in.Number();
        for (size_t v = 0; v < values; ++v) out.AddValue(in.Text());
    }
}

uint64_t HashKey(std::string_view key) {
    const uint64_t hash = std::hash<std::string_view>()(key);
    return hash == 0 ? 1 : hash;
}

// The FN compared: letter case aside, ё as е, runs of white space as one space.
void NameKey(std::string_view name, std::string& key) {
    key.clear();
    const std::string folded = FoldContactCase(name);
    for (size_t i = 0; i < folded.size();) {
        const size_t space = SpaceLengthAt(std::string_view(folded).substr(i));
        if (space > 0) {
            if (!key.empty() && key.back() != ' ') key.push_back(' ');
            i += space;
            continue;
        }
        if (folded.compare(i, 2, "ё") == 0) {
            key += "е";
            i += 2;
            continue;
        }
        key.push_back(folded[i++]);
    }
    if (!key.empty() && key.back() == ' ') key.pop_back();
}

// How full a name is: its words, then its bytes.
std::pair<size_t, size_t> Fullness(std::string_view text) {
    size_t words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool letter = c != ' ' && c != ';' && c != ',' && c != '\t' && c != '\n';
        if (letter && !inWord) ++words;
        inWord = letter;
    }
    return {words, text.size()};
}

}  // namespace

// Open addressing from a key's hash to a card (or any 32-bit index); the table doubles at half full.
class TDuplicateMerger::THashIndex {
public:
    // The index stored under `hash`, or kNone.
    uint32_t Find(uint64_t hash) const {
        if (hashes_.empty()) return kNone;
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            if (hashes_[at] == 0) return kNone;
            if (hashes_[at] == hash) return values_[at];
        }
    }
    void Insert(uint64_t hash, uint32_t value) {
        if ((size_ + 1) * 2 > hashes_.size()) Grow();
        size_t at = hash & mask_;
        while (hashes_[at] != 0) at = (at + 1) & mask_;
        hashes_[at] = hash;
        values_[at] = value;
        ++size_;
    }

private:
    void Grow() {
        std::vector<uint64_t> hashes(std::max<size_t>(1024, hashes_.size() * 2), 0);
        std::vector<uint32_t> values(hashes.size());
        mask_ = hashes.size() - 1;
        for (size_t i = 0; i < hashes_.size(); ++i) {
            if (hashes_[i] == 0) continue;
            size_t at = hashes_[i] & mask_;
            while (hashes[at] != 0) at = (at + 1) & mask_;
            hashes[at] = hashes_[i];
            values[at] = values_[i];
        }
        hashes_ = std::move(hashes);
        values_ = std::move(values);
    }

    std::vector<uint64_t> hashes_;  // 0: a free slot
    std::vector<uint32_t> values_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

TDuplicateMerger::TDuplicateMerger(std::string_view phoneRegion)
    : phones_(std::make_unique<TPhoneKeys>(phoneRegion.empty() ? std::string_view(kDefaultPhoneRegion) : phoneRegion)) {}

TDuplicateMerger::~TDuplicateMerger() = default;

const char* TDuplicateMerger::Keep(std::string_view bytes) {
    if (chunks_.empty() || chunkSize_ - chunkUsed_ < bytes.size()) {
        chunkSize_ = std::max(kChunkSize, bytes.size());
        chunks_.push_back(std::make_unique<char[]>(chunkSize_));
        chunkUsed_ = 0;
    }
    char* at = chunks_.back().get() + chunkUsed_;
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    chunkUsed_ += bytes.size();
    return at;
}

uint32_t TDuplicateMerger::Find(uint32_t card) {
    while (parent_[card] != card) {
        parent_[card] = parent_[parent_[card]];
        card = parent_[card];
    }
    return card;
}

// The set of the earlier card is the root: a contact's root is its first card.
void TDuplicateMerger::Unite(uint32_t a, uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (b < a) std::swap(a, b);
    parent_[b] = a;
    holds_[a] |= holds_[b];
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The key of a telephone number: the digits of its international form (an extension's after an
// 'x'), or the digits as written when it does not read as a number; none for fewer than
// kMinPhoneDigits digits. Reading a number is the most work of merging, so the forms most lists
// hold, digits and separators alone, are keyed from the metadata without a full parse, to the same
// key: "+<the region's code> …" (a national number that starts neither with 0 nor with the national
// prefix is taken as it stands, valid or not: either way its key is its digits), "<national
// prefix> …" and a national number without it (keyed when valid for the region's code). Anything
// else goes through the formatter.
class TDuplicateMerger::TPhoneKeys {
public:
    explicit TPhoneKeys(std::string_view region) : formatter_(region) {
        const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
        code_ = util.GetCountryCodeForRegion(formatter_.Region());
        codeText_ = std::to_string(code_);
        util.GetNddPrefixForRegion(formatter_.Region(), true, &prefix_);
    }

    bool Key(std::string_view text, std::string& key) const {
        key.assign("t");
        if (FastKey(text, key)) return key.size() - 1 >= kMinPhoneDigits;
        key.assign("t");
        std::string formatted;
        if (formatter_.Format(text, formatted)) {
            for (char c : formatted)
                if (IsDigit(c) || c == 'x') key.push_back(c);
            return true;
        }
        for (char c : text)
            if (IsDigit(c)) key.push_back(c);
        return key.size() - 1 >= kMinPhoneDigits;
    }

private:
    bool FastKey(std::string_view text, std::string& key) const {
        if (text.size() > kMaxFastText) return false;
        std::string_view rest = text.substr(std::min(text.size(), text.find_first_not_of(' ')));
        const bool plus = !rest.empty() && rest.front() == '+';
        if (plus) rest.remove_prefix(1);
        std::string digits;
        for (char c : rest) {
            if (IsDigit(c)) digits.push_back(c);
            else if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '.') return false;
        }
        if (digits.empty() || digits.size() > kMaxDigits || prefix_.empty()) return false;
        const auto national = [&](std::string_view number) {
            return !number.empty() && number.front() != '0' && number.front() != prefix_.front();
        };
        const bool startsWithCode = digits.compare(0, codeText_.size(), codeText_) == 0;
        if (plus) {
            if (!startsWithCode || !national(std::string_view(digits).substr(codeText_.size()))) return false;
            key += digits;
            return true;
        }
        std::string_view number = digits;
        if (number.compare(0, prefix_.size(), prefix_) == 0) number.remove_prefix(prefix_.size());
        else if (startsWithCode) return false;
        if (!national(number)) return false;
        PhoneNumber parsed;
        parsed.set_country_code(code_);
        parsed.set_national_number(std::stoull(std::string(number)));
        if (!PhoneNumberUtil::GetInstance()->IsValidNumber(parsed)) return false;
        key += codeText_;
        key += number;
        return true;
    }

    static constexpr size_t kMaxDigits = 17;
    static constexpr size_t kMaxFastText = 64;
    TPhoneFormatter formatter_;
    int code_ = 0;
    std::string codeText_;
    std::string prefix_;  // the national prefix ("8" in Russia)
};

namespace {

// The key of an e-mail address: trimmed, letter case aside; false for a value that is no address.
bool EmailKey(std::string_view text, std::string& key) {
    const std::string_view address = TrimSpaceView(text);
    if (address.find('@') == std::string_view::npos) return false;
    key = "e" + FoldContactCase(address);
    return true;
}

}  // namespace

void TDuplicateMerger::Add(const TCard& card, int64_t row) {
    if (cards_.size() >= kNone) throw Exception(kOutOfMemoryMessage, TErrorKind::OutOfMemory);
    Encode(card, encoded_);
    cards_.push_back({Keep(encoded_), encoded_.size(), row});
}

// The keys of cards [begin, end): each number, e-mail address and the FN, in the order of the card.
void TDuplicateMerger::FindKeys(uint32_t begin, uint32_t end, std::vector<TKey>& keys) const {
    TCard card;
    std::string text, key;
    keys.clear();
    for (uint32_t index = begin; index < end; ++index) {
        Decode(index, card);
        for (size_t p = 0; p < card.PropertyCount(); ++p) {
            const TCardProperty property = card.Property(p);
            const std::string_view name = property.Name();
            const bool phone = AsciiEqualsIgnoreCase(name, "TEL");
            const bool email = AsciiEqualsIgnoreCase(name, "EMAIL");
            const bool fn = AsciiEqualsIgnoreCase(name, "FN") && property.Group().empty();
            if (!phone && !email && !fn) continue;
            text.clear();
            property.AppendText(text);
            if (fn) {
                NameKey(text, key);
                if (!key.empty()) keys.push_back({index, 0, HashKey(key)});
                continue;
            }
            if (phone ? !phones_->Key(text, key) : !EmailKey(text, key)) continue;
            keys.push_back({index, phone ? kHoldsPhone : kHoldsEmail, HashKey(key)});
        }
    }
}

// Sets of cards sharing a number or an address, and the hash of each card's first FN.
void TDuplicateMerger::JoinByKeys() {
    const uint32_t count = static_cast<uint32_t>(cards_.size());
    parent_.resize(count);
    for (uint32_t card = 0; card < count; ++card) parent_[card] = card;
    holds_.assign(count, 0);
    nameHash_.assign(count, 0);
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxKeyThreads);
    std::vector<std::vector<TKey>> parts(threads);
    std::vector<std::exception_ptr> failures(threads);
    THashIndex index;
    for (uint32_t begin = 0; begin < count;) {
        const uint32_t end = static_cast<uint32_t>(std::min<size_t>(count, begin + kKeyRound));
        const uint32_t step = (end - begin + threads - 1) / threads;
        {
            std::vector<std::jthread> workers;
            for (size_t t = 1; t < threads && begin + t * step < end; ++t) {
                const uint32_t from = static_cast<uint32_t>(begin + t * step);
                const uint32_t to = std::min(end, from + step);
                workers.emplace_back([this, from, to, &parts, &failures, t] {
                    try {
                        FindKeys(from, to, parts[t]);
                    } catch (...) {
                        failures[t] = std::current_exception();
                    }
                });
            }
            FindKeys(begin, std::min(end, begin + step), parts[0]);
            for (size_t t = workers.size() + 1; t < threads; ++t) parts[t].clear();
        }
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
        // Applied in the order of the cards, as if found one card after another.
        for (const std::vector<TKey>& keys : parts)
            for (const TKey& key : keys) {
                if (key.Kind == 0) {
                    if (nameHash_[key.Card] == 0) nameHash_[key.Card] = key.Hash;
                    continue;
                }
                holds_[Find(key.Card)] |= key.Kind;
                const uint32_t earlier = index.Find(key.Hash);
                if (earlier == kNone) index.Insert(key.Hash, key.Card);
                else Unite(earlier, key.Card);
            }
        begin = end;
    }
}

// Cards of one FN join when their sets hold no numbers on both sides nor addresses on both sides
// (two sets that shared one would be one set already). A name's groups are its first card's set, and
// stacks of those that hold no phone and of those that hold no e-mail, where a set holding only the
// other finds a place in constant time (a group that has since taken what it lacked is dropped from
// its stack when met).
void TDuplicateMerger::JoinByNames() {
    struct TNameGroups {
        uint32_t First;
        uint32_t NoPhone = kNone;  // the top of a stack linked through `below`
        uint32_t NoEmail = kNone;
    };
    std::vector<TNameGroups> names;
    std::vector<uint32_t> below(cards_.size(), kNone);
    THashIndex index;
    for (uint32_t card = 0; card < cards_.size(); ++card) {
        if (nameHash_[card] == 0) continue;
        const uint32_t at = index.Find(nameHash_[card]);
        if (at == kNone) {
            index.Insert(nameHash_[card], static_cast<uint32_t>(names.size()));
            names.push_back({card});
            continue;
        }
        TNameGroups& groups = names[at];
        const uint32_t root = Find(card);
        auto fits = [&](uint32_t group) {
            const uint32_t other = Find(group);
            return other == root || (holds_[other] & holds_[root]) == 0;
        };
        if (fits(groups.First)) {
            Unite(groups.First, card);
            continue;
        }
        const uint8_t holds = holds_[root];
        uint32_t* stack = holds == kHoldsPhone ? &groups.NoPhone : holds == kHoldsEmail ? &groups.NoEmail : nullptr;
        if (stack != nullptr) {
            while (*stack != kNone && !fits(*stack)) *stack = below[*stack];
            if (*stack != kNone) {
                Unite(*stack, card);
                continue;
            }
        }
        // A group of its own, offered to the sets that hold what it lacks.
        uint32_t* offered = holds == kHoldsPhone ? &groups.NoEmail : holds == kHoldsEmail ? &groups.NoPhone : nullptr;
        if (offered != nullptr) {
            below[card] = *offered;
            *offered = card;
        }
    }
}

void TDuplicateMerger::Decode(uint32_t card, TCard& out) const {
    out.Clear();
    TReader in(std::string_view(cards_[card].Data, cards_[card].Size));
    const size_t properties = in.Number();
    for (size_t p = 0; p < properties; ++p) DecodeProperty(in, out);
}

// The members are read one at a time, twice: first for the fullest FN and N and the distinct notes
// and categories, then for the properties kept, each encoded into a buffer of the merge; the
// merged card is built from that buffer. Memory goes with what the merged card holds, not with
// how many cards it is made of.
void TDuplicateMerger::MergeInto(const std::vector<uint32_t>& members, TCard& out) {
    TCard card;
    struct TChoice {
        std::string Encoded;  // the property, empty when no card has one
        std::pair<size_t, size_t> Fullness{0, 0};
    };
    TChoice fn, n;
    std::string notes;
    std::unordered_set<std::string> seenNotes;
    std::vector<std::string> categories;
    std::unordered_set<std::string> seenCategories;
    for (uint32_t member : members) {
        Decode(member, card);
        for (size_t p = 0; p < card.PropertyCount(); ++p) {
            const TCardProperty property = card.Property(p);
            const std::string_view name = property.Name();
            const bool isFn = property.Group().empty() && AsciiEqualsIgnoreCase(name, "FN");
            const bool isN = property.Group().empty() && AsciiEqualsIgnoreCase(name, "N");
            const bool isNote = AsciiEqualsIgnoreCase(name, "NOTE");
            if (isFn || isN || isNote) {
                text_.clear();
                property.AppendText(text_);
            }
            if (isFn || isN) {
                TChoice& choice = isFn ? fn : n;
                const std::pair<size_t, size_t> fullness = Fullness(text_);
                if (choice.Encoded.empty() || fullness > choice.Fullness) {
                    choice.Encoded.clear();
                    EncodeProperty(choice.Encoded, property, {});
                    choice.Fullness = fullness;
                }
            } else if (isNote) {
                const std::string_view note = TrimSpaceView(text_);
                if (!note.empty() && seenNotes.emplace(note).second) {
                    if (!notes.empty()) notes.push_back('\n');
                    notes.append(note);
                }
            } else if (AsciiEqualsIgnoreCase(name, "CATEGORIES")) {
                for (size_t c = 0; c < property.ComponentCount(); ++c)
                    for (size_t v = 0; v < property.ValueCount(c); ++v) {
                        const std::string_view value = TrimSpaceView(property.Value(c, v));
                        if (!value.empty() && seenCategories.insert(FoldContactCase(value)).second)
                            categories.emplace_back(value);
                    }
            }
        }
    }

    // The properties of the first card in their order, each value once; a later card's value that
    // is new goes after the last property of its name (a label after its group's value), else at
    // the end, and a group that the merged card uses already is renamed. The order is a list linked
    // through Next, so that a value goes in its place in constant time.
    enum TValue : uint8_t { kOwnValue, kNotes, kCategories };
    struct TNode {
        size_t Begin;  // of the encoded property in `kept`
        TValue Value;
        uint32_t Next;
    };
    std::string kept;
    std::vector<TNode> nodes;
    uint32_t head = kNone, tail = kNone;
    std::unordered_map<std::string, uint32_t> lastOfName;   // upper case name -> its last node
    std::unordered_map<std::string, uint32_t> lastOfGroup;  // lower case group -> its last node
    std::vector<std::string> groupOf;                       // of each node, lower case
    const auto place = [&](const std::string& name, const std::string& group, bool later, TValue value, size_t begin) {
        const uint32_t node = static_cast<uint32_t>(nodes.size());
        nodes.push_back({begin, value, kNone});
        const std::string folded = AsciiLower(group);
        groupOf.push_back(folded);
        uint32_t after = tail;
        if (later) {
            const bool label = name == "X-ABLABEL";
            std::unordered_map<std::string, uint32_t>& index = label ? lastOfGroup : lastOfName;
            const auto anchor = index.find(label ? folded : name);
            if (anchor != index.end()) {
                after = anchor->second;
                // After that property's group as a whole (a value and its label).
                if (!groupOf[after].empty()) after = lastOfGroup[groupOf[after]];
            }
        }
        if (after == kNone) {
            head = tail = node;
        } else {
            nodes[node].Next = nodes[after].Next;
            nodes[after].Next = node;
            if (after == tail) tail = node;
        }
        lastOfName[name] = node;
        const auto last = lastOfGroup.find(folded);
        if (!folded.empty() && (!later || last == lastOfGroup.end() || last->second == after)) lastOfGroup[folded] = node;
    };
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> groupsUsed;  // lower case
    bool fnDone = false, nDone = false, notesDone = false, categoriesDone = false;
    int nextItem = 1;
    for (size_t k = 0; k < members.size(); ++k) {
        Decode(members[k], card);
        std::vector<std::pair<std::string, std::string>> renamed;  // this card's group -> the one written
        std::unordered_set<std::string> groupsWritten;             // this card's groups with a property written
        auto groupFor = [&](std::string_view group) -> std::string {
            if (group.empty()) return {};
            const std::string folded = AsciiLower(group);
            for (const auto& [from, to] : renamed)
                if (from == folded) return to;
            std::string to(group);
            if (k > 0 && groupsUsed.count(AsciiLower(to)) > 0) {
                do to = "item" + std::to_string(nextItem++);
                while (groupsUsed.count(to) > 0);
            }
            groupsUsed.insert(AsciiLower(to));
            renamed.emplace_back(folded, to);
            return to;
        };
        const auto keep = [&](const TCardProperty& property, const std::string& name, TValue value) {
            const std::string group = groupFor(property.Group());
            const size_t begin = kept.size();
            EncodeProperty(kept, property, group, value == kOwnValue);
            place(name, group, k > 0, value, begin);
        };
        for (size_t p = 0; p < card.PropertyCount(); ++p) {
            const TCardProperty property = card.Property(p);
            const std::string name = AsciiUpper(property.Name());
            const std::string_view group = property.Group();
            if (group.empty() && (name == "FN" || name == "N")) {
                bool& done = name == "FN" ? fnDone : nDone;
                if (!done) {
                    const size_t begin = kept.size();
                    kept += (name == "FN" ? fn : n).Encoded;
                    place(name, {}, k > 0, kOwnValue, begin);
                }
                done = true;
                continue;
            }
            if (name == "NOTE" || name == "CATEGORIES") {
                bool& done = name == "NOTE" ? notesDone : categoriesDone;
                if (done) continue;
                done = true;
                if (name == "NOTE" ? notes.empty() : categories.empty()) continue;
                keep(property, name, name == "NOTE" ? kNotes : kCategories);
                continue;
            }
            if (name == "X-ABLABEL") {
                // A label goes with the value of its group, or not at all.
                if (!group.empty() && groupsWritten.count(AsciiLower(group)) > 0) keep(property, name, kOwnValue);
                continue;
            }
            // What makes a value the same: the name alone for a property held once, else the
            // name and the value (a number's or an address's key).
            std::string key = name;
            if (!IsSingleProperty(name)) {
                text_.clear();
                property.AppendText(text_);
                key.push_back('\n');
                if (name == "TEL" && phones_->Key(text_, key_)) key += key_;
                else if (name == "EMAIL" && EmailKey(text_, key_)) key += key_;
                else key += text_;
            }
            if (!seen.insert(std::move(key)).second) continue;
            if (!group.empty()) groupsWritten.insert(AsciiLower(group));
            keep(property, name, kOwnValue);
        }
    }

    out.Clear();
    for (uint32_t node = head; node != kNone; node = nodes[node].Next) {
        TReader in(std::string_view(kept).substr(nodes[node].Begin));
        DecodeProperty(in, out);
        if (nodes[node].Value == kOwnValue) continue;
        out.AddComponent();
        if (nodes[node].Value == kNotes) out.AddValue(notes);
        else
            for (const std::string& category : categories) out.AddValue(category);
    }
}

void TDuplicateMerger::Emit(const std::function<void(TCard& card, int64_t row)>& out) {
    JoinByKeys();
    JoinByNames();
    nameHash_ = {};
    // Each contact's cards in order, linked from its first card (its root).
    const uint32_t count = static_cast<uint32_t>(cards_.size());
    std::vector<uint32_t> next(count, kNone);
    std::vector<uint32_t> last(count, kNone);
    for (uint32_t card = 0; card < count; ++card) {
        const uint32_t root = Find(card);
        if (root != card) next[last[root]] = card;
        last[root] = card;
    }
    last = {};
    TCard card;
    std::vector<uint32_t> members;
    TNamedContacts merged;
    size_t mergedCards = 0;
    for (uint32_t first = 0; first < count; ++first) {
        if (parent_[first] != first) continue;
        members.clear();
        for (uint32_t member = first; member != kNone; member = next[member]) members.push_back(member);
        if (members.size() == 1) {
            Decode(first, card);
        } else {
            MergeInto(members, card);
            mergedCards += members.size();
            text_.clear();
            const size_t fn = card.FindUngrouped("FN");
            if (fn < card.PropertyCount()) card.Property(fn).AppendText(text_);
            merged.Add(cards_[first].Row, text_);
        }
        out(card, cards_[first].Row);
    }
    if (merged.Count() > 0)
        warning_ = "Повторяющиеся контакты объединены (общий телефон, e-mail или имя): карточек — " +
                   std::to_string(mergedCards) + ", контактов из них — " + std::to_string(merged.Count()) + merged.Text();
}
