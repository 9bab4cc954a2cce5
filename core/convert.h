#pragma once
// The three entry points of the conversion core. The window and the command-line converter call
// only these. Errors are raised as Exception (or a descendant) carrying the user-facing message.
#include <string>

#include "core/records.h"

TPreviewData EmptyPreview();
TPreviewData LoadPreviewData(const std::string& inputPath, const TConvertOptions& options, int32_t maxRows);
void ConvertFile(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options);

// Writes the contacts read from a vCard file as a table: XLSX when options.VcfToXlsx is set, else a
// ';'-separated CSV file. A table without rows raises "В VCF не найдено контактов".
void WriteContactTable(const TTableData& table, const std::string& outputPath, const TConvertOptions& options);
