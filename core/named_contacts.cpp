#include "core/named_contacts.h"

#include <algorithm>

#include "base/charset.h"

namespace {

// The FN as one line of at most kMaxNameBytes bytes: line breaks, tabs and other control characters
// become spaces, runs of spaces one space.
std::string OneLineName(std::string_view name) {
    std::string line;
    bool cut = false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool blank = c < 0x20 || c == 0x7f || c == ' ';
        if (blank) {
            if (!line.empty() && line.back() != ' ') line.push_back(' ');
            continue;
        }
        // The whole UTF-8 sequence this byte starts (a stray continuation byte alone).
        const size_t length = std::min(Utf8SequenceLength(c), name.size() - i);
        if (line.size() + length > TNamedContacts::kMaxNameBytes) {
            cut = true;
            break;
        }
        line.append(name.substr(i, length));
        i += length - 1;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (cut) line += "…";
    return line;
}

}  // namespace

void TNamedContacts::Add(int64_t row, std::string_view name) {
    if (row == lastRow_) return;
    lastRow_ = row;
    ++count_;
    if (named_.size() < kNamed) named_.emplace_back(row, OneLineName(name));
}

std::string TNamedContacts::Text() const {
    if (named_.empty()) return {};
    std::string text = " (";
    for (size_t i = 0; i < named_.size(); ++i) {
        if (i > 0) text += ", ";
        text += "строка " + std::to_string(named_[i].first);
        if (!named_[i].second.empty()) text += " «" + named_[i].second + "»";
    }
    const int64_t more = count_ - static_cast<int64_t>(named_.size());
    if (more > 0) text += " и ещё " + std::to_string(more);
    text += ")";
    return text;
}
