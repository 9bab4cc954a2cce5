#pragma once
// A type whose values are never copied: it owns a handle, a file or a buffer.

class TNonCopyable {
protected:
    TNonCopyable() = default;
    ~TNonCopyable() = default;

public:
    TNonCopyable(const TNonCopyable&) = delete;
    TNonCopyable& operator=(const TNonCopyable&) = delete;
};
