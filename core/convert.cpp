#include "core/convert.h"

#include <new>
#include <optional>
#include <stdexcept>

#include "core/csv/csv.h"
#include "core/input_kind.h"
#include "base/output_file.h"
#include "core/text_file.h"
#include "core/vcard_in/vcf_full_table.h"
#include "core/vcard_in/vcf_reader.h"
#include "core/vcard_out/vcf_writer.h"
#include "core/tables/workbook_table.h"
#include "core/tables/xlsx_table_file.h"
#include "core/tables/import_layouts.h"
#include "base/errors.h"
#include "base/job_progress.h"

namespace {

const char* const kNoContactsMessage = "В VCF не найдено контактов";
constexpr const char* kUnsupportedInputMessage = "Поддерживаются только CSV, XLS, XLSX и VCF";

// Runs one entry point's work; running out of memory anywhere in it is reported as such. A
// length error is a request larger than any memory (a size taken from a damaged file), so it is
// the same report.
template <class F>
auto ReportingMemoryExhaustion(F&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw Exception(kOutOfMemoryMessage, TErrorKind::OutOfMemory);
    } catch (const std::length_error&) {
        throw Exception(kOutOfMemoryMessage, TErrorKind::OutOfMemory);
    }
}

// The table of a vCard file in the options' layout handed to the sink; returns what the layout
// could not hold.
TStringArray StreamVcfTableAs(const std::string& inputPath, TVcfTableLayout layout, TVcfRowSink& sink) {
    if (layout == TVcfTableLayout::Full) StreamVcfFullFile(inputPath, sink);
    else if (layout == TVcfTableLayout::Property) StreamVcfFile(inputPath, sink);
    else return StreamImportLayoutFile(inputPath, layout, sink);
    return {};
}

// Writes the rows of a vCard file's table as CSV while they are read.
class TCsvRowSink : public TVcfRowSink {
public:
    // The options' byte order mark, delimiter (a program's own layout: its own) and line ends.
    TCsvRowSink(const std::string& outputPath, const TConvertOptions& options)
        : path_(outputPath), delimiter_(ImportLayoutDelimiter(options.VcfTable, options.CsvDelimiter)),
          lineEnd_(options.CsvCrLf ? "\r\n" : "\n") {
        if (options.CsvBom) out_ = "\xEF\xBB\xBF";
    }

    // The output is begun only once the input has been read as far as its columns.
    void Headers(const TStringArray& headers, size_t) override {
        file_.emplace(path_);
        TStringArray head = headers;
        Row(head);
        --rows_;
    }
    void Row(TStringArray& row) override {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out_.push_back(delimiter_);
            AppendCsvField(out_, row[i], delimiter_);
        }
        out_.append(lineEnd_);
        ++rows_;
        if (out_.size() >= kChunk) {
            file_->Write(out_);
            out_.clear();
        }
    }
    void Finish() {
        if (rows_ == 0) throw Exception(kNoContactsMessage);
        file_->Write(out_);
        file_->Commit();
    }

private:
    static constexpr size_t kChunk = size_t{1} << 20;
    std::string path_;
    char delimiter_;
    std::string_view lineEnd_;
    std::optional<TOutputFile> file_;
    std::string out_;
    size_t rows_ = 0;
};

// Writes the rows of a vCard file's property table as XLSX while they are read.
class TXlsxRowSink : public TVcfRowSink {
public:
    explicit TXlsxRowSink(const std::string& outputPath) : path_(outputPath) {}

    // The output is begun only once the input has been read as far as its columns and cards.
    void Headers(const TStringArray& headers, size_t rowCount) override { file_.emplace(path_, headers, rowCount); }
    void Row(TStringArray& row) override { file_->Row(row); }
    TStringArray Finish() {
        if (!file_) throw Exception(kNoContactsMessage);
        return file_->Finish();
    }

private:
    std::string path_;
    std::optional<TXlsxTableFile> file_;
};

