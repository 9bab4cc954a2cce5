#include "core/input_kind.h"

#include "core/records.h"
#include "workbook/spread_registry.h"

TInputKind InputKindOf(const std::string& path) {
    const std::string ext = LowerCaseExtension(path);
    if (ext == ".csv") return TInputKind::Csv;
    if (ext == ".vcf") return TInputKind::Vcf;
    if (ext == ".xls") return TInputKind::Xls;
    if (ext == ".xlsx") return TInputKind::Xlsx;
    return TInputKind::Other;
}

TOutputKind OutputKindOf(const std::string& path) {
    const std::string ext = LowerCaseExtension(path);
    if (ext == ".csv") return TOutputKind::Csv;
    if (ext == ".vcf") return TOutputKind::Vcf;
    if (ext == ".xlsx") return TOutputKind::Xlsx;
    if (ext == ".zip") return TOutputKind::Zip;
    return TOutputKind::Other;
}

TInputKind InputKindFor(const std::string& inputPath, const TConvertOptions& options) {
    return options.InputKind ? *options.InputKind : InputKindOf(inputPath);
}

TOutputKind OutputKindFor(const std::string& outputPath, const TConvertOptions& options) {
    return options.OutputKind ? *options.OutputKind : OutputKindOf(outputPath);
}
