#include "formats/excelxml/excelxml_reader.h"

#include <algorithm>
#include <cmath>

#include "base/ascii_case.h"
#include "base/charset.h"
#include "base/errors.h"
#include "base/text.h"
#include "formats/excelxml/excelxml_styles.h"
#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_sheet_reader.h"
#include "formats/xlsx/xlsx_xml_pull.h"
#include "formats/xlsx/xlsx_xml_text.h"
#include "workbook/number_text.h"
#include "workbook/numformat_builders.h"
#include "workbook/serial_date.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

constexpr std::string_view kSpreadsheetNamespace = "urn:schemas-microsoft-com:office:spreadsheet";
// How much of the start of a file is looked at to recognise it.
constexpr size_t kHeadBytes = 64 * 1024;
constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxCols = 16384;
constexpr int kLastBuiltinNumFormat = 163;
// Worksheets a file gives at the most; later ones are left out.
constexpr int kMaxSheets = 4096;

// The encoding the XML declaration names ("" without one).
std::string_view DeclaredEncoding(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!text.starts_with("<?xml")) return {};
    const std::string_view decl = text.substr(0, text.find("?>"));
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    const size_t open = decl.find_first_of("\"'", at);
    if (open == std::string_view::npos) return {};
    const size_t close = decl.find(decl[open], open + 1);
    if (close == std::string_view::npos) return {};
    return decl.substr(open + 1, close - open - 1);
}

// The text in UTF-8: the bytes themselves, or their conversion kept in holder.
std::string_view Utf8Text(std::string_view bytes, std::string& holder) {
    std::string_view rest = bytes;
    const std::string_view mark = TakeByteOrderMark(rest);
    if (mark.starts_with("UTF-16")) {
        holder = ConvertToUtf8(rest, std::string(mark));
        return holder;
    }
    const std::string encoding(DeclaredEncoding(bytes));
    if (encoding.empty() || AsciiEqualsIgnoreCase(encoding, "utf-8") || AsciiLower(encoding).starts_with("utf-16") ||
        encoding.size() > 40 || encoding.find('/') != std::string::npos || !IsKnownCharset(encoding))
        return bytes;
    holder = ConvertToUtf8(bytes, encoding);
    return holder;
}

// The local name of the root element of XML text, with the text of its start tag ("" when the
// text does not start as XML does).
std::string_view RootElement(std::string_view text, std::string_view& startTag) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t p = 0;
    for (;;) {
        p = text.find_first_not_of(" \t\r\n", p);
        if (p == std::string_view::npos || text[p] != '<') return {};
        const std::string_view at = text.substr(p);
        std::string_view close;
        if (at.starts_with("<?")) close = "?>";
        else if (at.starts_with("<!--")) close = "-->";
        else if (at.starts_with("<!")) close = ">";
        else break;
        const size_t end = text.find(close, p + 2);
        if (end == std::string_view::npos) return {};
        p = end + close.size();
    }
    const size_t end = text.find('>', p);
    startTag = text.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
    size_t nameEnd = p + 1;
    while (nameEnd < text.size() && std::string_view(" \t\r\n/>").find(text[nameEnd]) == std::string_view::npos) ++nameEnd;
    return XmlLocalName(text.substr(p + 1, nameEnd - p - 1));
}

// A 1-based index attribute as a 0-based position; -1 when it is absent or no positive number.
int64_t PositionOf(std::string_view value) {
    int64_t index = 0;
    if (value.empty() || !TryParseIndex(TrimView(value), index) || index < 1) return -1;
    return index - 1;
}

// A count attribute (MergeAcross, Span), 0 when absent or not a number, at most `most`.
uint32_t CountOf(std::string_view value, uint32_t most) {
    int64_t n = 0;
    if (value.empty() || !TryParseIndex(TrimView(value), n) || n < 0) return 0;
    return static_cast<uint32_t>(std::min<int64_t>(n, most));
}

