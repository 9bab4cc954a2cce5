#include "formats/register_formats.h"

#include <mutex>

#include "formats/xls/biff_formats.h"
#include "formats/xlsx/register_xlsx.h"

void RegisterSpreadFormats() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Registration order is the registry's candidate order: the three BIFF versions, then XLSX.
        RegisterBiffFormats();
        RegisterXlsxFormats();
    });
}
