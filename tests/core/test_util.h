#pragma once
// Small helpers for core tests: a private scratch folder, whole-file access, and what a call raised.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/convert.h"
#include "tests/scratch_dir.h"

// Runs `work` and returns the error it raised as the window and the command line receive it (kind
// and message); a General record with the message "(no error)" when it raised none.
inline TErrorRecord ErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        return CurrentErrorRecord();
    }
    return {TErrorKind::General, "(no error)"};
}

inline std::string ErrorMessageOf(const std::function<void()>& work) {
    return ErrorOf(work).Message;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
