// Fuzz target: a workbook stream that may carry FILEPASS, read by the BIFF8 reader (first byte
// even) or the BIFF5 reader (odd), then every cell rendered as text. The seeds are streams
// encrypted with the default password, so that mutations reach the decrypted records.
#include "formats/xls/biff5_reader.h"
#include "formats/xls/biff8_reader.h"
#include "fuzz/biff_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) return FuzzBiffStream<TsSpreadBIFF5Reader>(data + 1, size - 1);
    return FuzzBiffStream<TsSpreadBIFF8Reader>(data + 1, size - 1);
}
