// Arbitrary bytes through the ZIP reader: listing and extraction must end normally or in an error.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "formats/xlsx/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view archive(reinterpret_cast<const char*>(data), size);
    try {
        TStreamUnzipper unzipper(archive);
        unzipper.Examine();
        for (const TFullZipFileEntry& entry : unzipper.Entries) {
            std::string out;
            try {
                unzipper.UnzipFile(entry.RawArchiveFileName(), out);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    try {
        std::string out;
        UnzipToStream(archive, "xl/workbook.xml", out);
    } catch (const std::exception&) {
    }
    return 0;
}
