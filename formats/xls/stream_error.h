#pragma once
// Errors raised by the stream layers under the XLS readers: a short read of a fixed-size field
// ("Stream read error"), a damaged sector chain ("Damaged stream") and the other stream failures.
#include "base/errors.h"

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kDamagedStream = "Damaged stream";
