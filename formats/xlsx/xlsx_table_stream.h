#pragma once
// A workbook of one sheet of text rows, written as an XLSX package without the table ever being in
// memory: each row goes out as it comes, into the worksheet and the shared strings, each deflated
// on the fly (deflate_buffer.h); once the last row is in, the package is handed to a sink.
//
// Every cell of a row is written (an empty text as a blank cell), a text with a line break gets the
// word-wrap cell format, every other text the default one, and every non-empty text is a
// shared-string item of its own. A text too long for a cell is cut and bytes that are no UTF-8 are
// written as characters of their own value, both logged as the workbook logs them.
//
//   TXlsxTableStream stream("Contacts", 2, 3);   // two columns, three rows: the header row and two
//   stream.AddRow(cells);                        // ... three times
//   stream.Finish([&](std::string_view bytes) { file.Write(bytes); });
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xlsx/deflate_buffer.h"
#include "formats/xlsx/xlsx_write_parts.h"
#include "formats/xlsx/zip_writer.h"

class TsWorkbook;
class TsWorksheet;

class TXlsxTableStream {
public:
    // A sheet of `columns` columns and `rows` rows (the header row included), neither more than a
    // sheet holds (xlsx_limits.h). Raises the workbook's error for a name a sheet cannot have, and
    // Exception for a name longer than an XLSX sheet name may be.
    TXlsxTableStream(const std::string& sheetName, uint32_t columns, uint32_t rows);
    ~TXlsxTableStream();
    TXlsxTableStream(const TXlsxTableStream&) = delete;
    TXlsxTableStream& operator=(const TXlsxTableStream&) = delete;

    // The next row: one text per column; missing texts are empty, texts past the last column unused.
    void AddRow(std::span<const std::string_view> cells);
    // Writes the whole package through the sink, once every row announced has been added.
    void Finish(const TZipSink& sink);
    // What the writing cut or changed, one line each, capped like a workbook's error log.
    const std::vector<std::string>& Warnings() const;

private:
    int WrapFormat();

    // The workbook the package describes: the sheet without its cells, the cell formats used and
    // the log.
    std::unique_ptr<TsWorkbook> FModel;
    TsWorksheet* FSheet = nullptr;
    TXlsxSheetExtent FExtent;
    std::string FSpans;
    uint32_t FColumns = 0, FRows = 0, FNextRow = 0;
    uint32_t FStrings = 0;  // shared-string items so far
    int FWrapFormat = -1;   // the word-wrap format once a text needed it
    TDeflateBuffer FSheetPart, FStringsPart;
    std::string FRowXml, FItemsXml;  // the current row's markup and shared-string items
};
