#include "core/vcf_writer.h"

#include <memory>

#include "core/byte_scan.h"
#include "core/convert.h"
#include "core/csv.h"
#include "core/output_file.h"
#include "core/text_file.h"
#include "core/workbook_table.h"
#include "workbook/errors.h"
#include "workbook/spread_registry.h"

namespace {

const char* const kNoData = "В исходной таблице нет данных для конвертации";
const char* const kNoMapping = "Не задан маппинг полей для экспорта в VCF";

constexpr char kEscapedBytes[] = {'\\', ';', ',', '\r', '\n'};

std::string LineHead(std::string_view name, std::string_view params) {
    std::string head = AsciiUpper(TrimView(name));
    std::string_view trimmedParams = TrimView(params);
    if (!trimmedParams.empty()) {
        head.push_back(';');
        head.append(trimmedParams);
    }
    head.push_back(':');
    return head;
}

}  // namespace

void AppendEscapedVcfValue(std::string& out, std::string_view value) {
    const char* p = value.data();
    const char* end = p + value.size();
    while (p < end) {
        const char* run = p;
        p = FindFirstOfBytes(p, end, kEscapedBytes);
        out.append(run, p);
        if (p == end) break;
        char c = *p++;
        switch (c) {
            case '\\': out.append("\\\\"); break;
            case ';': out.append("\\;"); break;
            case ',': out.append("\\,"); break;
            case '\r':
                if (p < end && *p == '\n') ++p;
                out.append("\\n");
                break;
            default: out.append("\\n"); break;
        }
    }
}

std::string EscapeVcfValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    AppendEscapedVcfValue(out, value);
    return out;
}

std::string BuildVcfLine(std::string_view name, std::string_view params, std::string_view value) {
    std::string line = LineHead(name, params);
    AppendEscapedVcfValue(line, value);
    return line;
}

namespace {

std::string_view CellOf(const TStringArray& row, int64_t index) { return GetCell(row, index); }

std::string_view CellOf(const std::vector<std::string_view>& row, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= row.size()) return {};
    return row[static_cast<size_t>(index)];
}

template <class Row>
std::string DisplayNameOf(const Row& row, const TVcfMapArray& items, int64_t rowIndex) {
    for (const TVcfMapItem& item : items) {
        std::string_view cell = TrimView(CellOf(row, item.ColumnIndex));
        if (!cell.empty()) return std::string(cell);
    }
    for (std::string_view cell : row) {
        std::string_view trimmed = TrimView(cell);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return "Contact " + std::to_string(rowIndex + 1);
}

}  // namespace

std::string MakeDisplayName(const TStringArray& row, const TVcfMapArray& items, int64_t rowIndex) {
    return DisplayNameOf(row, items, rowIndex);
}

TVcfCardWriter::TVcfCardWriter(const TVcfMapArray& items) : items_(items) {
    for (const TVcfMapItem& item : items) {
        if (!item.Enabled || IsBlankText(item.PropName)) continue;
        prepared_.push_back({item.ColumnIndex, LineHead(item.PropName, item.PropParams),
                             AsciiEqualsIgnoreCase(TrimView(item.PropName), "FN")});
    }
}

template <class Row>
void TVcfCardWriter::AppendCardOf(std::string& out, const Row& row, int64_t rowIndex) const {
    out.append("BEGIN:VCARD\nVERSION:3.0\nN:\n");
    bool hasFn = false;
    for (const Item& item : prepared_) {
        if (item.isFn && !TrimView(CellOf(row, item.column)).empty()) {
            hasFn = true;
            break;
        }
    }
    if (!hasFn) {
        out.append("FN:");
        AppendEscapedVcfValue(out, DisplayNameOf(row, items_, rowIndex));
        out.push_back('\n');
    }
    for (const Item& item : prepared_) {
        std::string_view cell = TrimView(CellOf(row, item.column));
        if (cell.empty()) continue;
        out.append(item.head);
        AppendEscapedVcfValue(out, cell);
        out.push_back('\n');
    }
    out.append("END:VCARD\n");
}

void TVcfCardWriter::AppendCard(std::string& out, const TStringArray& row, int64_t rowIndex) const {
    AppendCardOf(out, row, rowIndex);
}

