// Fuzz target: the BIFF5 reader on an arbitrary workbook stream (the content of the compound
// document's stream), then every cell of every sheet rendered as text.
#include "formats/xls/biff5_reader.h"
#include "fuzz/biff_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzBiffStream<TsSpreadBIFF5Reader>(data, size);
}
