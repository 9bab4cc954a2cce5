#include "formats/xlsx/deflate_buffer.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include <utility>

#include <zlib.h>

#include "formats/xlsx/zip_entry.h"

namespace {

// Bytes collected before they are deflated: large enough that a call costs nothing next to its
// work, small enough to stay in the cache.
constexpr size_t kPiece = size_t{256} << 10;
// The deflated part is kept in blocks of this size: at most one block is partly unused.
constexpr size_t kBlock = size_t{1} << 20;

void Init(z_stream& z, int level) {
    const int rc = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw ECompressionError("deflate could not start");
}

}  // namespace

// The zlib stream and the blocks it has filled, released together.
struct TDeflateBuffer::TStream {
    z_stream Z{};
    bool Open = false;
    std::vector<std::unique_ptr<char[]>> Blocks;
    size_t LastUsed = kBlock;  // bytes of the last block filled

    ~TStream() {
        if (Open) deflateEnd(&Z);
    }
    // Points zlib's output at the free end of the last block, beginning a block when it is full.
    void NextOut() {
        if (LastUsed == kBlock) {
            Blocks.push_back(std::unique_ptr<char[]>(new char[kBlock]));
            LastUsed = 0;
        }
        Z.next_out = reinterpret_cast<Bytef*>(Blocks.back().get() + LastUsed);
        Z.avail_out = static_cast<uInt>(kBlock - LastUsed);
    }
    void Took() { LastUsed = kBlock - Z.avail_out; }
};

// The thread that deflates one collected piece at a time, and the piece it works on.
struct TDeflateBuffer::TWorker {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::string Piece;
    bool Busy = false;      // Piece is given and not deflated yet
    bool Stop = false;
    std::exception_ptr Error;
    std::thread Thread;

    explicit TWorker(TDeflateBuffer& owner) : Thread([this, &owner] { Run(owner); }) { Piece.reserve(kPiece); }
    ~TWorker() {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Stop = true;
        }
        Changed.notify_all();
        Thread.join();
    }
    void Run(TDeflateBuffer& owner) {
        std::unique_lock<std::mutex> lock(Mutex);
        while (true) {
            Changed.wait(lock, [this] { return Busy || Stop; });
            if (!Busy) return;
            lock.unlock();
            try {
                owner.Deflate(Piece, false);
            } catch (...) {
                lock.lock();
                Error = std::current_exception();
                Busy = false;
                Changed.notify_all();
                continue;
            }
            lock.lock();
            Busy = false;
            Changed.notify_all();
        }
    }
};

TDeflateBuffer::TDeflateBuffer(int level, bool background) : FStream(std::make_unique<TStream>()), FLevel(level) {
    Init(FStream->Z, level);
    FStream->Open = true;
    FPending.reserve(kPiece);
    if (background && std::thread::hardware_concurrency() > 1) FWorker = std::make_unique<TWorker>(*this);
}

// The thread stops (after the piece it works on) before the stream it writes into goes.
TDeflateBuffer::~TDeflateBuffer() { FWorker.reset(); }

void TDeflateBuffer::Wait() {
    if (!FWorker) return;
    std::unique_lock<std::mutex> lock(FWorker->Mutex);
    FWorker->Changed.wait(lock, [this] { return !FWorker->Busy; });
    if (FWorker->Error) std::rethrow_exception(std::exchange(FWorker->Error, nullptr));
}

void TDeflateBuffer::Write(std::string_view bytes) {
    if (FPending.size() + bytes.size() > kPiece && !FPending.empty()) {
        if (FWorker) {
            // The collected piece goes to the thread; the one it has done takes the next bytes.
            Wait();
            {
                std::lock_guard<std::mutex> lock(FWorker->Mutex);
                FWorker->Piece.swap(FPending);
                FWorker->Busy = true;
            }
            FWorker->Changed.notify_all();
        } else {
            Deflate(FPending, false);
        }
        FPending.clear();
    }
    if (bytes.size() >= kPiece) {
        Wait();
        Deflate(bytes, false);
    } else {
        FPending.append(bytes);
    }
}

void TDeflateBuffer::Deflate(std::string_view bytes, bool finish) {
    FCrc = ZipCrc32(FCrc, bytes.data(), bytes.size());
    FSize += bytes.size();
    TStream& s = *FStream;
    // zlib counts its input in 32 bits: a larger piece goes in parts.
    constexpr size_t kMaxCall = size_t{1} << 30;
    for (;;) {
        const size_t take = std::min(bytes.size(), kMaxCall);
        const int flush = finish && take == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        s.Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        s.Z.avail_in = static_cast<uInt>(take);
        for (;;) {
            s.NextOut();
            const int rc = deflate(&s.Z, flush);
            s.Took();
            if (rc == Z_STREAM_ERROR) throw ECompressionError("deflate failed");
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (s.Z.avail_in == 0 && s.Z.avail_out > 0)) break;
        }
        bytes.remove_prefix(take);
        if (bytes.empty()) return;
    }
}

void TDeflateBuffer::Finish(std::string_view head) {
    Wait();
    FWorker.reset();
    Deflate(FPending, true);
    FPending = std::string();
    if (head.empty()) return;

    z_stream z{};
    Init(z, FLevel);
    FHead.assign(deflateBound(&z, head.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(head.data()));
    z.avail_in = static_cast<uInt>(head.size());
    z.next_out = reinterpret_cast<Bytef*>(FHead.data());
    z.avail_out = static_cast<uInt>(FHead.size());
    // A sync flush ends the head on a byte boundary without a final block.
    const int rc = deflate(&z, Z_SYNC_FLUSH);
    const bool done = rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    deflateEnd(&z);
    if (!done) throw ECompressionError("deflate failed");
    FHead.resize(FHead.size() - z.avail_out);
    const uint32_t headCrc = ZipCrc32(0, head.data(), head.size());
    FCrc = static_cast<uint32_t>(crc32_combine(headCrc, FCrc, static_cast<z_off_t>(FSize)));
    FSize += head.size();
}

std::vector<std::string_view> TDeflateBuffer::Pieces() const {
    std::vector<std::string_view> pieces;
    if (!FHead.empty()) pieces.push_back(FHead);
    const auto& blocks = FStream->Blocks;
    for (size_t i = 0; i < blocks.size(); ++i)
        pieces.emplace_back(blocks[i].get(), i + 1 < blocks.size() ? kBlock : FStream->LastUsed);
    return pieces;
}
