#pragma once
// A worksheet whose rows are read in batches (TsWorkbook::RowsInBatches): the reader has looked at
// the whole sheet once, without keeping its cells, and reads its rows into the worksheet when they
// are asked for. A conversion of a large sheet then holds only the rows it is at.
#include <cstdint>

class TsRowBatches {
public:
    virtual ~TsRowBatches() = default;

    // What the whole sheet holds, known before its rows are read: its number of cells, and the
    // last column as TsWorksheet::GetLastColIndex gives it once every row is read.
    virtual uint64_t CellCount() const = 0;
    virtual uint32_t LastColIndex() const = 0;
    // Reads the next rows into the worksheet (a batch of some tens of thousands of cells, or twice
    // as many as the worksheet stores when they are kept). With dropStored, the cells stored so far
    // are dropped first. False, with nothing read, once every row has been read.
    virtual bool ReadMore(bool dropStored) = 0;
};
