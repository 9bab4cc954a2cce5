/*
 * Turns a worksheet's XML, pulled event by event, into the columns, rows, cells, merged ranges and
 * hyperlinks of a TsWorksheet. ReadSheet walks the children of the root element, and Read,
 * ReadShape and ReadToRows enter it with different flags. Rows pass through ReadRow, which
 * ReadRows and ReadRowBatch both loop over; ReadCell gathers a cell's attributes and text into
 * members, and StoreCell gives them a type and a place. While FShape is set, cells are noted there
 * instead of being written. ReadRowBatch needs a ReadToRows that returned true on the same parser,
 * because the parser's position and FRowCounter carry over from one call to the next.
 */
#include "formats/xlsx/xlsx_sheet_reader.h"
#include "base/text.h"

#include <algorithm>
#include <cmath>

#include "formats/xlsx/xlsx_limits.h"
#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_shared_strings.h"
#include "formats/xlsx/xlsx_styles.h"
#include "formats/xlsx/xlsx_xml_pull.h"
#include "formats/xlsx/xlsx_xml_text.h"
#include "workbook/calendar.h"
#include "base/job_progress.h"
#include "workbook/number_text.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// A hyperlink range larger than this is applied to the cells that exist in it only.
constexpr uint64_t kMaxHyperlinkCells = 65536;

// The size is tested first, so an empty type is simply no match, and "str" is not taken for 's'.
bool IsKind(std::string_view type, char kind) { return type.size() == 1 && type[0] == kind; }

// The style (a cell-format index) and the hidden flag of a <col> or <row> record; true when either
// of them was set.
template <class TRecord>
bool ApplyStyleAndHidden(TXlsxStyles& styles, std::string_view style, std::string_view hidden, TRecord& record) {
    bool used = false;
    if (!style.empty()) {
        const int fmt = styles.FormatIndexOfStyle(style);
        // Format 0 and a negative index both leave the record untouched and unused, so a column or
        // row that names only style 0 gets no record for it. Nothing is logged here, unlike for a
        // cell's style in StoreCell.
        if (fmt > 0) {
            record.FormatIndex = fmt;
            used = true;
        }
    }
    if (IsTrue(hidden)) {
        record.RowColOptions |= croHidden;
        used = true;
    }
    return used;
}

// Reads digits at s[pos]: exactly count of them.
bool Digits(std::string_view s, size_t& pos, size_t count, int& value) {
    // pos must not be past the end of s, or the unsigned subtraction would wrap round. pos and
    // value change only on success.
    if (s.size() - pos < count) return false;
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += count;
    value = v;
    return true;
}

// A hyperlink as the part gives it, held until the whole part has been read. Ref stays unparsed
// text until the links are applied.
struct THyperlinkItem {
    std::string Ref;
    std::string Target;
    std::string ToolTip;
};

}  // namespace

