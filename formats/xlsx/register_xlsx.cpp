#include "formats/xlsx/register_xlsx.h"

#include "formats/xlsx/xlsx_reader.h"
#include "workbook/spread_registry.h"

void RegisterXlsxFormats() {
    RegisterSpreadFormat(sfidOOXML, SpreadReaderClass<TsSpreadOOXMLReader>(), "Excel 2007+ XML", "OOXML", {".xlsx"});
}
