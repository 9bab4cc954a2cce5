#pragma once
// Workbook files in tests, read and written the way the converter does: the whole file's bytes,
// then the workbook's detection (or one format); a package built in memory, then saved.
#include <fstream>
#include <string>

#include "base/file_bytes.h"
#include "workbook/workbook.h"

inline void ReadWorkbookFile(TsWorkbook& wb, const std::string& path) { wb.ReadFromStream(LoadFileBytes(path), path); }

inline void ReadWorkbookFile(TsWorkbook& wb, const std::string& path, TsSpreadFormatID format) {
    wb.ReadFromStream(LoadFileBytes(path), format);
}

// The writer is chosen by the file name's extension.
inline void WriteWorkbookFile(TsWorkbook& wb, const std::string& path) {
    std::string bytes;
    wb.WriteToStream(bytes, TsWorkbook::GetWriteFormatFromFileName(path));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
