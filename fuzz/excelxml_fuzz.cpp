// Arbitrary bytes through the Excel 2003 XML reader (see markup_fuzz_common.h).
#include "formats/excelxml/excelxml_reader.h"
#include "fuzz/markup_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzMarkupReader(data, size, sfidExcelXML, &TsSpreadExcelXMLReader::CheckFileFormat);
}
