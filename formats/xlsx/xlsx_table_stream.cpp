/*
 * Builds a one-sheet package while its rows arrive, holding only the current row as plain markup.
 * The constructor writes the worksheet's opening, AddRow appends a row to the worksheet and its
 * texts to the shared strings, and Finish closes both and zips them with the remaining parts. The
 * row count given at the start is binding: a surplus row or an early Finish throws
 * std::logic_error.
 */
#include "formats/xlsx/xlsx_table_stream.h"

#include <stdexcept>

#include "formats/xlsx/xlsx_cell_element.h"
#include "formats/xlsx/xlsx_limits.h"
#include "base/charset.h"
#include "base/errors.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// zlib's level for both streamed parts. On 100,000 contacts (98 MB of sheet and shared strings;
// 269 MB in the wide shape) levels 1, 2, 3, 4 and 6 gave 12.6, 11.9, 11.4, 10.5 and 9.8 MB (wide:
// 43.2, 41.2, 37.4, 37.0, 32.3 MB) for a whole conversion of 1.05, 1.07, 1.17, 1.27 and 1.87 s
// (wide: 2.6, 2.7, 3.2, 3.4, 5.6 s). Level 3, the last of zlib's fast levels, stays within a sixth
// of level 6's size in well under its time.
constexpr int kDeflateLevel = 3;

}  // namespace

TXlsxTableStream::TXlsxTableStream(const std::string& sheetName, uint32_t columns, uint32_t rows)
    : FModel(std::make_unique<TsWorkbook>()), FColumns(columns), FRows(rows), FSheetPart(kDeflateLevel),
      FStringsPart(kDeflateLevel) {
    if (columns > kXlsxMaxCols || rows > kXlsxMaxRows) throw std::logic_error("a table larger than a sheet");
    FSheet = FModel->AddWorksheet(sheetName, false);
    if (Utf8CharCount(FSheet->Name()) > static_cast<size_t>(kXlsxMaxSheetNameLength))
        throw Exception("File cannot be written because the name of worksheet \"" + FSheet->Name() +
                        "\" is too long (max " + std::to_string(kXlsxMaxSheetNameLength) + " characters).");
    // A sheet without cells declares its first cell and one empty row.
    if (columns > 0 && rows > 0) {
        FExtent.LastRow = rows - 1;
        FExtent.LastCol = FExtent.LastColRecord = columns - 1;
    }
    FSpans = SheetRowSpans(FExtent);
    TXmlWriter xml(FRowXml);
    WriteWorksheetStart(xml, *FModel, *FSheet, FExtent);
    FSheetPart.Write(FRowXml);
}

// Defined here, where TsWorkbook is a complete type, as the unique_ptr needs that to delete it.
TXlsxTableStream::~TXlsxTableStream() = default;

// The format is the default one plus word wrap, added on first need, so a table without line
// breaks does not list it.
int TXlsxTableStream::WrapFormat() {
    if (FWrapFormat < 0) {
        TsCellFormat format = FModel->GetCellFormat(0);
        format.SetUsed(uffWordWrap, true);
        FWrapFormat = FModel->AddCellFormat(format);
    }
    return FWrapFormat;
}

void TXlsxTableStream::AddRow(std::span<const std::string_view> cells) {
    if (FNextRow >= FRows) throw std::logic_error("more rows than the sheet was told");
    const uint32_t r = FNextRow++;
    // Without columns the row is still counted, so that the check in Finish holds, but no markup
    // is written.
    if (FColumns == 0) return;
    FRowXml.clear();
    FItemsXml.clear();
    TXmlWriter xml(FRowXml);
    xml.Start("row").Attr("r", int64_t(r) + 1).Attr("spans", FSpans).End();
    for (uint32_t c = 0; c < FColumns; ++c) {
        const std::string_view text = c < cells.size() ? cells[c] : std::string_view();
        if (text.empty()) {
            TXlsxCellElement blank(r, c, 0);
            blank.Add("/>");
            blank.AppendTo(FRowXml);
            continue;
        }
        const int format = text.find('\n') != std::string_view::npos ? WrapFormat() : 0;
        if (!AppendSharedStringItem(FItemsXml, CellTextWithinLimit(text, r, c, *FModel)))
            LogInvalidCharacters(r, c, *FModel);
        TXlsxCellElement element(r, c, format);
        element.Add(" t=\"s\"><v>");
        // The cell refers to its text by position, so the counter must rise exactly once per item
        // appended to FItemsXml, and in the same order.
        element.AddInt(FStrings++);
        element.Add("</v></c>");
        element.AppendTo(FRowXml);
    }
    xml.Close("row");
    FSheetPart.Write(FRowXml);
    FStringsPart.Write(FItemsXml);
}

void TXlsxTableStream::Finish(const TZipSink& sink) {
    if (FNextRow != FRows) throw std::logic_error("fewer rows than the sheet was told");
    FRowXml.clear();
    TXmlWriter xml(FRowXml);
    // The extent is still all zeros here, so this row carries the spans "1:1" and matches the
    // single cell declared at the start.
    if (FColumns == 0 || FRows == 0) {
        xml.Start("row").Attr("r", 1).Attr("spans", FSpans).End();
        xml.Close("row");
    }
    WriteWorksheetEnd(xml, *FSheet);
    FSheetPart.Write(FRowXml);
    FSheetPart.Finish();
    const bool sharedStrings = FStrings > 0;
    std::string head;
    // The opening element states the item count, which is known only now, so it is built after the
    // items and handed to Finish separately.
    if (sharedStrings) {
        FStringsPart.Write("</sst>");
        TXmlWriter headXml(head);
        WriteSharedStringsStart(headXml, FStrings);
    }
    FStringsPart.Finish(head);

    // Built after the last row because WrapFormat may have added a cell format that the styles
    // part must list. The flag keeps these parts in step with whether a shared strings entry
    // follows.
    const TXlsxFixedParts parts(*FModel, XlsxNumFormatList(*FModel), 1, sharedStrings);

    // The entries in the package's order.
    TZipper zipper;
    parts.AddLeadingTo(zipper);
    if (sharedStrings)
        zipper.Entries.AddDeflatedEntry(FStringsPart.Pieces(), FStringsPart.Crc32(), FStringsPart.Size(),
                                        "xl/sharedStrings.xml");
    parts.AddCoreTo(zipper);
    zipper.Entries.AddDeflatedEntry(FSheetPart.Pieces(), FSheetPart.Crc32(), FSheetPart.Size(),
                                    "xl/worksheets/sheet1.xml");
    zipper.SaveToSink(sink);
}

const std::vector<std::string>& TXlsxTableStream::Warnings() const { return FModel->ErrorLog(); }
