#pragma once
// Tables backed by a workbook: loading one sheet of an XLS/XLSX file, writing a table as XLSX.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

#include "core/records.h"
#include "core/text_file.h"
#include "workbook/cells.h"
#include "base/file_bytes.h"

class TJobStage;
class TsWorkbook;
class TsWorksheet;

// One sheet of a workbook file read as a table: the header texts and the data rows, each row
// rendered on demand from the cells (no copy of the whole table is made).
class TWorkbookTable {
public:
    // Reads the file and chooses the sheet; raises the workbook's errors. With keptRows set, only
    // the cells of the sheets' first keptRows rows are stored (an XLSX or XLS sheet is read little
    // further, so its columns come from the rows read); LeftRowsOut then tells whether rows were
    // left out. Without it, an XLSX sheet's rows are read in batches as they are handed out (the
    // headers come from a first batch); a fault found in a later batch is raised by ForEachRow,
    // with the message reading the file would have given.
    TWorkbookTable(const std::string& path, const TConvertOptions& options, uint32_t keptRows = UINT32_MAX);
    ~TWorkbookTable();
    TWorkbookTable(const TWorkbookTable&) = delete;
    TWorkbookTable& operator=(const TWorkbookTable&) = delete;

    const TStringArray& SheetNames() const { return FSheetNames; }
    // The header row (or "Column N" names), one per column of the sheet.
    const TStringArray& Headers() const { return FHeaders; }
    bool LeftRowsOut() const;
    // What the read could not take as it stood (cells that did not parse and the like), one line each.
    const TStringArray& ReadWarnings() const;
    // Date cells of these columns are handed out as yyyy-mm-dd instead of their formatted text (the
    // vCard writer's birthdays: a format such as d/m/y loses the century).
    void SetIsoDateColumns(const std::vector<int64_t>& columns);

    // Calls visit(row) for every data row that is not blank, in order; row holds one trimmed text
    // per column and is valid only during the call. Stops early when visit returns false.
    template <class F>
    void ForEachRow(F&& visit) {
        std::vector<std::string_view> row;
        while (NextRow(row))
            if (!visit(static_cast<const std::vector<std::string_view>&>(row))) break;
    }

private:
    bool NextRow(std::vector<std::string_view>& row);

    // The file's bytes, which a workbook read in batches reads on from.
    std::unique_ptr<TMappedFile> FMapped;
    TFileBytes FBytes;
    std::shared_ptr<TsWorkbook> FWorkbook;
    // Reading the file is the first part of a job, going through the rows the rest.
    std::unique_ptr<TJobStage> FRowsStage;
    TsWorksheet* FSheet = nullptr;
    size_t FCellCount = 0, FCellsVisited = 0, FRowsVisited = 0;
    TStringArray FSheetNames;
    TStringArray FHeaders;
    TsCells::const_iterator FNext{nullptr, 0, 0};  // the first cell not yet visited
    TsCells::const_iterator FEnd{nullptr, 0, 0};
    size_t FColumns = 0;
    std::vector<std::string> FRendered;  // texts of non-text cells of the current row
    std::vector<bool> FIsoDate;          // per column: date cells as yyyy-mm-dd
    // Texts of number and date cells by kind, format and value: columns such as birthdays repeat
    // values, and rendering a number format is the costly part of a row. An open-addressing table
    // (one probe is mostly one cache line); it starts afresh when it gets large, so a column of
    // distinct numbers does not make it grow without end.
    struct TNumberSlot {
        uint64_t Bits = 0;
        int32_t FormatIndex = 0;
        uint8_t Kind = 0;       // 0: the slot is free (numbers and dates have kinds above 0)
        std::string_view Text;  // held by FNumberTextStore
    };
    std::string_view NumberText(const TCell& cell);
    std::vector<TNumberSlot> FNumberSlots;
    std::deque<std::string> FNumberTextStore;  // never moves its strings
};

// Loads the sheet options.SheetIndex of the workbook; SheetNames lists every sheet of the file.
// maxRows > 0 limits the number of data rows kept (the header row not counted).
TTableData LoadWorkbookTable(const std::string& path, const TConvertOptions& options, int32_t maxRows);
