#include "formats/ods/register_ods.h"

#include "formats/ods/ods_reader.h"
#include "workbook/spread_registry.h"

void RegisterOdsFormats() {
    RegisterSpreadFormat(sfidODS, SpreadReaderClass<TsSpreadOpenDocReader>(), "OpenDocument", "ODS", {".ods"});
}
