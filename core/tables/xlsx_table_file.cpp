#include "core/tables/xlsx_table_file.h"

#include <algorithm>

#include "contacts/vocabulary.h"
#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_table_stream.h"

TXlsxTableFile::TXlsxTableFile(const std::string& path, const TStringArray& headers, size_t rowCount)
    : FColumns(headers.size()), FRowCount(rowCount), FNameColumn(headers.size()) {
    for (size_t j = 0; j < headers.size() && FNameColumn == headers.size(); ++j)
        if (headers[j] == "FN" || headers[j] == PropertyTitle("FN")) FNameColumn = j;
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
    const int64_t number = static_cast<int64_t>(++FRowsGiven);
    const std::string_view name = FNameColumn < row.size() ? std::string_view(row[FNameColumn]) : std::string_view();
    if (FRowsGiven > FKeptRows) {
        FDroppedNamed.Add(number, name);
        return;
    }
    const size_t kept = std::min(row.size(), FKeptColumns);
    FCells.assign(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(kept));
    FStream->AddRow(FCells);
    for (size_t j = FKeptColumns; j < row.size() && j < FColumns; ++j)
        if (!row[j].empty()) {
            ++FTouched;
            FTouchedNamed.Add(number, name);
            break;
        }
}

TStringArray TXlsxTableFile::Finish() {
    FStream->Finish([this](std::string_view bytes) { FFile->Write(bytes); });
    FFile->Commit();

    TStringArray warnings;
    if (FKeptRows < FRowCount)
        warnings.push_back("Не записано контактов: " + std::to_string(FRowCount - FKeptRows) + FDroppedNamed.Text() +
                           " — лист XLSX вмещает не больше " + std::to_string(kXlsxMaxRows) +
                           " строк. Сохраните результат в CSV, чтобы записать все контакты");
    if (FKeptColumns < FColumns)
        warnings.push_back("Не записано столбцов: " + std::to_string(FColumns - FKeptColumns) +
                           " — лист XLSX вмещает не больше " + std::to_string(kXlsxMaxCols) +
                           " столбцов; контактов, потерявших значения: " + std::to_string(FTouched) + FTouchedNamed.Text() +
                           ". Сохраните результат в CSV, чтобы записать все данные");
    const std::vector<std::string>& log = FStream->Warnings();
    warnings.insert(warnings.end(), log.begin(), log.end());
    return warnings;
}
