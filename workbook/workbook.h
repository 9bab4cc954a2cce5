#pragma once
// The workbook: an ordered list of worksheets plus the shared lists cells point into (cell formats,
// number formats, fonts), the fixed format settings, an error log and file reading through the
// format registry (spread_registry.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/cell.h"
#include "workbook/cell_format.h"
#include "workbook/font.h"
#include "workbook/format_settings.h"
#include "workbook/numformat.h"
#include "workbook/numformat_list.h"
#include "workbook/sheet_rows.h"
#include "workbook/spread_registry.h"
#include "workbook/units.h"
#include "workbook/worksheet.h"

// What a read is asked for: which sheet's cells, how far into them, and what the bytes are.
struct TsReadRequest {
    // The worksheet whose cells are read (the first one when the file has fewer worksheets); the
    // others get their names and nothing else. Its rows are then handed out by the workbook's
    // SheetRows. -1 reads every sheet's cells at once.
    int32_t Sheet = -1;
    // Worksheets keep the cells of rows 0 to FirstRows - 1 only; the cells of later rows still
    // count for the sheets' extents but are not stored (a preview needs only the first rows of a
    // large sheet), and readers read little further. UNASSIGNED_INDEX keeps every row.
    uint32_t FirstRows = UNASSIGNED_INDEX;
    // The bytes read are a read-only file mapping: readers may give the pages they have read past
    // back to the system (they stay in the page cache). Never set for bytes in the process's memory.
    bool MappedBytes = false;
};

class TsWorkbook {
public:
    TsWorkbook();
    ~TsWorkbook();
    TsWorkbook(const TsWorkbook&) = delete;
    TsWorkbook& operator=(const TsWorkbook&) = delete;

    // Fixed settings (decimal ".", thousands ",", date separator "-", ...); never the user's locale.
    TFormatSettings FormatSettings;
    TsSizeUnits Units = suMillimeters;  // unit of column widths and row heights
    TsSpreadFormatID FormatID() const { return FFormatID; }

    // --- Worksheets ---
    int GetWorksheetCount() const { return static_cast<int>(FWorksheets.size()); }
    TsWorksheet* GetWorksheetByIndex(int index) const;  // nullptr outside the list
    // First worksheet whose name equals `name` ignoring case (UTF-8 aware), or nullptr.
    TsWorksheet* GetWorksheetByName(std::string_view name) const;
    int GetWorksheetIndex(const TsWorksheet* sheet) const;  // -1 when absent
    int GetWorksheetIndex(std::string_view name) const;     // ASCII case ignored; -1 when absent
    TsWorksheet* GetActiveWorksheet() const { return FActiveWorksheet; }
    // Raises EWorkbookError "Duplicate worksheet "%s"." or ""%s" is not a valid worksheet name.".
    TsWorksheet* AddWorksheet(const std::string& name, bool replaceDuplicateName = false);
    // Checks a name; with replaceDuplicateName a taken name gets the first free counter appended.
    bool ValidWorksheetName(std::string& name, bool replaceDuplicateName = false) const;
    void RemoveAllWorksheets();
    void SelectWorksheet(TsWorksheet* sheet);

    // --- Cell formats ---
    int AddCellFormat(const TsCellFormat& format) { return FCellFormatList.Add(format); }
    TsCellFormat GetCellFormat(int index) const { return *GetPointerToCellFormat(index); }
    // The stored format; an index outside the list gives the default format (entry 0).
    const TsCellFormat* GetPointerToCellFormat(int index) const;
    int GetNumCellFormats() const { return FCellFormatList.Count(); }
    void RemoveAllCellFormats(bool keepDefault);
    const TsCellFormatList& CellFormatList() const { return FCellFormatList; }

    // --- Number formats ---
    int AddNumberFormat(const std::string& formatString);  // "" gives -1
    const TsNumFormatParams* GetNumberFormat(int index) const;  // nullptr outside the list
    int GetNumberFormatCount() const { return FNumFormatList.Count(); }
    const TsNumFormatList& NumFormatList() const { return FNumFormatList; }

    // --- Fonts (four built-in fonts: Arial 10 default, underlined blue, bold, italic) ---
    int AddFont(const TsFont& font);
    // Index of the first font with that name (ASCII case ignored), size, style, colour and position.
    int FindFont(const std::string& name, float size, TsFontStyles style, uint32_t color,
                 TsFontPosition position = fpNormal) const;
    const TsFont* GetFont(int index) const;  // nullptr outside the list
    TsFont* GetFont(int index);
    int GetFontCount() const { return static_cast<int>(FFonts.size()); }
    const TsFont& GetDefaultFont() const { return FFonts[0]; }
    void SetDefaultFont(const std::string& name, float size);
    int GetBuiltinFontCount() const { return FBuiltinFontCount; }