// Reads an optional date, an optional time and an optional zone in that order, and must use up the
// whole text. The result is days plus a fraction of a day: "2024-01-31T13:45:10" gives the day
// number plus 49510 / 86400, about 0.573. value is set only on success, but hasDate and hasTime
// may have changed when the result is false.
bool ParseIsoDateTime(std::string_view text, double& value, bool& hasDate, bool& hasTime) {
    text = TrimView(text);
    size_t pos = 0;
    hasDate = hasTime = false;
    double days = 0;
    // Ten characters are what yyyy-mm-dd takes, so the separators below can be read without
    // further length checks. A shorter text such as "2024-1-31" is tried as a time and fails at
    // the missing colon.
    if (text.size() >= 10 && text[4] == '-') {
        int y, m, d;
        if (!Digits(text, pos, 4, y) || text[pos++] != '-' || !Digits(text, pos, 2, m) || text[pos++] != '-' ||
            !Digits(text, pos, 2, d))
            return false;
        // February has 29 here, and the next test takes the 29th away outside leap years:
        // 2000-02-29 passes, 1900-02-29 does not.
        static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
        if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return false;
        days = static_cast<double>(EncodeDateDays(y, m, d));
        hasDate = true;
        if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) ++pos;
    } else if (pos < text.size() && text[pos] == 'T') {
        ++pos;
    }
    double seconds = 0;
    // After a date, a zone may follow at once, as in "2024-01-31Z"; it is then left for the zone
    // step and hasTime stays false.
    if (pos < text.size() && !(hasDate && (text[pos] == 'Z' || text[pos] == '+' || text[pos] == '-'))) {
        int h, mi, s = 0;
        if (!Digits(text, pos, 2, h) || pos >= text.size() || text[pos++] != ':' || !Digits(text, pos, 2, mi)) return false;
        double fraction = 0;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!Digits(text, pos, 2, s)) return false;
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                ++pos;
                // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01. A
                // point or comma without a digit after it fails.
                double scale = 0.1;
                const size_t first = pos;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    fraction += (text[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
                if (pos == first) return false;
            }
        }
        // 24:00:00 is accepted as the end of the day and gives a whole day, so with a date it is
        // midnight of the next one. Second 60 is accepted too and runs into the next minute.
        if (h > 24 || mi > 59 || s > 60 || (h == 24 && (mi != 0 || s != 0 || fraction != 0))) return false;
        seconds = h * 3600.0 + mi * 60.0 + s + fraction;
        hasTime = true;
    }
    // A zone designator: Z or +hh:mm / -hh:mm (the time is kept as written).
    if (pos < text.size()) {
        if (!hasTime && !hasDate) return false;
        if (text[pos] == 'Z') {
            ++pos;
        } else if (text[pos] == '+' || text[pos] == '-') {
            ++pos;
            int zh, zm = 0;
            if (!Digits(text, pos, 2, zh)) return false;
            if (pos < text.size() && text[pos] == ':') ++pos;
            if (pos < text.size() && !Digits(text, pos, 2, zm)) return false;
        }
        // Also catches a character that starts no zone: pos has not moved then, so the text is
        // refused.
        if (pos != text.size()) return false;
    }
    if (!hasDate && !hasTime) return false;
    value = days + seconds / 86400.0;
    return true;
}

// Adds a line to the log and returns, so the caller decides what the cell is left with and the
// read goes on.
void TXlsxSheetReader::CellError(uint32_t row, uint32_t col, const std::string& what) {
    FWorkbook.AddErrorMsg("Error reading cell " + GetCellString(row, col) + ": " + what);
}

// The first cell of a row element must lie in a later row than the last cell seen; the others must
// stay in that row and move right. A1, C1, B1 fails at B1, and so does a second row element for
// the same row. InOrder never returns to true, and FRow and FCol are replaced only after the
// comparison.
void TXlsxSheetShape::NoteCell(uint32_t row, uint32_t col) {
    const bool rises = FCellsInElement == 0 ? Cells == 0 || row > FRow : row == FRow && col > FCol;
    if (!rises) InOrder = false;
    ++Cells;
    ++FCellsInElement;
    LastCol = std::max(LastCol, col);
    FRow = row;
    FCol = col;
}

void TXlsxSheetReader::Read(TXmlPullParser& xml, const TXlsxRelationshipList& rels, TsWorksheet& ws,
                            std::vector<std::string>& drawings, bool stopAfterKeptRows) {
    ReadSheet(xml, rels, ws, drawings, stopAfterKeptRows, false);
}

void TXlsxSheetReader::ReadShape(TXmlPullParser& xml, const TXlsxRelationshipList& rels, TsWorksheet& ws,
                                 std::vector<std::string>& drawings, TXlsxSheetShape& shape) {
    // FShape is the switch that the row and cell methods look at. It points at the caller's
    // object, so it is cleared on an exception as well: left set, a later read would store no
    // cells and write to an object that may be gone.
    FShape = &shape;
    try {
        ReadSheet(xml, rels, ws, drawings, false, false);
    } catch (...) {
        FShape = nullptr;
        throw;
    }
    FShape = nullptr;
}

bool TXlsxSheetReader::ReadToRows(TXmlPullParser& xml, const TXlsxRelationshipList& rels, TsWorksheet& ws,
                                  std::vector<std::string>& drawings) {
    return ReadSheet(xml, rels, ws, drawings, false, true);
}

bool TXlsxSheetReader::ReadRowBatch(TXmlPullParser& xml, TsWorksheet& ws, size_t minCells) {
    // minCells is a total that includes the cells already stored, not a number to add. Rows are
    // read whole, so the count may pass it. A true result does not promise more rows: when the
    // last row reaches the total, the false comes with the next call.
    while (ws.GetCellCount() < minCells)
        if (!ReadRow(xml, ws)) return false;
    return true;
}

