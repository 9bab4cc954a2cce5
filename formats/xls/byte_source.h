#pragma once
// Random-access read-only byte sources: the compound document reader works on either a memory
// block (a file already loaded) or a seekable standard stream (a file being checked).
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Copies up to `count` bytes starting at `offset` into `buffer`; returns the number delivered,
    // which is smaller than `count` only at the end of the source.
    virtual size_t ReadAt(uint64_t offset, void* buffer, size_t count) const = 0;
};

class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::string_view data) : data_(data) {}
    uint64_t Size() const override { return data_.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) const override;
    std::string_view Data() const { return data_; }

private:
    std::string_view data_;
};

// Reads through a seekable std::istream. The stream's position is restored by the owner, not here.
class TIStreamSource : public TByteSource {
public:
    explicit TIStreamSource(std::istream& stream);
    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) const override;

private:
    std::istream& stream_;
    uint64_t size_ = 0;
};
