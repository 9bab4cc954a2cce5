#pragma once
// A base for classes whose objects are never copied: deriving from it deletes the copy operations.

class TNonCopyable {
protected:
    TNonCopyable() = default;
    ~TNonCopyable() = default;

public:
    TNonCopyable(const TNonCopyable&) = delete;
    TNonCopyable& operator=(const TNonCopyable&) = delete;
};