// After xeStart: the element's whole text, that of its child elements too (rich text keeps its
// runs in <Font>, <B>, <I> ... elements), up to its end.
void ElementText(TXmlPullParser& xml, std::string& out) {
    out.clear();
    for (size_t depth = 1; depth > 0;) {
        switch (xml.Next()) {
            case TXmlPullParser::xeText: out += xml.Text(); break;
            case TXmlPullParser::xeStart: ++depth; break;
            case TXmlPullParser::xeEnd: --depth; break;
            case TXmlPullParser::xeEof: return;
        }
    }
}

// Reads the worksheets of one parse of the text.
class TExcelXmlParse {
public:
    TExcelXmlParse(TsWorkbook& workbook, TExcelXmlStyles& styles, int only) : FWorkbook(workbook), FStyles(styles), FOnly(only) {}

    // Returns the number of worksheets.
    int Run(std::string_view text, bool addSheets) {
        TXmlPullParser xml = TXmlPullParser::OfText(text);
        if (xml.Next() != TXmlPullParser::xeStart || xml.LocalName() != "Workbook")
            throw EWorkbookReadError("The XML file holds no SpreadsheetML workbook.", TErrorKind::NotSpreadsheet);
        FStyles.SetFixedMeansGeneral(!xml.Attr("xmlns:x2").empty() && !xml.Attr("xmlns:c").empty());
        int count = 0;
        int active = -1;
        while (xml.NextChild()) {
            const std::string_view name = xml.LocalName();
            if (name == "Styles" && addSheets) {
                FStyles.Read(xml);
            } else if (name == "ExcelWorkbook") {
                while (xml.NextChild()) {
                    if (xml.LocalName() == "ActiveSheet") {
                        ElementText(xml, FText);
                        int64_t v = 0;
                        if (TryParseIndex(TrimView(FText), v) && v >= 0 && v < 65536) active = static_cast<int>(v);
                    } else {
                        xml.SkipElement();
                    }
                }
            } else if (name == "Worksheet" && count == kMaxSheets) {
                if (addSheets) Warn(FWarnedSheets, "Worksheets past the first " + std::to_string(kMaxSheets) + " were left out.");
                xml.SkipElement();
            } else if (name == "Worksheet") {
                ReadWorksheet(xml, count++, addSheets);
            } else {
                xml.SkipElement();
            }
        }
        if (addSheets && active >= 0 && active < count) FWorkbook.SelectWorksheet(FWorkbook.GetWorksheetByIndex(active));
        return count;
    }

private:
    void ReadWorksheet(TXmlPullParser& xml, int index, bool addSheets) {
        TsWorksheet* ws = nullptr;
        if (addSheets) {
            const std::string name(ExcelXmlAttr(xml, "Name"));
            try {
                ws = FWorkbook.AddWorksheet(name, true);
            } catch (const EWorkbookError&) {
                // A name no worksheet can have (empty, or with one of * / : ? [ \ ]).
                ws = FWorkbook.AddWorksheet("Лист " + std::to_string(index + 1), true);
            }
        } else {
            ws = FWorkbook.GetWorksheetByIndex(index);
        }
        const bool cells = ws != nullptr && (FOnly < 0 || index == FOnly);
        while (xml.NextChild()) {
            const std::string_view name = xml.LocalName();
            if (name == "Table" && cells) {
                ReadTable(xml, *ws);
            } else if (name == "WorksheetOptions" && addSheets) {
                while (xml.NextChild()) {
                    if (xml.LocalName() != "Visible") {
                        xml.SkipElement();
                        continue;
                    }
                    ElementText(xml, FText);
                    const std::string_view visible = TrimView(FText);
                    if (visible == "SheetHidden" || visible == "SheetVeryHidden") ws->Options |= soHidden;
                }
            } else {
                xml.SkipElement();
            }
        }
    }

