#pragma once
// The workbook part: the sheets in order (name, relationship id, hidden flag), the date system and
// the active sheet.
#include <string>
#include <string_view>
#include <vector>

#include "workbook/serial_date.h"

class TXlsxPackage;

struct TXlsxSheetEntry {
    std::string Name;
    std::string RelId;
    bool Hidden = false;
};

struct TXlsxWorkbookPart {
    TDateMode DateMode = dm1900;
    int ActiveTab = -1;
    std::vector<TXlsxSheetEntry> Sheets;

    // Raises "Defective internal structure of xlsx file." when the part is missing.
    void Read(TXlsxPackage& package, std::string_view partName);
};