bool TXlsxSheetReader::ReadSheet(TXmlPullParser& xml, const TXlsxRelationshipList& rels, TsWorksheet& ws,
                                 std::vector<std::string>& drawings, bool stopAfterKeptRows, bool toRows) {
    if (xml.Next() != TXmlPullParser::xeStart) return false;
    // Comes before any cell is stored, because StoreCell lets cells point at the table's own text.
    FStrings.KeepAliveIn(ws);
    // Means no limit from a dimension element. A dimension counts for the column records only when
    // it comes before them.
    uint32_t lastDimCol = UINT32_MAX;
    bool rowsRead = false, colsRead = false, dimensionRead = false, formatRead = false;
    std::vector<TsCellRange> merged;
    std::vector<THyperlinkItem> links;
    // Each pass must leave the current element consumed. Branches that walk the children to their
    // end continue directly; the others fall through to SkipElement at the bottom. A repeated
    // sheetData, dimension, sheetFormatPr or cols falls through as well and is skipped.
    while (xml.NextChild()) {
        const std::string_view name = xml.LocalName();
        if (name == "sheetData" && !rowsRead) {
            rowsRead = true;
            FRowCounter = 0;
            // The parser is left just inside the cells element, which is where ReadRow expects it.
            if (toRows) return true;
            if (!ReadRows(xml, ws, stopAfterKeptRows)) break;
            continue;
        }
        if (name == "dimension" && !dimensionRead) {
            dimensionRead = true;
            uint32_t r1, c1, r2, c2;
            if (ParseCellRangeString(xml.Attr("ref"), r1, c1, r2, c2)) lastDimCol = c2;
        } else if (name == "sheetFormatPr" && !formatRead) {
            formatRead = true;
            double v = 0;
            // A default size that is unreadable or outside these bounds is ignored, and the
            // worksheet keeps the one it has.
            if (TryParseNumber(xml.Attr("defaultColWidth"), v) && v > 0 && v < 1000)
                ws.WriteDefaultColWidth(static_cast<float>(v), suChars);
            if (TryParseNumber(xml.Attr("defaultRowHeight"), v) && v > 0 && v < 2000)
                ws.WriteDefaultRowHeight(static_cast<float>(v), suPoints);
        } else if (name == "cols" && !colsRead) {
            colsRead = true;
            ReadCols(xml, ws, lastDimCol);
            continue;
        } else if (name == "drawing") {
            if (const TXlsxRelationship* rel = rels.Find(XmlRelIdAttr(xml)))
                if (!rel->External) drawings.push_back(rel->Target);
        } else if (name == "mergeCells" || name == "hyperlinks") {
            // Settled before the inner loop, as name is a view taken from the parser and the loop
            // moves the parser on.
            const bool isMerge = name == "mergeCells";
            while (xml.NextChild()) {
                const std::string_view child = xml.LocalName();
                if (isMerge && child == "mergeCell") {
                    uint32_t r1, c1, r2, c2;
                    // A merged range with its corners reversed is dropped, whereas a hyperlink
                    // range has them swapped further down.
                    if (ParseCellRangeString(xml.Attr("ref"), r1, c1, r2, c2) && r1 <= r2 && c1 <= c2)
                        merged.push_back({r1, c1, r2, c2});
                } else if (!isMerge && child == "hyperlink") {
                    THyperlinkItem item;
                    item.Ref = xml.Attr("ref");
                    std::string target;
                    if (const TXlsxRelationship* rel = rels.Find(XmlRelIdAttr(xml))) target = rel->Target;
                    const std::string location(xml.Attr("location"));
                    // A location alone gives a target inside the workbook, such as "#Sheet2!A1".
                    // With a relationship target "book.xlsx" the same location gives
                    // "book.xlsx#Sheet2!A1".
                    if (target.empty()) item.Target = "#" + location;
                    else if (!location.empty()) item.Target = target + "#" + location;
                    else item.Target = target;
                    item.ToolTip = xml.Attr("tooltip");
                    links.push_back(std::move(item));
                }
                xml.SkipElement();
            }
            continue;
        }
        xml.SkipElement();
    }

    // Only the presence of such ranges is passed on. A hyperlink counts here even if its reference
    // would turn out to be unreadable, since references are parsed only below.
    if (FShape != nullptr) {
        FShape->SideData = !merged.empty() || !links.empty();
        return false;
    }
    // Applied after the loop, when the cells are in place: the walk over existing cells below
    // would otherwise miss those not yet read.
    for (const TsCellRange& r : merged) ws.MergeCells(r.Row1, r.Col1, r.Row2, r.Col2);
    for (const THyperlinkItem& item : links) {
        uint32_t r1, c1, r2, c2;
        if (!ParseCellRangeString(item.Ref, r1, c1, r2, c2)) continue;
        if (r1 > r2) std::swap(r1, r2);
        if (c1 > c2) std::swap(c1, c2);
        r2 = std::min(r2, kXlsxMaxRows - 1);
        c2 = std::min(c2, kXlsxMaxCols - 1);
        // After the clamping, a range that starts beyond the sheet's limits has its start past its
        // end and is dropped.
        if (r1 > r2 || c1 > c2) continue;
        // Counted in 64 bits: 1048576 rows by 16384 columns make 17179869184 cells, which 32 bits
        // cannot hold. An area of exactly 65536 still goes cell by cell.
        const uint64_t area = (uint64_t(r2) - r1 + 1) * (uint64_t(c2) - c1 + 1);
        if (area > kMaxHyperlinkCells) {
            // A link over a huge range goes to the cells that exist there, without creating millions.
            std::vector<TCell*> existing;
            // Steps from each cell to the next one in row order, so cells of these rows outside
            // the columns turn up too and are filtered out in the loop.
            for (TCell* cell = ws.Cells().LowerBound(r1, c1); cell != nullptr && cell->Row <= r2;
                 cell = ws.Cells().LowerBound(cell->Row, cell->Col + 1)) {
                if (cell->Col >= c1 && cell->Col <= c2) existing.push_back(cell);
                // Col + 1 would wrap to 0 here and find the same row again without end.
                if (cell->Col == UINT32_MAX) break;
            }
            for (TCell* cell : existing) ws.WriteHyperlink(cell, item.Target, item.ToolTip);
            continue;
        }
        for (uint32_t r = r1; r <= r2; ++r)
            for (uint32_t c = c1; c <= c2; ++c) ws.WriteHyperlink(ws.GetCell(r, c), item.Target, item.ToolTip);
    }
    return false;
}

