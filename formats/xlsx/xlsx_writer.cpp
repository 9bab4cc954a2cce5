#include "formats/xlsx/xlsx_writer.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "formats/xlsx/xlsx_xml_text.h"
#include "formats/xlsx/zip_writer.h"
#include "workbook/ascii_case.h"
#include "workbook/cell_text.h"
#include "workbook/numformat_builders.h"
#include "workbook/serial_date.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

constexpr std::string_view kXmlHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
constexpr std::string_view kSchemaSpreadsheet = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kSchemaRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kSchemaPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kSchemaContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kSchemaCoreProps =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view kSchemaDcElements = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kSchemaDcTerms = "http://purl.org/dc/terms/";
constexpr std::string_view kSchemaDcmiType = "http://purl.org/dc/dcmitype/";
constexpr std::string_view kSchemaXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kRelTypeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view kRelTypeCoreProps =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr std::string_view kRelTypeWorksheet =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kRelTypeStyles =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view kRelTypeSharedStrings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr int kFirstCustomNumFormatId = 164;
constexpr size_t kMaxTextBytes = 32767;
// Room for the declaration and the opening element of the shared strings with two 10-digit counts.
constexpr size_t kSstHeaderRoom = kXmlHeader.size() + kSchemaSpreadsheet.size() + 64;

void AppendInt(std::string& out, int64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// "%.2f" independent of the process locale.
void AppendFixed2(std::string& out, double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    out.append(buf, res.ptr);
}

// "%g": the shortest form that reads back, independent of the process locale.
void AppendShortest(std::string& out, double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

size_t DecimalDigits(uint64_t v) {
    size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// One cell element, assembled on the stack and appended to the part in one piece: the longest,
// <c r="XFD1048576" s="-2147483648" t="n"><v>-2.22507385850720e-308</v></c>, takes 73 bytes.
class TCellElement {
public:
    TCellElement(uint32_t row, uint32_t col, int formatIndex) {
        Add("<c r=\"");
        char letters[4];
        int n = 0;
        for (uint64_t c = uint64_t(col) + 1; c > 0 && n < 4; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
        while (n > 0) FBuf[FLen++] = letters[--n];
        AddInt(int64_t(row) + 1);
        Add("\" s=\"");
        AddInt(formatIndex);
        FBuf[FLen++] = '"';
    }
    template <size_t N>
    void Add(const char (&literal)[N]) {
        std::memcpy(FBuf + FLen, literal, N - 1);
        FLen += N - 1;
    }
    void AddInt(int64_t v) { FLen = static_cast<size_t>(std::to_chars(FBuf + FLen, FBuf + sizeof FBuf, v).ptr - FBuf); }
    void AddNumber(double v) {
        FLen = static_cast<size_t>(std::to_chars(FBuf + FLen, FBuf + sizeof FBuf, v, std::chars_format::general, 15).ptr - FBuf);
    }
    void AppendTo(std::string& out) const { out.append(FBuf, FLen); }

private:
    char FBuf[128];
    size_t FLen = 0;
};

void AppendHex2(std::string& out, uint32_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(byte >> 4) & 0xF];
    out += kDigits[byte & 0xF];
}

// Number of UTF-8 characters in text (continuation bytes do not count).
size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Byte offset of the 0-based character index (the text's end when beyond it).
size_t Utf8Offset(std::string_view text, size_t charIndex) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (n == charIndex) return i;
            ++n;
        }
    }
    return text.size();
}

}  // namespace

TsSpreadOOXMLWriter::TsSpreadOOXMLWriter(TsWorkbook& workbook) : TsCustomSpreadWriter(workbook) {
    FLimitations.MaxRowCount = 1048576;
    FLimitations.MaxColCount = 16384;
    FLimitations.MaxSheetNameLength = 31;
    FLimitations.MaxCharsInTextCell = 32767;
}

void TsSpreadOOXMLWriter::AddBuiltinNumFormats() {
    AddBuiltinBiffFormats(FNumFormatList, FWorkbook.FormatSettings, kFirstCustomNumFormatId - 1);
}

