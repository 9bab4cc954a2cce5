#include "core/input_kind.h"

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
    return TOutputKind::Other;
}
