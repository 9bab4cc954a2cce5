#include "workbook/spread_registry.h"

#include <algorithm>
#include <iterator>

#include "base/ascii_case.h"
#include "base/errors.h"

namespace {

struct TsSpreadFormatData {
    TsSpreadFormatID ID = sfidUnknown;
    TsSpreadReaderClass Reader;
    std::string FormatName;
    std::string TechnicalName;
    std::vector<std::string> Extensions;  // with the leading dot; the first is the default
};

// The process-wide registry. Filled by the one registration call at start-up; read detection
// moves BIFF8 to the front once, permanently.
std::vector<TsSpreadFormatData>& Registry() {
    static std::vector<TsSpreadFormatData> registry;
    return registry;
}

// Place of the known formats in the candidate order, whatever order they are registered in.
int CanonicalRank(TsSpreadFormatID id) {
    static const TsSpreadFormatID order[] = {sfidBIFF2, sfidBIFF3, sfidBIFF4, sfidBIFF5, sfidBIFF8, sfidOOXML, sfidExcelXML, sfidODS, sfidHTML};
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i)
        if (order[i] == id) return i;
    return static_cast<int>(std::size(order));  // any other format goes last
}

TsSpreadFormatData* FindEntry(TsSpreadFormatID id) {
    for (auto& e : Registry())
        if (e.ID == id) return &e;
    return nullptr;
}

}  // namespace

TsSpreadFormatID RegisterSpreadFormat(TsSpreadFormatID id, TsSpreadReaderClass reader, const std::string& formatName, const std::string& technicalName,
                                      const std::vector<std::string>& extensions) {
    auto& reg = Registry();
    if (FindEntry(id) != nullptr)
        throw Exception("[RegisterSpreadFormat] Spreadsheet format is already registered.");
    if (extensions.empty())
        throw Exception("[RegisterSpreadFormat] File extensions needed for registering a file format.");
    if (formatName.empty() || technicalName.empty())
        throw Exception("[RegisterSpreadFormat] File format name is not specified.");

    TsSpreadFormatData entry;
    entry.ID = id;
    entry.Reader = std::move(reader);
    entry.FormatName = formatName;
    entry.TechnicalName = technicalName;
    entry.Extensions = extensions;

    // Keep the fixed candidate order: insert before the first entry that comes later in it.
    const int rank = CanonicalRank(id);
    auto it = std::find_if(reg.begin(), reg.end(), [rank](const TsSpreadFormatData& e) {
        return CanonicalRank(e.ID) > rank;
    });
    reg.insert(it, std::move(entry));
    return id;
}

TsSpreadFormatIDArray GetSpreadFormats(const TsSpreadFormatIDArray& priority) {
    auto& reg = Registry();
    for (auto p = priority.rbegin(); p != priority.rend(); ++p) {
        auto it = std::find_if(reg.begin(), reg.end(), [&](const TsSpreadFormatData& e) { return e.ID == *p; });
        if (it != reg.end() && it != reg.begin()) std::rotate(reg.begin(), it, it + 1);
    }
    TsSpreadFormatIDArray result;
    for (const auto& e : reg)
        if (e.Reader) result.push_back(e.ID);
    return result;
}

TsSpreadFormatIDArray GetSpreadFormatsFromFileName(const std::string& fileName, TsSpreadFormatID priority) {
    auto& reg = Registry();
    const std::string ext = LowerCaseExtension(fileName);
    size_t swapped = reg.size();
    if (priority != -1) {
        for (size_t i = 0; i < reg.size(); ++i)
            if (reg[i].ID == priority) {
                swapped = i;
                break;
            }
        if (swapped < reg.size()) std::swap(reg[0], reg[swapped]);
    }
    TsSpreadFormatIDArray result;
    for (const auto& e : reg) {
        if (!e.Reader) continue;
        for (const auto& x : e.Extensions)
            if (AsciiLower(x) == ext) {
                result.push_back(e.ID);
                break;
            }
    }
    if (swapped < reg.size()) std::swap(reg[0], reg[swapped]);
    return result;
}

std::string GetSpreadFormatExt(TsSpreadFormatID id) {
    const TsSpreadFormatData* e = FindEntry(id);
    return (e != nullptr && !e->Extensions.empty()) ? e->Extensions.front() : std::string();
}

const TsSpreadReaderClass* GetSpreadReaderClass(TsSpreadFormatID id) {
    const TsSpreadFormatData* e = FindEntry(id);
    return (e != nullptr && e->Reader) ? &e->Reader : nullptr;
}

std::string LowerCaseExtension(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return AsciiLower(fileName.substr(dot));
}

void ClearSpreadFormatRegistry() { Registry().clear(); }
