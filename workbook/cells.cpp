#include "workbook/cells.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"

namespace {

// Record chunks grow from small (small sheets stay small) to this many cells.
constexpr size_t kFirstChunk = 64;
constexpr size_t kMaxChunk = 16384;
// Text chunks; longer texts get a chunk of their own.
constexpr size_t kTextChunk = 64 * 1024;
constexpr size_t kOwnTextChunk = 4 * 1024;

}  // namespace

bool TsCells::Locate(uint64_t k, size_t& block, size_t& pos) const {
    const size_t nb = FBlocks.size();
    if (nb == 0) {
        block = 0;
        pos = 0;
        return false;
    }
    // Sequential scans look up neighbouring keys: try the block of the last lookup first.
    size_t b = FHintBlock < nb ? FHintBlock : nb - 1;
    bool inHint = FFirstKeys[b] <= k && (b + 1 == nb || k < FFirstKeys[b + 1]);
    if (!inHint && b + 1 < nb && FFirstKeys[b + 1] <= k && (b + 2 == nb || k < FFirstKeys[b + 2])) {
        ++b;
        inHint = true;
    }
    if (!inHint) {
        auto it = std::upper_bound(FFirstKeys.begin(), FFirstKeys.end(), k);
        if (it == FFirstKeys.begin()) {
            block = 0;
            pos = 0;
            FHintBlock = 0;
            return true;
        }
        b = static_cast<size_t>(it - FFirstKeys.begin()) - 1;
    }
    FHintBlock = b;
    const auto& items = FBlocks[b].Items;
    auto it = std::lower_bound(items.begin(), items.end(), k,
                               [](const TCell* c, uint64_t key) { return Key(c) < key; });
    if (it == items.end()) {
        // Everything in this block is smaller: the answer is the next block's first entry.
        block = b + 1;
        pos = 0;
        return block < nb;
    }
    block = b;
    pos = static_cast<size_t>(it - items.begin());
    return true;
}

TCell* TsCells::Find(uint32_t row, uint32_t col) const {
    const uint64_t k = Key(row, col);
    size_t b, p;
    if (!Locate(k, b, p)) return nullptr;
    TCell* c = FBlocks[b].Items[p];
    return Key(c) == k ? c : nullptr;
}

TCell* TsCells::LowerBound(uint32_t row, uint32_t col) const {
    size_t b, p;
    if (!Locate(Key(row, col), b, p)) return nullptr;
    return FBlocks[b].Items[p];
}

TCell* TsCells::NewRecord() {
    if (FChunks.empty() || FChunkUsed == FChunkCapacity) {
        FChunkCapacity = FChunks.empty() ? kFirstChunk : std::min(FChunkCapacity * 2, kMaxChunk);
        FChunks.push_back(std::make_unique<TCell[]>(FChunkCapacity));
        FChunkUsed = 0;
    }
    ++FRecords;
    return &FChunks.back()[FChunkUsed++];
}

void TsCells::InsertAt(size_t block, size_t pos, TCell* cell) {
    auto& items = FBlocks[block].Items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(pos), cell);
    if (pos == 0) FFirstKeys[block] = Key(cell);
    if (items.size() > kMaxBlock) {
        // Split in halves; the upper half becomes a new block right after this one.
        Block upper;
        const size_t half = items.size() / 2;
        upper.Items.reserve(kMaxBlock);
        upper.Items.assign(items.begin() + static_cast<std::ptrdiff_t>(half), items.end());
        items.resize(half);
        const uint64_t firstKey = Key(upper.Items.front());
        FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(upper));
        FFirstKeys.insert(FFirstKeys.begin() + static_cast<std::ptrdiff_t>(block) + 1, firstKey);
    }
}

