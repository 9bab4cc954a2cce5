#pragma once
// A worksheet's cell texts as one string, for tests that compare what a reader read: rows from the
// first to the last, separated by '/', cells by '|', each as the converter shows it (line breaks
// as "\n" in the text).
#include <string>

#include "workbook/worksheet.h"

inline std::string SheetGrid(TsWorksheet& ws) {
    std::string out;
    if (ws.GetCellCount() == 0) return out;
    const uint32_t lastRow = ws.GetLastOccupiedRowIndex(), lastCol = ws.GetLastOccupiedColIndex();
    for (uint32_t r = 0; r <= lastRow; ++r) {
        if (r > 0) out += '/';
        for (uint32_t c = 0; c <= lastCol; ++c) {
            if (c > 0) out += '|';
            for (char ch : ws.ReadAsText(r, c)) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        }
    }
    return out;
}
