#include "formats/xls/biff_record_stream.h"

#include <algorithm>

#include "formats/xls/stream_error.h"

bool TBiffRecordStream::ReadRecordHeader(uint16_t& id) {
    if (FPos > Size() || Size() - FPos < 4) return false;
    Bound(FPos, FPos + 4);
    char tmp[4];
    const auto p = reinterpret_cast<const uint8_t*>(Fetch(4, tmp));
    id = static_cast<uint16_t>(p[0] | (p[1] << 8));
    const size_t size = static_cast<size_t>(p[2] | (p[3] << 8));
    Bound(FPos, FPos + size);
    return true;
}

bool TBiffRecordStream::NextRecord(TBiffRecord& record) {
    FPos = std::min(FNextRecord, Size());
    if (!ReadRecordHeader(record.Id)) {
        FPos = Size();
        return false;
    }
    record.Start = FRecordStart - 4;
    record.End = FRecordEnd;
    FNextRecord = FRecordEnd;
    return true;
}

bool TBiffRecordStream::JumpToSubstream(size_t pos, uint16_t bofId) {
    // Never back into what was read; an EOF header (id 0x000A, size 0) just before; a BOF header after.
    if (pos < 4 || pos < FNextRecord || pos > Size() || Size() - pos < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (ByteAt(pos - 4 + i) != (i == 0 ? kEof : 0)) return false;
    if (WordAt(pos) != bofId) return false;
    FNextRecord = pos;
    FPos = pos;
    return true;
}

void TBiffRecordStream::NextContinueRecord(const char* message) {
    // The next header starts where the current record ends (an odd byte left over there is not
    // part of the text).
    if (FRecordEnd > Size()) throw EStreamError(kStreamReadError);
    FPos = FRecordEnd;
    uint16_t id = 0;
    if (!ReadRecordHeader(id) || id != kContinue) throw EMissingContinue(message);
}

bool TBiffRecordStream::ContinueFollows() const {
    if (FRecordEnd > Size() || Size() - FRecordEnd < 4) return false;
    return WordAt(FRecordEnd) == kContinue;
}

size_t TBiffRecordStream::ContinueBytesAhead() const {
    size_t total = 0;
    // Every header read moves on by at least four bytes, so the loop ends at the stream's end.
    for (size_t pos = FRecordEnd; pos <= Size() && Size() - pos >= 4;) {
        const uint16_t id = WordAt(pos);
        const size_t size = WordAt(pos + 2);
        if (id != kContinue) break;
        pos += 4;
        total += std::min(size, Size() - pos);
        pos += size;
    }
    return total;
}
