#include "formats/html/html_table_scan.h"

#include <algorithm>
#include <charconv>

#include "base/charset.h"
#include "formats/html/html_entities.h"
#include "formats/html/html_tokenizer.h"

namespace {

// Tables open inside each other beyond this depth are taken as no tables (their cells' text
// goes to the cell they stand in).
constexpr size_t kMaxTableDepth = 16;
// The most a span may cover, as browsers clamp them.
constexpr uint32_t kMaxColSpan = 1000;
constexpr uint32_t kMaxRowSpan = 65534;
// Steps that row spans may cost in one scan, marking the columns they cover and passing over
// them; past this budget spans cover one row only and earlier spans no longer push cells aside.
constexpr uint64_t kSpanBudget = 16u << 20;

uint32_t SpanOf(std::string_view value, uint32_t most) {
    size_t p = 0;
    while (p < value.size() && (value[p] == ' ' || value[p] == '\t')) ++p;
    uint32_t n = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data() + p, end, n);
    if (ec == std::errc::result_out_of_range) return most;
    if (ec != std::errc() || n == 0) return 1;
    return std::min(n, most);
}

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The text of one cell or caption as it is put together.
class TCellText {
public:
    void Clear() {
        FText.clear();
        FSpace = false;
        FCut = false;
    }
    void Add(std::string_view raw, std::string& scratch) {
        scratch.clear();
        AppendHtmlDecoded(scratch, raw);
        for (size_t i = 0; i < scratch.size(); ++i) {
            const char c = scratch[i];
            if (IsHtmlSpace(c)) {
                FSpace = true;
                continue;
            }
            if (c == '\xC2' && i + 1 < scratch.size() && scratch[i + 1] == '\xA0') {  // no-break space
                FSpace = true;
                ++i;
                continue;
            }
            if (FSpace && !FText.empty() && FText.back() != '\n') Put(" ");
            FSpace = false;
            Put(std::string_view(&c, 1));
        }
    }
    void LineBreak() {
        while (!FText.empty() && FText.back() == ' ') FText.pop_back();
        Put("\n");
        FSpace = false;
    }
    bool Empty() const { return FText.empty(); }
    bool Cut() const { return FCut; }
    // The text without blanks and line breaks at its ends.
    std::string_view Finished() {
        // A cut may have split a character: the cut text ends where its last whole one does.
        if (FCut) FText.resize(ValidUtf8Length(FText));
        const size_t first = FText.find_first_not_of(" \n");
        if (first == std::string::npos) return {};
        const size_t last = FText.find_last_not_of(" \n");
        return std::string_view(FText).substr(first, last + 1 - first);
    }

private:
    void Put(std::string_view s) {
        if (FText.size() + s.size() > kHtmlMaxCellBytes) {
            FCut = true;
            return;
        }
        FText += s;
    }
    std::string FText;
    bool FSpace = false;
    bool FCut = false;
};

struct TOpenTable {
    size_t Ordinal = 0;
    int64_t Row = -1;  // the current row, -1 before the first
    uint32_t Col = 0;
    bool InRow = false;
    bool InCell = false;
    bool InCaption = false;
    THtmlCell Cell;
    TCellText Text;
    std::vector<uint32_t> CoveredUntil;  // per column: the first row a row span above leaves free
};

class TScanner {
public:
    TScanner(int64_t only, const THtmlCellSink& sink) : FOnly(only), FSink(sink) {}

    THtmlScanResult Run(std::string_view text) {
        THtmlTokenizer tokens(text);
        for (THtmlTokenizer::TToken t = tokens.Next(); t != THtmlTokenizer::htEof && !FStop; t = tokens.Next()) {
            if (t == THtmlTokenizer::htText) OnText(tokens.Text());
            else if (t == THtmlTokenizer::htStart) OnStart(tokens);
            else OnEnd(tokens.Name());
        }
        while (!FStop && !FOpen.empty()) CloseTable();
        return std::move(FResult);
    }

private:
    void Warn(bool& once, const std::string& message) {
        if (once) return;
        once = true;
        FResult.Warnings.push_back(message);
    }

    bool IsHeading(std::string_view name) const {
        return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    }

    void OnText(std::string_view raw) {
        if (FOpen.empty()) {
            if (FInHeading) {
                FHeading.Add(raw, FScratch);
                if (FInEmphasis) FEmphasis.Add(raw, FScratch);
            } else if (!FNextHeading.empty() && raw.find_first_not_of(" \t\r\n\f") != std::string_view::npos) {
                FNextHeading.clear();  // text between a heading and a table: the heading is not the table's
            }
            return;
        }
        TOpenTable& t = FOpen.back();
        if (t.InCell) t.Text.Add(raw, FScratch);
        else if (t.InCaption) FCaption.Add(raw, FScratch);
        // Text between rows and cells belongs to no cell.
    }

    void OnStart(const THtmlTokenizer& tokens) {
        const std::string_view name = tokens.Name();
        if (name == "table") {
            if (FOpen.size() >= kMaxTableDepth) return;
            if (FOpen.empty()) FInHeading = false;
            FOpen.emplace_back();
            FOpen.back().Ordinal = FResult.Tables.size();
            FResult.Tables.emplace_back();
            if (FOpen.size() == 1) FResult.Tables.back().Heading = std::move(FNextHeading);
            FNextHeading.clear();
            return;
        }
        if (FOpen.empty()) {
            if (IsHeading(name)) {
                FInHeading = true;
                FInEmphasis = false;
                FHeading.Clear();
                FEmphasis.Clear();
            } else if (name == "em" && FInHeading) {
                FInEmphasis = true;
            }
            return;
        }
        TOpenTable& t = FOpen.back();
        if (name == "td" || name == "th") {
            CloseCell(t);
            if (FStop) return;
            if (!t.InRow) StartRow(t);
            OpenCell(t, SpanOf(tokens.Attr("rowspan"), kMaxRowSpan), SpanOf(tokens.Attr("colspan"), kMaxColSpan));
        } else if (name == "tr") {
            CloseCell(t);
            if (!FStop) StartRow(t);
        } else if (name == "br") {
            if (t.InCell) t.Text.LineBreak();
            else if (t.InCaption) FCaption.LineBreak();
        } else if (name == "p" || name == "div" || name == "li") {
            if (t.InCell && !t.Text.Empty()) t.Text.LineBreak();
        } else if (name == "caption") {
            CloseCell(t);
            t.InCaption = true;
            FCaption.Clear();
        }
    }

