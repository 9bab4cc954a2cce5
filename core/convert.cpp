#include "core/convert.h"

#include <new>
#include <optional>
#include <stdexcept>

#include "core/csv/csv.h"
#include "core/duplicates_vcf.h"
#include "core/input_kind.h"
#include "base/output_file.h"
#include "core/text_file.h"
#include "core/vcard_in/vcf_full_table.h"
#include "core/vcard_in/vcf_reader.h"
#include "core/vcard_out/vcf_writer.h"
#include "core/tables/workbook_table.h"
#include "core/tables/xlsx_table_file.h"
#include "base/errors.h"
#include "base/job_progress.h"

namespace {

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

// Writes the rows of a vCard file's table as CSV while they are read.
class TCsvRowSink : public TVcfRowSink {
public:
    TCsvRowSink(const std::string& outputPath, bool byteOrderMark) : path_(outputPath) {
        if (byteOrderMark) out_ = "\xEF\xBB\xBF";
    }

    // The output is begun only once the input has been read as far as its columns.
    void Headers(const TStringArray& headers, size_t) override {
        file_.emplace(path_);
        TTableData head;
        head.Headers = headers;
        out_ += FormatCsvText(head, ';');
    }
    void Row(TStringArray& row) override {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out_.push_back(';');
            AppendCsvField(out_, row[i], ';');
        }
        out_.push_back('\n');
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
    if (!table && options.MergeDuplicates)
        result.Warnings = ConvertVcfMerged(inputPath, outputPath, options);
    else if (table)
        result.Warnings = WriteVcfFile(inputPath, outputPath, options, mapRule);
    else if (OutputKindFor(outputPath, options) != TOutputKind::Xlsx) {
        TCsvRowSink csv(outputPath, options.CsvBom);
        if (options.VcfTable == TVcfTableLayout::Full) StreamVcfFullFile(inputPath, csv);
        else StreamVcfFile(inputPath, csv);
        csv.Finish();
    } else {
        TXlsxRowSink xlsx(outputPath);
        if (options.VcfTable == TVcfTableLayout::Full) StreamVcfFullFile(inputPath, xlsx);
        else StreamVcfFile(inputPath, xlsx);
        result.Warnings = xlsx.Finish();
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

// What the user reads for an error of each kind: a Russian sentence that says what happened and
// what to do. Errors of these kinds are raised below the core (file access, the spreadsheet
// readers) with the reader's own words, which follow the sentence as the reason; other kinds carry
// the core's own Russian text, shown as it stands.
struct TKindText {
    TErrorKind Kind;
    const char* Text;
    bool ReaderReason;  // the error's message is the reader's reason, told after the sentence
};
const TKindText kKindTexts[] = {
    {TErrorKind::NotReadable,
     "Не удалось открыть файл: проверьте, что он существует, доступен для чтения и не занят другой программой",
     true},
    {TErrorKind::NotWritable,
     "Не удалось записать результат: проверьте, что папка доступна для записи, на диске есть место, а файл "
     "не открыт в другой программе",
     true},
    {TErrorKind::Unsupported, kUnsupportedInputMessage, false},
    {TErrorKind::NotSpreadsheet,
     "Файл не удалось прочитать как таблицу: это не CSV, XLS или XLSX. Откройте его в Excel или LibreOffice "
     "и сохраните как XLSX или CSV",
     true},
    {TErrorKind::Damaged,
     "Файл повреждён и не читается. Откройте его в Excel или LibreOffice и сохраните заново",
     true},
    {TErrorKind::Encrypted,
     "Файл защищён паролем. Снимите пароль в Excel или LibreOffice и сохраните файл без него",
     true},
    {TErrorKind::TooLarge, "Файл слишком велик", false},
    {TErrorKind::OutOfMemory, kOutOfMemoryMessage, false},
    {TErrorKind::Cancelled, kJobCancelledMessage, false},
};

}  // namespace

std::string UserErrorText(const TErrorRecord& error) {
    for (const TKindText& row : kKindTexts) {
        if (row.Kind != error.Kind) continue;
        if (error.Message.empty()) return row.Text;
        if (row.ReaderReason) return std::string(row.Text) + ". Причина: " + error.Message;
        return error.Message;
    }
    return error.Message.empty() ? "Не удалось выполнить операцию" : error.Message;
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
