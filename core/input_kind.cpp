#include "core/input_kind.h"

#include <algorithm>
#include <string_view>

#include "base/ascii_case.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "core/records.h"
#include "formats/excelxml/excelxml_reader.h"
#include "formats/html/html_reader.h"
#include "workbook/spread_registry.h"

namespace {

template <class Kind>
struct TExtensionKind {
    std::string_view Extension;  // lower case, with its dot
    Kind Value;
    std::string_view Title;  // the kind's name as the user knows it
};

constexpr TExtensionKind<TInputKind> kInputExtensions[] = {{".csv", TInputKind::Csv, "CSV"},
                                                           {".vcf", TInputKind::Vcf, "VCF"},
                                                           {".xls", TInputKind::Xls, "XLS"},
                                                           {".xlsx", TInputKind::Xlsx, "XLSX"},
                                                           {".ods", TInputKind::Ods, "ODS"},
                                                           {".html", TInputKind::Html, "HTML"},
                                                           {".htm", TInputKind::Html, "HTML"},
                                                           {".xml", TInputKind::ExcelXml, "XML"},
                                                           {".ldif", TInputKind::Ldif, "LDIF"},
                                                           {".ldi", TInputKind::Ldif, "LDIF"}};
constexpr TExtensionKind<TOutputKind> kOutputExtensions[] = {{".csv", TOutputKind::Csv, "CSV"},
                                                             {".vcf", TOutputKind::Vcf, "VCF"},
                                                             {".xlsx", TOutputKind::Xlsx, "XLSX"},
                                                             {".zip", TOutputKind::Zip, "ZIP"}};

template <class Kind, size_t Count>
Kind KindOfExtension(const std::string& path, const TExtensionKind<Kind> (&table)[Count], Kind other) {
    const std::string ext = LowerCaseExtension(path);
    for (const TExtensionKind<Kind>& row : table)
        if (ext == row.Extension) return row.Value;
    return other;
}

// Whether the first line that is not a comment starts an LDIF entry or names the LDIF version.
bool StartsAsLdif(std::string_view text) {
    while (text.starts_with('#')) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        text.remove_prefix(end + 1);
        // A comment goes on in the lines that start with a space.
        while (text.starts_with(' ')) {
            const size_t next = text.find('\n');
            if (next == std::string_view::npos) return false;
            text.remove_prefix(next + 1);
        }
        text.remove_prefix(std::min(text.find_first_not_of("\r\n"), text.size()));
    }
    for (const std::string_view start : {std::string_view("dn:"), std::string_view("version:")})
        if (AsciiEqualsIgnoreCase(text.substr(0, start.size()), start)) return true;
    return false;
}

// An OpenDocument package starts with its "mimetype" entry, stored, whose bytes name the kind of
// document right after the entry's local header.
bool IsOpenDocumentSpreadsheetHead(std::string_view head) {
    constexpr size_t kLocalHeaderSize = 30;
    constexpr std::string_view kName = "mimetype";
    constexpr std::string_view kMime = "application/vnd.oasis.opendocument.spreadsheet";
    if (head.size() < kLocalHeaderSize) return false;
    const auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(head[at])) | static_cast<size_t>(static_cast<unsigned char>(head[at + 1])) << 8;
    };
    const size_t nameLength = u16(26), extraLength = u16(28);
    if (nameLength != kName.size() || head.substr(kLocalHeaderSize, nameLength) != kName) return false;
    const size_t data = kLocalHeaderSize + nameLength + extraLength;
    return data <= head.size() && head.substr(data).starts_with(kMime);
}

}  // namespace

TInputKind InputKindOf(const std::string& path) {
    return KindOfExtension(path, kInputExtensions, TInputKind::Other);
}

TOutputKind OutputKindOf(const std::string& path) {
    return KindOfExtension(path, kOutputExtensions, TOutputKind::Other);
}

TInputKind InputKindOfContent(std::string_view head) {
    constexpr std::string_view kZip("PK\x03\x04", 4);
    constexpr std::string_view kCompoundDocument("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    constexpr std::string_view kBiff2Bof("\x09\x00\x04\x00", 4);
    if (head.starts_with(kZip)) return IsOpenDocumentSpreadsheetHead(head) ? TInputKind::Ods : TInputKind::Xlsx;
    if (head.starts_with(kCompoundDocument) || head.starts_with(kBiff2Bof) || head.starts_with("\x09\x08"))
        return TInputKind::Xls;
    // Markup in UTF-16 holds NUL bytes: it is asked about first.
    if (TsSpreadExcelXMLReader::CheckFileFormat(head)) return TInputKind::ExcelXml;
    if (TsSpreadHTMLReader::CheckFileFormat(head)) return TInputKind::Html;
    if (head.find('\0') != std::string_view::npos) return TInputKind::Other;
    std::string_view text = head;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return TInputKind::Csv;
    constexpr std::string_view kBeginCard = "begin:vcard";
    if (AsciiEqualsIgnoreCase(text.substr(start, kBeginCard.size()), kBeginCard)) return TInputKind::Vcf;
    return StartsAsLdif(text.substr(start)) ? TInputKind::Ldif : TInputKind::Csv;
}

TInputKind InputKindByContent(const std::string& path) {
    constexpr size_t kHeadBytes = 4096;
    try {
        return InputKindOfContent(ReadFileHead(path, kHeadBytes).Bytes);
    } catch (const Exception&) {
        // An unreadable file shows no kind; the read that follows reports why it cannot be read.
        return TInputKind::Other;
    }
}

std::optional<TContentKind> ContentKindInstead(const std::string& path, TInputKind named) {
    if (named == TInputKind::Other) return std::nullopt;
    const TInputKind content = InputKindByContent(path);
    if (content == TInputKind::Other || content == named) return std::nullopt;
    // A workbook named as another workbook kind is the registry's: it reads by content already.
    if (IsWorkbookInput(content) && IsWorkbookInput(named)) return std::nullopt;
    // Workbook bytes and a file that begins as a vCard are what they show; plain text may still be
    // a table some spreadsheet reader takes.
    return TContentKind{content, IsWorkbookInput(content) || content == TInputKind::Vcf};
}

bool CardInputWritesCards(const std::string& outputPath, const TConvertOptions& options) {
    const TOutputKind kind = OutputKindFor(outputPath, options);
    if (kind == TOutputKind::Csv || kind == TOutputKind::Xlsx) return false;
    return kind == TOutputKind::Vcf || kind == TOutputKind::Zip || options.OneFilePerContact;
}

std::string_view InputKindTitle(TInputKind kind) {
    for (const TExtensionKind<TInputKind>& row : kInputExtensions)
        if (row.Value == kind) return row.Title;
    return "?";
}

TInputKind InputKindFor(const std::string& inputPath, const TConvertOptions& options) {
    return options.InputKind ? *options.InputKind : InputKindOf(inputPath);
}

TOutputKind OutputKindFor(const std::string& outputPath, const TConvertOptions& options) {
    return options.OutputKind ? *options.OutputKind : OutputKindOf(outputPath);
}
