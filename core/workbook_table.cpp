#include "core/workbook_table.h"

#include "core/output_file.h"
#include "core/text_file.h"
#include "formats/register_formats.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

TTableData LoadWorkbookTable(const std::string& path, const TConvertOptions& options, int32_t maxRows) {
    RegisterSpreadFormats();
    TTableData table;
    TsWorkbook workbook;
    workbook.ReadFromFile(path);

    const int count = workbook.GetWorksheetCount();
    for (int i = 0; i < count; ++i) table.SheetNames.push_back(workbook.GetWorksheetByIndex(i)->Name());
    if (count == 0) return table;

    int index = options.SheetIndex;
    if (index < 0 || index >= count) index = 0;
    TsWorksheet& sheet = *workbook.GetWorksheetByIndex(index);
    const uint32_t lastRow = sheet.GetLastRowIndex(false);
    const size_t columns = static_cast<size_t>(sheet.GetLastColIndex(false)) + 1;

    uint32_t firstDataRow = 0;
    table.Headers.assign(columns, std::string());
    if (options.FirstRowIsHeader) {
        for (size_t j = 0; j < columns; ++j)
            table.Headers[j] = std::string(TrimView(sheet.ReadAsText(0, static_cast<uint32_t>(j))));
        firstDataRow = 1;
    }
    FillHeaderNames(table.Headers, columns);

    TStringArray row(columns);
    for (uint64_t r = firstDataRow; r <= lastRow; ++r) {
        // Rows without any cell are blank: skip them without rendering every column.
        if (sheet.IsEmptyRow(static_cast<uint32_t>(r))) continue;
        for (size_t j = 0; j < columns; ++j)
            row[j] = std::string(TrimView(sheet.ReadAsText(static_cast<uint32_t>(r), static_cast<uint32_t>(j))));
        if (IsRowBlank(row)) continue;
        table.Rows.push_back(row);
        if (maxRows > 0 && table.Rows.size() >= static_cast<size_t>(maxRows)) break;
    }
    return table;
}

void WriteXlsxFile(const TTableData& table, const std::string& path) {
    RegisterSpreadFormats();
    // The writer is chosen by the extension (a name without ".xlsx" is refused here, before anything
    // is written); the whole package is built in memory and then replaces the file in one step.
    const TsSpreadFormatID format = TsWorkbook::GetWriteFormatFromFileName(path);
    TsWorkbook workbook;
    TsWorksheet* sheet = workbook.AddWorksheet("Contacts", false);
    const size_t columns = table.Headers.size();
    for (size_t j = 0; j < columns; ++j) sheet->WriteText(0, static_cast<uint32_t>(j), table.Headers[j]);
    for (size_t i = 0; i < table.Rows.size(); ++i)
        for (size_t j = 0; j < columns; ++j)
            sheet->WriteText(static_cast<uint32_t>(i + 1), static_cast<uint32_t>(j), GetCell(table.Rows[i], static_cast<int64_t>(j)));
    std::string package;
    workbook.WriteToStream(package, format);
    WriteFileAtomically(path, package);
}