    void ReadTable(TXmlPullParser& xml, TsWorksheet& ws) {
        const uint32_t firstRows = FWorkbook.Request().FirstRows;
        int64_t row = -1;
        while (xml.NextChild()) {
            if (xml.LocalName() != "Row") {
                xml.SkipElement();
                continue;
            }
            const int64_t at = PositionOf(ExcelXmlAttr(xml, "Index"));
            row = at >= 0 ? at : row + 1;
            const uint32_t span = CountOf(ExcelXmlAttr(xml, "Span"), kMaxRows);
            if (row >= kMaxRows) {
                Warn(FWarnedPlace, "Cells past row " + std::to_string(kMaxRows) + " or column " +
                                       std::to_string(kMaxCols) + " were left out.");
                xml.SkipElement();
                continue;
            }
            const std::string rowStyle(ExcelXmlAttr(xml, "StyleID"));
            ReadRow(xml, ws, static_cast<uint32_t>(row), rowStyle);
            row += span;
            // Past the first rows a read keeps, one more row tells that there were more.
            if (firstRows != UNASSIGNED_INDEX && row >= firstRows) {
                while (xml.NextChild()) xml.SkipElement();
                return;
            }
        }
    }

    void ReadRow(TXmlPullParser& xml, TsWorksheet& ws, uint32_t row, const std::string& rowStyle) {
        int64_t col = 0;
        while (xml.NextChild()) {
            if (xml.LocalName() != "Cell") {
                xml.SkipElement();
                continue;
            }
            const int64_t at = PositionOf(ExcelXmlAttr(xml, "Index"));
            if (at >= 0) col = at;
            const uint32_t across = CountOf(ExcelXmlAttr(xml, "MergeAcross"), kMaxCols);
            const uint32_t down = CountOf(ExcelXmlAttr(xml, "MergeDown"), kMaxRows);
            std::string_view style = ExcelXmlAttr(xml, "StyleID");
            FStyle = style.empty() ? rowStyle : std::string(style);
            FHref = std::string(ExcelXmlAttr(xml, "HRef"));
            bool hasData = false;
            while (xml.NextChild()) {
                if (xml.LocalName() == "Data" && !hasData) {
                    hasData = true;
                    FType = std::string(ExcelXmlAttr(xml, "Type"));
                    ElementText(xml, FText);
                } else {
                    xml.SkipElement();
                }
            }
            if (col >= kMaxCols) {
                Warn(FWarnedPlace, "Cells past row " + std::to_string(kMaxRows) + " or column " +
                                       std::to_string(kMaxCols) + " were left out.");
            } else {
                const uint32_t c = static_cast<uint32_t>(col);
                if (hasData) StoreCell(ws, row, c);
                if ((across > 0 || down > 0) && ws.KeepsRow(row))
                    ws.MergeCells(row, c, std::min<uint64_t>(uint64_t{row} + down, kMaxRows - 1),
                                  std::min<uint64_t>(uint64_t{c} + across, kMaxCols - 1));
            }
            col += int64_t{across} + 1;
        }
    }

    void StoreCell(TsWorksheet& ws, uint32_t row, uint32_t col) {
        TCell* cell = ws.AddCell(row, col);
        if (!ws.KeepsRow(row)) return;  // a cell left out counts only for where it is
        int format = 0;
        if (!FStyle.empty()) {
            format = FStyles.FormatIndexOf(FStyle);
            if (format < 0) {
                CellError(row, col, "style \"" + FStyle + "\" does not exist.");
                format = 0;
            }
        }
        // The OpenDocument transformation's "Fixed" stands for no format.
        const bool general = FStyles.FixedMeansGeneral() && FStyles.IsFixed(FStyle);
        const TsCellFormat* fmt = FWorkbook.GetPointerToCellFormat(format);
        const TsNumFormatParams* params =
            fmt->IsUsed(uffNumberFormat) ? FWorkbook.GetNumberFormat(fmt->NumberFormatIndex) : nullptr;
        const std::string_view value = TrimView(FText);
        if (FType == "String" || FType.empty()) {
            if (format > 0) ws.WriteCellFormatIndex(cell, format);
            ws.WriteText(cell, FText);
        } else if (FType == "Number") {
            double number = 0;
            if (!TryParseNumber(value, number)) {
                CellError(row, col, "Failure to convert \"" + FText + "\" to number.");
                return;
            }
            if (general) {
                format = 0;
                params = nullptr;
            }
            if (format > 0) ws.WriteCellFormatIndex(cell, format);
            if (params != nullptr && IsDateTimeFormat(params))
                ws.WriteDateTime(cell, IsTimeIntervalFormat(params) ? number : ConvertExcelDateTimeToDateTime(number, dm1900));
            else if (params != nullptr && IsTextFormat(params))
                ws.WriteText(cell, NumberTextInTextFormat(value, number, FWorkbook.FormatSettings));
            else
                ws.WriteNumber(cell, number);
        } else if (FType == "DateTime") {
            double when = 0;
            bool hasDate = false, hasTime = false;
            if (!ParseIsoDateTime(value, when, hasDate, hasTime)) {
                CellError(row, col, "Failure to convert \"" + FText + "\" to date.");
                return;
            }
            if (params != nullptr && !IsTextFormat(params) && !general) {
                ws.WriteCellFormatIndex(cell, format);
                ws.WriteDateTime(cell, when);
            } else {
                // Without a format of its own a date shows as a date, with its time when it has one.
                const bool time = when != std::floor(when);
                ws.WriteDateTime(cell, when, nfCustom, !time ? "yyyy-mm-dd" : hasDate ? "yyyy-mm-dd hh:mm:ss" : "hh:mm:ss");
            }
        } else if (FType == "Boolean") {
            ws.WriteBoolValue(cell, IsTrue(value));
        } else if (FType == "Error") {
            TsErrorValue err;
            if (ErrorValueFromText(value, err)) ws.WriteErrorValue(cell, err);
            else ws.WriteText(cell, FText);
        } else {
            CellError(row, col, "unknown cell type \"" + FType + "\".");
            ws.WriteText(cell, FText);
        }
        if (!FHref.empty()) ws.WriteHyperlink(cell, FHref);
    }

