#pragma once
// Records shared by the conversion core and the window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contacts/map_records.h"
#include "core/input_kind.h"

using TStringMatrix = std::vector<TStringArray>;

// A table as read for the preview or the conversion: header names, rows, the names of the
// workbook's sheets (empty for CSV and vCard input), and what the read could not take as it stood
// (a cell that did not parse), one line each, in the order found.
struct TTableData {
    TStringArray Headers;
    TStringMatrix Rows;
    TStringArray SheetNames;
    TStringArray Warnings;
};

// Chooses the map items for a table from its column headers. A caller without a preview step
// hands one to the conversion, which asks it with the headers of the very read that converts.
using TVcfMapRule = std::function<TVcfMapArray(const TStringArray& headers)>;

// How the table of a vCard file is laid out: one column per property name, repeated values joined in
// one cell (the default), or every value in a cell of its own with its TYPE, label and parameters in
// the column's name, which reads back into the same cards.
// Google, Outlook and Thunderbird: the header row that program's CSV import reads, each card value in
// the column the program reads it from (core/tables/import_layouts.h).
enum class TVcfTableLayout { Property, Full, Google, Outlook, Thunderbird };
// The vCard version of the cards written for table input: 3.0 (the default), 2.1 or 4.0.
enum class TVcardVersion : uint8_t { V30, V21, V40 };
// The character set of non-ASCII values in vCard 2.1 cards.
enum class TVcardCharset : uint8_t { Utf8, Windows1251 };

// The program the output is made for (core/targets.h); Other: no program, the options as they are set.
enum class TTargetProgram : uint8_t { Other, IPhone, Android, Google, Outlook, Thunderbird, Excel };

// What a program reading vCard 3.0 cards needs beyond the standard form; all off by default.
struct TVcardTargetForm {
    bool CrLf = false;             // lines end with CR LF instead of LF
    bool ExplicitCharset = false;  // a value holding non-ASCII text carries CHARSET=UTF-8
    bool LabelGroups = false;      // a TYPE value the program has no name for becomes the label of the
                                   // value's own group (itemN.TEL + itemN.X-ABLabel)
    bool Base64BlankLine = false;  // an empty line follows an inline base64 value
    bool Any() const { return CrLf || ExplicitCharset || LabelGroups || Base64BlankLine; }
};

// The encoding chosen for a CSV file without a byte order mark (a mark always decides): Auto takes
// valid UTF-8 as UTF-8 and decodes any other line as Windows-1251.
enum class TTextEncoding { Auto, Utf8, Cp1251 };

struct TConvertOptions {
    // What the input is and what is written, decided once by the caller: the window from its
    // selectors, the command line from its options. Unset, they follow the file names (InputKindOf,
    // OutputKindOf); a kind that is set is never overruled by a name. The output kind tells a CSV
    // table from an XLSX one for VCF input, and a .zip archive from a folder for one file per contact.
    std::optional<TInputKind> InputKind;
    std::optional<TOutputKind> OutputKind;
    char Delimiter = 0;  // 0: detect from the file
    TTextEncoding Encoding = TTextEncoding::Auto;
    bool FirstRowIsHeader = true;
    TVcfTableLayout VcfTable = TVcfTableLayout::Property;
    bool CsvBom = false;  // CSV output of a vCard file starts with a UTF-8 byte order mark (for Excel)
    int32_t SheetIndex = 0;
    bool ProMapping = false;
    TVcfMapArray MapItems;
    // How cards are written for table input.
    TVcardVersion VcardVersion = TVcardVersion::V30;
    TVcardCharset VcardCharset = TVcardCharset::Utf8;  // 2.1 only
    bool OneFilePerContact =
        false;  // the output is a folder (a .zip archive for OutputKind Zip) of one .vcf per card
    std::string PhoneRegion;         // not empty: TEL values in international form, this region by default
    // Cards of one contact (a shared number or e-mail address, or one FN) are merged into one
    // (core/duplicates.h).
    bool MergeDuplicates = false;
    // Several inputs (ConvertFiles): the table written for cards gets a column "Источник" naming
    // each card's input; every sheet of a workbook is an input (their headers must agree).
    bool SourceColumn = false;
    bool AllSheets = false;
    // --- what a target program needs (core/targets.h) ---
    TTargetProgram Target = TTargetProgram::Other;  // its limits are checked, with a warning
    TVcardTargetForm VcardForm;                      // 3.0 cards
    char CsvDelimiter = ';';                         // CSV output of a vCard file
    bool CsvCrLf = false;                            // its lines end with CR LF
    bool DropRefusedPhotos = false;                  // photos the target refuses are left out of the cards
};

// The cell at `index` of a row; an empty text past its end (rows may be shorter than the headers).
const std::string& GetCell(const TStringArray& row, int64_t index);