void TVcfCardWriter::AppendCard(std::string& out, const std::vector<std::string_view>& row, int64_t rowIndex) const {
    AppendCardOf(out, row, rowIndex);
}

namespace {

// The cards of one conversion: gathered in a buffer that goes to the (temporary) output file
// whenever it is full, so memory stays flat however many contacts there are; the target is
// replaced only by Commit, and an output never committed leaves nothing behind.
class TCardOutput {
public:
    explicit TCardOutput(const std::string& path) : file_(path) { out_.reserve(kFlushSize + 65536); }

    template <class Row>
    void Add(const TVcfCardWriter& writer, const Row& row, int64_t rowIndex) {
        writer.AppendCard(out_, row, rowIndex);
        if (out_.size() >= kFlushSize) {
            file_.Write(out_);
            out_.clear();
        }
    }

    void Commit() {
        file_.Write(out_);
        file_.Commit();
    }

private:
    static constexpr size_t kFlushSize = 1 << 20;
    TOutputFile file_;
    std::string out_;
};

// The map items: the rule's answer for the headers, or the options' items when there is no rule.
TVcfMapArray ResolveMapItems(const TVcfMapRule& mapRule, const TStringArray& headers, const TConvertOptions& options) {
    return mapRule ? mapRule(headers) : options.MapItems;
}

// Cards are written while the file is read: the same result as loading the whole table first,
// without holding the file or its fields in memory. False, with nothing written, when the file
// turned out not to be UTF-8 while its encoding was being guessed.
bool WriteCsvCards(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options,
                   const TVcfMapRule& mapRule) {
    TCsvFileReader reader(inputPath, options);
    TFieldViews fields;
    // The records a preview holds come first: the headers are named as the preview names them,
    // up to its widest record, so the mapping is the one a preview would have led to.
    const size_t first = options.FirstRowIsHeader ? 1 : 0;
    TStringMatrix head;
    bool more = true;
    while (head.size() < kPreviewRowCount + first && (more = reader.Next(fields)))
        head.emplace_back(fields.begin(), fields.end());
    if (reader.NotUtf8()) return false;
    TStringArray headers;
    if (first == 1 && !head.empty()) headers = head.front();
    FillHeaderNames(headers, MaxRowLength(head));
    const TVcfMapArray items = ResolveMapItems(mapRule, headers, options);
    if (head.size() <= first) throw Exception(kNoData);
    if (items.empty()) throw Exception(kNoMapping);

    const TVcfCardWriter writer(items);
    TCardOutput output(outputPath);
    int64_t rowIndex = 0;
    for (size_t i = first; i < head.size(); ++i) output.Add(writer, head[i], rowIndex++);
    if (more)
        while (reader.Next(fields)) output.Add(writer, fields, rowIndex++);
    if (reader.NotUtf8()) return false;  // the temporary file goes with `output`
    output.Commit();
    return true;
}

}  // namespace

TStringArray WriteVcfFile(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options,
                          const TVcfMapRule& mapRule) {
    if (LowerCaseExtension(inputPath) == ".csv") {
        if (!WriteCsvCards(inputPath, outputPath, options, mapRule)) {
            // The file is not UTF-8 after all: what "auto" takes then is Windows-1251.
            TConvertOptions cp1251 = options;
            cp1251.EncodingName = "cp1251";
            WriteCsvCards(inputPath, outputPath, cp1251, mapRule);
        }
        return {};
    }
    // Cards are rendered straight from the sheet's cells, row by row; the output file is created
    // only once a data row and a mapping are known to exist.
    TWorkbookTable table(inputPath, options);
    const TVcfMapArray items = ResolveMapItems(mapRule, table.Headers(), options);
    const TVcfCardWriter writer(items);
    std::unique_ptr<TCardOutput> output;
    int64_t rowIndex = 0;
    table.ForEachRow([&](const std::vector<std::string_view>& row) {
        if (!output) {
            if (items.empty()) throw Exception(kNoMapping);
            output = std::make_unique<TCardOutput>(outputPath);
        }
        output->Add(writer, row, rowIndex++);
        return true;
    });
    if (!output) throw Exception(kNoData);
    output->Commit();
    return table.ReadWarnings();
}
