#pragma once
// A whole table written as XLSX the way a conversion writes its rows (TXlsxTableFile), for tests
// that have the table at hand.
#include <string>

#include "core/records.h"
#include "core/tables/xlsx_table_file.h"

inline TStringArray WriteXlsxFile(const TTableData& table, const std::string& path) {
    TXlsxTableFile file(path, table.Headers, table.Rows.size());
    for (const TStringArray& row : table.Rows) file.Row(row);
    return file.Finish();
}
