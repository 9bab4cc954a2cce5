#pragma once
// A package part deflated while it is written: its bytes go through one raw deflate stream (zlib)
// into blocks of memory, their CRC-32 and count kept on the way, so the part is never held
// inflated, and the deflated part is never moved or copied as it grows. The ZIP writer takes the
// result as an entry deflated already (AddDeflatedEntry).
//
// With `background` (and more than one processor), a collected piece is deflated on a thread of
// the buffer's own while the next piece is collected; the pieces and the calls into zlib are the
// same either way, so are the deflated bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDeflateBuffer {
public:
    // `level` as zlib counts it (1 fastest to 9 smallest).
    explicit TDeflateBuffer(int level, bool background = true);
    ~TDeflateBuffer();
    TDeflateBuffer(const TDeflateBuffer&) = delete;
    TDeflateBuffer& operator=(const TDeflateBuffer&) = delete;

    // Appends bytes of the part; they are collected and deflated a large piece at a time.
    void Write(std::string_view bytes);
    // Ends the part. A head, when given, is the part's beginning, known only at its end (a count in
    // the opening element): it is deflated on its own, without a final block, and goes in front of
    // the rest, which never refers back into it.
    void Finish(std::string_view head = {});

    // After Finish: the deflated part in order, the CRC-32 and the size of the inflated part.
    std::vector<std::string_view> Pieces() const;
    uint32_t Crc32() const { return FCrc; }
    uint64_t Size() const { return FSize; }

private:
    struct TStream;
    struct TWorker;
    void Deflate(std::string_view bytes, bool finish);
    // Waits until the thread has deflated the piece it was given (raising what it raised).
    void Wait();

    std::unique_ptr<TStream> FStream;
    std::unique_ptr<TWorker> FWorker;  // null when the buffer deflates in the caller's thread
    int FLevel;
    std::string FHead;     // the head, deflated
    std::string FPending;  // bytes not yet deflated
    uint32_t FCrc = 0;
    uint64_t FSize = 0;
};
