#include "base/text.h"

#include "base/charset.h"

bool IsBlankText(std::string_view text) {
    for (unsigned char c : text)
        if (c > 32) return false;
    return true;
}

std::string_view TrimView(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

size_t CompleteUtf8Length(std::string_view data) {
    const size_t n = data.size();
    for (size_t back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(data[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    return n;
}

void TUtf8Checker::Add(std::string_view piece) {
    if (!valid_ || piece.empty()) return;
    // First finish a character begun at the end of the previous piece.
    while (!pending_.empty() && !piece.empty()) {
        pending_.push_back(piece.front());
        piece.remove_prefix(1);
        if (CompleteUtf8Length(pending_) == pending_.size() || pending_.size() >= 4) {
            valid_ = IsValidUtf8(pending_);
            pending_.clear();
            if (!valid_) return;
        }
    }
    if (piece.empty()) return;  // all of it went to the unfinished character
    const size_t complete = CompleteUtf8Length(piece);
    valid_ = IsValidUtf8(piece.substr(0, complete));
    pending_.assign(piece.substr(complete));
}
