#pragma once
// The one iterator over the rows of the worksheet a read names (TsReadRequest::Sheet). Its caller
// takes the first rows, a batch, or everything: how far it reads is up to the caller. A reader that
// can hand out a large sheet's rows as they are asked for (XLSX) has looked at the whole sheet once,
// without keeping its cells, and reads its rows into the worksheet batch by batch, so a conversion
// holds only the rows it is at; otherwise the rows were all stored by the read (TsStoredRows).
#include <cstdint>

class TsWorksheet;

class TsSheetRows {
public:
    virtual ~TsSheetRows() = default;

    // What the whole sheet holds, known before its rows are read: its number of cells, and the
    // last column as TsWorksheet::GetLastColIndex gives it once every row is read.
    virtual uint64_t CellCount() const = 0;
    virtual uint32_t LastColIndex() const = 0;
    // Reads the next rows into the worksheet (a batch of some tens of thousands of cells, or twice
    // as many as the worksheet stores when they are kept). With dropStored, the cells stored so far
    // are dropped first. False, with nothing read, once every row has been read.
    virtual bool ReadMore(bool dropStored) = 0;
};

// The rows of a sheet the read stored whole: there is nothing more to read.
class TsStoredRows : public TsSheetRows {
public:
    explicit TsStoredRows(TsWorksheet& sheet) : FSheet(sheet) {}
    uint64_t CellCount() const override;
    uint32_t LastColIndex() const override;
    bool ReadMore(bool) override { return false; }

private:
    TsWorksheet& FSheet;
};
