#include "core/convert.h"

#include <new>
#include <optional>
#include <stdexcept>

#include "contacts/mapping.h"
#include "contacts/proposal.h"
#include "core/csv/csv.h"
#include "core/duplicates_vcf.h"
#include "core/input_kind.h"
#include "core/inputs/input_list.h"
#include "core/inputs/joined_cards.h"
#include "core/ldif/ldif_cards.h"
#include "base/output_file.h"
#include "core/text_file.h"
#include "core/vcard_in/vcf_full_table.h"
#include "core/vcard_in/vcf_reader.h"
#include "core/vcard_out/card_files.h"
#include "core/vcard_out/vcf_writer.h"
#include "contacts/vocabulary.h"
#include "core/vcard_in/vcf_file_text.h"
#include "core/tables/workbook_table.h"
#include "core/tables/xlsx_table_file.h"
#include "core/tables/import_layouts.h"
#include "base/errors.h"
#include "base/job_progress.h"

namespace {

const char* const kNoLdifContactsMessage = "В LDIF не найдено контактов";
const char* const kJoinedTooLargeMessage = "Слишком много данных в объединяемых таблицах: они не помещаются в память. Объедините меньше таблиц за раз";
constexpr const char* kUnsupportedInputMessage = "Поддерживаются только CSV, XLS, XLSX, ODS, HTML, XML (Excel 2003), VCF и LDIF";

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

// The mapping of our own full table of cards: the automatic proposal, which reads it back into the
// same cards.
TVcfMapArray OwnTableMapItems(const TStringArray& headers) {
    const TMappingProposal proposal = ProposeMapping(headers);
    return proposal.UsePro ? BuildProMapItems(headers, proposal.ProRows) : BuildSimpleMapItems(proposal.Simple);
}

// Every row as wide as the headers, as the table writers take them.
void PadRows(TTableData& table) {
    for (TStringArray& row : table.Rows)
        if (row.size() < table.Headers.size()) row.resize(table.Headers.size());
}

template <class Sink>
void WriteRows(Sink& sink, TTableData& table) {
    PadRows(table);
    sink.Headers(table.Headers, table.Rows.size());
    for (TStringArray& row : table.Rows) sink.Row(row);
}

// The cards of card inputs written as cards, in one sink: an LDIF entry's card as it is built, a
// vCard file's cards through its full table, which reads back into the same cards.
TConvertResult WriteCardsOfInputs(const std::vector<TInputItem>& inputs, const std::string& outputPath,
                                  const TConvertOptions& options, const char* noContacts) {
    TConvertResult result;
    auto warn = [&](const TInputItem& input, std::string warning) {
        result.Warnings.push_back(inputs.size() > 1 ? "«" + input.Name + "»: " + warning : std::move(warning));
    };
    std::optional<TCardSink> sink;
    int64_t row = 0;
    auto take = [&](TCard& card) {
        if (!sink) sink.emplace(outputPath, options);
        sink->Add(card, ++row);
    };
    TCard card;
    for (const TInputItem& input : inputs) {
        if (input.Kind == TInputKind::Ldif) {
            for (std::string& warning : input.Held ? ForEachLdifCard(input.Bytes, take) : ForEachLdifFileCard(input.Path, take))
                warn(input, std::move(warning));
            continue;
        }
        std::optional<TVcfFileText> file;
        std::optional<TVcfMemoryText> held;
        if (input.Held) held.emplace(input.Bytes);
        else file.emplace(input.Path);
        TTableData table = ReadVcfFullSource(held ? held->Source() : file->Vcf());
        const TVcfMapArray items = OwnTableMapItems(table.Headers);
        const TVcfCardWriter writer(items, IsVcardPropertyTable(table.Headers), true);
        for (size_t i = 0; i < table.Rows.size(); ++i) {
            TStringArray& cells = table.Rows[i];
            if (cells.size() < table.Headers.size()) cells.resize(table.Headers.size());
            if (writer.BuildCard(card, cells, static_cast<int64_t>(i))) take(card);
        }
    }
    if (!sink) throw Exception(noContacts);
    for (std::string& warning : sink->Commit()) result.Warnings.push_back(std::move(warning));
    return result;
}

// The cards of card inputs (vCard, LDIF, an archive's entries) into one table or one vCard file.
TConvertResult ConvertCards(const std::vector<TInputItem>& inputs, const std::string& outputPath,
                            const TConvertOptions& options) {
    bool onlyLdif = true;
    for (const TInputItem& input : inputs) onlyLdif = onlyLdif && input.Kind == TInputKind::Ldif;
    const char* const noContacts = onlyLdif ? kNoLdifContactsMessage : kNoContactsMessage;
    if (CardInputWritesCards(outputPath, options) && !options.MergeDuplicates)
        return WriteCardsOfInputs(inputs, outputPath, options, noContacts);
    TJoinedCards joined(options.SourceColumn && inputs.size() > 1, inputs.size() > 1);
    for (const TInputItem& input : inputs) joined.Add(input);
    TConvertResult result;
    result.Warnings = joined.Warnings();
    if (options.MergeDuplicates) {
        for (std::string& warning : ConvertVcfSourceMerged(joined.Source(), outputPath, options))
            result.Warnings.push_back(std::move(warning));
        return result;
    }
    TTableData table = ReadVcfSourceAs(joined.Source(), options.VcfTable);
    if (table.Rows.empty()) throw Exception(noContacts);
    joined.NameSourceColumn(table);
    for (std::string& warning : table.Warnings) result.Warnings.push_back(std::move(warning));
    if (OutputKindFor(outputPath, options) == TOutputKind::Xlsx) {
        TXlsxRowSink xlsx(outputPath);
        WriteRows(xlsx, table);
        for (std::string& warning : xlsx.Finish()) result.Warnings.push_back(std::move(warning));
    } else {
        TCsvRowSink csv(outputPath, options);
        WriteRows(csv, table);
        csv.Finish();
    }
    return result;
}

TConvertResult Convert(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options,
                       const TVcfMapRule& mapRule) {
    const TInputKind kind = InputKindFor(inputPath, options);
    const bool table = IsTableInput(kind);
    if (!table && !IsCardInput(kind)) throw Exception(kUnsupportedInputMessage, TErrorKind::Unsupported);
    // Writing goes through a temporary file renamed over the target, so an output that is the
    // input would replace it with the result: refused before anything is read.
    if (IsSameExistingFile(inputPath, outputPath)) throw Exception(kOutputIsInputMessage);
    TConvertResult result;
    if (kind == TInputKind::Vcf && options.MergeDuplicates)
        result.Warnings = ConvertVcfMerged(inputPath, outputPath, options);
    else if (table)
        result.Warnings = WriteVcfFile(inputPath, outputPath, options, mapRule);
    else if (kind == TInputKind::Ldif || CardInputWritesCards(outputPath, options))
        return ConvertCards({TInputItem{InputDisplayName(inputPath), inputPath, kind, false, {}}}, outputPath, options);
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
        if (kind == TInputKind::Ldif)
            return ReadLdifTableAs(inputPath, options.VcfTable, maxRows > 0 ? static_cast<size_t>(maxRows) : 0);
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

namespace {

std::string WithNames(const char* message, const std::string& first, const std::string& second) {
    std::string text = message;
    text.replace(text.find("%s"), 2, first);
    text.replace(text.find("%s"), 2, second);
    return text;
}

// The rows of tables of the same headers, one after another: every sheet of a workbook with
// options.AllSheets, else the sheet the options choose. Raises kHeadersDifferMessage for a table
// whose headers are not the first one's.
TTableData JoinTables(const std::vector<TInputItem>& inputs, const TConvertOptions& options) {
    TTableData joined;
    std::string firstName;
    auto add = [&](TTableData table, const std::string& name) {
        // A sheet (a workbook's unused "Лист2") or file without data rows adds nothing, nor has it
        // headers to agree.
        if (table.Rows.empty()) return;
        if (firstName.empty()) {
            firstName = name;
            joined.Headers = std::move(table.Headers);
        } else if (table.Headers != joined.Headers) {
            throw Exception(WithNames(kHeadersDifferMessage, name, firstName));
        }
        if (!joined.Headers.empty() && joined.Rows.size() + table.Rows.size() > kVcfMaxTableCells / joined.Headers.size())
            throw Exception(kJoinedTooLargeMessage, TErrorKind::TooLarge);
        for (TStringArray& row : table.Rows) joined.Rows.push_back(std::move(row));
        for (std::string& warning : table.Warnings) joined.Warnings.push_back("«" + name + "»: " + warning);
    };
    for (const TInputItem& input : inputs) {
        TConvertOptions one = options;
        one.InputKind = input.Kind;
        if (input.Kind == TInputKind::Csv) {
            add(LoadCsvTable(input.Path, one, 0), input.Name);
            continue;
        }
        if (!options.AllSheets) {
            add(LoadWorkbookTable(input.Path, one, 0), input.Name);
            continue;
        }
        one.SheetIndex = 0;
        TTableData first = LoadWorkbookTable(input.Path, one, 0);
        const TStringArray sheets = first.SheetNames;
        for (size_t i = 0; i < std::max<size_t>(sheets.size(), 1); ++i) {
            const std::string name = sheets.empty() ? input.Name : input.Name + ", лист " + sheets[i];
            if (i == 0) {
                add(std::move(first), name);
                continue;
            }
            one.SheetIndex = static_cast<int32_t>(i);
            add(LoadWorkbookTable(input.Path, one, 0), name);
        }
    }
    return joined;
}

// Whether the paths are one file read as ConvertFileWithMapRule reads it.
bool IsOneFile(const TStringArray& paths, const TConvertOptions& options) {
    return paths.size() == 1 && !IsInputCollection(paths[0]) &&
           !(options.AllSheets && IsWorkbookInput(InputKindFor(paths[0], options)));
}

// The inputs of the paths, all of them cards or all of them tables (else refused); `cards` tells which.
std::vector<TInputItem> CheckedInputs(const TStringArray& paths, const std::string& outputPath,
                                      const TConvertOptions& options, bool& cards) {
    std::vector<TInputItem> inputs = ExpandInputs(paths, options);
    size_t cardCount = 0;
    for (const TInputItem& input : inputs) {
        if (!IsCardInput(input.Kind) && !IsTableInput(input.Kind))
            throw Exception("«" + input.Name + "»: " + kUnsupportedInputMessage, TErrorKind::Unsupported);
        if (IsCardInput(input.Kind)) ++cardCount;
    }
    if (cardCount != 0 && cardCount != inputs.size()) throw Exception(kMixedInputsMessage, TErrorKind::Unsupported);
    if (!outputPath.empty())
        for (const std::string& path : paths)
            if (IsSameExistingFile(path, outputPath)) throw Exception(kOutputIsInputMessage);
    if (!outputPath.empty())
        for (const TInputItem& input : inputs)
            if (!input.Held && IsSameExistingFile(input.Path, outputPath)) throw Exception(kOutputIsInputMessage);
    cards = cardCount != 0;
    return inputs;
}

}  // namespace

TConvertResult ConvertFiles(const TStringArray& inputPaths, const std::string& outputPath, const TConvertOptions& options,
                            const TVcfMapRule& mapRule) {
    return ReportingMemoryExhaustion([&] {
        if (IsOneFile(inputPaths, options)) return Convert(inputPaths[0], outputPath, options, mapRule);
        bool cards = false;
        const std::vector<TInputItem> inputs = CheckedInputs(inputPaths, outputPath, options, cards);
        if (cards) return ConvertCards(inputs, outputPath, options);
        TConvertResult result;
        result.Warnings = WriteVcfTable(JoinTables(inputs, options), outputPath, options, mapRule);
        return result;
    });
}

TTableData LoadPreviewOfFiles(const TStringArray& inputPaths, const TConvertOptions& options, int32_t maxRows) {
    return ReportingMemoryExhaustion([&] {
        if (IsOneFile(inputPaths, options)) return LoadPreviewData(inputPaths[0], options, maxRows);
        bool cards = false;
        const std::vector<TInputItem> inputs = CheckedInputs(inputPaths, std::string(), options, cards);
        TTableData table;
        if (cards) {
            TJoinedCards joined(options.SourceColumn && inputs.size() > 1, inputs.size() > 1);
            for (const TInputItem& input : inputs) joined.Add(input);
            table = ReadVcfSourceAs(joined.Source(), options.VcfTable, maxRows > 0 ? static_cast<size_t>(maxRows) : 0);
            joined.NameSourceColumn(table);
            table.Warnings = joined.Warnings();
        } else {
            table = JoinTables(inputs, options);
            if (maxRows > 0 && table.Rows.size() > static_cast<size_t>(maxRows)) table.Rows.resize(static_cast<size_t>(maxRows));
        }
        return table;
    });
}
