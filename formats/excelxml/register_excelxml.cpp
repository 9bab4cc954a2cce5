#include "formats/excelxml/register_excelxml.h"

#include "formats/excelxml/excelxml_reader.h"
#include "workbook/spread_registry.h"

void RegisterExcelXmlFormats() {
    RegisterSpreadFormat(sfidExcelXML, SpreadReaderClass<TsSpreadExcelXMLReader>(), "Excel XP/2003 XML", "ExcelXML",
                         {".xml"});
}
