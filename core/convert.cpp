#include "core/convert.h"

#include "core/csv.h"
#include "core/text_file.h"
#include "core/vcf_reader.h"
#include "core/vcf_writer.h"
#include "core/workbook_table.h"
#include "workbook/errors.h"
#include "workbook/spread_registry.h"

namespace {

bool IsTableExtension(const std::string& ext) { return ext == ".csv" || ext == ".xls" || ext == ".xlsx"; }

}  // namespace

TPreviewData EmptyPreview() { return TPreviewData{}; }

TPreviewData LoadPreviewData(const std::string& inputPath, const TConvertOptions& options, int32_t maxRows) {
    TPreviewData preview = EmptyPreview();
    const std::string ext = LowerCaseExtension(inputPath);
    TTableData table;
    if (ext == ".csv")
        table = LoadCsvTable(inputPath, options, maxRows);
    else if (ext == ".xls" || ext == ".xlsx")
        table = LoadWorkbookTable(inputPath, options, maxRows);
    else if (ext == ".vcf")
        table = LoadVcfTable(inputPath, maxRows);
    else
        return preview;
    preview.Headers = std::move(table.Headers);
    preview.Rows = std::move(table.Rows);
    preview.SheetNames = std::move(table.SheetNames);
    return preview;
}

void WriteContactTable(const TTableData& table, const std::string& outputPath, const TConvertOptions& options) {
    if (table.Rows.empty()) throw Exception("В VCF не найдено контактов");
    if (options.VcfToXlsx)
        WriteXlsxFile(table, outputPath);
    else
        WriteCsvFile(table, outputPath, ';');
}

void ConvertFile(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options) {
    const std::string ext = LowerCaseExtension(inputPath);
    if (IsTableExtension(ext)) {
        WriteVcfFile(inputPath, outputPath, options);
        return;
    }
    if (ext == ".vcf") {
        WriteContactTable(ReadVcfTable(inputPath), outputPath, options);
        return;
    }
    throw Exception("Поддерживаются только CSV, XLS, XLSX и VCF");
}
