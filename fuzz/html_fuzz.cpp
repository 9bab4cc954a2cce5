// Arbitrary bytes through the HTML table reader (see markup_fuzz_common.h).
#include "formats/html/html_reader.h"
#include "fuzz/markup_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzMarkupReader(data, size, sfidHTML, &TsSpreadHTMLReader::CheckFileFormat);
}
