#pragma once
// Exception types shared by every layer. Each carries the exact message that reaches the user and a
// kind, set where the error is raised, by which the window and the core tell errors apart.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// What went wrong, as far as a user acts on it.
enum class TErrorKind : uint8_t {
    General,
    NotReadable,     // the input cannot be opened or read: missing, locked, no permission
    NotWritable,     // the output cannot be written
    Unsupported,     // an input of a kind the program does not convert
    NotSpreadsheet,  // no spreadsheet reader takes the file
    Damaged,         // a file of a known kind whose content is broken
    Encrypted,       // locked with a password this program cannot open
    TooLarge,        // more than the program or the output format holds
    OutOfMemory,
    Cancelled,
};

// An error as a value: what crosses the window's worker thread and what the user's wording is
// made from.
struct TErrorRecord {
    TErrorKind Kind = TErrorKind::General;
    std::string Message;
};

// The general error: the core raises it with Russian messages; every other error derives from it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, TErrorKind kind = TErrorKind::General)
        : std::runtime_error(message), FKind(kind) {}
    ~Exception() override;
    TErrorKind Kind() const { return FKind; }
    TErrorRecord Record() const { return {FKind, what()}; }

private:
    TErrorKind FKind;
};

class EWorkbookError : public Exception {
public:
    using Exception::Exception;
    ~EWorkbookError() override;
};

// A workbook that could not be read: damaged unless the raiser says otherwise.
class EWorkbookReadError : public EWorkbookError {
public:
    explicit EWorkbookReadError(const std::string& message, TErrorKind kind = TErrorKind::Damaged)
        : EWorkbookError(message, kind) {}
    ~EWorkbookReadError() override;
};

// A workbook locked with a password this program cannot open. Detection reports it as it is (a
// locked file is no broken file), whichever reader found it.
class EFileEncrypted : public EWorkbookReadError {
public:
    EFileEncrypted() : EWorkbookReadError("File is encrypted.", TErrorKind::Encrypted) {}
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
    explicit EWorkbookWriteError(const std::string& message)
        : EWorkbookError(message, TErrorKind::NotWritable) {}
    ~EWorkbookWriteError() override;
};

// A fault in a ZIP container: damaged.
class EZipError : public Exception {
public:
    explicit EZipError(const std::string& message) : Exception(message, TErrorKind::Damaged) {}
    ~EZipError() override;
};
