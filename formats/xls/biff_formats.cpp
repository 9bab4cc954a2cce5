/*
 * Adds one registry entry for each BIFF version, tying its format id to a reader class, two names
 * and the .xls extension; the five entries share that extension, so it alone does not tell them
 * apart.
 */
#include "formats/xls/biff_formats.h"

#include "formats/xls/biff2_reader.h"
#include "formats/xls/biff34_reader.h"
#include "formats/xls/biff5_reader.h"
#include "formats/xls/biff8_reader.h"
#include "workbook/spread_registry.h"

void RegisterBiffFormats() {
    RegisterSpreadFormat(sfidBIFF2, SpreadReaderClass<TsSpreadBIFF2Reader>(), "Excel 2.1", "BIFF2", {".xls"});
    RegisterSpreadFormat(sfidBIFF3, SpreadReaderClass<TsSpreadBIFF3Reader>(), "Excel 3.0", "BIFF3", {".xls"});
    RegisterSpreadFormat(sfidBIFF4, SpreadReaderClass<TsSpreadBIFF4Reader>(), "Excel 4.0", "BIFF4", {".xls"});
    RegisterSpreadFormat(sfidBIFF5, SpreadReaderClass<TsSpreadBIFF5Reader>(), "Excel 5", "BIFF5", {".xls"});
    RegisterSpreadFormat(sfidBIFF8, SpreadReaderClass<TsSpreadBIFF8Reader>(), "Excel 97-2003", "BIFF8",
                         {".xls"});
}
