#include "core/input_kind.h"

#include <string_view>

#include "core/records.h"
#include "workbook/spread_registry.h"

namespace {

template <class Kind>
struct TExtensionKind {
    std::string_view Extension;  // lower case, with its dot
    Kind Value;
};

constexpr TExtensionKind<TInputKind> kInputExtensions[] = {
    {".csv", TInputKind::Csv}, {".vcf", TInputKind::Vcf}, {".xls", TInputKind::Xls}, {".xlsx", TInputKind::Xlsx}};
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

TInputKind InputKindFor(const std::string& inputPath, const TConvertOptions& options) {
    return options.InputKind ? *options.InputKind : InputKindOf(inputPath);
}

TOutputKind OutputKindFor(const std::string& outputPath, const TConvertOptions& options) {
    return options.OutputKind ? *options.OutputKind : OutputKindOf(outputPath);
}
