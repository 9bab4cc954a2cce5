#include "formats/register_formats.h"

#include <mutex>

#include "formats/xls/biff_formats.h"
#include "formats/xlsx/register_xlsx.h"

void RegisterSpreadFormats() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The XLSX and BIFF readers add themselves here as they arrive.
        RegisterBiffFormats();
        RegisterXlsxFormats();
    });
}