    void OnEnd(std::string_view name) {
        if (FOpen.empty()) {
            if (name == "em") {
                FInEmphasis = false;
            } else if (IsHeading(name) && FInHeading) {
                FInHeading = false;
                FNextHeading = std::string(FEmphasis.Finished().empty() ? FHeading.Finished() : FEmphasis.Finished());
            }
            return;
        }
        TOpenTable& t = FOpen.back();
        if (name == "table") {
            CloseTable();
        } else if (name == "td" || name == "th") {
            CloseCell(t);
        } else if (name == "tr") {
            CloseCell(t);
            t.InRow = false;
        } else if (name == "caption") {
            EndCaption(t);
        }
    }

    void EndCaption(TOpenTable& t) {
        if (!t.InCaption) return;
        t.InCaption = false;
        THtmlTableInfo& info = FResult.Tables[t.Ordinal];
        if (info.Caption.empty()) info.Caption = std::string(FCaption.Finished());
    }

    void StartRow(TOpenTable& t) {
        EndCaption(t);
        ++t.Row;
        t.Col = 0;
        t.InRow = true;
    }

    void OpenCell(TOpenTable& t, uint32_t rowSpan, uint32_t colSpan) {
        const uint32_t row = static_cast<uint32_t>(std::min<int64_t>(t.Row, kHtmlMaxRows));
        uint32_t col = t.Col;
        while (col < t.CoveredUntil.size() && t.CoveredUntil[col] > row) ++col;
        FSpanSteps += col - t.Col;
        if (FSpanSteps > kSpanBudget) SpanBudgetSpent(t);
        t.Cell = THtmlCell{row, col, rowSpan, colSpan, {}};
        t.InCell = true;
        t.Text.Clear();
        t.Col = col + colSpan > kHtmlMaxCols ? kHtmlMaxCols : col + colSpan;
        if (rowSpan > 1 && col < kHtmlMaxCols) {
            const uint32_t last = std::min(col + colSpan, kHtmlMaxCols);
            FSpanSteps += last - col;
            if (FSpanSteps > kSpanBudget) {
                SpanBudgetSpent(t);
                t.Cell.RowSpan = 1;
                return;
            }
            if (t.CoveredUntil.size() < last) t.CoveredUntil.resize(last, 0);
            const uint32_t until = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{row} + rowSpan, kHtmlMaxRows));
            for (uint32_t c = col; c < last; ++c) t.CoveredUntil[c] = std::max(t.CoveredUntil[c], until);
        }
    }

    void SpanBudgetSpent(TOpenTable& t) {
        Warn(FWarnedSpans, "Row spans past the first " + std::to_string(kSpanBudget) +
                               " columns they cover were taken as spans of one row.");
        t.CoveredUntil.clear();
        for (TOpenTable& open : FOpen) open.CoveredUntil.clear();
    }

    void CloseCell(TOpenTable& t) {
        if (!t.InCell) return;
        t.InCell = false;
        if (t.Text.Cut())
            Warn(FWarnedCut, "A table cell's text was cut to " + std::to_string(kHtmlMaxCellBytes) + " bytes.");
        const std::string_view text = t.Text.Finished();
        if (text.empty()) return;
        FResult.Tables[t.Ordinal].HasText = true;
        if (t.Cell.Row >= kHtmlMaxRows || t.Cell.Col >= kHtmlMaxCols) {
            Warn(FWarnedPlace, "Table cells past row " + std::to_string(kHtmlMaxRows) + " or column " +
                                   std::to_string(kHtmlMaxCols) + " were left out.");
            return;
        }
        if (!FSink || (FOnly >= 0 && t.Ordinal != static_cast<size_t>(FOnly))) return;
        t.Cell.Text = text;
        if (!FSink(t.Ordinal, t.Cell)) FStop = true;
    }

    void CloseTable() {
        TOpenTable& t = FOpen.back();
        CloseCell(t);
        EndCaption(t);
        const size_t ordinal = t.Ordinal;
        FOpen.pop_back();
        if (FOnly >= 0 && ordinal == static_cast<size_t>(FOnly)) FStop = true;
    }

    int64_t FOnly;
    const THtmlCellSink& FSink;
    THtmlScanResult FResult;
    std::vector<TOpenTable> FOpen;
    TCellText FCaption;
    TCellText FHeading, FEmphasis;  // the heading being read outside the tables, and its <em> part
    bool FInHeading = false, FInEmphasis = false;
    std::string FNextHeading;  // the last heading read, until a table or other text comes
    std::string FScratch;
    uint64_t FSpanSteps = 0;
    bool FStop = false;
    bool FWarnedSpans = false, FWarnedCut = false, FWarnedPlace = false;
};

}  // namespace

THtmlScanResult ScanHtmlTables(std::string_view text, int64_t only, const THtmlCellSink& sink) {
    return TScanner(only, sink).Run(text);
}