// Expands each col element into one record per column. The file counts from 1 and the worksheet
// from 0, so min 2 and max 4 write columns 1, 2 and 3.
void TXlsxSheetReader::ReadCols(TXmlPullParser& xml, TsWorksheet& ws, uint32_t lastCol) {
    // Read once, so a default width from sheetFormatPr has to be in place before the column
    // records are reached.
    const double defaultWidth = ws.ReadDefaultColWidth(suChars);
    while (xml.NextChild()) {
        if (xml.LocalName() != "col") {
            xml.SkipElement();
            continue;
        }
        int64_t first = ParseIntOrFail(xml.Attr("min"));
        int64_t last = ParseIntOrFail(xml.Attr("max"));
        TCol record;
        bool used = false;
        const std::string_view widthText = xml.Attr("width");
        if (!widthText.empty()) {
            const double width = ParseFloatOrFail(widthText);
            // A tolerance, not equality, because the default was handed to the worksheet as a
            // float and may differ from the parsed double in the last digits.
            if (std::fabs(width - defaultWidth) > 0.001) {
                record.SizeType = cwtCustom;
                record.Width = static_cast<float>(FWorkbook.ConvertUnits(width, suChars, FWorkbook.Units));
                used = true;
            }
        }
        if (ApplyStyleAndHidden(FStyles, xml.Attr("style"), xml.Attr("hidden"), record)) used = true;
        xml.SkipElement();
        if (!used) continue;
        first = std::max<int64_t>(first, 1);
        // A writer may describe columns up to the sheet's end; they are cut at the dimension's
        // last column. With A1:D9, lastCol is 3 and a max of 16384 becomes 4. The addition is done
        // in 64 bits so that UINT32_MAX does not become 0. If first ends up above last, nothing is
        // written.
        last = std::min<int64_t>({last, static_cast<int64_t>(kXlsxMaxCols), static_cast<int64_t>(lastCol) + 1});
        for (int64_t col = first; col <= last; ++col) {
            record.Col = static_cast<uint32_t>(col - 1);
            ws.WriteColInfo(record.Col, record);
        }
    }
}

