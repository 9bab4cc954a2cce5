#include "formats/ods/ods_content_reader.h"

#include <algorithm>
#include <cmath>

#include "base/job_progress.h"
#include "formats/ods/ods_styles.h"
#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_sheet_reader.h"
#include "formats/xlsx/xlsx_xml_text.h"
#include "formats/xlsx/xlsx_xml_pull.h"
#include "workbook/number_text.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// Copies of repeated cells one sheet may write, each costing one and one more per 64 bytes of
// its text: a few million cells, far beyond what a table repeats on purpose.
constexpr uint64_t kRepeatBudget = uint64_t(1) << 22;
// Spaces a cell's text:s elements may add in all (their counts are not data the file holds).
constexpr uint64_t kMaxAddedSpaces = 32767;
// Row and column groups nested deeper than this are passed over.
constexpr int kMaxGroupDepth = 16;

uint32_t CountAttr(std::string_view text) {
    int64_t v = 0;
    if (!TryParseIndex(text, v) || v < 1) return 1;
    return static_cast<uint32_t>(std::min<int64_t>(v, kXlsxMaxRows));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A sheet name the workbook accepts: the characters it refuses become "_", an empty name a numbered one.
std::string SheetName(std::string_view written, int index) {
    std::string name(written);
    for (char& c : name)
        if (std::string_view("*/:?[\\]").find(c) != std::string_view::npos) c = '_';
    if (name.empty()) name = "Sheet" + std::to_string(index + 1);
    return name;
}

}  // namespace

bool ParseOdsDuration(std::string_view text, double& days) {
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    if (pos >= text.size() || text[pos] != 'P') return false;
    ++pos;
    bool inTime = false, any = false;
    double total = 0;
    while (pos < text.size() && !IsBlank(text[pos])) {
        if (text[pos] == 'T') {
            inTime = true;
            ++pos;
            continue;
        }
        const size_t start = pos;
        while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.' || text[pos] == ',')) ++pos;
        if (pos == start || pos >= text.size()) return false;
        std::string number(text.substr(start, pos - start));
        std::replace(number.begin(), number.end(), ',', '.');
        double v = 0;
        if (!TryParseNumber(number, v)) return false;
        const char unit = text[pos++];
        if (!inTime && unit == 'D') total += v;
        else if (!inTime && unit == 'W') total += v * 7;
        else if (inTime && unit == 'H') total += v / 24;
        else if (inTime && unit == 'M') total += v / 1440;
        else if (inTime && unit == 'S') total += v / 86400;
        else return false;  // years and months have no fixed length
        any = true;
    }
    if (!any || !std::isfinite(total)) return false;
    days = negative ? -total : total;
    return true;
}

void TOdsContentReader::CellError(uint32_t row, uint32_t col, const std::string& what) {
    if (FShapeOnly) return;  // the pass that only learns the sheet's shape reports nothing
    FWorkbook.AddErrorMsg("Error reading cell " + GetCellString(row, col) + ": " + what);
}

bool TOdsContentReader::OpenSpreadsheet(TXmlPullParser& xml) {
    FFirstRowsOnly = FWorkbook.Request().FirstRows != UNASSIGNED_INDEX && !FShapeOnly;
    if (xml.Next() != TXmlPullParser::xeStart || xml.Name() != "office:document-content") return false;
    while (xml.NextChild()) {
        const std::string_view name = xml.Name();
        if (name == "office:automatic-styles") {
            FStyles.ReadStyles(xml);
        } else if (name == "office:body") {
            while (xml.NextChild()) {
                if (xml.Name() == "office:spreadsheet") return true;
                xml.SkipElement();
            }
        } else {
            xml.SkipElement();
        }
    }
    return false;
}

bool TOdsContentReader::NextTable(TXmlPullParser& xml) {
    while (xml.NextChild()) {
        if (xml.Name() == "table:table") return true;
        if (xml.Name() != "table:calculation-settings") {
            xml.SkipElement();
            continue;
        }
        // The day a number 0 stands for in a number cell shown as a date (1899-12-30 unless set).
        while (xml.NextChild()) {
            double day = 0;
            bool hasDate = false, hasTime = false;
            if (xml.Name() == "table:null-date" && ParseIsoDateTime(xml.Attr("table:date-value"), day, hasDate, hasTime))
                FNullDate = day;
            xml.SkipElement();
        }
    }
    return false;
}

