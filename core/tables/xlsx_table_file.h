#pragma once
// A contact table written as an XLSX file while its rows come, so the table need never be whole in
// memory: one sheet "Contacts" holding the header row and a row per contact, as far as a sheet
// holds them. The output file is begun at once and replaces the target only when finished, so a
// failure or a cancelled job leaves nothing behind.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/output_file.h"
#include "core/named_contacts.h"
#include "core/records.h"

class TXlsxTableStream;

class TXlsxTableFile {
public:
    // rowCount: the contacts that will come. The file is XLSX whatever its name: the caller chose
    // the kind.
    TXlsxTableFile(const std::string& path, const TStringArray& headers, size_t rowCount);
    ~TXlsxTableFile();
    TXlsxTableFile(const TXlsxTableFile&) = delete;
    TXlsxTableFile& operator=(const TXlsxTableFile&) = delete;

    // The next contact, one text per header; contacts past what the sheet holds are only counted,
    // values in columns past it are left out.
    void Row(const TStringArray& row);
    // Writes the file and puts it in place. Returns what was left out (rows, columns: how many, and
    // the first contacts by row and FN) and what else the writing cut or changed.
    TStringArray Finish();

private:
    std::unique_ptr<TOutputFile> FFile;
    std::unique_ptr<TXlsxTableStream> FStream;
    size_t FColumns = 0, FKeptColumns = 0;
    size_t FRowCount = 0, FKeptRows = 0, FRowsGiven = 0;
    size_t FTouched = 0;  // written contacts that had a value in a column left out
    TNamedContacts FTouchedNamed, FDroppedNamed;  // those contacts, and the contacts left out
    size_t FNameColumn;   // the FN column ("FN", or its title in the full layout); past the end for none
    std::vector<std::string_view> FCells;
};