// Builds the row's record from the element's attributes, placed by its r attribute when that is
// usable: r="5" gives index 4. Without one, or with a number out of range, the count of row
// elements gives the place, and nothing is logged.
void TXlsxSheetReader::ApplyRowRecord(const TXmlPullParser& xml, uint32_t rowCounter, TsWorksheet& ws) {
    uint32_t index = rowCounter;
    const std::string_view rText = xml.Attr("r");
    if (!rText.empty()) {
        // A row number that is no number is one bad record: the row goes on from the one before.
        int64_t r = 0;
        if (!TryParseInt(rText, r)) {
            if (FShape == nullptr)  // the pass that only learns the sheet's shape reports nothing
                FWorkbook.AddErrorMsg("Error reading row " + std::to_string(static_cast<uint64_t>(rowCounter) + 1) +
                                      ": \"" + std::string(rText) + "\" is not a valid row number.");
        } else if (r >= 1 && r <= kXlsxMaxRows) index = static_cast<uint32_t>(r - 1);
    }
    TRow record;
    bool used = false;
    const std::string_view ht = xml.Attr("ht");
    if (!ht.empty()) {
        const double height = ParseFloatOrFail(ht);
        record.Height = static_cast<float>(FWorkbook.ConvertUnits(height, suPoints, FWorkbook.Units));
        // A height without customHeight is still stored, but marked as automatic.
        record.SizeType = IsTrue(xml.Attr("customHeight")) ? rhtCustom : rhtAuto;
        used = true;
    }
    // A row's style counts only when customFormat says so.
    const std::string_view style = IsTrue(xml.Attr("customFormat")) ? xml.Attr("s") : std::string_view();
    if (ApplyStyleAndHidden(FStyles, style, xml.Attr("hidden"), record)) used = true;
    // The shape pass is turned away only here, after the attributes were parsed, so that a fault
    // in them is raised in that pass too.
    if (used && FShape == nullptr) {
        record.Row = index;
        ws.WriteRowInfo(index, record);
    }
}

bool TXlsxSheetReader::ReadRows(TXmlPullParser& xml, TsWorksheet& ws, bool stopAfterKeptRows) {
    while (ReadRow(xml, ws)) {
        // Tested after a whole row, so the row that holds the first cell left out is read to its
        // end.
        if (stopAfterKeptRows && ws.HasLeftOutCells()) return false;
        // The mask is zero at 4096, 8192 and so on, so progress is reported once in 4096 row
        // elements.
        if ((FRowCounter & 4095) == 0) JobAdvance(xml.Offset(), xml.SizeHint());
    }
    return true;
}

// Consumes one row element for each true result. An empty row element counts as well, so later
// rows without a number of their own keep their place.
bool TXlsxSheetReader::ReadRow(TXmlPullParser& xml, TsWorksheet& ws) {
    while (xml.NextChild()) {
        if (xml.LocalName() != "row") {
            xml.SkipElement();
            continue;
        }
        ApplyRowRecord(xml, FRowCounter, ws);
        // Must come before the row's cells: NoteCell takes the first cell after it as the start of
        // a new row.
        if (FShape != nullptr) FShape->NoteRowElement();
        uint32_t colCounter = 0;
        while (xml.NextChild()) {
            if (xml.LocalName() == "c") ReadCell(xml, FRowCounter, colCounter, ws);
            else xml.SkipElement();
        }
        ++FRowCounter;
        return true;
    }
    return false;
}

