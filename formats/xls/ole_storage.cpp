#include "formats/xls/ole_storage.h"

#include <algorithm>

#include "formats/xls/ole_virtual_layer.h"
#include "formats/xls/stream_error.h"

void TOLEStorage::ReadOLEStream(const TByteSource& source, TOLEDocument& document,
                                const std::string& streamName) {
    document.Stream.clear();
    TVirtualLayer_OLE layer(source);
    layer.Initialize();
    std::unique_ptr<TVirtualLayer_Stream> stream = layer.CreateStream("/" + streamName);
    if (!stream) return;
    uint64_t size = stream->Size();
    // Every byte of a stream lies in the file, so a larger size can never be read in full.
    if (size > source.Size()) throw EStreamError(kStreamReadError);
    document.Stream.resize(static_cast<size_t>(size));
    size_t done = 0;
    constexpr size_t kBlock = 128 * 1024;
    while (done < size) {
        size_t want = std::min<size_t>(kBlock, static_cast<size_t>(size) - done);
        size_t got = stream->Read(document.Stream.data() + done, want);
        done += got;
        if (got < want) {
            document.Stream.clear();
            throw EStreamError(kStreamReadError);
        }
    }
}

std::vector<std::string_view> TOLEStorage::ReadOLEStreamPieces(const TMemorySource& source,
                                                               const std::string& streamName,
                                                               std::string& storage) {
    storage.clear();
    std::vector<std::string_view> pieces;
    {
        TVirtualLayer_OLE layer(source);
        layer.Initialize();
        std::unique_ptr<TVirtualLayer_Stream> stream = layer.CreateStream("/" + streamName);
        if (!stream) return pieces;
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        if (stream->FileRanges(ranges)) {
            for (const auto& [offset, length] : ranges)
                pieces.push_back(source.Data().substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
            return pieces;
        }
    }
    TOLEDocument document;
    ReadOLEStream(source, document, streamName);
    storage = std::move(document.Stream);
    if (!storage.empty()) pieces.emplace_back(storage);
    return pieces;
}
