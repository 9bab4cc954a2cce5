// Arbitrary bytes as a .zip archive of cards given to the converter: listing and extracting its
// vCard and LDIF entries and joining their cards into one table must never crash, hang or read out
// of bounds; what the archive cannot give ends in an error of ours, and the table is written only
// whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/errors.h"
#include "core/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "card-archive-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    const std::string archive = (folder / "cards.zip").string();
    const std::string output = (folder / "cards.csv").string();
    std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                     static_cast<std::streamsize>(size));
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    TConvertOptions options;
    options.SourceColumn = true;
    try {
        ConvertFiles({archive}, output, options);
    } catch (const Exception&) {
        // A damaged archive, one without cards, cards without a contact: the output is not there.
        if (std::filesystem::exists(output)) std::abort();
    }
    return 0;
}
