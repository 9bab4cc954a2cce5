#include "formats/xlsx/deflate_buffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include <zlib.h>

#include "formats/xlsx/zip_entry.h"

namespace {

// Bytes collected before they are deflated: large enough that a call costs nothing next to its
// work, small enough to stay in the cache.
constexpr size_t kPiece = size_t{256} << 10;

}  // namespace

// The zlib stream and the growing output buffer, released together.
struct TDeflateBuffer::TStream {
    z_stream Z{};
    bool Open = false;
    char* Data = nullptr;
    size_t Length = 0, Capacity = 0;

    ~TStream() {
        if (Open) deflateEnd(&Z);
        std::free(Data);
    }
    // Room for at least `more` bytes past Length; the buffer grows by half (or to the need).
    void Reserve(size_t more) {
        if (Capacity - Length >= more) return;
        const size_t capacity = std::max(Length + more, Capacity + Capacity / 2);
        char* grown = static_cast<char*>(std::realloc(Data, capacity));
        if (grown == nullptr) throw std::bad_alloc();
        Data = grown;
        Capacity = capacity;
    }
};

namespace {

void Init(z_stream& z, int level) {
    const int rc = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw ECompressionError("deflate could not start");
}

}  // namespace

TDeflateBuffer::TDeflateBuffer(int level, size_t maxHead)
    : FStream(std::make_unique<TStream>()), FLevel(level),
      // Stored blocks at worst, a sync marker and slack for the block headers.
      FRoom(maxHead == 0 ? 0 : maxHead + maxHead / 16 + 64) {
    Init(FStream->Z, level);
    FStream->Open = true;
    FStream->Reserve(FRoom + kPiece);
    FStream->Length = FRoom;
    FPending.reserve(kPiece);
}

TDeflateBuffer::~TDeflateBuffer() = default;

void TDeflateBuffer::Write(std::string_view bytes) {
    if (FPending.size() + bytes.size() > kPiece && !FPending.empty()) {
        Deflate(FPending, false);
        FPending.clear();
    }
    if (bytes.size() >= kPiece) Deflate(bytes, false);
    else FPending.append(bytes);
}

void TDeflateBuffer::Deflate(std::string_view bytes, bool finish) {
    FCrc = ZipCrc32(FCrc, bytes.data(), bytes.size());
    FSize += bytes.size();
    TStream& s = *FStream;
    // zlib counts input and output in 32 bits: a larger piece goes in parts.
    constexpr size_t kMaxCall = size_t{1} << 30;
    for (;;) {
        const size_t take = std::min(bytes.size(), kMaxCall);
        const int flush = finish && take == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        s.Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        s.Z.avail_in = static_cast<uInt>(take);
        for (;;) {
            s.Reserve(std::max<size_t>(take / 4, size_t{64} << 10));
            const size_t room = std::min<size_t>(s.Capacity - s.Length, kMaxCall);
            s.Z.next_out = reinterpret_cast<Bytef*>(s.Data + s.Length);
            s.Z.avail_out = static_cast<uInt>(room);
            const int rc = deflate(&s.Z, flush);
            if (rc == Z_STREAM_ERROR) throw ECompressionError("deflate failed");
            s.Length += room - s.Z.avail_out;
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (s.Z.avail_in == 0 && s.Z.avail_out > 0)) break;
        }
        bytes.remove_prefix(take);
        if (bytes.empty()) return;
    }
}

void TDeflateBuffer::Finish(std::string_view head) {
    Deflate(FPending, true);
    FPending = std::string();
    FStart = FRoom;
    if (head.empty()) return;
    if (FRoom == 0) throw std::logic_error("no room for a head was kept");

    z_stream z{};
    Init(z, FLevel);
    std::string deflated(FRoom, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(head.data()));
    z.avail_in = static_cast<uInt>(head.size());
    z.next_out = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_out = static_cast<uInt>(deflated.size());
    // A sync flush ends the head on a byte boundary without a final block.
    const int rc = deflate(&z, Z_SYNC_FLUSH);
    const bool done = rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    deflateEnd(&z);
    if (!done) throw std::logic_error("the head of a deflated part is larger than its room");
    deflated.resize(deflated.size() - z.avail_out);
    FStart = FRoom - deflated.size();
    std::copy(deflated.begin(), deflated.end(), FStream->Data + FStart);
    const uint32_t headCrc = ZipCrc32(0, head.data(), head.size());
    FCrc = static_cast<uint32_t>(crc32_combine(headCrc, FCrc, static_cast<z_off_t>(FSize)));
    FSize += head.size();
}

std::string_view TDeflateBuffer::Deflated() const {
    return std::string_view(FStream->Data + FStart, FStream->Length - FStart);
}
