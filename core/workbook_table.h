#pragma once
// Tables backed by a workbook: loading one sheet of an XLS/XLSX file, writing a table as XLSX.
#include <cstdint>
#include <string>

#include "core/records.h"

// Loads the sheet options.SheetIndex of the workbook; SheetNames lists every sheet of the file.
// maxRows > 0 limits the number of data rows kept (the header row not counted).
TTableData LoadWorkbookTable(const std::string& path, const TConvertOptions& options, int32_t maxRows);

// Writes the table as an XLSX workbook with one sheet named "Contacts".
void WriteXlsxFile(const TTableData& table, const std::string& path);
