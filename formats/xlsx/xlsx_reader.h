#pragma once
// Reads an Office Open XML package (XLSX) into a workbook: worksheets with their names, order and
// hidden flag, every cell's position, kind and value, the cell formats whose number formats decide
// how numbers show (dates), row and column records, merged ranges, hyperlinks and comments.
#include <string>
#include <string_view>

#include "workbook/spread_reader.h"

class TsSpreadOOXMLReader : public TsCustomSpreadReader {
public:
    explicit TsSpreadOOXMLReader(TsWorkbook& workbook);
    ~TsSpreadOOXMLReader() override;

    // True when the data starts with the ZIP local-header signature.
    static bool CheckFileFormat(std::string_view data);

    void ReadFromStream(std::string_view data, const std::string& password, TsStreamParams params) override;
    // True when the data starts with the compound-document signature (an encrypted package).
    bool NeedsPassword(std::string_view data) override;
    void AddBuiltinNumFormats() override;
};

// Worksheets are read while their parts are inflated, their rows by a direct scanner of the XML
// text (the default), or, when that is disabled, from whole parts through XML document trees only.
// Both give the same workbook; tests compare them.
void SetXlsxRowScannerEnabled(bool enabled);
// How many packages were read a second time from whole parts because the streamed reading was not
// sure of a worksheet or failed (for tests).
int XlsxWholePartReadings();
