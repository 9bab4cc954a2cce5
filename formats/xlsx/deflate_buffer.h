#pragma once
// A package part deflated while it is written: its bytes go through one raw deflate stream (zlib)
// into a buffer in memory, their CRC-32 and count kept on the way, so the part is never held
// inflated. The ZIP writer takes the result as an entry deflated already (AddDeflatedEntry).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TDeflateBuffer {
public:
    // `level` as zlib counts it (1 fastest to 9 smallest). A head of up to maxHead bytes can be
    // given to Finish.
    TDeflateBuffer(int level, size_t maxHead = 0);
    ~TDeflateBuffer();
    TDeflateBuffer(const TDeflateBuffer&) = delete;
    TDeflateBuffer& operator=(const TDeflateBuffer&) = delete;

    // Appends bytes of the part; they are collected and deflated a large piece at a time.
    void Write(std::string_view bytes);
    // Ends the part. A head, when given, is the part's beginning, known only at its end (a count in
    // the opening element): it is deflated on its own, without a final block, and put in front of
    // the rest, which never refers back into it.
    void Finish(std::string_view head = {});

    // After Finish: the deflated part, the CRC-32 and the size of the inflated part.
    std::string_view Deflated() const;
    uint32_t Crc32() const { return FCrc; }
    uint64_t Size() const { return FSize; }

private:
    struct TStream;
    void Deflate(std::string_view bytes, bool finish);

    std::unique_ptr<TStream> FStream;
    int FLevel;
    size_t FRoom;          // kept free at the front of the buffer for the head
    size_t FStart = 0;     // where the deflated part begins once finished
    std::string FPending;  // bytes not yet deflated
    uint32_t FCrc = 0;
    uint64_t FSize = 0;
};
