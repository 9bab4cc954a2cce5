#pragma once
// Reads an Excel 2002/2003 XML Spreadsheet (SpreadsheetML) file into a workbook: the worksheets
// (<Worksheet ss:Name>) with their hidden flag and the active one, and each cell of their
// <Table>: rows and cells placed by ss:Index or after the one before, ss:MergeAcross and
// ss:MergeDown as merged ranges, <Data ss:Type> String, Number, DateTime, Boolean and Error, and
// the number format of the cell's style (ss:StyleID, see excelxml_styles), so that a number or a
// date shows as the workbook program shows it. Formulas count by their stored value.
//
// The file is parsed once, as it lies, by the pull parser of the XLSX reader; only the cells of
// the sheet a read names (TsReadRequest::Sheet) are kept, the other sheets are passed over, and a
// read of the first rows keeps those alone. Text in another encoding than UTF-8 (its declaration's
// encoding, or UTF-16 with a byte order mark) is converted first.
#include <string_view>

#include "workbook/spread_reader.h"


class TsSpreadExcelXMLReader : public TsCustomSpreadReader {
public:
    explicit TsSpreadExcelXMLReader(TsWorkbook& workbook);

    // True for XML whose root element is a Workbook of the SpreadsheetML namespace
    // ("urn:schemas-microsoft-com:office:spreadsheet"), or that the Excel.Sheet processing
    // instruction marks, seen in the first 64 KB.
    static bool CheckFileFormat(std::string_view data);

    void ReadFromStream(std::string_view data) override;
    void AddBuiltinNumFormats() override;
};
