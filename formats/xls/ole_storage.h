#pragma once
// Extraction of one root-level stream of a compound document into memory.
#include <string>
#include <string_view>
#include <vector>

#include "formats/xls/byte_source.h"

struct TOLEDocument {
    std::string Stream;  // the destination, owned by the caller
};

class TOLEStorage {
public:
    // Copies the root-level stream `streamName` (found ignoring ASCII case) into `document.Stream`.
    // The destination is cleared first. A missing stream, or a source that is not a compound
    // document, leaves it empty without an error. A stream that delivers fewer bytes than its size
    // raises "Stream read error"; a damaged chain "Damaged stream"; an unsupported version
    // "OLE file version %d not supported.".
    static void ReadOLEStream(const TByteSource& source, TOLEDocument& document,
                              const std::string& streamName);

    // Like ReadOLEStream, for a source held in memory, without copying what need not be copied:
    // the result lists the pieces of `source` that make up the stream, in order. A stream that
    // cannot be mapped that way (a small stream) is copied into `storage`, which the one piece
    // then views. A missing stream gives no pieces.
    static std::vector<std::string_view> ReadOLEStreamPieces(const TMemorySource& source,
                                                             const std::string& streamName,
                                                             std::string& storage);
};