void TsSpreadOOXMLWriter::WriteToStream(std::string& out) {
    AddBuiltinNumFormats();
    ListAllNumFormats();
    StartSharedStrings();

    std::string core, packageRels, styles, workbookPart, workbookRels, contentTypes;
    WriteCoreProperties(core);
    WritePackageRelationships(packageRels);
    WriteStyles(styles);
    WriteWorkbook(workbookPart);
    const int sheetCount = FWorkbook.GetWorksheetCount();
    std::vector<std::string> sheets(static_cast<size_t>(sheetCount));
    for (int i = 0; i < sheetCount; ++i) WriteWorksheet(sheets[static_cast<size_t>(i)], *FWorkbook.GetWorksheetByIndex(i));
    const std::string_view sharedStrings = FSharedStringCount > 0 ? FinishSharedStrings() : std::string_view();
    WriteWorkbookRelationships(workbookRels);
    WriteContentTypes(contentTypes);

    TZipper zipper;
    zipper.Entries.AddFileEntry(contentTypes, "[Content_Types].xml");
    zipper.Entries.AddFileEntry(packageRels, "_rels/.rels");
    zipper.Entries.AddFileEntry(workbookRels, "xl/_rels/workbook.xml.rels");
    zipper.Entries.AddFileEntry(workbookPart, "xl/workbook.xml");
    zipper.Entries.AddFileEntry(styles, "xl/styles.xml");
    if (FSharedStringCount > 0) zipper.Entries.AddFileEntry(sharedStrings, "xl/sharedStrings.xml");
    zipper.Entries.AddFileEntry(core, "docProps/core.xml");
    for (int i = 0; i < sheetCount; ++i)
        zipper.Entries.AddFileEntry(sheets[static_cast<size_t>(i)], "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
    zipper.SaveToStream(out);
    FSharedStrings = std::string();
}

void TsSpreadOOXMLWriter::WriteContentTypes(std::string& out) const {
    out += kXmlHeader;
    out += "\n<Types xmlns=\"";
    out += kSchemaContentTypes;
    out += "\">\n";
    out += "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />\n";
    out += "<Default Extension=\"xml\" ContentType=\"application/xml\" />\n";
    out += "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\" />\n";
    out += "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\" />\n";
    for (int i = 1; i <= FWorkbook.GetWorksheetCount(); ++i) {
        out += "<Override PartName=\"/xl/worksheets/sheet";
        AppendInt(out, i);
        out += ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\" />\n";
    }
    out += "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\" />\n";
    out += "<Override PartName=\"/xl/sharedStrings.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\" />\n";
    out += "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\" />";
    out += "</Types>";
}

void TsSpreadOOXMLWriter::WritePackageRelationships(std::string& out) const {
    out += kXmlHeader;
    out += "\n<Relationships xmlns=\"";
    out += kSchemaPackageRels;
    out += "\">\n<Relationship Id=\"rId1\" Target=\"xl/workbook.xml\" Type=\"";
    out += kRelTypeDocument;
    out += "\" />\n<Relationship Id=\"rId2\" Target=\"docProps/core.xml\" Type=\"";
    out += kRelTypeCoreProps;
    out += "\" />\n</Relationships>";
}

void TsSpreadOOXMLWriter::WriteWorkbookRelationships(std::string& out) const {
    const int n = FWorkbook.GetWorksheetCount();
    out += kXmlHeader;
    out += "\n<Relationships xmlns=\"";
    out += kSchemaPackageRels;
    out += "\">\n";
    for (int i = 1; i <= n; ++i) {
        out += "  <Relationship Id=\"rId";
        AppendInt(out, i);
        out += "\" Target=\"worksheets/sheet";
        AppendInt(out, i);
        out += ".xml\" Type=\"";
        out += kRelTypeWorksheet;
        out += "\" />\n";
    }
    out += "  <Relationship Id=\"rId";
    AppendInt(out, n + 1);
    out += "\" Target=\"styles.xml\" Type=\"";
    out += kRelTypeStyles;
    out += "\" />\n";
    if (FSharedStringCount > 0) {
        out += "  <Relationship Id=\"rId";
        AppendInt(out, n + 2);
        out += "\" Target=\"sharedStrings.xml\" Type=\"";
        out += kRelTypeSharedStrings;
        out += "\" />\n";
    }
    out += "</Relationships>";
}

void TsSpreadOOXMLWriter::WriteWorkbook(std::string& out) const {
    out += kXmlHeader;
    out += "<workbook xmlns=\"";
    out += kSchemaSpreadsheet;
    out += "\" xmlns:r=\"";
    out += kSchemaRelationships;
    out += "\">";
    out += "<fileVersion appName=\"Tessaro Offline\" />";
    out += "<workbookPr defaultThemeVersion=\"124226\" />";
    out += "<bookViews><workbookView xWindow=\"480\" yWindow=\"90\" windowWidth=\"15195\" windowHeight=\"12525\"";
    if (const TsWorksheet* active = FWorkbook.GetActiveWorksheet()) {
        int index = FWorkbook.GetWorksheetIndex(active);
        if (index >= 0) {
            out += " activeTab=\"";
            AppendInt(out, index);
            out += "\"";
        }
    }
    out += "/></bookViews>";
    out += "<sheets>";
    for (int i = 1; i <= FWorkbook.GetWorksheetCount(); ++i) {
        const TsWorksheet* sheet = FWorkbook.GetWorksheetByIndex(i - 1);
        out += "<sheet name=\"";
        AppendXMLText(out, sheet->Name(), false);
        out += "\" sheetId=\"";
        AppendInt(out, i);
        out += "\" r:id=\"rId";
        AppendInt(out, i);
        out += "\"";
        if (sheet->IsHidden()) out += " state=\"hidden\"";
        out += " />";
    }
    out += "</sheets>";
    out += "<calcPr calcId=\"114210\" />";
    out += "</workbook>";
}

void TsSpreadOOXMLWriter::AppendFontBody(std::string& out, int fontIndex, bool runFont) const {
    const TsFont* font = FWorkbook.GetFont(fontIndex);
    if (font == nullptr) return;
    if (font->Size > 0) {
        out += "<sz val=\"";
        AppendShortest(out, font->Size);
        out += "\" />";
    }
    if (!font->FontName.empty()) {
        out += runFont ? "<rFont val=\"" : "<name val=\"";
        out += font->FontName;
        out += "\" />";
    }
    if (font->Style & fssBold) out += "<b />";
    if (font->Style & fssItalic) out += "<i />";
    if (font->Style & fssUnderline) out += "<u />";
    if (font->Style & fssStrikeOut) out += "<strike />";
    if (font->Color != 0) {
        out += "<color rgb=\"FF";
        AppendHex2(out, font->Color & 0xFF);
        AppendHex2(out, (font->Color >> 8) & 0xFF);
        AppendHex2(out, (font->Color >> 16) & 0xFF);
        out += "\" />";
    }
    if (font->Position == fpSuperscript) out += "<vertAlign val=\"superscript\" />";
    if (font->Position == fpSubscript) out += "<vertAlign val=\"subscript\" />";
}

int TsSpreadOOXMLWriter::NumFormatIdOf(int numberFormatIndex) const {
    const TsNumFormatParams* params = FWorkbook.GetNumberFormat(numberFormatIndex);
    if (params == nullptr) return 0;
    const std::string text = params->NumFormatStr();
    for (size_t i = 0; i < FNumFormatList.size(); ++i)
        if (AsciiEqualsIgnoreCase(FNumFormatList[i], text)) return static_cast<int>(i);
    return 0;
}

void TsSpreadOOXMLWriter::WriteStyles(std::string& out) const {
    out += kXmlHeader;
    out += "<styleSheet xmlns=\"";
    out += kSchemaSpreadsheet;
    out += "\">";
    if (FNumFormatList.size() > static_cast<size_t>(kFirstCustomNumFormatId)) {
        out += "<numFmts count=\"";
        AppendInt(out, static_cast<int64_t>(FNumFormatList.size()) - kFirstCustomNumFormatId);
        out += "\">";
        for (size_t id = kFirstCustomNumFormatId; id < FNumFormatList.size(); ++id) {
            out += "<numFmt numFmtId=\"";
            AppendInt(out, static_cast<int64_t>(id));
            out += "\" formatCode=\"";
            AppendXMLText(out, FNumFormatList[id], false);
            out += "\" />";
        }
        out += "</numFmts>";
    }
    out += "<fonts count=\"";
    AppendInt(out, FWorkbook.GetFontCount());
    out += "\">";
    for (int i = 0; i < FWorkbook.GetFontCount(); ++i) {
        out += "<font>";
        AppendFontBody(out, i, false);
        out += "</font>";
    }
    out += "</fonts>";
    out += "<fills count=\"2\"><fill><patternFill patternType=\"none\" /></fill>"
           "<fill><patternFill patternType=\"gray125\" /></fill></fills>";
    out += "<borders count=\"1\"><border><left /><right /><top /><bottom /><diagonal /></border></borders>";
    out += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" /></cellStyleXfs>";
    out += "<cellXfs count=\"";
    AppendInt(out, FWorkbook.GetNumCellFormats());
    out += "\">";
    for (int k = 0; k < FWorkbook.GetNumCellFormats(); ++k) {
        const TsCellFormat& fmt = *FWorkbook.GetPointerToCellFormat(k);
        std::string attrs;
        if (fmt.IsUsed(uffNumberFormat)) {
            attrs += "numFmtId=\"";
            AppendInt(attrs, NumFormatIdOf(fmt.NumberFormatIndex));
            attrs += "\" applyNumberFormat=\"1\" ";
        } else {
            attrs += "numFmtId=\"0\" ";
        }
        int fontId = fmt.IsUsed(uffFont) ? fmt.FontIndex : 0;
        attrs += "fontId=\"";
        AppendInt(attrs, fontId);
        attrs += "\" ";
        if (fontId > 0) attrs += "applyFont=\"1\" ";
        attrs += "xfId=\"0\" ";

        std::string align;
        if (fmt.IsUsed(uffTextRotation)) {
            switch (fmt.TextRotation) {
                case rt90DegreeCounterClockwiseRotation: align += "textRotation=\"90\" "; break;
                case rt90DegreeClockwiseRotation: align += "textRotation=\"180\" "; break;
                case rtStacked: align += "textRotation=\"255\" "; break;
                default: break;
            }
        }
        if (fmt.IsUsed(uffHorAlign)) {
            switch (fmt.HorAlignment) {
                case haLeft: align += "horizontal=\"left\" "; break;
                case haCenter: align += "horizontal=\"center\" "; break;
                case haRight: align += "horizontal=\"right\" "; break;
                case haJustified: align += "horizontal=\"justify\" "; break;
                case haDistributed: align += "horizontal=\"distributed\" "; break;
                case haFilled: align += "horizontal=\"fill\" "; break;
                default: break;
            }
        }
        if (fmt.IsUsed(uffVertAlign)) {
            switch (fmt.VertAlignment) {
                case vaTop: align += "vertical=\"top\" "; break;
                case vaCenter: align += "vertical=\"center\" "; break;
                case vaBottom: align += "vertical=\"bottom\" "; break;
                default: break;
            }
        }
        if (fmt.IsUsed(uffWordWrap)) align += "wrapText=\"1\" ";
        if (fmt.IsUsed(uffBiDi) && fmt.BiDiMode != bdDefault)
            align += fmt.BiDiMode == bdRTL ? "readingOrder=\"2\" " : "readingOrder=\"1\" ";
        std::string alignElement;
        if (!align.empty()) {
            attrs += "applyAlignment=\"1\" ";
            alignElement = "<alignment " + align + "/>";
        }
        std::string protect;
        if ((fmt.Protection & cpLockCell) == 0) protect += "locked=\"0\" ";
        if ((fmt.Protection & cpHideFormulas) != 0) protect += "hidden=\"1\" ";
        std::string protectElement;
        if (!protect.empty()) {
            attrs += "applyProtection=\"1\" ";
            protectElement = "<protection " + protect + "/>";
        }
        if (alignElement.empty() && protectElement.empty()) {
            out += "<xf " + attrs + " />";
        } else {
            out += "<xf " + attrs + ">" + alignElement + protectElement + "</xf>";
        }
    }
    out += "</cellXfs>";
    out += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\" /></cellStyles>";
    out += "<dxfs count=\"0\" />";
    out += "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\" />";
    out += "</styleSheet>";
}

void TsSpreadOOXMLWriter::WriteCoreProperties(std::string& out) const {
    out += kXmlHeader;
    out += "<cp:coreProperties xmlns:cp=\"";
    out += kSchemaCoreProps;
    out += "\" xmlns:dc=\"";
    out += kSchemaDcElements;
    out += "\" xmlns:dcterms=\"";
    out += kSchemaDcTerms;
    out += "\" xmlns:dcmitype=\"";
    out += kSchemaDcmiType;
    out += "\" xmlns:xsi=\"";
    out += kSchemaXsi;
    out += "\">";
    out += "</cp:coreProperties>";
}

// What a worksheet part of these dimensions takes at most when its cells hold no formulas (whose
// texts are unbounded), so that its buffer is sized once. Only what is written is touched.
size_t TsSpreadOOXMLWriter::WorksheetSizeBound(const TsWorksheet& sheet, uint32_t firstRow, uint32_t lastRow,
                                               uint32_t lastCol) const {
    const size_t rowDigits = DecimalDigits(uint64_t(lastRow) + 1);
    const size_t reference = 3 + rowDigits;  // at most three column letters
    const size_t formatDigits = DecimalDigits(static_cast<uint64_t>(std::max(1, FWorkbook.GetNumCellFormats())));
    // <c r="" s="" t="x"><v></v></c> around a value of at most 24 characters (a number, an error
    // text or a shared-string index).
    const size_t perCell = 32 + reference + formatDigits + 24;
    // <row r="" spans=":"></row> and its optional attributes.
    const size_t perRow = 96 + 3 * rowDigits + 2 * 5 + formatDigits;
    const size_t perCol = 80 + formatDigits;
    const uint64_t rows = uint64_t(lastRow) - firstRow + 1;
    return 4096 + static_cast<size_t>(sheet.GetCellCount()) * perCell + static_cast<size_t>(rows) * perRow +
           (size_t(lastCol) + 1) * perCol + sheet.MergedRanges().size() * 48;
}

void TsSpreadOOXMLWriter::WriteWorksheet(std::string& out, TsWorksheet& sheet) {
    FCurrentSheet = &sheet;
    uint32_t firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    GetSheetDimensions(sheet, firstRow, lastRow, firstCol, lastCol);
    out.reserve(WorksheetSizeBound(sheet, firstRow, lastRow, lastCol));
    AdviseLargeBuffer(out.data(), out.capacity());

    out += kXmlHeader;
    out += "<worksheet xmlns=\"";
    out += kSchemaSpreadsheet;
    out += "\" xmlns:r=\"";
    out += kSchemaRelationships;
    out += "\">";

    out += "<dimension ref=\"";
    AppendCellString(out, firstRow, firstCol);
    if (firstRow != lastRow || firstCol != lastCol) {
        out += ':';
        AppendCellString(out, lastRow, lastCol);
    }
    out += "\" />";

    out += "<sheetViews><sheetView workbookViewId=\"0\"";
    if (FWorkbook.GetActiveWorksheet() == &sheet) out += " tabSelected=\"1\"";
    std::string activeCell = sheet.ActiveCellRow >= 0 && sheet.ActiveCellCol >= 0
                                 ? GetCellString(static_cast<uint32_t>(sheet.ActiveCellRow),
                                                 static_cast<uint32_t>(sheet.ActiveCellCol))
                                 : std::string("A1");
    out += "><selection activeCell=\"" + activeCell + "\" sqref=\"" + activeCell + "\" /></sheetView></sheetViews>";

    const double defaultColWidth = sheet.ReadDefaultColWidth(suChars);
    out += "<sheetFormatPr baseColWidth=\"10\" defaultColWidth=\"";
    AppendFixed2(out, defaultColWidth);
    out += "\" defaultRowHeight=\"";
    AppendFixed2(out, sheet.ReadDefaultRowHeight(suPoints));
    out += "\" customHeight=\"true\" />";

    out += "<cols>";
    uint32_t lastColRecord = std::min(sheet.GetLastColIndex(), FLimitations.MaxColCount - 1);
    for (uint32_t c = 0; c <= lastColRecord; ++c) {
        const TCol* col = sheet.FindCol(c);
        bool custom = col != nullptr && col->SizeType == cwtCustom;
        out += "<col min=\"";
        AppendInt(out, int64_t(c) + 1);
        out += "\" max=\"";
        AppendInt(out, int64_t(c) + 1);
        out += "\" width=\"";
        AppendFixed2(out, custom ? FWorkbook.ConvertUnits(col->Width, FWorkbook.Units, suChars) : defaultColWidth);
        out += "\" ";
        if (custom) out += "customWidth=\"1\" ";
        if (col != nullptr && col->FormatIndex > 0) {
            out += "style=\"";
            AppendInt(out, col->FormatIndex);
            out += "\" ";
        }
        if (col != nullptr && (col->RowColOptions & croHidden) != 0) out += " hidden=\"1\"";
        out += " />";
    }
    out += "</cols>";

    out += "<sheetData>";
    const TsCells& cells = sheet.Cells();
    auto it = cells.begin();
    const auto end = cells.end();
    while (it != end && it->Row < firstRow) ++it;
    for (uint32_t r = firstRow;; ++r) {
        out += "<row r=\"";
        AppendInt(out, int64_t(r) + 1);
        out += "\" spans=\"";
        AppendInt(out, int64_t(firstCol) + 1);
        out += ':';
        AppendInt(out, int64_t(lastCol) + 1);
        out += '"';
        if (const TRow* row = sheet.FindRow(r)) {
            out += " ht=\"";
            AppendFixed2(out, row->SizeType == rhtCustom ? FWorkbook.ConvertUnits(row->Height, FWorkbook.Units, suPoints)
                                                         : sheet.ReadDefaultRowHeight(suPoints));
            out += "\"";
            if (row->SizeType == rhtCustom) out += " customHeight=\"1\"";
            if (row->FormatIndex > 0) {
                out += " s=\"";
                AppendInt(out, row->FormatIndex);
                out += "\" customFormat=\"1\"";
            }
            if ((row->RowColOptions & croHidden) != 0) out += " hidden=\"1\"";
        }
        out += '>';
        for (; it != end && it->Row == r; ++it)
            if (it->Col <= lastCol) WriteCellToStream(out, sheet, *it);
        out += "</row>";
        if (r >= lastRow) break;
    }
    out += "</sheetData>";

    const auto& merged = sheet.MergedRanges();
    if (!merged.empty()) {
        out += "<mergeCells count=\"";
        AppendInt(out, static_cast<int64_t>(merged.size()));
        out += "\">";
        for (const TsCellRange& range : merged) {
            out += "<mergeCell ref=\"";
            AppendCellString(out, range.Row1, range.Col1);
            out += ':';
            AppendCellString(out, range.Row2, range.Col2);
            out += "\" />";
        }
        out += "</mergeCells>";
    }
    out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.787401575\" bottom=\"0.787401575\" header=\"0.3\" "
           "footer=\"0.3\" />";
    out += "<pageSetup paperSize=\"9\" scale=\"100\" orientation=\"portrait\" firstPageNumber=\"1\" />";
    out += "</worksheet>";
    FCurrentSheet = nullptr;
}

// The shared-strings part is collected in one buffer whose first bytes are kept free for the
// opening element, which can only be written once the number of items is known; the part is then
// the tail of that buffer, never copied.
void TsSpreadOOXMLWriter::StartSharedStrings() {
    FSharedStringCount = 0;
    size_t textBytes = 0, textCells = 0;
    for (int i = 0; i < FWorkbook.GetWorksheetCount(); ++i)
        for (const TCell& cell : FWorkbook.GetWorksheetByIndex(i)->Cells())
            if (cell.ContentKind == ckText && !(cell.Flags & cflFormula)) {
                textBytes += cell.TextValue().size();
                ++textCells;
            }
    FSharedStrings.clear();
    FSharedStrings.reserve(kSstHeaderRoom + textBytes + textBytes / 8 + textCells * 40 + 16);
    AdviseLargeBuffer(FSharedStrings.data(), FSharedStrings.capacity());
    FSharedStrings.append(kSstHeaderRoom, ' ');
}

std::string_view TsSpreadOOXMLWriter::FinishSharedStrings() {
    std::string header;
    header += kXmlHeader;
    header += "<sst xmlns=\"";
    header += kSchemaSpreadsheet;
    header += "\" count=\"";
    AppendInt(header, FSharedStringCount);
    header += "\" uniqueCount=\"";
    AppendInt(header, FSharedStringCount);
    header += "\">";
    const size_t start = kSstHeaderRoom - header.size();
    FSharedStrings.replace(start, header.size(), header);
    FSharedStrings += "</sst>";
    return std::string_view(FSharedStrings).substr(start);
}

void TsSpreadOOXMLWriter::AppendCellStart(std::string& out, uint32_t row, uint32_t col, const TCell& cell) const {
    TCellElement(row, col, cell.FormatIndex).AppendTo(out);
}

void TsSpreadOOXMLWriter::AppendNumberValue(std::string& out, double value) const {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    out.append(buf, res.ptr);
}

void TsSpreadOOXMLWriter::WriteBlank(std::string& out, uint32_t row, uint32_t col, const TCell& cell) {
    TCellElement element(row, col, cell.FormatIndex);
    element.Add("><v></v></c>");
    element.AppendTo(out);
}

void TsSpreadOOXMLWriter::WriteBool(std::string& out, uint32_t row, uint32_t col, bool value, const TCell& cell) {
    TCellElement element(row, col, cell.FormatIndex);
    if (value)
        element.Add(" t=\"b\"><v>1</v></c>");
    else
        element.Add(" t=\"b\"><v>0</v></c>");
    element.AppendTo(out);
}

void TsSpreadOOXMLWriter::WriteDateTime(std::string& out, uint32_t row, uint32_t col, double value, const TCell& cell) {
    const TsCellFormat* fmt = FWorkbook.GetPointerToCellFormat(cell.FormatIndex);
    const TsNumFormatParams* params = fmt->IsUsed(uffNumberFormat) ? FWorkbook.GetNumberFormat(fmt->NumberFormatIndex) : nullptr;
    double serial = IsTimeIntervalFormat(params) ? value : ConvertDateTimeToExcelDateTime(value, dm1900);
    WriteNumber(out, row, col, serial, cell);
}

void TsSpreadOOXMLWriter::WriteError(std::string& out, uint32_t row, uint32_t col, TsErrorValue value, const TCell& cell) {
    AppendCellStart(out, row, col, cell);
    out += " t=\"e\"><v>";
    AppendXMLText(out, GetErrorValueStr(value), false);
    out += "</v></c>";
}

void TsSpreadOOXMLWriter::WriteFormula(std::string& out, uint32_t row, uint32_t col, const TCell& cell) {
    AppendCellStart(out, row, col, cell);
    std::string value;
    const char* type = "";
    switch (cell.ContentKind) {
        case ckNumber: AppendNumberValue(value, cell.NumberValue); break;
        case ckDateTime: AppendNumberValue(value, ConvertDateTimeToExcelDateTime(cell.DateTimeValue, dm1900)); break;
        case ckBool:
            type = " t=\"b\"";
            value = cell.BoolValue ? "1" : "0";
            break;
        case ckError:
            type = " t=\"e\"";
            AppendXMLText(value, GetErrorValueStr(cell.ErrorValue), false);
            break;
        case ckText:
            type = " t=\"str\"";
            AppendXStringText(value, cell.TextValue());
            break;
        default: break;
    }
    out += type;
    out += "><f>";
    if (FCurrentSheet != nullptr)
        if (const std::string* formula = FCurrentSheet->FindFormula(&cell)) AppendXMLText(out, *formula, false);
    out += "</f>";
    if (!value.empty()) out += "<v>" + value + "</v>";
    out += "</c>";
}

void TsSpreadOOXMLWriter::WriteLabel(std::string& out, uint32_t row, uint32_t col, std::string_view value,
                                     const TCell& cell) {
    std::string_view text = value;
    if (text.size() > kMaxTextBytes) {
        // Cut at a character boundary, so no half character is left at the end.
        size_t cut = kMaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut);
        FWorkbook.AddErrorMsg("Text value exceeds the " + std::to_string(kMaxTextBytes) +
                              " character limit in cell " + GetCellString(row, col) + " and has been truncated.");
    }
    bool exact = true;
    const TsRichTextParams* runs = FCurrentSheet != nullptr ? FCurrentSheet->GetRichTextParams(&cell) : nullptr;
    if (runs == nullptr || runs->empty()) {
        FSharedStrings += "<si><t xml:space=\"preserve\">";
        exact = AppendXStringText(FSharedStrings, text);
        FSharedStrings += "</t></si>";
    } else {
        FSharedStrings += "<si>";
        const size_t chars = Utf8Length(text);
        if ((*runs)[0].FirstIndex > 1) {
            FSharedStrings += "<r><t xml:space=\"preserve\">";
            exact &= AppendXStringText(FSharedStrings, text.substr(0, Utf8Offset(text, (*runs)[0].FirstIndex - 1)));
            FSharedStrings += "</t></r>";
        }
        for (size_t i = 0; i < runs->size(); ++i) {
            size_t from = static_cast<size_t>(std::max(1, (*runs)[i].FirstIndex)) - 1;
            size_t to = i + 1 < runs->size() ? static_cast<size_t>(std::max(1, (*runs)[i + 1].FirstIndex)) - 1 : chars;
            if (to < from) to = from;
            size_t a = Utf8Offset(text, from), b = Utf8Offset(text, to);
            FSharedStrings += "<r><rPr>";
            AppendFontBody(FSharedStrings, (*runs)[i].FontIndex, true);
            FSharedStrings += "</rPr><t xml:space=\"preserve\">";
            exact &= AppendXStringText(FSharedStrings, text.substr(a, b - a));
            FSharedStrings += "</t></r>";
        }
        FSharedStrings += "</si>";
    }
    // Bytes that are no UTF-8 are written as characters of their own value: the text changes.
    if (!exact) FWorkbook.AddErrorMsg("Invalid character(s) in cell " + GetCellString(row, col) + ".");
    TCellElement element(row, col, cell.FormatIndex);
    element.Add(" t=\"s\"><v>");
    element.AddInt(FSharedStringCount);
    element.Add("</v></c>");
    element.AppendTo(out);
    ++FSharedStringCount;
}

void TsSpreadOOXMLWriter::WriteNumber(std::string& out, uint32_t row, uint32_t col, double value, const TCell& cell) {
    TCellElement element(row, col, cell.FormatIndex);
    element.Add(" t=\"n\"><v>");
    element.AddNumber(value);
    element.Add("</v></c>");
    element.AppendTo(out);
}
