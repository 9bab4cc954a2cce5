// Fuzz target: the compound document reader, and the BIFF8 reader over it, on arbitrary bytes.
// Every input must end in a result or in one of the readers' exceptions: no crash, hang or
// out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "formats/xls/ole_storage.h"
#include "formats/register_formats.h"
#include "formats/xls/ole_virtual_layer.h"
#include "workbook/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TMemorySource source(bytes);
    try {
        TVirtualLayer_OLE layer(source);
        if (layer.Initialize()) {
            // Open the streams the XLS readers look for and read each to the end.
            for (const char* path : {"/Workbook", "/Book"}) {
                layer.FileExists(path);
                try {
                    if (auto stream = layer.CreateStream(path)) {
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
    // The BIFF8 reader over the same bytes: the workbook stream is read in place from the file's
    // pieces, records crossing piece boundaries included.
    RegisterSpreadFormats();
    TsWorkbook wb;
    try {
        wb.ReadFromStream(bytes, sfidBIFF8);
    } catch (const std::exception&) {
    }
    return 0;
}
