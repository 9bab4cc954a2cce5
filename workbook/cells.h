#pragma once
// The cell container of a worksheet: cells ordered by (row, column), with logarithmic lookup and
// insertion and a constant-time path for cells added in row order (the order files store them).
//
// Layout: the cell records live in chunks that never move (so TCell* stay valid until Clear), and
// an ordered index of pointers, cut into blocks of at most a few hundred entries, keeps the order.
// A number cell costs 32 bytes of record plus 8 bytes of index.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/noncopyable.h"
#include "workbook/cell.h"

class TsCells : private TNonCopyable {
public:
    // The cell at (row, col) or nullptr.
    TCell* Find(uint32_t row, uint32_t col) const;
    // Adds a zeroed cell at (row, col). If a cell is already there, it is reset to a zeroed cell
    // (keeping its address), so positions stay unique.
    TCell* Add(uint32_t row, uint32_t col) {
        // Cells added in (row, col) order go to the end: answered here while the last block and
        // the current chunk of records have room.
        const uint64_t k = Key(row, col);
        if (FCount != 0 && FLastKey < k && FChunkUsed < FChunkCapacity && FBlocks.back().Items.size() < kMaxBlock) {
            TCell* cell = &FChunks.back()[FChunkUsed++];
            ++FRecords;
            cell->Row = row;
            cell->Col = col;
            FBlocks.back().Items.push_back(cell);
            ++FCount;
            FLastKey = k;
            return cell;
        }
        return AddSlow(row, col);
    }
    // Removes the cell at (row, col) from the order; returns false when there was none.
    bool Delete(uint32_t row, uint32_t col);
    void Clear();

    uint32_t Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    TCell* First() const;  // smallest (row, col), nullptr when empty
    TCell* Last() const;   // largest (row, col), nullptr when empty
    // The first cell at or after (row, col) in (row, col) order, or nullptr.
    TCell* LowerBound(uint32_t row, uint32_t col) const;

    // Text storage for text cells: returns a stable copy of the bytes. Texts live until Clear.
    const char* StoreText(std::string_view text);
    // Keeps a block of texts (a reader's shared strings) until Clear, so that text cells can
    // point into it instead of holding copies. Holding the same block again costs nothing.
    void HoldTexts(std::shared_ptr<const std::string> block);

    // Approximate heap bytes held by cells, index and texts.
    size_t MemoryUsage() const;

    // Iteration in (row, col) order.
    class const_iterator {
    public:
        const_iterator(const TsCells* owner, size_t block, size_t pos) : FOwner(owner), FBlock(block), FPos(pos) {}
        TCell& operator*() const { return *FOwner->FBlocks[FBlock].Items[FPos]; }
        TCell* operator->() const { return FOwner->FBlocks[FBlock].Items[FPos]; }
        const_iterator& operator++() {
            if (++FPos >= FOwner->FBlocks[FBlock].Items.size()) {
                ++FBlock;
                FPos = 0;
            }
            return *this;
        }
        bool operator==(const const_iterator& o) const { return FBlock == o.FBlock && FPos == o.FPos; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        const TsCells* FOwner;
        size_t FBlock;
        size_t FPos;
    };
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, FBlocks.size(), 0); }

private:
    static uint64_t Key(uint32_t row, uint32_t col) { return (static_cast<uint64_t>(row) << 32) | col; }
    static uint64_t Key(const TCell* c) { return Key(c->Row, c->Col); }
    // Index blocks are split when they grow past this many entries, so an insertion in the middle
    // moves at most this many pointers.
    static constexpr size_t kMaxBlock = 512;
    TCell* AddSlow(uint32_t row, uint32_t col);
    struct Block {
        std::vector<TCell*> Items;  // ordered, never empty
    };
    // Position of the first entry with key >= k: block index and position in it. Returns false
    // when every entry is smaller (then block == FBlocks.size()).
    bool Locate(uint64_t k, size_t& block, size_t& pos) const;
    TCell* NewRecord();
    void InsertAt(size_t block, size_t pos, TCell* cell);

    std::vector<Block> FBlocks;
    std::vector<uint64_t> FFirstKeys;  // key of each block's first entry
    uint32_t FCount = 0;
    uint64_t FLastKey = 0;             // key of the last entry (when FCount > 0)
    mutable size_t FHintBlock = 0;     // where the last lookup ended (sequential scans)

    std::vector<std::unique_ptr<TCell[]>> FChunks;
    size_t FChunkCapacity = 0;
    size_t FChunkUsed = 0;
    size_t FRecords = 0;

    std::vector<std::unique_ptr<char[]>> FTextChunks;
    size_t FTextChunkCapacity = 0;
    size_t FTextChunkUsed = 0;
    size_t FTextBytes = 0;
    std::vector<std::shared_ptr<const std::string>> FHeldTexts;
};
