#include "formats/html/html_reader.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "base/charset.h"
#include "base/errors.h"
#include "base/text.h"
#include "formats/html/html_charset.h"
#include "formats/html/html_table_scan.h"
#include "formats/html/html_tokenizer.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// How much of the start of a file is looked at to recognise it.
constexpr size_t kHeadBytes = 64 * 1024;
// Characters of a sheet name (as a workbook program allows them).
constexpr size_t kMaxSheetNameChars = 31;
// Sheets a file gives at the most; later tables are left out.
constexpr size_t kMaxSheets = 4096;
// Merged ranges kept for one sheet; further spans keep their text in the first cell only.
constexpr size_t kMaxMergedRanges = 65536;

// Tags that begin a page, and tags that may come first in a fragment that holds a table.
constexpr std::string_view kPageTags[] = {"html", "head", "body", "table"};
constexpr std::string_view kFragmentTags[] = {"meta", "title", "style", "link", "script", "base", "div", "p", "span",
                                              "font", "center", "b", "h1", "h2", "h3", "h4", "br", "caption",
                                              "tr", "td", "th", "thead", "tbody"};

template <size_t N>
bool IsOneOf(std::string_view name, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The start of the file as UTF-8 text, enough to tell what it is.
std::string HeadText(std::string_view data) {
    std::string_view head = data.substr(0, kHeadBytes);
    const std::string_view mark = TakeByteOrderMark(head);
    if (mark.starts_with("UTF-16")) return ConvertToUtf8(head.substr(0, head.size() & ~size_t{1}), std::string(mark));
    return std::string(head);
}

// A caption as a sheet name: characters a sheet name cannot hold become spaces, line breaks too,
// and the name is cut to its first characters.
std::string SheetNameOfCaption(std::string_view caption) {
    std::string name;
    size_t chars = 0;
    for (size_t i = 0; i < caption.size() && chars < kMaxSheetNameChars;) {
        const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(caption[i])), caption.size() - i);
        const char c = caption[i];
        if (length == 1 && (c == '\n' || std::string_view("*/:?[\\]").find(c) != std::string_view::npos)) name += ' ';
        else name.append(caption.substr(i, length));
        i += length;
        ++chars;
    }
    return std::string(TrimView(name));
}

}  // namespace

TsSpreadHTMLReader::TsSpreadHTMLReader(TsWorkbook& workbook) : TsCustomSpreadReader(workbook) {
    FLimitations.MaxRowCount = kHtmlMaxRows;
    FLimitations.MaxColCount = kHtmlMaxCols;
}

bool TsSpreadHTMLReader::CheckFileFormat(std::string_view data) {
    if (data.starts_with("PK\x03\x04")) return false;
    const std::string head = HeadText(data);
    const size_t start = head.find_first_not_of(" \t\r\n\f");
    if (start == std::string::npos || head[start] != '<') return false;
    THtmlTokenizer tokens(std::string_view(head).substr(start));
    for (THtmlTokenizer::TToken t = tokens.Next(); t != THtmlTokenizer::htEof; t = tokens.Next()) {
        if (t == THtmlTokenizer::htText && IsBlankText(tokens.Text())) continue;
        if (t != THtmlTokenizer::htStart) return false;
        if (IsOneOf(tokens.Name(), kPageTags)) return true;
        return IsOneOf(tokens.Name(), kFragmentTags) && AsciiLower(head).find("<table") != std::string::npos;
    }
    return false;
}

void TsSpreadHTMLReader::ReadFromStream(std::string_view data) {
    std::string converted;
    const std::string_view text = HtmlTextAsUtf8(data, converted);

    const THtmlScanResult listed = ScanHtmlTables(text, -1, THtmlCellSink());
    // The tables that become sheets, and the sheet of each table.
    std::vector<TsWorksheet*> sheetOf(listed.Tables.size(), nullptr);
    std::vector<size_t> tableOf;
    for (size_t i = 0; i < listed.Tables.size(); ++i) {
        if (!listed.Tables[i].HasText) continue;
        if (tableOf.size() == kMaxSheets) {
            FWorkbook.AddErrorMsg("Tables past the first " + std::to_string(kMaxSheets) + " were left out.");
            break;
        }
        std::string name = SheetNameOfCaption(listed.Tables[i].Caption);
        if (name.empty()) name = SheetNameOfCaption(listed.Tables[i].Heading);
        if (name.empty()) name = "Таблица " + std::to_string(tableOf.size() + 1);
        sheetOf[i] = FWorkbook.AddWorksheet(name, true);
        tableOf.push_back(i);
    }
    for (const std::string& warning : listed.Warnings) FWorkbook.AddErrorMsg(warning);
    if (tableOf.empty())
        throw EWorkbookReadError("The HTML file holds no table with text.", TErrorKind::NotSpreadsheet);

    int only = FWorkbook.Request().Sheet;
    if (only >= static_cast<int>(tableOf.size())) only = 0;
    const uint32_t firstRows = FWorkbook.Request().FirstRows;
    const int64_t onlyTable = only >= 0 ? static_cast<int64_t>(tableOf[static_cast<size_t>(only)]) : -1;
    ScanHtmlTables(text, onlyTable, [&](size_t table, const THtmlCell& c) {
        TsWorksheet& ws = *sheetOf[table];
        TCell* cell = ws.AddCell(c.Row, c.Col);
        if (ws.KeepsRow(c.Row)) ws.WriteText(cell, c.Text);
        if ((c.RowSpan > 1 || c.ColSpan > 1) && ws.KeepsRow(c.Row) && ws.MergedRanges().size() < kMaxMergedRanges)
            ws.MergeCells(c.Row, c.Col, std::min(c.Row + c.RowSpan, kHtmlMaxRows) - 1,
                          std::min(c.Col + c.ColSpan, kHtmlMaxCols) - 1);
        // One sheet's first rows are read up to the first cell past them.
        return onlyTable < 0 || firstRows == UNASSIGNED_INDEX || c.Row < firstRows;
    });
    for (TsWorksheet* ws : sheetOf)
        if (ws != nullptr) {
            FixCols(*ws);
            FixRows(*ws);
        }
}
