#include "core/input_kind.h"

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
};

constexpr TExtensionKind<TInputKind> kInputExtensions[] = {
    {".csv", TInputKind::Csv},   {".vcf", TInputKind::Vcf},  {".xls", TInputKind::Xls},
    {".xlsx", TInputKind::Xlsx}, {".html", TInputKind::Html}, {".htm", TInputKind::Html},
    {".xml", TInputKind::ExcelXml}};
constexpr TExtensionKind<TOutputKind> kOutputExtensions[] = {
    {".csv", TOutputKind::Csv}, {".vcf", TOutputKind::Vcf}, {".xlsx", TOutputKind::Xlsx}, {".zip", TOutputKind::Zip}};

template <class Kind, size_t Count>
Kind KindOfExtension(const std::string& path, const TExtensionKind<Kind> (&table)[Count], Kind other) {
    const std::string ext = LowerCaseExtension(path);
    for (const TExtensionKind<Kind>& row : table)
        if (ext == row.Extension) return row.Value;
    return other;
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
    if (head.starts_with(kZip)) return TInputKind::Xlsx;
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
    return TInputKind::Csv;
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

TInputKind InputKindFor(const std::string& inputPath, const TConvertOptions& options) {
    return options.InputKind ? *options.InputKind : InputKindOf(inputPath);
}

TOutputKind OutputKindFor(const std::string& outputPath, const TConvertOptions& options) {
    return options.OutputKind ? *options.OutputKind : OutputKindOf(outputPath);
}