bool TOdsContentReader::Read(TXmlPullParser& xml, int only) {
    FOnly = only;
    if (!OpenSpreadsheet(xml)) return false;
    for (int index = 0; !FDone && NextTable(xml); ++index) ReadTable(xml, index);
    // The rest of the part is read through, so that a fault in it ends the read as anywhere else.
    while (!FDone && xml.Next() != TXmlPullParser::xeEof) {
    }
    return true;
}

bool TOdsContentReader::OpenTable(TXmlPullParser& xml, int index) {
    FOnly = index;
    if (!OpenSpreadsheet(xml)) return false;
    for (int i = 0; NextTable(xml); ++i) {
        if (i == index) {
            StartTable();
            return true;
        }
        xml.SkipElement();
    }
    return false;
}

void TOdsContentReader::StartTable() {
    FRow = 0;
    FBudget = kRepeatBudget;
    FBudgetLogged = false;
    FSheetStopped = false;
    FGroupDepth = 0;
    FColumns.clear();
}

void TOdsContentReader::ReadTable(TXmlPullParser& xml, int index) {
    TsWorksheet* ws = FWorkbook.AddWorksheet(SheetName(xml.Attr("table:name"), index), true);
    if (FStyles.HidesTable(xml.Attr("table:style-name"))) ws->Options |= soHidden;
    // A sheet of a read that names another gets its name only.
    if (FOnly >= 0 && index != FOnly) {
        xml.SkipElement();
        return;
    }
    StartTable();
    while (!FSheetStopped && NextRow(xml)) ReadRow(xml, *ws);
    if (FDone || !FSheetStopped) return;
    // The rows past the kept ones are passed over, up to the table's end.
    for (;;) {
        if (xml.NextChild()) {
            xml.SkipElement();
        } else if (FGroupDepth > 0) {
            --FGroupDepth;
        } else {
            break;
        }
    }
}

bool TOdsContentReader::ReadRowBatch(TXmlPullParser& xml, TsWorksheet& ws, size_t minCells) {
    while (ws.GetCellCount() < minCells) {
        if (!NextRow(xml)) return false;
        ReadRow(xml, ws);
    }
    return true;
}

std::string_view TOdsContentReader::ColumnStyle(uint32_t col) const {
    const auto it = std::upper_bound(FColumns.begin(), FColumns.end(), col,
                                     [](uint32_t c, const TColumnRun& run) { return c < run.End; });
    return it == FColumns.end() ? std::string_view() : std::string_view(it->Style);
}

void TOdsContentReader::ReadColumn(TXmlPullParser& xml) {
    const uint32_t first = FColumns.empty() ? 0 : FColumns.back().End;
    const uint64_t end = std::min<uint64_t>(uint64_t(first) + CountAttr(xml.Attr("table:number-columns-repeated")), kXlsxMaxCols);
    if (end > first) FColumns.push_back({static_cast<uint32_t>(end), std::string(xml.Attr("table:default-cell-style-name"))});
    xml.SkipElement();
}

bool TOdsContentReader::NextRow(TXmlPullParser& xml) {
    for (;;) {
        if (!xml.NextChild()) {
            // The end of a group, or of the table itself.
            if (FGroupDepth == 0) return false;
            --FGroupDepth;
            continue;
        }
        const std::string_view name = xml.Name();
        if (name == "table:table-row") return true;
        if (name == "table:table-column") {
            ReadColumn(xml);
        } else if (FGroupDepth < kMaxGroupDepth &&
                   (name == "table:table-row-group" || name == "table:table-header-rows" || name == "table:table-rows" ||
                    name == "table:table-column-group" || name == "table:table-header-columns" ||
                    name == "table:table-columns")) {
            ++FGroupDepth;
        } else {
            xml.SkipElement();
        }
    }
}

