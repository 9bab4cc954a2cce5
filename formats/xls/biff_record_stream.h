#pragma once
// The records of a BIFF stream, one after the other: the one record iterator of every BIFF version.
// A record is a header (id 2, size 2) and that many bytes of data; the field cursor it derives
// from reads the data of the current record and no further. A record whose data goes on in
// CONTINUE records is read on into them explicitly (NextContinueRecord).
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/xls/biff_field_cursor.h"

// A record whose data goes on in a CONTINUE record is followed by something else.
class EMissingContinue : public EWorkbookReadError {
public:
    using EWorkbookReadError::EWorkbookReadError;
};

// One record of the stream: its id and where it lies (header included).
struct TBiffRecord {
    uint16_t Id = 0;
    size_t Start = 0;  // position of the record's header
    size_t End = 0;    // end of its data as declared (may lie past the stream's end)
};

class TBiffRecordStream : public TBiffFieldCursor {
public:
    static constexpr uint16_t kContinue = 0x003C, kEof = 0x000A;

    // Makes the pieces the stream; the first record is the next one.
    void SetPieces(const std::vector<std::string_view>& pieces) {
        TBiffFieldCursor::SetPieces(pieces);
        FNextRecord = 0;
    }
    // Moves to the record after the current one (CONTINUE records a handler read on its way are
    // visited again) and makes it the current one, its data the bounds of every field read. False
    // at the end of the stream (fewer than 4 bytes left), the position then at the end.
    bool NextRecord(TBiffRecord& record) {
        FPos = FNextRecord < Size() ? FNextRecord : Size();
        if (!ReadRecordHeader(record.Id)) {
            FPos = Size();
            return false;
        }
        record.Start = FRecordStart - 4;
        record.End = FRecordEnd;
        FNextRecord = FRecordEnd;
        return true;
    }
    // Makes `record` the next one NextRecord yields again (a substream that starts there).
    void RereadRecord(const TBiffRecord& record) { FNextRecord = record.Start; }
    // Moves the position to where NextRecord reads the next header, past the current record.
    void SkipRecord() { FPos = FNextRecord < Size() ? FNextRecord : Size(); }
    // Where NextRecord reads the next header.
    size_t NextRecordPos() const { return FNextRecord; }
    void SetNextRecordPos(size_t pos) { FNextRecord = pos; }
    // Makes the substream at `pos` the next record when it can be a substream of this version: a
    // BOF header with `bofId` there, right after an EOF record, not before what was read already.
    bool JumpToSubstream(size_t pos, uint16_t bofId);

    // Moves to the end of the current record and makes the next record current, which must be a
    // CONTINUE record; otherwise raises EMissingContinue with `message`. The position it leaves
    // is where NextRecord goes on from, so the CONTINUE record is visited again there.
    void NextContinueRecord(const char* message);
    // True when a CONTINUE record directly follows the current record.
    bool ContinueFollows() const;
    // Bytes of data in the CONTINUE records that directly follow the current record (their
    // headers read ahead, the position kept). At most the rest of the stream.
    size_t ContinueBytesAhead() const;

private:
    // Reads the header at the position: its id, and its size, which bounds every field read
    // until the next header. False when fewer than 4 bytes are left in the stream.
    bool ReadRecordHeader(uint16_t& id) {
        if (FPos > Size() || Size() - FPos < 4) return false;
        Bound(FPos, FPos + 4);
        char tmp[4];
        const auto p = reinterpret_cast<const uint8_t*>(Fetch(4, tmp));
        id = static_cast<uint16_t>(p[0] | (p[1] << 8));
        const size_t size = static_cast<size_t>(p[2] | (p[3] << 8));
        Bound(FPos, FPos + size);
        return true;
    }

    size_t FNextRecord = 0;
};