// Collects the cell's attributes and text, in whatever order its children come, and stores it only
// when the element has ended. colCounter is the column for a cell without a reference, and
// StoreCell moves it on.
void TXlsxSheetReader::ReadCell(TXmlPullParser& xml, uint32_t rowCounter, uint32_t& colCounter, TsWorksheet& ws) {
    // The last of a repeated attribute counts.
    FRef = FStyle = FType = {};
    for (size_t i = 0; i < xml.AttrCount(); ++i) {
        const std::string_view n = xml.AttrName(i);
        if (n.size() != 1) continue;
        if (n[0] == 'r') FRef = xml.AttrValue(i);
        else if (n[0] == 's') FStyle = xml.AttrValue(i);
        else if (n[0] == 't') FType = xml.AttrValue(i);
    }
    if (!xml.ReadsInPlace() || xml.AttrValuesDecoded()) {  // the values would not outlive the next event
        FRef = FHold[0].assign(FRef);
        FStyle = FHold[1].assign(FStyle);
        FType = FHold[2].assign(FType);
    }
    FValue.clear();
    // A t element of an inline string: its text, decoded, goes on the value.
    const auto appendText = [&] {
        // Goes by way of FScratch so that the decoding touches this element's text only, not what
        // FValue already holds.
        FScratch.clear();
        AppendXmlElementText(xml, FScratch);
        AppendXStringDecoded(FValue, FScratch);
    };
    while (xml.NextChild()) {
        const std::string_view name = xml.LocalName();
        if (name == "v") {
            // A v element replaces what came before it, while inline text is added to it.
            FValue.clear();
            AppendXmlElementText(xml, FValue);
        } else if (name == "is") {
            // A string held in the cell itself, appended to what was collected so far.
            while (xml.NextChild()) {
                const std::string_view part = xml.LocalName();
                if (part == "t") {
                    appendText();
                } else if (part == "r" && FType == "inlineStr") {
                    // The text of each run is joined and its formatting is skipped: runs "ab" and
                    // "cd" give "abcd".
                    while (xml.NextChild()) {
                        if (xml.LocalName() == "t") {
                            appendText();
                        } else {
                            xml.SkipElement();
                        }
                    }
                } else {
                    xml.SkipElement();
                }
            }
        } else {
            xml.SkipElement();  // formulas are not read: a formula cell gives its cached value
        }
    }
    StoreCell(rowCounter, colCounter, ws);
}

