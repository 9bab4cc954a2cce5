#include "base/file_pieces.h"

#include <algorithm>
#include <cstring>

#include "base/file_read.h"
#include "base/job_progress.h"

namespace {

constexpr size_t kMostHeld = size_t{16} << 20;

}  // namespace

TTextPieces::TTextPieces(const TPieceSource& source, size_t begin, size_t end, TPieceCut cut)
    : text_(source.Text),
      cut_(cut),
      pieceSize_(std::max<size_t>(source.PieceSize, 1)),
      at_(begin),
      end_(end),
      want_(pieceSize_),
      data_(new char[1]) {
    if (source.File != nullptr && source.File->Mapped()) {
        // Addresses as numbers: the text may be memory of its own, apart from the mapping.
        const std::string_view mapped = source.File->View();
        const auto text = reinterpret_cast<uintptr_t>(text_.data());
        const auto map = reinterpret_cast<uintptr_t>(mapped.data());
        if (text >= map && text + text_.size() <= map + mapped.size()) {
            file_ = source.File->Handle();
            offset_ = text - map;
        }
    }
}

TTextPieces::~TTextPieces() = default;

bool TTextPieces::Next(std::string_view& piece) {
    // The buffer keeps the text's bytes from at_ on.
    std::memmove(data_.get(), data_.get() + handed_, size_ - handed_);
    size_ -= handed_;
    handed_ = 0;
    for (;;) {
        const size_t have = at_ + size_;
        if (want_ > size_) Fill(have, std::min(end_ - have, want_ - size_));
        if (size_ == 0) return false;
        const std::string_view held(data_.get(), size_);
        const size_t length = at_ + size_ == end_ ? size_ : cut_(held);
        if (length == 0 && want_ >= kMostHeld) {
            piece = text_.substr(at_, end_ - at_);
            at_ = end_;
            handed_ = size_;
            return true;
        }
        if (length == 0) {
            want_ *= 2;  // no place to end a piece yet: look at more of the text at once
            continue;
        }
        want_ = pieceSize_;
        piece = held.substr(0, length);
        at_ += length;
        handed_ = length;
        return true;
    }
}

// Appends the text's bytes [from, from + count) to the buffer (never cleared first: every byte is
// written by the read).
void TTextPieces::Fill(size_t from, size_t count) {
    if (size_ + count > capacity_) {
        const size_t capacity = std::max(size_ + count, 2 * capacity_);
        std::unique_ptr<char[]> grown(new char[capacity]);
        std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    char* into = data_.get() + size_;
    size_t got = 0;
    while (file_ != kNoFile && got < count) {
        const int64_t n = FileReadAt(file_, into + got, count - got, offset_ + from + got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Without a file (or should reading it fail) the text's own bytes are taken.
    if (got < count) std::memcpy(into + got, text_.data() + from + got, count - got);
    size_ += count;
}

void ReadTextPass(const TPieceSource& source, TPieceCut cut, size_t pass, size_t passes,
                  const std::function<bool(std::string_view)>& take) {
    const uint64_t size = source.Text.size();
    TTextPieces pieces(source, 0, source.Text.size(), cut);
    for (std::string_view piece; pieces.Next(piece);) {
        if (!take(piece)) return;
        JobAdvance(pass * size + pieces.Position(), passes * size);
    }
}
