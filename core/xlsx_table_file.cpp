#include "core/xlsx_table_file.h"

#include <algorithm>

#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_table_stream.h"
#include "workbook/errors.h"
#include "workbook/spread_registry.h"

TXlsxTableFile::TXlsxTableFile(const std::string& path, const TStringArray& headers, size_t rowCount)
    : FColumns(headers.size()), FRowCount(rowCount) {
    // Only a name with the XLSX extension (in any case) is written as XLSX.
    const std::string extension = LowerCaseExtension(path);
    if (extension != ".xlsx")
        throw EWorkbookWriteError("Attempting to save a spreadsheet by extension, but the extension " + extension +
                                  " is not valid.");
    // The sheet holds what fits: the header row and as many contacts and columns as the format
    // allows. Contacts are never cut in part by rows; columns past the limit lose their values.
    FKeptColumns = std::min<size_t>(FColumns, kXlsxMaxCols);
    FKeptRows = std::min<size_t>(rowCount, kXlsxMaxRows - 1);
    FStream = std::make_unique<TXlsxTableStream>("Contacts", static_cast<uint32_t>(FKeptColumns),
                                                 static_cast<uint32_t>(FKeptRows + 1));
    FFile = std::make_unique<TOutputFile>(path);
    FCells.reserve(FKeptColumns);
    FCells.assign(headers.begin(), headers.begin() + static_cast<std::ptrdiff_t>(FKeptColumns));
    FStream->AddRow(FCells);
}

TXlsxTableFile::~TXlsxTableFile() = default;

void TXlsxTableFile::Row(const TStringArray& row) {
    if (FRowsGiven++ >= FKeptRows) return;
    const size_t kept = std::min(row.size(), FKeptColumns);
    FCells.assign(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(kept));
    FStream->AddRow(FCells);
    for (size_t j = FKeptColumns; j < row.size() && j < FColumns; ++j)
        if (!row[j].empty()) {
            ++FTouched;
            break;
        }
}

TStringArray TXlsxTableFile::Finish() {
    FStream->Finish([this](std::string_view bytes) { FFile->Write(bytes); });
    FFile->Commit();

    TStringArray warnings;
    if (FKeptRows < FRowCount)
        warnings.push_back("Не записано контактов: " + std::to_string(FRowCount - FKeptRows) +
                           " — лист XLSX вмещает не больше " + std::to_string(kXlsxMaxRows) +
                           " строк. Сохраните результат в CSV, чтобы записать все контакты");
    if (FKeptColumns < FColumns)
        warnings.push_back("Не записано столбцов: " + std::to_string(FColumns - FKeptColumns) +
                           " — лист XLSX вмещает не больше " + std::to_string(kXlsxMaxCols) +
                           " столбцов; контактов, потерявших значения: " + std::to_string(FTouched) +
                           ". Сохраните результат в CSV, чтобы записать все данные");
    const std::vector<std::string>& log = FStream->Warnings();
    warnings.insert(warnings.end(), log.begin(), log.end());
    return warnings;
}
