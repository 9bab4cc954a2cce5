#include "core/tables/workbook_table.h"

#include <algorithm>
#include <cstring>

#include "core/csv/table_start.h"
#include "core/text_file.h"
#include "formats/register_formats.h"
#include "workbook/calendar.h"
#include "base/file_bytes.h"
#include "base/errors.h"
#include "base/job_progress.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

size_t NumberSlotHash(uint64_t bits, int32_t formatIndex) {
    // The values are mostly whole numbers, whose low bits are all zero: every bit is mixed into all.
    uint64_t h = bits ^ (static_cast<uint64_t>(static_cast<uint32_t>(formatIndex)) * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

// The share of a job (in thousandths) that reading the workbook takes; going through its rows
// (writing the output) is the rest.
constexpr int kReadShare = 500;

// Every load reads the file afresh: the core keeps nothing between calls.
// Only the chosen sheet's cells are read: a damaged or huge other sheet costs nothing.
// The file is mapped, not read: a preview looks at its directory and the start of two parts only.
// The bytes stay with the caller (mapped or bytes), as the workbook may read on from them.
std::shared_ptr<TsWorkbook> OpenWorkbook(const std::string& path, uint32_t keptRows, int sheetIndex,
                                         std::unique_ptr<TMappedFile>& mapped, TFileBytes& bytes) {
    RegisterSpreadFormats();
    const TJobStage reading(0, kReadShare);
    std::string_view data;
    try {
        mapped = std::make_unique<TMappedFile>(path);
        data = mapped->View();
    } catch (const Exception&) {
        // A file that cannot be opened gets the workbook's own message.
        bytes = LoadFileBytes(path);
        data = bytes.View();
    }
    // Only the chosen sheet's rows are read, as far as the table asks for them: a whole sheet's rows
    // come batch by batch where they can, so that only the rows being handed out are held.
    TsReadRequest request;
    request.Sheet = sheetIndex < 0 ? 0 : sheetIndex;
    request.FirstRows = keptRows;
    request.MappedBytes = mapped != nullptr && mapped->Mapped();
    auto workbook = std::make_shared<TsWorkbook>();
    workbook->ReadFromStream(data, path, request);
    return workbook;
}

}  // namespace

TWorkbookTable::TWorkbookTable(const std::string& path, const TConvertOptions& options, uint32_t keptRows)
    : FWorkbook(OpenWorkbook(path, keptRows, options.SheetIndex, FMapped, FBytes)),
      FRowsStage(std::make_unique<TJobStage>(kReadShare, 1000)) {
    const int count = FWorkbook->GetWorksheetCount();
    for (int i = 0; i < count; ++i) FSheetNames.push_back(FWorkbook->GetWorksheetByIndex(i)->Name());
    if (count == 0) return;

    int index = options.SheetIndex;
    if (index < 0 || index >= count) index = 0;
    FSheet = FWorkbook->GetWorksheetByIndex(index);
    // What the whole sheet holds is known before its rows are read (the chosen sheet is the one read).
    const TsSheetRows& rows = *FWorkbook->SheetRows();
    FColumns = static_cast<size_t>(rows.LastColIndex()) + 1;
    FCellCount = rows.CellCount();
    FWorkbook->ReadMoreRows(false);
    FRendered.resize(FColumns);

    // Rows above the table (a report heading, notes) are left out: the first rows holding text are
    // looked at, and the table starts at its header row (FindHeaderRecord). Rows are read on until
    // those rows are all there.
    TStringMatrix records;
    std::vector<uint32_t> rowNumbers;
    for (;;) {
        FNext = FSheet->Cells().begin();
        FEnd = FSheet->Cells().end();
        records.clear();
        rowNumbers.clear();
        for (auto cell = FNext; cell != FEnd && records.size() <= kTableStartSearch; ++cell) {
            const std::string value = FSheet->ReadAsText(&*cell);
            const std::string_view text = TrimView(value);
            if (rowNumbers.empty() || rowNumbers.back() != cell->Row) {
                if (!records.empty() && records.back().empty()) {
                    records.pop_back();   // a row of blank cells is no record
                    rowNumbers.pop_back();
                }
                records.emplace_back();
                rowNumbers.push_back(cell->Row);
            }
            if (!text.empty()) records.back().emplace_back(text);
        }
        if (records.size() > kTableStartSearch || !FWorkbook->ReadMoreRows(false)) break;
    }
    if (!records.empty() && records.back().empty()) {
        records.pop_back();
        rowNumbers.pop_back();
    }
    // Blank rows above the table are skipped as well.
    const uint32_t headerRow = rowNumbers.empty() ? 0 : rowNumbers[LeadingNonTableRecords(records)];
    while (FNext != FEnd && FNext->Row < headerRow) ++FNext;

    FHeaders.assign(FColumns, std::string());
    if (options.FirstRowIsHeader) {
        while (FNext != FEnd && FNext->Row == headerRow) {
            const TCell& cell = *FNext;
            FHeaders[cell.Col] = std::string(TrimView(FSheet->ReadAsText(&cell)));
            ++FNext;
        }
    }
    NameColumns(FHeaders, FColumns);
}

TWorkbookTable::~TWorkbookTable() = default;

void TWorkbookTable::SetIsoDateColumns(const std::vector<int64_t>& columns) {
    FIsoDate.assign(FColumns, false);
    for (int64_t column : columns)
        if (column >= 0 && static_cast<uint64_t>(column) < FColumns) FIsoDate[static_cast<size_t>(column)] = true;
}

namespace {

// A date-time inside years 1..9999 (the caller checks) as yyyy-mm-dd.
std::string IsoDateText(double dateTime) {
    TDateParts parts;
    DecodeDateParts(dateTime, parts);
    char text[10];
    const int fields[3] = {parts.Year, parts.Month, parts.Day};
    const int widths[3] = {4, 2, 2};
    char* p = text;
    for (int f = 0; f < 3; ++f) {
        if (f > 0) *p++ = '-';
        for (int i = widths[f] - 1, value = fields[f]; i >= 0; --i, value /= 10) p[i] = static_cast<char>('0' + value % 10);
        p += widths[f];
    }
    return std::string(text, sizeof text);
}

}  // namespace

bool TWorkbookTable::LeftRowsOut() const { return FSheet != nullptr && FSheet->HasLeftOutCells(); }

const TStringArray& TWorkbookTable::ReadWarnings() const { return FWorkbook->ErrorLog(); }

std::string_view TWorkbookTable::NumberText(const TCell& cell) {
    if (FNumberSlots.empty()) {
        FNumberSlots.assign(1024, TNumberSlot());
    } else if (FNumberTextStore.size() * 2 >= FNumberSlots.size()) {
        // Half full: twice the slots, every text in its new place.
        std::vector<TNumberSlot> old(FNumberSlots.size() * 2);
        old.swap(FNumberSlots);
        const size_t mask = FNumberSlots.size() - 1;
        for (const TNumberSlot& slot : old) {
            if (slot.Kind == 0) continue;
            size_t i = NumberSlotHash(slot.Bits, slot.FormatIndex) & mask;
            while (FNumberSlots[i].Kind != 0) i = (i + 1) & mask;
            FNumberSlots[i] = slot;
        }
    }
    uint64_t bits;
    std::memcpy(&bits, &cell.NumberValue, sizeof bits);
    const size_t mask = FNumberSlots.size() - 1;
    for (size_t i = NumberSlotHash(bits, cell.FormatIndex) & mask;; i = (i + 1) & mask) {
        TNumberSlot& slot = FNumberSlots[i];
        if (slot.Kind == 0) {
            FNumberTextStore.push_back(FSheet->ReadAsText(&cell));
            slot = TNumberSlot{bits, cell.FormatIndex, cell.ContentKind, FNumberTextStore.back()};
            return slot.Text;
        }
        if (slot.Bits == bits && slot.FormatIndex == cell.FormatIndex && slot.Kind == cell.ContentKind)
            return slot.Text;
    }
}

bool TWorkbookTable::NextRow(std::vector<std::string_view>& row) {
    // Only rows holding cells are visited; a row whose texts are all blank is skipped.
    // Between rows (no text of the row handed out is in use) a large table of number texts starts afresh.
    if (FNumberTextStore.size() >= (1u << 16)) {
        FNumberSlots.clear();
        FNumberTextStore.clear();
    }
    for (;;) {
        while (FNext != FEnd) {
            const uint32_t r = FNext->Row;
            if ((++FRowsVisited & 4095) == 0) JobAdvance(FCellsVisited, FCellCount);
            row.assign(FColumns, std::string_view());
            bool blank = true;
            for (; FNext != FEnd && FNext->Row == r; ++FNext) {
                ++FCellsVisited;
                const TCell& cell = *FNext;
                std::string_view text;
                if (cell.ContentKind == ckText) {
                    text = cell.TextValue();
                } else if (cell.ContentKind == ckDateTime && cell.Col < FIsoDate.size() && FIsoDate[cell.Col] &&
                           cell.DateTimeValue >= 1 && cell.DateTimeValue < 2958466) {   // up to 9999-12-31
                    FRendered[cell.Col] = IsoDateText(cell.DateTimeValue);
                    text = FRendered[cell.Col];
                } else if ((cell.ContentKind == ckNumber || cell.ContentKind == ckDateTime) && !(cell.Flags & cflHyperlink)) {
                    // The text depends on nothing else (a hyperlink only counts for an empty text).
                    text = NumberText(cell);
                } else {
                    FRendered[cell.Col] = FSheet->ReadAsText(&cell);
                    text = FRendered[cell.Col];
                }
                text = TrimView(text);
                row[cell.Col] = text;
                if (!text.empty()) blank = false;
            }
            if (!blank) return true;
        }
        // The sheet goes on with its next rows, in place of those handed out.
        if (!FWorkbook->ReadMoreRows(true)) return false;
        FNext = FSheet->Cells().begin();
        FEnd = FSheet->Cells().end();
    }
}

namespace {

TTableData CollectRows(TWorkbookTable& source, int32_t maxRows) {
    TTableData table;
    table.SheetNames = source.SheetNames();
    if (table.SheetNames.empty()) return table;
    table.Headers = source.Headers();
    source.ForEachRow([&](const std::vector<std::string_view>& row) {
        table.Rows.emplace_back(row.begin(), row.end());
        return !(maxRows > 0 && table.Rows.size() >= static_cast<size_t>(maxRows));
    });
    table.Warnings = source.ReadWarnings();
    return table;
}

// Rows beyond the limit that a limited load keeps anyway, for blank rows among the first ones.
constexpr uint32_t kSpareRows = 64;

}  // namespace

TTableData LoadWorkbookTable(const std::string& path, const TConvertOptions& options, int32_t maxRows) {
    if (maxRows > 0 && static_cast<uint32_t>(maxRows) < UINT32_MAX - kSpareRows - 1) {
        // A preview stores only the first rows of a sheet, and an XLSX or XLS sheet is read little
        // further (its columns are those of the rows read). Should the kept rows hold too few
        // non-blank ones while later rows were left out, the sheet is read again in full.
        TWorkbookTable source(path, options, static_cast<uint32_t>(maxRows) + 1 + kSpareRows);
        TTableData table = CollectRows(source, maxRows);
        if (table.Rows.size() >= static_cast<size_t>(maxRows) || !source.LeftRowsOut()) return table;
    }
    TWorkbookTable source(path, options);
    return CollectRows(source, maxRows);
}