TCell* TsCells::AddSlow(uint32_t row, uint32_t col) {
    const uint64_t k = Key(row, col);
    // Cells added in (row, col) order go to the end.
    if (FCount == 0 || FLastKey < k) {
        TCell* cell = NewRecord();
        cell->Row = row;
        cell->Col = col;
        if (FBlocks.empty() || FBlocks.back().Items.size() >= kMaxBlock) {
            Block b;
            b.Items.reserve(kMaxBlock);
            FBlocks.push_back(std::move(b));
            FFirstKeys.push_back(k);
        }
        FBlocks.back().Items.push_back(cell);
        ++FCount;
        FLastKey = k;
        return cell;
    }
    size_t b, p;
    Locate(k, b, p);  // cannot fail: the last key is larger
    TCell* existing = FBlocks[b].Items[p];
    if (Key(existing) == k) {
        *existing = TCell();
        existing->Row = row;
        existing->Col = col;
        return existing;
    }
    TCell* cell = NewRecord();
    cell->Row = row;
    cell->Col = col;
    InsertAt(b, p, cell);
    ++FCount;
    return cell;
}

bool TsCells::Delete(uint32_t row, uint32_t col) {
    const uint64_t k = Key(row, col);
    size_t b, p;
    if (!Locate(k, b, p) || Key(FBlocks[b].Items[p]) != k) return false;
    auto& items = FBlocks[b].Items;
    *items[p] = TCell();  // the record itself is not reused; keep it harmless
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(p));
    if (items.empty()) {
        FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
        FFirstKeys.erase(FFirstKeys.begin() + static_cast<std::ptrdiff_t>(b));
        FHintBlock = 0;
    } else if (p == 0) {
        FFirstKeys[b] = Key(items.front());
    }
    --FCount;
    if (FCount > 0) FLastKey = Key(FBlocks.back().Items.back());
    return true;
}

void TsCells::Clear() {
    FBlocks.clear();
    FFirstKeys.clear();
    FCount = 0;
    FLastKey = 0;
    FHintBlock = 0;
    FChunks.clear();
    FChunkCapacity = 0;
    FChunkUsed = 0;
    FRecords = 0;
    FTextChunks.clear();
    FTextChunkCapacity = 0;
    FTextChunkUsed = 0;
    FTextBytes = 0;
    FHeldTexts.clear();
}

TCell* TsCells::First() const { return FBlocks.empty() ? nullptr : FBlocks.front().Items.front(); }

TCell* TsCells::Last() const { return FBlocks.empty() ? nullptr : FBlocks.back().Items.back(); }

const char* TsCells::StoreText(std::string_view text) {
    if (text.empty()) return "";
    if (text.size() > kOwnTextChunk) {
        // A long text gets its own allocation, inserted before the current chunk so that the
        // current chunk stays the last one and keeps filling.
        auto own = std::make_unique_for_overwrite<char[]>(text.size());
        std::memcpy(own.get(), text.data(), text.size());
        const char* result = own.get();
        FTextChunks.insert(FTextChunks.empty() ? FTextChunks.end() : FTextChunks.end() - 1, std::move(own));
        FTextBytes += text.size();
        return result;
    }
    if (FTextChunks.empty() || FTextChunkCapacity - FTextChunkUsed < text.size()) {
        FTextChunks.push_back(std::make_unique_for_overwrite<char[]>(kTextChunk));
        FTextChunkCapacity = kTextChunk;
        FTextChunkUsed = 0;
        FTextBytes += kTextChunk;
    }
    char* dest = FTextChunks.back().get() + FTextChunkUsed;
    std::memcpy(dest, text.data(), text.size());
    FTextChunkUsed += text.size();
    return dest;
}

void TsCells::HoldTexts(std::shared_ptr<const std::string> block) {
    if (block == nullptr) return;
    for (const auto& held : FHeldTexts)
        if (held == block) return;
    FHeldTexts.push_back(std::move(block));
}

size_t TsCells::MemoryUsage() const {
    size_t bytes = 0;
    size_t cap = kFirstChunk;
    for (size_t i = 0; i < FChunks.size(); ++i) {
        bytes += cap * sizeof(TCell);
        cap = std::min(cap * 2, kMaxChunk);
    }
    bytes += FChunks.capacity() * sizeof(FChunks[0]);
    for (const auto& b : FBlocks) bytes += b.Items.capacity() * sizeof(TCell*);
    bytes += FBlocks.capacity() * sizeof(Block) + FFirstKeys.capacity() * sizeof(uint64_t);
    bytes += FTextBytes + FTextChunks.capacity() * sizeof(FTextChunks[0]);
    for (const auto& held : FHeldTexts) bytes += held->capacity();
    return bytes;
}
