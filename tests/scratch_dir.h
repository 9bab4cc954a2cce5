#pragma once
// A private scratch folder for tests, removed with everything in it when the object goes.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "base/platform.h"

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaro-test-XXXXXX").string();
        int error = 0;
        if (!CreateTemporaryFolder(pattern, error)) throw std::runtime_error("no scratch folder: " + ErrorText(error));
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // A UTF-8 name joined as text: a std::filesystem::path made from a narrow string would read it in
    // another encoding on Windows.
    std::string File(const std::string& name) const { return path_.string() + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string p = File(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    size_t EntryCount() const {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path_)) ++n;
        return n;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