void TOdsContentReader::ReadRow(TXmlPullParser& xml, TsWorksheet& ws) {
    const uint32_t repeat = CountAttr(xml.Attr("table:number-rows-repeated"));
    const std::string rowStyle(xml.Attr("table:default-cell-style-name"));
    FCol = 0;
    FCellCount = 0;
    const bool inSheet = FRow < kXlsxMaxRows;
    while (xml.NextChild()) {
        const std::string_view name = xml.Name();
        if (name == "table:table-cell" && inSheet) {
            ReadCell(xml, rowStyle);
        } else if (name == "table:covered-table-cell") {
            FCol = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(FCol) + CountAttr(xml.Attr("table:number-columns-repeated")), kXlsxMaxCols));
            xml.SkipElement();
        } else {
            xml.SkipElement();
        }
    }
    if (FCellCount > 0) {
        for (uint32_t copy = 0; copy < repeat && FRow + copy < kXlsxMaxRows; ++copy) {
            if (!WriteRow(ws, FRow + copy, copy == 0)) break;
            if (FFirstRowsOnly && ws.HasLeftOutCells()) {
                StopSheet();
                break;
            }
        }
    }
    FRow = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(FRow) + repeat, kXlsxMaxRows));
    if ((++FRowsRead & 4095) == 0) JobAdvance(xml.Offset(), xml.SizeHint());
}

void TOdsContentReader::StopSheet() {
    FSheetStopped = true;
    // The sheets after this one, from settings.xml, when the sheets so far agree with it.
    const int count = FWorkbook.GetWorksheetCount();
    if (FOnly < 0 || static_cast<size_t>(count) > FKnownSheets.size()) return;
    for (int i = 0; i < count; ++i)
        if (FWorkbook.GetWorksheetByIndex(i)->Name() != FKnownSheets[static_cast<size_t>(i)]) return;
    for (size_t i = static_cast<size_t>(count); i < FKnownSheets.size(); ++i)
        FWorkbook.AddWorksheet(SheetName(FKnownSheets[i], static_cast<int>(i)), true);
    FDone = true;
}