    // --- Error log ---
    // Problems that did not stop a read or a write. A damaged file could have one in every cell, so
    // the log keeps the first kMaxErrorLines and then one closing line that counts the rest.
    static constexpr size_t kMaxErrorLines = 100;
    void AddErrorMsg(const std::string& message);
    const std::vector<std::string>& ErrorLog() const { return FErrorLog; }

    // --- The rows of the sheet a read names (TsReadRequest::Sheet) ---
    // The one iterator over that sheet's rows: nullptr when the read named no sheet (or found none),
    // or once every row has been handed out. Its rows come into the worksheet as ReadMoreRows asks.
    const TsSheetRows* SheetRows() const { return FSheetRows.get(); }
    // Reads the next rows into the sheet (see TsSheetRows::ReadMore); false once there are none. A
    // fault found on the way fails as the read would have failed had it read the rows at once.
    bool ReadMoreRows(bool dropStored);
    // Reads every row still to come, keeping those stored: the sheet then holds all its cells.
    void ReadAllRows();
    // For readers: the iterator over the sheet's rows, when the reader hands them out itself. A read
    // that leaves none gets one over the rows the reader stored.
    void SetSheetRows(std::unique_ptr<TsSheetRows> rows) { FSheetRows = std::move(rows); }

    // --- Whole workbook ---
    void Clear();
    void UpdateCaches();
    // Converts a size between units (characters and lines use the default font's size).
    double ConvertUnits(double value, TsSizeUnits from, TsSizeUnits to) const;

    // --- Files (spread_io.cpp) ---
    // Files are read whole (LoadFileBytes); the workbook reads bytes in memory.
    // Reads with detection: the readers that accept the content, the one of the file name's
    // extension first, each in turn until one succeeds. `fileName` is used for its extension and
    // in messages. When none succeeds: EFileEncrypted when one found the file locked, otherwise
    // EWorkbookReadError ""%s" is not a valid spreadsheet file" followed by the first reader's reason.
    // A read follows the workbook's request (Request), which the overloads taking one set first.
    void ReadFromStream(std::string_view data, const std::string& fileName);
    void ReadFromStream(std::string_view data, const std::string& fileName, const TsReadRequest& request) {
        FRequest = request;
        ReadFromStream(data, fileName);
    }
    // Reads with one format, no detection.
    void ReadFromStream(std::string_view data, TsSpreadFormatID formatID);
    void ReadFromStream(std::string_view data, TsSpreadFormatID formatID, const TsReadRequest& request) {
        FRequest = request;
        ReadFromStream(data, formatID);
    }
    // What reads are asked for (every sheet, every row, until set); readers and the worksheets
    // they create follow it.
    const TsReadRequest& Request() const { return FRequest; }
    void SetRequest(const TsReadRequest& request) { FRequest = request; }
    // IDs of the registered readers that accept the content, in detection order.
    static TsSpreadFormatIDArray GetFormatFromFileHeader(std::string_view data);

    // Approximate heap bytes held by all worksheets' cells.
    size_t MemoryUsage() const;

private:
    friend class TsWorksheet;
    void InitFonts();
    // Runs one reader over `data` with the state handling of a read (clear first, caches after).
    void ReadWithFormat(std::string_view data, TsSpreadFormatID formatID);

    TsReadRequest FRequest;
    // For the message of a fault found while reading rows on: the file name of a read with
    // detection (whose faults say the file is no valid spreadsheet), empty for a read with one format.
    std::string FFileName;
    TsSpreadFormatID FFormatID = -1;
    std::vector<std::unique_ptr<TsWorksheet>> FWorksheets;
    // Worksheets by case-folded name (the first of each), and the last counter that made a
    // duplicate name unique.
    std::unordered_map<std::u32string, TsWorksheet*> FNameIndex;
    std::unordered_map<std::u32string, uint64_t> FDuplicateCounters;
    TsWorksheet* FActiveWorksheet = nullptr;
    TsCellFormatList FCellFormatList;
    TsNumFormatList FNumFormatList;
    std::vector<TsFont> FFonts;
    int FBuiltinFontCount = 0;
    std::vector<std::string> FErrorLog;
    size_t FErrorsNotListed = 0;
    std::unique_ptr<TsSheetRows> FSheetRows;  // destroyed before the worksheets it reads into
};
