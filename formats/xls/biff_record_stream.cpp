#include "formats/xls/biff_record_stream.h"

#include <algorithm>

#include "formats/xls/stream_error.h"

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
