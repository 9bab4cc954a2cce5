#pragma once
// Reads an Office Open XML package (XLSX) into a workbook: worksheets with their names, order and
// hidden flag, every cell's position, kind and value, the cell formats whose number formats decide
// how numbers show (dates), row and column records, merged ranges, hyperlinks and comments.
//
// Parts are found through relationships: the workbook part is the target of the package's
// officeDocument relationship, worksheets, shared strings and styles the targets of the workbook
// part's relationships (transitional and Strict relationship types alike). Each part has one
// reader: xlsx_workbook_part, xlsx_styles, xlsx_shared_strings and xlsx_sheet_reader. When the
// read names one sheet (TsReadRequest::Sheet), the other sheets' parts are not read at all. When
// it keeps only the first rows (TsReadRequest::FirstRows, a preview), the worksheet is read up to
// the first row past them and the shared strings only as far as those rows need, both inflated as
// they are read. When it wants every row of one sheet, that sheet's rows are handed out by the
// iterator of xlsx_sheet_batches, which reads them in batches where that gives the same cells, and
// the sheet whole otherwise.
#include <string>
#include <string_view>

#include "workbook/spread_reader.h"

class TsSpreadOOXMLReader : public TsCustomSpreadReader {
public:
    explicit TsSpreadOOXMLReader(TsWorkbook& workbook);
    ~TsSpreadOOXMLReader() override;

    // True when the data starts with the ZIP local-header signature.
    static bool CheckFileFormat(std::string_view data);

    void ReadFromStream(std::string_view data) override;
    void AddBuiltinNumFormats() override;
};
