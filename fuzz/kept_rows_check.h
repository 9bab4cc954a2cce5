#pragma once
// A preview reads a workbook keeping only the cells of its first rows. Whatever the bytes, that
// read must fail with the same message as a complete one, or give every sheet the same extents
// and the same cells in the kept rows.
#include <cstdlib>
#include <exception>
#include <string>

#include "workbook/workbook.h"
#include "workbook/worksheet.h"

// read(workbook) reads the bytes into the workbook; returns the message it failed with, or "".
template <class Read>
void CheckKeptRowsReadAlike(Read read) {
    TsWorkbook full, part;
    part.KeptRows = 1;
    const std::string fullError = read(full);
    const std::string partError = read(part);
    auto check = [](bool ok) {
        if (!ok) std::abort();
    };
    check(fullError == partError);
    check(full.GetWorksheetCount() == part.GetWorksheetCount());
    for (int i = 0; i < full.GetWorksheetCount(); ++i) {
        TsWorksheet* a = full.GetWorksheetByIndex(i);
        TsWorksheet* b = part.GetWorksheetByIndex(i);
        check(a->GetLastRowIndex(true) == b->GetLastRowIndex(true));
        check(a->GetLastColIndex(true) == b->GetLastColIndex(true));
        check(a->GetFirstRowIndex(true) == b->GetFirstRowIndex(true));
        check(a->GetFirstColIndex(true) == b->GetFirstColIndex(true));
        for (const TCell& cell : b->Cells()) check(cell.Row == 0);
        for (const TCell& cell : a->Cells()) {
            if (cell.Row != 0) break;
            std::string x, y;
            try {
                x = a->ReadAsText(&cell);
                y = b->ReadAsText(cell.Row, cell.Col);
            } catch (const std::exception&) {
                continue;
            }
            check(x == y);
        }
    }
}
