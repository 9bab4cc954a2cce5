#pragma once
// Small helpers for core tests: a private scratch folder and whole-file access.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/scratch_dir.h"

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
