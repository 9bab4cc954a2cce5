// Fuzz target: the compound document reader on arbitrary bytes. Every input must end in a result or
// in one of the reader's exceptions: no crash, hang or out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "formats/xls/ole_storage.h"
#include "formats/xls/ole_virtual_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TMemorySource source(bytes);
    try {
        TVirtualLayer_OLE layer(source);
        if (layer.Initialize()) {
            layer.FileExists("/Workbook");
            layer.FileExists("/Book");
            // Open every entry by name and read it to the end.
            for (const auto& entry : layer.Directory()) {
                try {
                    if (auto stream = layer.CreateStream("/" + entry.Name)) {
                        char buffer[4096];
                        while (stream->Read(buffer, sizeof buffer) > 0) {
                        }
                    }
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
    }
    try {
        TOLEDocument document;
        TOLEStorage::ReadOLEStream(source, document, "Workbook");
    } catch (const std::exception&) {
    }
    return 0;
}