TConvertResult Convert(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options,
                       const TVcfMapRule& mapRule) {
    const TInputKind kind = InputKindFor(inputPath, options);
    const bool table = IsTableInput(kind);
    if (!table && kind != TInputKind::Vcf) throw Exception(kUnsupportedInputMessage, TErrorKind::Unsupported);
    // Writing goes through a temporary file renamed over the target, so an output that is the
    // input would replace it with the result: refused before anything is read.
    if (IsSameExistingFile(inputPath, outputPath)) throw Exception(kOutputIsInputMessage);
    TConvertResult result;
    if (table)
        result.Warnings = WriteVcfFile(inputPath, outputPath, options, mapRule);
    else if (OutputKindFor(outputPath, options) != TOutputKind::Xlsx) {
        TCsvRowSink csv(outputPath, options);
        result.Warnings = StreamVcfTableAs(inputPath, options.VcfTable, csv);
        csv.Finish();
    } else {
        TXlsxRowSink xlsx(outputPath);
        result.Warnings = StreamVcfTableAs(inputPath, options.VcfTable, xlsx);
        for (std::string& warning : xlsx.Finish()) result.Warnings.push_back(std::move(warning));
    }
    return result;
}

}  // namespace

TErrorRecord CurrentErrorRecord() {
    try {
        throw;
    } catch (const Exception& e) {
        return e.Record();
    } catch (const std::bad_alloc&) {
        return {TErrorKind::OutOfMemory, kOutOfMemoryMessage};
    } catch (const std::length_error&) {
        return {TErrorKind::OutOfMemory, kOutOfMemoryMessage};
    } catch (const std::exception& e) {
        return {TErrorKind::General, e.what()};
    } catch (...) {
        return {TErrorKind::General, std::string()};
    }
}

namespace {

// What the user reads for an error that came without a message of its own.
struct TKindText {
    TErrorKind Kind;
    const char* Text;
};
const TKindText kKindTexts[] = {
    {TErrorKind::NotReadable, "Не удалось прочитать файл"},
    {TErrorKind::NotWritable, "Не удалось записать файл"},
    {TErrorKind::Unsupported, kUnsupportedInputMessage},
    {TErrorKind::NotSpreadsheet, "Файл не является таблицей"},
    {TErrorKind::Damaged, "Файл повреждён"},
    {TErrorKind::Encrypted, "Файл защищён паролем"},
    {TErrorKind::TooLarge, "Файл слишком велик"},
    {TErrorKind::OutOfMemory, kOutOfMemoryMessage},
    {TErrorKind::Cancelled, kJobCancelledMessage},
};

}  // namespace

std::string UserErrorText(const TErrorRecord& error) {
    if (!error.Message.empty()) return error.Message;
    for (const TKindText& row : kKindTexts)
        if (row.Kind == error.Kind) return row.Text;
    return "Не удалось выполнить операцию";
}

TTableData LoadPreviewData(const std::string& inputPath, const TConvertOptions& options, int32_t maxRows) {
    return ReportingMemoryExhaustion([&] {
        const TInputKind kind = InputKindFor(inputPath, options);
        if (kind == TInputKind::Csv) return LoadCsvTable(inputPath, options, maxRows);
        if (IsWorkbookInput(kind)) return LoadWorkbookTable(inputPath, options, maxRows);
        if (kind == TInputKind::Vcf)
            return ReadVcfTableAs(inputPath, options.VcfTable, maxRows > 0 ? static_cast<size_t>(maxRows) : 0);
        return TTableData{};
    });
}

TConvertResult ConvertFile(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options) {
    return ReportingMemoryExhaustion([&] { return Convert(inputPath, outputPath, options, TVcfMapRule()); });
}

TConvertResult ConvertFileWithMapRule(const std::string& inputPath, const std::string& outputPath,
                                      const TConvertOptions& options, const TVcfMapRule& mapRule) {
    return ReportingMemoryExhaustion([&] { return Convert(inputPath, outputPath, options, mapRule); });
}
