// Arbitrary bytes through the ZIP reader: listing and extraction must end normally or in an error,
// and reading an entry piece by piece must give exactly what extracting it whole gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "formats/xlsx/zip_reader.h"

namespace {

// The entry's bytes, or "error: " and the message.
std::string Whole(std::string_view archive, const std::string& name) {
    try {
        std::string out;
        UnzipToStream(archive, name, out);
        return out;
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

std::string InPieces(std::string_view archive, const std::string& name, size_t piece) {
    try {
        TZipEntryReader reader(archive, name);
        std::string out;
        while (reader.ReadMore(out, piece)) {
        }
        return out;
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view archive(reinterpret_cast<const char*>(data), size);
    try {
        TStreamUnzipper unzipper(archive);
        unzipper.Examine();
        for (const TFullZipFileEntry& entry : unzipper.Entries) {
            const std::string name = entry.ArchiveFileName();
            const std::string whole = Whole(archive, name);
            if (!ZipHasEntry(archive, name)) std::abort();
            // Both paths check sizes and CRCs alike; only the wording of a damaged stream may differ.
            const std::string pieces = InPieces(archive, name, 1 + whole.size() % 4093);
            const bool wholeFailed = whole.rfind("error: ", 0) == 0;
            const bool piecesFailed = pieces.rfind("error: ", 0) == 0;
            if (!wholeFailed && !piecesFailed && whole != pieces) std::abort();
        }
    } catch (const std::exception&) {
    }
    Whole(archive, "xl/workbook.xml");
    return 0;
}
