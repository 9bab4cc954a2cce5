/*
 * Serves field reads from a stream that lies in several separate pieces of memory. SetPieces gives
 * each piece its start position; a read that fits the current piece is answered straight from it,
 * and other reads go through CheckRead, which tests the bounds of record and stream, and PieceAt,
 * which makes the piece under the position current. Bytes that straddle pieces are gathered into a
 * buffer. The memory behind the pieces must outlive the cursor's use of them, since it keeps views
 * and no copies.
 */
#include "formats/xls/biff_field_cursor.h"

#include <algorithm>
#include <cstring>

#include "formats/xls/stream_error.h"

void TBiffFieldCursor::SetPieces(const std::vector<std::string_view>& pieces) {
    FPieces.clear();
    FSize = 0;
    for (std::string_view piece : pieces) {
        // Without empty pieces the start positions rise strictly, so a position inside the stream
        // belongs to exactly one piece.
        if (piece.empty()) continue;
        FPieces.push_back(TPiece{FSize, piece});
        FSize += piece.size();
    }
    FPieceHint = 0;
    FCurData = nullptr;
    FCurStart = FCurEnd = 0;
    Bound(0, 0);
}

// Index of the piece holding stream position `pos` (< FSize). Reading moves forward, so the
// piece of the last read or the next one is nearly always the answer.
size_t TBiffFieldCursor::PieceAt(size_t pos) {
    auto holds = [&](size_t i) {
        return i < FPieces.size() && pos >= FPieces[i].Start && pos - FPieces[i].Start < FPieces[i].Bytes.size();
    };
    if (!holds(FPieceHint)) {
        if (holds(FPieceHint + 1)) {
            ++FPieceHint;
        } else {
            // Finds the first piece that starts after pos and steps back one: with starts 0, 512
            // and 1024, position 600 finds the piece at 1024 and yields index 1.
            auto it = std::upper_bound(FPieces.begin(), FPieces.end(), pos,
                                       [](size_t p, const TPiece& piece) { return p < piece.Start; });
            FPieceHint = static_cast<size_t>(it - FPieces.begin()) - 1;
        }
    }
    const TPiece& piece = FPieces[FPieceHint];
    FCurData = piece.Bytes.data();
    FCurStart = piece.Start;
    FCurEnd = piece.Start + piece.Bytes.size();
    return FPieceHint;
}

void TBiffFieldCursor::CheckRead(size_t count) const {
    // Past the end of a record that lies inside the stream: the record is too short. A record
    // that runs past the end of the stream fails like any read past the stream's end.
    if ((FPos > FRecordEnd || count > FRecordEnd - FPos) && FRecordEnd <= FSize)
        throw ERecordTooShort(FPos - std::min(FPos, FRecordStart) + count, FRecordEnd - FRecordStart);
    if (FPos > FSize || count > FSize - FPos) throw EStreamError(kStreamReadError);
}

const char* TBiffFieldCursor::FetchSlow(size_t count, char* gather) {
    CheckRead(count);
    if (count == 0) return gather;
    // CheckRead has passed and count is not 0, so the position lies before FSize, as PieceAt
    // needs.
    size_t i = PieceAt(FPos);
    size_t offset = FPos - FPieces[i].Start;
    FPos += count;
    if (offset + count <= FPieces[i].Bytes.size()) return FPieces[i].Bytes.data() + offset;
    for (size_t done = 0; done < count; ++i, offset = 0) {
        size_t n = std::min(count - done, FPieces[i].Bytes.size() - offset);
        std::memcpy(gather + done, FPieces[i].Bytes.data() + offset, n);
        done += n;
    }
    return gather;
}

double TBiffFieldCursor::ReadDouble() {
    char tmp[8];
    double value;
    std::memcpy(&value, Fetch(8, tmp), sizeof value);
    return value;
}

std::string_view TBiffFieldCursor::ReadBytes(size_t count) {
    if (FPos >= FCurStart && FPos <= FCurEnd && count <= FCurEnd - FPos && FPos + count <= FRecordEnd) {
        const char* p = FCurData + (FPos - FCurStart);
        FPos += count;
        return std::string_view(p, count);
    }
    CheckRead(count);
    size_t i = count > 0 ? PieceAt(FPos) : 0;
    // The scratch buffer is sized before Fetch, which fills it only when the bytes cross a piece
    // boundary; otherwise the view points into the piece itself.
    if (count > 0 && FPos - FPieces[i].Start + count > FPieces[i].Bytes.size()) FScratch.resize(count);
    const char* p = Fetch(count, FScratch.data());
    return std::string_view(p, count);
}

void TBiffFieldCursor::Skip(size_t count) {
    CheckRead(count);
    FPos += count;
}

bool TBiffFieldCursor::PeekWord(uint16_t& value) {
    // Both bounds are tested first, so ReadWord cannot throw here and the step back by 2 restores
    // the position.
    if (BytesLeft() < 2 || FPos > FSize || FSize - FPos < 2) return false;
    value = ReadWord();
    FPos -= 2;
    return true;
}

uint8_t TBiffFieldCursor::ByteAt(size_t pos) const {
    auto it = std::upper_bound(FPieces.begin(), FPieces.end(), pos,
                               [](size_t p, const TPiece& piece) { return p < piece.Start; });
    const TPiece& piece = *(it - 1);
    return static_cast<uint8_t>(piece.Bytes[pos - piece.Start]);
}

std::string TBiffFieldCursor::Bytes() const {
    std::string bytes;
    bytes.reserve(FSize);
    for (const TPiece& piece : FPieces) bytes.append(piece.Bytes);
    return bytes;
}
