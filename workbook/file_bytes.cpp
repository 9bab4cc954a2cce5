#include "workbook/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "workbook/errors.h"

std::string LoadFileBytes(const std::string& fileName) {
    std::error_code ec;
    const std::filesystem::path path(fileName);
    if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
        throw EWorkbookReadError("File \"" + fileName + "\" not found.");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EWorkbookReadError("Cannot open file \"" + fileName + "\".");
    std::string data;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        data.resize(static_cast<size_t>(size));
        in.read(data.data(), size);
        data.resize(static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) throw EWorkbookReadError("Cannot open file \"" + fileName + "\".");
    return data;
}

void SaveBytesToFile(const std::string& fileName, std::string_view data) {
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    fs::path dir = target.parent_path();
    std::random_device rd;
    const fs::path temp = (dir.empty() ? fs::path(".") : dir) /
                          (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000u));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw EWorkbookWriteError("Cannot create file \"" + fileName + "\".");
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            throw EWorkbookWriteError("Cannot write file \"" + fileName + "\".");
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw EWorkbookWriteError("Cannot create file \"" + fileName + "\".");
    }
}