    void CellError(uint32_t row, uint32_t col, const std::string& what) {
        FWorkbook.AddErrorMsg("Error reading cell " + GetCellString(row, col) + ": " + what);
    }
    void Warn(bool& once, const std::string& message) {
        if (once) return;
        once = true;
        FWorkbook.AddErrorMsg(message);
    }

    TsWorkbook& FWorkbook;
    TExcelXmlStyles& FStyles;
    int FOnly;
    std::string FText, FType, FStyle, FHref;
    bool FWarnedPlace = false, FWarnedSheets = false;
};

}  // namespace

TsSpreadExcelXMLReader::TsSpreadExcelXMLReader(TsWorkbook& workbook) : TsCustomSpreadReader(workbook) {
    FLimitations.MaxRowCount = kMaxRows;
    FLimitations.MaxColCount = kMaxCols;
    FLimitations.MaxSheetNameLength = 31;
}

bool TsSpreadExcelXMLReader::CheckFileFormat(std::string_view data) {
    std::string holder;
    std::string_view head = data.substr(0, kHeadBytes);
    const std::string_view mark = TakeByteOrderMark(head);
    if (mark.starts_with("UTF-16")) {
        holder = ConvertToUtf8(head.substr(0, head.size() & ~size_t{1}), std::string(mark));
        head = holder;
    }
    std::string_view startTag;
    if (RootElement(head, startTag) != "Workbook") return false;
    return startTag.find(kSpreadsheetNamespace) != std::string_view::npos ||
           head.find("progid=\"Excel.Sheet\"") != std::string_view::npos;
}

void TsSpreadExcelXMLReader::AddBuiltinNumFormats() {
    AddBuiltinBiffFormats(FNumFormatList, FWorkbook.FormatSettings, kLastBuiltinNumFormat);
}

void TsSpreadExcelXMLReader::ReadFromStream(std::string_view data) {
    AddBuiltinNumFormats();
    std::string converted;
    const std::string_view text = Utf8Text(data, converted);
    TExcelXmlStyles styles(FWorkbook, FNumFormatList);
    const int only = FWorkbook.Request().Sheet;
    const int count = TExcelXmlParse(FWorkbook, styles, only).Run(text, true);
    // A read naming a sheet past the last reads the first.
    if (only >= count && count > 0) TExcelXmlParse(FWorkbook, styles, 0).Run(text, false);
    for (int i = 0; i < count; ++i) {
        FixCols(*FWorkbook.GetWorksheetByIndex(i));
        FixRows(*FWorkbook.GetWorksheetByIndex(i));
    }
}
