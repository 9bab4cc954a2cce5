#include "workbook/sheet_rows.h"

#include "workbook/worksheet.h"

uint64_t TsStoredRows::CellCount() const { return FSheet.GetCellCount(); }

uint32_t TsStoredRows::LastColIndex() const { return FSheet.GetLastColIndex(false); }
