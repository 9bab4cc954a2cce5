#include "workbook/cell_format.h"

#include <functional>

void InitFormatRecord(TsCellFormat& format) { format = TsCellFormat(); }

bool SameCellFormat(const TsCellFormat& a, const TsCellFormat& b) {
    if (a.UsedFormattingFields != b.UsedFormattingFields) return false;
    const uint32_t used = a.UsedFormattingFields;
    if ((used & uffFont) && a.FontIndex != b.FontIndex) return false;
    if ((used & uffTextRotation) && a.TextRotation != b.TextRotation) return false;
    if ((used & uffHorAlign) && a.HorAlignment != b.HorAlignment) return false;
    if ((used & uffVertAlign) && a.VertAlignment != b.VertAlignment) return false;
    if ((used & uffBorder) && a.Border != b.Border) return false;
    if (a.BorderStyles != b.BorderStyles) return false;
    if ((used & uffBackground) && !(a.Background == b.Background)) return false;
    if ((used & uffNumberFormat) && (a.NumberFormatIndex != b.NumberFormatIndex || a.NumberFormat != b.NumberFormat ||
                                     a.NumberFormatStr != b.NumberFormatStr))
        return false;
    if ((used & uffBiDi) && a.BiDiMode != b.BiDiMode) return false;
    return a.Protection == b.Protection;
}

namespace {

// A hash over exactly the fields SameCellFormat compares, so equal formats hash equally.
uint64_t FormatHash(const TsCellFormat& f) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    const uint32_t used = f.UsedFormattingFields;
    mix(used);
    if (used & uffFont) mix(static_cast<uint32_t>(f.FontIndex));
    if (used & uffTextRotation) mix(f.TextRotation);
    if (used & uffHorAlign) mix(f.HorAlignment);
    if (used & uffVertAlign) mix(f.VertAlignment);
    if (used & uffBorder) mix(f.Border);
    for (const auto& s : f.BorderStyles) mix((static_cast<uint64_t>(s.LineStyle) << 32) | s.Color);
    if (used & uffBackground) {
        mix(f.Background.Style);
        mix((static_cast<uint64_t>(f.Background.FgColor) << 32) | f.Background.BgColor);
    }
    if (used & uffNumberFormat) {
        mix(static_cast<uint32_t>(f.NumberFormatIndex));
        mix(static_cast<uint32_t>(f.NumberFormat));
        mix(std::hash<std::string>()(f.NumberFormatStr));
    }
    if (used & uffBiDi) mix(f.BiDiMode);
    mix(f.Protection);
    return h;
}

}  // namespace

TsCellFormatList::TsCellFormatList(bool allowDuplicates) : FAllowDuplicates(allowDuplicates) {}

int TsCellFormatList::Add(const TsCellFormat& format) {
    const uint64_t h = FormatHash(format);
    if (!FAllowDuplicates) {
        int found = -1;
        auto range = FByHash.equal_range(h);
        for (auto it = range.first; it != range.second; ++it) {
            if ((found < 0 || it->second < found) && SameCellFormat(FItems[static_cast<size_t>(it->second)], format))
                found = it->second;
        }
        if (found >= 0) return found;
    }
    FItems.push_back(format);
    const int index = static_cast<int>(FItems.size()) - 1;
    FByHash.emplace(h, index);
    return index;
}

const TsCellFormat* TsCellFormatList::Items(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FItems.size()) return nullptr;
    return &FItems[static_cast<size_t>(index)];
}

TsCellFormat* TsCellFormatList::Items(int index) {
    if (index < 0 || static_cast<size_t>(index) >= FItems.size()) return nullptr;
    return &FItems[static_cast<size_t>(index)];
}

void TsCellFormatList::Truncate(int keepCount) {
    if (keepCount < 0) keepCount = 0;
    if (static_cast<size_t>(keepCount) >= FItems.size()) return;
    FItems.resize(static_cast<size_t>(keepCount));
    RebuildIndex();
}

void TsCellFormatList::RebuildIndex() {
    FByHash.clear();
    for (size_t i = 0; i < FItems.size(); ++i) FByHash.emplace(FormatHash(FItems[i]), static_cast<int>(i));
}
