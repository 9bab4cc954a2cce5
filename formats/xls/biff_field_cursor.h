#pragma once
// The field cursor of a BIFF record stream: the stream, held as the pieces of memory that hold it
// one after the other, a position in it, and the bounds of the record being read. Every field read
// is bounded by that record: a read past its end fails with what was expected and what was found,
// never reading on into the next record's header.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

// A field read that runs past the end of its record (the record is shorter than its fields). The
// record loop skips such a record with a line in the workbook's error log.
class ERecordTooShort : public EWorkbookReadError {
public:
    ERecordTooShort(size_t expected, size_t found)
        : EWorkbookReadError("expected " + std::to_string(expected) + " bytes, found " + std::to_string(found)) {}
};

// Where the cursor stands: its position and the bounds of the record it reads.
struct TBiffCursorMark {
    size_t Pos = 0;
    size_t RecordStart = 0;  // position of the record's data
    size_t RecordEnd = 0;    // its end as declared (may lie past the stream's end)
};

class TBiffFieldCursor {
public:
    // Makes the pieces the stream (empty pieces left out), the position 0 and no record current.
    void SetPieces(const std::vector<std::string_view>& pieces);

    size_t Size() const { return FSize; }
    bool AtEnd() const { return FPos >= FSize; }
    TBiffCursorMark Mark() const { return {FPos, FRecordStart, FRecordEnd}; }
    void Restore(const TBiffCursorMark& mark) {
        FPos = mark.Pos;
        FRecordStart = mark.RecordStart;
        FRecordEnd = mark.RecordEnd;
    }
    // Bytes of the record not yet read (negative once a read went past its declared end).
    int64_t BytesLeft() const { return static_cast<int64_t>(FRecordEnd) - static_cast<int64_t>(FPos); }

    // Fixed-size reads inside the record. Reading past the end of the stream raises "Stream read
    // error"; past the end of a record that lies inside the stream, ERecordTooShort.
    uint8_t ReadByte() {
        char tmp[1];
        return static_cast<uint8_t>(*Fetch(1, tmp));
    }
    uint16_t ReadWord() {
        char tmp[2];
        auto p = reinterpret_cast<const uint8_t*>(Fetch(2, tmp));
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t ReadDWord() {
        char tmp[4];
        auto p = reinterpret_cast<const uint8_t*>(Fetch(4, tmp));
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    double ReadDouble();
    // The view stays valid until the next ReadBytes.
    std::string_view ReadBytes(size_t count);
    void Skip(size_t count);
    // The next word of the record without moving on; false when it does not lie in the record
    // and in the stream.
    bool PeekWord(uint16_t& value);

    // Gives `count` contiguous bytes at the position and moves on: a pointer into the piece
    // holding them, or `gather` filled from several pieces. The common case (the bytes lie in the
    // piece of the last read) is answered inline.
    const char* Fetch(size_t count, char* gather) {
        if (FPos >= FCurStart && FPos <= FCurEnd && count <= FCurEnd - FPos && FPos + count <= FRecordEnd) {
            const char* p = FCurData + (FPos - FCurStart);
            FPos += count;
            return p;
        }
        return FetchSlow(count, gather);
    }

    uint8_t ByteAt(size_t pos) const;  // pos < Size()
    uint16_t WordAt(size_t pos) const { return static_cast<uint16_t>(ByteAt(pos) | (ByteAt(pos + 1) << 8)); }
    // The whole stream as one string.
    std::string Bytes() const;

protected:
    // Makes [start, end) the record being read (end may lie past the stream's end), the position
    // at its start.
    void Bound(size_t start, size_t end) {
        FPos = start;
        FRecordStart = start;
        FRecordEnd = end;
    }
    size_t FPos = 0;
    size_t FRecordStart = 0;
    size_t FRecordEnd = 0;

private:
    const char* FetchSlow(size_t count, char* gather);
    // Raises the error of a read of `count` bytes at the position that leaves the record or the stream.
    void CheckRead(size_t count) const;
    size_t PieceAt(size_t pos);  // also makes that piece the current one

    struct TPiece {
        size_t Start;  // position of the piece's first byte in the stream
        std::string_view Bytes;
    };
    std::vector<TPiece> FPieces;
    size_t FPieceHint = 0;
    // The current piece: stream positions [FCurStart, FCurEnd) at FCurData (empty before a read).
    const char* FCurData = nullptr;
    size_t FCurStart = 0;
    size_t FCurEnd = 0;
    std::string FScratch;  // ReadBytes across pieces
    size_t FSize = 0;
};