void TOdsContentReader::ReadCell(TXmlPullParser& xml, std::string_view rowStyle) {
    uint32_t repeat = 1, colSpan = 1, rowSpan = 1;
    bool hasStringValue = false, isError = false, hasValue = false, hasDate = false, hasTime = false, hasBool = false;
    FStyle.clear();
    FType.clear();
    FValue.clear();
    FDateValue.clear();
    FTimeValue.clear();
    FBoolValue.clear();
    FStringValue.clear();
    FFormula.clear();
    for (size_t i = 0; i < xml.AttrCount(); ++i) {
        const std::string_view n = xml.AttrName(i), v = xml.AttrValue(i);
        if (n == "table:number-columns-repeated") repeat = CountAttr(v);
        else if (n == "table:style-name") FStyle.assign(v);
        else if (n == "office:value-type") FType.assign(v);
        else if (n == "office:value") {
            FValue.assign(v);
            hasValue = true;
        } else if (n == "office:date-value") {
            FDateValue.assign(v);
            hasDate = true;
        } else if (n == "office:time-value") {
            FTimeValue.assign(v);
            hasTime = true;
        } else if (n == "office:boolean-value") {
            FBoolValue.assign(v);
            hasBool = true;
        }
        else if (n == "office:string-value") {
            FStringValue.assign(v);
            hasStringValue = true;
        } else if (n == "table:formula") FFormula.assign(v);
        else if (n == "calcext:value-type") isError = v == "error";
        else if (n == "table:number-columns-spanned") colSpan = CountAttr(v);
        else if (n == "table:number-rows-spanned") rowSpan = CountAttr(v);
    }
    const uint32_t col = FCol;
    if (col >= kXlsxMaxCols) {
        xml.SkipElement();
        return;
    }
    repeat = std::min(repeat, kXlsxMaxCols - col);
    FCol = col + repeat;

    const bool isString = FType == "string";
    const bool isNumber = FType == "float" || FType == "percentage" || FType == "currency";
    // A cell of no known value type, or without the value its type names, shows its text.
    const bool valueGiven = isString || (isNumber && hasValue) || (FType == "date" && hasDate) ||
                            (FType == "time" && hasTime) || (FType == "boolean" && hasBool);
    // The displayed text counts for those, for strings, and for a formula's number that may be a
    // boolean shown as TRUE or FALSE; never for a number's digits. The pass that only counts cells
    // needs it only where it decides whether there is a cell.
    const bool needsText = !valueGiven || (!FShapeOnly && ((isString && !hasStringValue) || (isNumber && !FFormula.empty()) || isError));
    FText.clear();
    if (needsText) ReadCellText(xml, FText);
    else xml.SkipElement();

    if (FCellCount == FCells.size()) FCells.emplace_back();
    TCellRecord& rec = FCells[FCellCount];
    rec.Col = col;
    rec.Repeat = repeat;
    rec.ColSpan = colSpan;
    rec.RowSpan = rowSpan;
    rec.Text.clear();
    rec.DateFormat = -1;
    const std::string_view style = !FStyle.empty() ? std::string_view(FStyle) : !rowStyle.empty() ? rowStyle : ColumnStyle(col);
    static const TOdsStyles::TCellFormat kDefault;
    const TOdsStyles::TCellFormat& format = style.empty() ? kDefault : FStyles.FormatOf(style);
    rec.Format = format.Index;
    const bool dateFormat = format.Date, textFormat = format.Text;

    TsErrorValue error;
    if (isError && ErrorValueFromText(FText, error)) {
        // A formula's error, stored as an empty string beside the error's text.
        rec.Kind = 'e';
        rec.Number = static_cast<double>(error);
    } else if (!valueGiven) {
        if (FText.empty()) return;  // an empty cell: only its place counts
        rec.Kind = 's';
        rec.Text = FText;
    } else if (isNumber) {
        double number = 0;
        if (!TryParseNumber(FValue, number)) {
            CellError(FRow, col, "Failure to convert \"" + FValue + "\" to number.");
            return;
        }
        rec.Number = number;
        if (format.Boolean ||
            (!FFormula.empty() && (number == 0 || number == 1) && (FText == "TRUE" || FText == "FALSE"))) {
            rec.Kind = 'b';
        } else if (dateFormat) {
            rec.Kind = 'd';
            rec.Number = number + FNullDate;
            rec.DefaultDateFormat = false;
        } else if (textFormat) {
            rec.Kind = 's';
            rec.Text = NumberTextInTextFormat(FValue, number, FWorkbook.FormatSettings);
        } else {
            rec.Kind = 'n';
        }
    } else if (FType == "date" || FType == "time") {
        const bool isDate = FType == "date";
        double when = 0;
        bool hasDate = false, hasTime = true;
        const bool parsed = isDate ? ParseIsoDateTime(FDateValue, when, hasDate, hasTime) : ParseOdsDuration(FTimeValue, when);
        if (!parsed) {
            CellError(FRow, col, "Failure to convert \"" + (isDate ? FDateValue : FTimeValue) + "\" to date.");
            return;
        }
        rec.Kind = 'd';
        rec.Number = when;
        rec.DateHasDate = hasDate;
        rec.DateHasTime = hasTime;
        // Shown through the cell's date format; a cell without one gets a date format.
        rec.DefaultDateFormat = !dateFormat;
    } else if (FType == "boolean") {
        rec.Kind = 'b';
        rec.Number = FBoolValue == "true" || FBoolValue == "1" ? 1 : 0;
    } else {
        rec.Kind = 's';
        rec.Text = hasStringValue ? FStringValue : FText;
    }
    ++FCellCount;
}

void TOdsContentReader::ReadCellText(TXmlPullParser& xml, std::string& out) {
    bool firstParagraph = true;
    uint64_t addedSpaces = 0;
    while (xml.NextChild()) {
        const std::string_view name = xml.Name();
        if (name != "text:p" && name != "text:h") {
            xml.SkipElement();  // annotations, frames and the like hold no cell text
            continue;
        }
        if (!firstParagraph) out += '\n';
        firstParagraph = false;
        // Blanks in the text collapse to one space, none at the paragraph's start or end; text:s,
        // text:tab and text:line-break stand for the spaces, tabs and breaks themselves.
        bool atStart = true, pendingSpace = false;
        int depth = 1;
        while (depth > 0) {
            const TXmlPullParser::TEvent e = xml.Next();
            if (e == TXmlPullParser::xeEof) return;
            if (e == TXmlPullParser::xeEnd) {
                --depth;
                continue;
            }
            if (e == TXmlPullParser::xeText) {
                for (char c : xml.Text()) {
                    if (IsBlank(c)) {
                        pendingSpace = !atStart;
                        continue;
                    }
                    if (pendingSpace) out += ' ';
                    pendingSpace = false;
                    atStart = false;
                    out += c;
                }
                continue;
            }
            const std::string_view part = xml.Name();
            if (part == "text:s" || part == "text:tab" || part == "text:line-break") {
                if (pendingSpace) out += ' ';
                pendingSpace = false;
                atStart = false;
                if (part == "text:s") {
                    const uint64_t count = std::min<uint64_t>(CountAttr(xml.Attr("text:c")), kMaxAddedSpaces - addedSpaces);
                    addedSpaces += count;
                    out.append(static_cast<size_t>(count), ' ');
                } else {
                    out += part == "text:tab" ? '\t' : '\n';
                }
                xml.SkipElement();
            } else if (part == "office:annotation" || part == "text:note" || part.starts_with("draw:")) {
                xml.SkipElement();
            } else {
                ++depth;  // spans, links and other text containers: their text counts
            }
        }
    }
}

