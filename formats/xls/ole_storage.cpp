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
