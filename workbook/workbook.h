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
#include "workbook/row_batches.h"
#include "workbook/spread_registry.h"
#include "workbook/units.h"
#include "workbook/worksheet.h"

class TsWorkbook {
public:
    TsWorkbook();
    ~TsWorkbook();
    TsWorkbook(const TsWorkbook&) = delete;
    TsWorkbook& operator=(const TsWorkbook&) = delete;

    // Fixed settings (decimal ".", thousands ",", date separator "-", ...); never the user's locale.
    TFormatSettings FormatSettings;
    TsSizeUnits Units = suMillimeters;  // unit of column widths and row heights
    // Worksheets created from now on keep the cells of rows 0 to KeptRows - 1 only; the cells of
    // later rows still count for the sheets' extents but are not stored (a preview needs only the
    // first rows of a large sheet). UNASSIGNED_INDEX keeps every row.
    uint32_t KeptRows = UNASSIGNED_INDEX;
    // When 0 or above, readers store the cells of this worksheet only (of the first one when the
    // file has fewer worksheets); the others get their names and nothing else. -1 reads every sheet.
    int32_t CellsOfSheet = -1;
    // With CellsOfSheet chosen and every row kept: a reader that can (XLSX) reads that sheet's rows
    // in batches instead of all at once. The read then leaves the worksheet without cells and
    // RowBatches set; ReadMoreRows reads the rows. Readers that cannot read every row as usual.
    bool RowsInBatches = false;
    // The bytes read are a read-only file mapping: readers may give the pages they have read past
    // back to the system (they stay in the page cache). Never set for bytes in the process's memory.
    bool ReadsMappedFile = false;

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

    // --- A sheet read in batches (RowsInBatches) ---
    // nullptr when the read stored every row as usual, or once every batch has been read.
    const TsRowBatches* RowBatches() const { return FRowBatches.get(); }
    // Reads the next rows (see TsRowBatches::ReadMore); false once there are none. A fault found on
    // the way fails as the read would have failed had it read the rows at once.
    bool ReadMoreRows(bool dropStored);
    // For readers: the batches the read leaves behind.
    void SetRowBatches(std::unique_ptr<TsRowBatches> batches) { FRowBatches = std::move(batches); }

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
    void ReadFromStream(std::string_view data, const std::string& fileName);
    // Reads with one format, no detection.
    void ReadFromStream(std::string_view data, TsSpreadFormatID formatID);
    // IDs of the registered readers that accept the content, in detection order.
    static TsSpreadFormatIDArray GetFormatFromFileHeader(std::string_view data);

    // Approximate heap bytes held by all worksheets' cells.
    size_t MemoryUsage() const;

private:
    friend class TsWorksheet;
    void InitFonts();
    // Runs one reader over `data` with the state handling of a read (clear first, caches after).
    void ReadWithFormat(std::string_view data, TsSpreadFormatID formatID);

    std::string FFileName;  // for the message of a fault found while reading batches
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
    std::unique_ptr<TsRowBatches> FRowBatches;  // destroyed before the worksheets it reads into
};