bool TOdsContentReader::TakeBudget(const TCellRecord& rec) {
    const uint64_t cost = 1 + rec.Text.size() / 64;
    if (FBudget >= cost) {
        FBudget -= cost;
        return true;
    }
    if (!FBudgetLogged && !FShapeOnly) {
        FBudgetLogged = true;
        FWorkbook.AddErrorMsg("Error reading row " + std::to_string(uint64_t(FRow) + 1) +
                              ": repeated cells beyond " + std::to_string(kRepeatBudget) + " copies are left out.");
    }
    return false;
}

bool TOdsContentReader::WriteRow(TsWorksheet& ws, uint32_t row, bool firstCopy) {
    for (size_t i = 0; i < FCellCount; ++i) {
        TCellRecord& rec = FCells[i];
        for (uint32_t k = 0; k < rec.Repeat; ++k) {
            if ((!firstCopy || k > 0) && !TakeBudget(rec)) return false;
            if (rec.DateFormat >= 0 && ws.KeepsRow(row)) {
                // The format of a date is parsed once for all its copies, not once per copy.
                TCell* cell = ws.AddCell(row, rec.Col + k);
                ws.WriteDateTime(cell, rec.Number);
                ws.WriteCellFormatIndex(cell, rec.DateFormat);
                continue;
            }
            WriteCell(ws, row, rec.Col + k, rec);
            if (rec.Kind == 'd' && !FShapeOnly && ws.KeepsRow(row))
                if (const TCell* cell = ws.FindCell(row, rec.Col + k)) rec.DateFormat = cell->FormatIndex;
            if (firstCopy && k == 0 && (rec.ColSpan > 1 || rec.RowSpan > 1) && ws.KeepsRow(row) && !FShapeOnly) {
                const uint32_t lastRow = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(row) + rec.RowSpan - 1, kXlsxMaxRows - 1));
                const uint32_t lastCol = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(rec.Col) + rec.ColSpan - 1, kXlsxMaxCols - 1));
                ws.MergeCells(row, rec.Col, lastRow, lastCol);
            }
        }
    }
    return true;
}

void TOdsContentReader::WriteCell(TsWorksheet& ws, uint32_t row, uint32_t col, const TCellRecord& rec) {
    if (FShapeOnly) {
        ++FShape.Cells;
        FShape.LastCol = std::max(FShape.LastCol, col);
        return;
    }
    TCell* cell = ws.AddCell(row, col);
    if (rec.Format > 0) ws.WriteCellFormatIndex(cell, rec.Format);
    if (!ws.KeepsRow(row)) return;  // a cell left out: only where it is counts
    switch (rec.Kind) {
        case 'n':
            ws.WriteNumber(cell, rec.Number);
            break;
        case 'b':
            ws.WriteBoolValue(cell, rec.Number != 0);
            break;
        case 's':
            ws.WriteText(cell, rec.Text);
            break;
        case 'e':
            ws.WriteErrorValue(cell, static_cast<TsErrorValue>(rec.Number));
            break;
        default:
            if (!rec.DefaultDateFormat) {
                ws.WriteDateTime(cell, rec.Number);
                break;
            }
            {
                const bool seconds = std::fmod(std::round(rec.Number * 86400000.0), 60000.0) != 0;
                const char* format = !rec.DateHasDate ? (seconds ? "hh:mm:ss" : "hh:mm")
                                     : !rec.DateHasTime ? "yyyy-mm-dd"
                                     : seconds          ? "yyyy-mm-dd hh:mm:ss"
                                                        : "yyyy-mm-dd hh:mm";
                ws.WriteDateTime(cell, rec.Number, nfCustom, format);
            }
            break;
    }
}