// Settles the cell's place first, then its style, then the value by type. Nearly every failure
// ends in a log line, with the cell kept but left without a value.
void TXlsxSheetReader::StoreCell(uint32_t rowCounter, uint32_t& colCounter, TsWorksheet& ws) {
    uint32_t row = rowCounter, col = colCounter;
    if (!FRef.empty()) {
        uint32_t r, k;
        // A reference that cannot be parsed or lies beyond the sheet's limits leaves the counted
        // place in force.
        if (ParseCellString(FRef, r, k) && r < kXlsxMaxRows && k < kXlsxMaxCols) {
            row = r;
            col = k;
        }
    }
    // Set before any return, so a cell with a bad value still moves the count on. After C1, a cell
    // without a reference goes to D1.
    colCounter = col + 1;
    if (FShape != nullptr) {
        FShape->NoteCell(row, col);
        int64_t index = 0;
        // For strings 0, 1, 0 the third call finds 0 below the two already passed and marks it to
        // be kept. An index that is no number is passed over silently here.
        if (IsKind(FType, 's') && TryParseIndex(FValue, index) && index >= 0)
            FShape->NoteString(static_cast<size_t>(index));
        return;
    }
    TCell* cell = ws.AddCell(row, col);
    // The style goes in before the value, because numbers and dates below are converted according
    // to the cell's format.
    if (!FStyle.empty()) {
        const int index = FStyles.FormatIndexOfStyle(FStyle);
        if (index >= 0) ws.WriteCellFormatIndex(cell, index);
        else if (!(FStyle == "0" && FStyles.Count() == 0))  // style 0 of a package without styles is the default
            CellError(row, col, "style \"" + std::string(FStyle) + "\" does not exist.");
    }
    const std::string_view type = FType;
    const std::string_view value = FValue;
    // A cell of a row the worksheet does not keep is still checked (the log is the same either
    // way) but its value is not converted.
    const bool keep = ws.KeepsRow(row);

    if ((type.empty() || IsKind(type, 'n')) && value.empty()) {
        ws.WriteBlank(cell);  // a number cell without a value (openpyxl writes them) is blank
    } else if (type.empty() || IsKind(type, 'n')) {
        double number = 0;
        if (!TryParseNumber(value, number)) {
            CellError(row, col, "Failure to convert \"" + FValue + "\" to number.");
            return;
        }
        if (!keep) return;  // a cell left out: only where it is counts
        const TsCellFormat* fmt = FWorkbook.GetPointerToCellFormat(cell->FormatIndex);
        const TsNumFormatParams* params =
            fmt->IsUsed(uffNumberFormat) ? FWorkbook.GetNumberFormat(fmt->NumberFormatIndex) : nullptr;
        // An interval keeps its raw number, so 1.5 remains 36 hours; any other date or time number
        // is converted by the workbook's date mode.
        if (params != nullptr && IsDateTimeFormat(params)) {
            ws.WriteDateTime(cell, IsTimeIntervalFormat(params) ? number : ConvertExcelDateTimeToDateTime(number, FDateMode));
        } else if (params != nullptr && IsTextFormat(params)) {
            ws.WriteText(cell, NumberTextInTextFormat(value, number, FWorkbook.FormatSettings));
        } else {
            ws.WriteNumber(cell, number);
        }
    } else if (IsKind(type, 's')) {
        int64_t index = 0;
        if (!TryParseIndex(value, index)) {
            FWorkbook.AddErrorMsg("Error reading cell " + GetCellString(row, col) +
                                  ": Failure to extract SST index from value \"" + FValue + "\"");
            return;
        }
        // The sign is tested first, as a negative index cast to size_t would become a huge one.
        if (index < 0 || !FStrings.Has(static_cast<size_t>(index))) {
            CellError(row, col, "shared string " + std::to_string(index) + " does not exist.");
            return;
        }
        if (!keep) return;
        const size_t i = static_cast<size_t>(index);
        const std::string_view text = FStrings.Text(i);
        // The cell points at the table's text (the worksheet keeps the table's texts alive); a text
        // with a line break is written as a copy, which also sets the cell's word wrap.
        if (const TsRichTextParams* runs = FStrings.Runs(i)) ws.WriteText(cell, text, *runs);
        else if (text.empty() || text.find('\n') != std::string_view::npos) ws.WriteText(cell, text);
        else ws.WriteHeldText(cell, text);
    } else if (type == "str" || type == "inlineStr") {
        // FValue is overwritten by the next cell, so this text is written as a copy and not as
        // held text.
        ws.WriteText(cell, value);
    } else if (IsKind(type, 'b')) {
        ws.WriteBoolValue(cell, value == "1");
    } else if (IsKind(type, 'e')) {
        TsErrorValue err;
        if (value.empty()) ws.WriteBlank(cell);
        else if (ErrorValueFromText(value, err)) ws.WriteErrorValue(cell, err);
        else CellError(row, col, "unknown error value \"" + FValue + "\".");
    } else if (IsKind(type, 'd')) {
        double when = 0;
        bool hasDate = false, hasTime = false;
        if (value.empty()) {
            ws.WriteBlank(cell);
        } else if (!ParseIsoDateTime(value, when, hasDate, hasTime)) {
            CellError(row, col, "Failure to convert \"" + FValue + "\" to date.");
        } else {
            // Shown through the cell's number format; a General cell gets a date format.
            const TsCellFormat* fmt = FWorkbook.GetPointerToCellFormat(cell->FormatIndex);
            const TsNumFormatParams* params =
                fmt->IsUsed(uffNumberFormat) ? FWorkbook.GetNumberFormat(fmt->NumberFormatIndex) : nullptr;
            // A number format of the cell's own is kept unless it is a text format; otherwise a
            // format is chosen to show the parts the value has.
            if (params != nullptr && !IsTextFormat(params)) {
                ws.WriteDateTime(cell, when);
            } else {
                // Rounded to milliseconds first, since a fraction of a day is rarely exact in
                // binary. 13:45 is 49500000 ms, a whole number of minutes, so no seconds are
                // shown; 13:45:10 leaves 10000 and gets them.
                const bool seconds = std::fmod(std::round(when * 86400000.0), 60000.0) != 0;
                const char* format = !hasDate ? (seconds ? "hh:mm:ss" : "hh:mm")
                                     : !hasTime ? "yyyy-mm-dd"
                                     : seconds  ? "yyyy-mm-dd hh:mm:ss"
                                                : "yyyy-mm-dd hh:mm";
                ws.WriteDateTime(cell, when, nfCustom, format);
            }
        }
    } else {
        // The cell stays in the worksheet with its style but no value.
        CellError(row, col, "unknown cell type \"" + std::string(FType) + "\".");
    }
}
