#pragma once
// Exception types shared by every layer. Each carries the exact message that reaches the user.
#include <cstddef>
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

// A workbook locked with a password this program cannot open. Detection reports it as it is (a
// locked file is no broken file), whichever reader found it.
class EFileEncrypted : public EWorkbookReadError {
public:
    EFileEncrypted() : EWorkbookReadError("File is encrypted.") {}
    ~EFileEncrypted() override;
};

// A fault in the XML of a package part: what was wrong, and where. The reader that knows which part
// it was reading adds the part's name.
class EXmlError : public EWorkbookReadError {
public:
    EXmlError(std::string what, size_t offset, std::string part = {})
        : EWorkbookReadError(what + (part.empty() ? std::string() : " in " + part) + " at offset " +
                             std::to_string(offset)),
          What(std::move(what)), Offset(offset), Part(std::move(part)) {}
    ~EXmlError() override;
    std::string What;
    size_t Offset;
    std::string Part;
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
