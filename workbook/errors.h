#pragma once
// Exception types shared by every layer. Each carries the exact message that reaches the user.
#include <stdexcept>
#include <string>

// The general error kind: the core raises it with Russian messages; every other error derives from it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    ~Exception() override;
};

class EWorkbookError : public Exception {
public:
    using Exception::Exception;
    ~EWorkbookError() override;
};

class EWorkbookReadError : public EWorkbookError {
public:
    using EWorkbookError::EWorkbookError;
    ~EWorkbookReadError() override;
};

class EWorkbookWriteError : public EWorkbookError {
public:
    using EWorkbookError::EWorkbookError;
    ~EWorkbookWriteError() override;
};

class EZipError : public Exception {
public:
    using Exception::Exception;
    ~EZipError() override;
};
