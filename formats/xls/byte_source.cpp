#include "formats/xls/byte_source.h"

#include <algorithm>
#include <cstring>

size_t TMemorySource::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    if (offset >= data_.size() || count == 0) return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, data_.size() - offset));
    std::memcpy(buffer, data_.data() + offset, n);
    return n;
}

TIStreamSource::TIStreamSource(std::istream& stream) : stream_(stream) {
    stream_.clear();
    stream_.seekg(0, std::ios::end);
    std::streamoff end = stream_.tellg();
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    stream_.clear();
}

size_t TIStreamSource::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    if (offset >= size_ || count == 0) return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    stream_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
    std::streamsize got = stream_.gcount();
    stream_.clear();
    return got > 0 ? static_cast<size_t>(got) : 0;
}
