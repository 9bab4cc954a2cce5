#pragma once
// The kind of input a path names, decided by its extension with ASCII case ignored. The converter,
// the window and the command-line preview all ask here. The workbook kinds are the extensions the
// format registry has readers for.
#include <optional>
#include <string>
#include <string_view>

enum class TInputKind { Csv, Vcf, Xls, Xlsx, Ods, Html, ExcelXml, Ldif, Other };

TInputKind InputKindOf(const std::string& path);

// The kind the first bytes of a file show, whatever its name: a ZIP package is ODS when its first
// entry is "mimetype" naming an OpenDocument spreadsheet and XLSX otherwise, a compound
// document or a bare BIFF2 stream is XLS, text that starts with BEGIN:VCARD (after a byte order
// mark and blank lines) is VCF, HTML and SpreadsheetML text are what their readers take (the
// registry's content checks), text whose first line after comment lines ('#') starts with "dn:"
// or "version:" is LDIF, other text without NUL bytes is CSV; Other for anything else.
// Used when a file cannot be read as what its extension says, to offer reading it as what it is.
TInputKind InputKindOfContent(std::string_view head);
// InputKindOfContent of the file's first bytes; Other when the file cannot be read.
TInputKind InputKindByContent(const std::string& path);

// How a file whose content shows another kind than `named` (the kind its name gives) is read as
// what it is: a workbook named as text (an XLSX saved as .csv) or a vCard file named otherwise is
// read as what it is at once; other text named as a workbook or a vCard file (CSV saved as .xlsx)
// is offered only after reading it as named failed, as a spreadsheet reader may still take it (an
// HTML table named .xls). Empty when the content agrees with the name or shows no kind, and for a
// workbook named as another workbook kind (the format registry reads those by their content).
struct TContentKind {
    TInputKind Kind = TInputKind::Other;
    bool BeforeReading = false;  // read as Kind from the start; else only once reading as named failed
};
std::optional<TContentKind> ContentKindInstead(const std::string& path, TInputKind named);

// The kind's name as the user knows it: "CSV", "VCF", "XLS", "XLSX".
std::string_view InputKindTitle(TInputKind kind);

// The kind of output a path names, by the same rule: a table written for VCF input is XLSX when
// the output's name ends in .xlsx, else CSV; cards written one file per contact go into a .zip
// archive when the name ends in .zip, else into a folder.
enum class TOutputKind { Csv, Vcf, Xlsx, Zip, Other };

TOutputKind OutputKindOf(const std::string& path);

// The kinds a conversion goes by: those its options state, else those the names give.
struct TConvertOptions;
TInputKind InputKindFor(const std::string& inputPath, const TConvertOptions& options);
TOutputKind OutputKindFor(const std::string& outputPath, const TConvertOptions& options);

// Whether the cards of card input (VCF, LDIF) are written as cards rather than as a table: into a
// .vcf, a .zip, or a folder of one file per contact; a table named .csv or .xlsx (or chosen as one)
// stays a table whatever the card options say (a target may ask for one file per contact).
bool CardInputWritesCards(const std::string& outputPath, const TConvertOptions& options);

// XLS, XLSX, ODS, HTML or Excel 2003 XML: a workbook whose sheets can be chosen.
inline bool IsWorkbookInput(TInputKind kind) {
    return kind == TInputKind::Xls || kind == TInputKind::Xlsx || kind == TInputKind::Ods || kind == TInputKind::Html ||
           kind == TInputKind::ExcelXml;
}
// CSV or a workbook: rows that are turned into vCards.
inline bool IsTableInput(TInputKind kind) { return kind == TInputKind::Csv || IsWorkbookInput(kind); }
// VCF or LDIF: contact cards, which are turned into a table (or joined into one vCard file).
inline bool IsCardInput(TInputKind kind) { return kind == TInputKind::Vcf || kind == TInputKind::Ldif; }
