#include "formats/register_formats.h"

#include <mutex>

#include "formats/excelxml/register_excelxml.h"
#include "formats/html/register_html.h"
#include "formats/ods/register_ods.h"
#include "formats/xls/biff_formats.h"
#include "formats/xlsx/register_xlsx.h"

void RegisterSpreadFormats() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The registry sorts its entries into the fixed candidate order, whatever the order of these calls.
        RegisterBiffFormats();
        RegisterXlsxFormats();
        RegisterExcelXmlFormats();
        RegisterOdsFormats();
        RegisterHtmlFormats();
    });
}
