#include "core/workbook_table.h"

#include "workbook/errors.h"

// Workbook input and output are not wired in yet; both say so plainly.
TTableData LoadWorkbookTable(const std::string&, const TConvertOptions&, int32_t) {
    throw Exception("XLS/XLSX support is not available yet");
}

void WriteXlsxFile(const TTableData&, const std::string&) {
    throw Exception("XLS/XLSX support is not available yet");
}
