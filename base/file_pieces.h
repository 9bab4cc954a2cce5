#pragma once
// Reading a text a piece at a time into one reused buffer. When the text lies in a file mapping
// (TMappedFile), the pieces are read from the open file (FileReadAt) rather than touched in the mapping:
// reading a page that way costs about half of what touching it in the mapping for the first time
// does, the buffer stays in the processor's cache, and the process never holds the file's pages.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/noncopyable.h"
#include "base/platform.h"

class TMappedFile;

// A text to read in pieces: the text itself, and the mapped file it lies in when it is a part of
// a mapping (nullptr otherwise; then the text's own bytes are copied).
struct TPieceSource {
    std::string_view Text;
    const TMappedFile* File = nullptr;
    size_t PieceSize = size_t{1} << 20;  // about how many bytes a piece holds
};

// Where a piece may end: the length of the start of `window` that may be handed out on its own
// (0 when no place in it will do), so a reader of the pieces one after the other reads what it
// would read in the whole text.
using TPieceCut = size_t (*)(std::string_view window);

// Hands out the bytes [begin, end) of a text as pieces that end where `cut` says (the last piece at
// `end`). A stretch that `cut` cannot end within 16 MB (a broken file) is handed out as it stands in
// the text, not copied.
class TTextPieces : private TNonCopyable {
public:
    TTextPieces(const TPieceSource& source, size_t begin, size_t end, TPieceCut cut);
    ~TTextPieces();

    // The next piece, valid until the next call; false at the end.
    bool Next(std::string_view& piece);
    // The end of the last piece, in the text.
    size_t Position() const { return at_; }

private:
    void Fill(size_t from, size_t count);

    std::string_view text_;
    TFileHandle file_ = kNoFile;  // the mapped file the text lies in, or kNoFile
    uint64_t offset_ = 0;  // where the text begins in that file
    TPieceCut cut_;
    size_t pieceSize_;
    size_t at_;    // the text's bytes before this have been handed out
    size_t end_;   // where the pieces end
    size_t want_;  // how much of the text to hold at once
    std::unique_ptr<char[]> data_;
    size_t size_ = 0, capacity_ = 1;
    size_t handed_ = 0;  // the length of the piece handed out last, at the start of the buffer
};

// Pass `pass` (from 0) of `passes` over the whole text in pieces, each reported to the current job
// (JobAdvance) after `take` has had it; `take` returns false to end the pass early.
void ReadTextPass(const TPieceSource& source, TPieceCut cut, size_t pass, size_t passes,
                  const std::function<bool(std::string_view)>& take);
