#pragma once
// Reads an OpenDocument spreadsheet package (ODS) into a workbook: its sheets with their names,
// order and hidden flag, and every cell's value with the number format its style gives, so that a
// cell shows the text the file's own program shows for its value (never the text the file stores
// beside a number, which the writer may have rounded).
//
// The package is a ZIP archive: mimetype (when present) names a spreadsheet, styles.xml holds the
// common styles, content.xml the automatic styles and the tables (ods_content_reader). When the
// read keeps only the first rows (a preview), content.xml is inflated as it is read and the read
// ends after those rows of the sheet asked for; the names of the sheets after it come from
// settings.xml when it lists them.
#include <string_view>

#include "workbook/spread_reader.h"

class TsSpreadOpenDocReader : public TsCustomSpreadReader {
public:
    explicit TsSpreadOpenDocReader(TsWorkbook& workbook);
    ~TsSpreadOpenDocReader() override;

    // True when the data starts with the ZIP local-header signature.
    static bool CheckFileFormat(std::string_view data);

    void ReadFromStream(std::string_view data) override;
};
