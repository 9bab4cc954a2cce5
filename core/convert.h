#pragma once
// The entry points of the conversion core. The window and the command-line converter call only
// these. Errors are raised as Exception (or a descendant) carrying the user-facing message.
#include <string>

#include "base/errors.h"
#include "core/records.h"

// The number of data rows the window's preview shows.
inline constexpr int32_t kPreviewRowCount = 8;

// Raised before anything is read or written when the output path names the input file.
inline constexpr const char* kOutputIsInputMessage = "Файл результата совпадает с исходным файлом: выберите другое имя";
// Raised when a vCard file to be converted holds no card.
inline constexpr const char* kNoContactsMessage = "В VCF не найдено контактов";
// Raised instead of whatever a read or a conversion was doing when memory ran out.
inline constexpr const char* kOutOfMemoryMessage = "Недостаточно памяти для обработки файла";

// What a finished conversion tells besides the file it wrote: one line for each thing that was
// cut or could not be read (a value that did not parse, a text or a table too large for the
// output format), in the order found. Empty when everything went through unchanged.
struct TConvertResult {
    TStringArray Warnings;
};

// The error being handled, as a record: an Exception's own kind and message, running out of memory
// (or a length error, a request larger than any memory) as such, any other exception as a general
// error with its text. Call only inside a catch block.
TErrorRecord CurrentErrorRecord();

// What the user is told of an error, the same in the window and on the command line: for an error
// of file access or of a spreadsheet reader (not readable, not writable, not a spreadsheet, damaged,
// locked with a password) the Russian sentence of its kind followed by the reader's reason; for
// the others the message as raised (the core's own Russian text); for a record without a message
// the Russian sentence of its kind.
std::string UserErrorText(const TErrorRecord& error);

TTableData LoadPreviewData(const std::string& inputPath, const TConvertOptions& options, int32_t maxRows);
TConvertResult ConvertFile(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options);

// ConvertFile for a caller that shows no preview: the input is read once, and the map items come
// from mapRule, asked with the headers a preview of the same options would show (options.MapItems
// is not looked at). Should the read start over (a CSV file found not to be UTF-8 while its
// encoding is guessed), the rule is asked again and its last answer counts. The rule is not asked
// for VCF input, nor when the input cannot be read.
TConvertResult ConvertFileWithMapRule(const std::string& inputPath, const std::string& outputPath,
                                      const TConvertOptions& options, const TVcfMapRule& mapRule);

// Raised, before anything is written, for a table of several whose headers are not those of the
// first; the first %s names it, the second the first table.
inline constexpr const char* kHeadersDifferMessage =
    "Столбцы таблицы «%s» не совпадают со столбцами таблицы «%s»: объединить можно только таблицы с одинаковыми заголовками";
// Raised for inputs that mix tables and cards.
inline constexpr const char* kMixedInputsMessage =
    "Таблицы (CSV, XLS, XLSX) и карточки (VCF, LDIF) нельзя объединить в одну конвертацию: выберите файлы одного вида";

// Several inputs into one output. Each path is a file, a folder (its files of the kinds we read, in
// name order, not its subfolders) or a .zip archive of vCard (or LDIF) files. Cards of every input
// go into one table (CSV or XLSX, in the options' layout; with options.SourceColumn a last column
// "Источник" names each card's input) or one vCard file (an output named .vcf, or one file per
// contact); tables (CSV, or a workbook's sheet, every sheet with options.AllSheets) of the same
// headers are joined into one vCard file, the mapping asked once with those headers (mapRule as
// ConvertFileWithMapRule asks it; without one, options.MapItems). Tables whose headers differ, or
// tables beside cards, are refused before anything is written. One plain file path converts as
// ConvertFileWithMapRule does.
TConvertResult ConvertFiles(const TStringArray& inputPaths, const std::string& outputPath, const TConvertOptions& options,
                            const TVcfMapRule& mapRule = TVcfMapRule());
// The preview of the table ConvertFiles would read (cards) or join (tables): headers and first rows.
TTableData LoadPreviewOfFiles(const TStringArray& inputPaths, const TConvertOptions& options, int32_t maxRows);
