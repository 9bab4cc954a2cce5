#pragma once
// Workbook files in tests, read the way the converter reads them: the whole file's bytes, then the
// workbook's detection (or one format).
#include <string>

#include "base/file_bytes.h"
#include "workbook/workbook.h"

inline void ReadWorkbookFile(TsWorkbook& wb, const std::string& path) { wb.ReadFromStream(LoadFileBytes(path), path); }

inline void ReadWorkbookFile(TsWorkbook& wb, const std::string& path, TsSpreadFormatID format) {
    wb.ReadFromStream(LoadFileBytes(path), format);
}
