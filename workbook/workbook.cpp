#include "workbook/workbook.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "base/errors.h"

namespace {

// Decodes one UTF-8 character at s[i] (advancing i); a malformed byte stands for itself.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
        char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
        i += 2;
        return c;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        i += 3;
        return c;
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        char32_t c = (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        i += 4;
        return c;
    }
    ++i;
    return b0 < 0x80 ? static_cast<char32_t>(b0) : (0x110000 + b0);  // keeps bad bytes distinct
}

// Lower case of the letters of the common European scripts (Latin, Greek, Cyrillic).
char32_t FoldCase(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(AsciiLower(static_cast<char>(c)));
    if (c < 0xC0) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A: mostly upper/lower pairs (even/odd), shifted in 0x139..0x148 and 0x179..0x17E.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
        if (c == 0x178) return 0xFF;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c % 2 == 0) ? c + 1 : c;
    return c;
}

// The key of a worksheet name in the name index: its case-folded code points.
std::u32string NameKey(std::string_view name) {
    std::u32string key;
    key.reserve(name.size());
    for (size_t i = 0; i < name.size();) key.push_back(FoldCase(NextCodePoint(name, i)));
    return key;
}

}  // namespace

TsWorkbook::TsWorkbook()
    : FormatSettings(DefaultFormatSettings()), FCellFormatList(false), FNumFormatList(DefaultFormatSettings()) {
    TsCellFormat def;
    InitFormatRecord(def);
    FCellFormatList.Add(def);
    InitFonts();
}

TsWorkbook::~TsWorkbook() = default;

void TsWorkbook::InitFonts() {
    FFonts.clear();
    TsFont f;
    f.FontName = "Arial";
    f.Size = 10.0f;
    f.Color = 0x000000;
    FFonts.push_back(f);  // 0: default
    TsFont link = f;
    link.Style = fssUnderline;
    link.Color = 0xFF0000;  // blue (0x00BBGGRR)
    FFonts.push_back(link);  // 1: hyperlinks
    TsFont bold = f;
    bold.Style = fssBold;
    FFonts.push_back(bold);  // 2
    TsFont italic = f;
    italic.Style = fssItalic;
    FFonts.push_back(italic);  // 3
    FBuiltinFontCount = 4;
}

// ---------------------------------------------------------------------------------------------
// Worksheets

TsWorksheet* TsWorkbook::GetWorksheetByIndex(int index) const {
    if (index < 0 || index >= GetWorksheetCount()) return nullptr;
    return FWorksheets[static_cast<size_t>(index)].get();
}

TsWorksheet* TsWorkbook::GetWorksheetByName(std::string_view name) const {
    // The index holds the first worksheet of every folded name: a workbook of many sheets is
    // built in linear time.
    auto it = FNameIndex.find(NameKey(name));
    return it == FNameIndex.end() ? nullptr : it->second;
}

int TsWorkbook::GetWorksheetIndex(const TsWorksheet* sheet) const {
    for (size_t i = 0; i < FWorksheets.size(); ++i)
        if (FWorksheets[i].get() == sheet) return static_cast<int>(i);
    return -1;
}

int TsWorkbook::GetWorksheetIndex(std::string_view name) const {
    for (size_t i = 0; i < FWorksheets.size(); ++i)
        if (AsciiEqualsIgnoreCase(FWorksheets[i]->Name(), name)) return static_cast<int>(i);
    return -1;
}

bool TsWorkbook::ValidWorksheetName(std::string& name, bool replaceDuplicateName) const {
    if (name.empty()) return false;
    if (name.find_first_of("*/:?[\\]") != std::string::npos) return false;
    if (GetWorksheetByName(name) == nullptr) return true;
    if (!replaceDuplicateName) return false;
    // Counters are taken in increasing order and names are never freed one by one, so the search
    // goes on from the last counter given to this name.
    auto last = FDuplicateCounters.find(NameKey(name));
    for (uint64_t counter = last == FDuplicateCounters.end() ? 1 : last->second + 1;; ++counter) {
        std::string candidate = name + std::to_string(counter);
        if (GetWorksheetByName(candidate) == nullptr) {
            name = candidate;
            return true;
        }
    }
}

TsWorksheet* TsWorkbook::AddWorksheet(const std::string& name, bool replaceDuplicateName) {
    if (!replaceDuplicateName && GetWorksheetByName(name) != nullptr)
        throw EWorkbookError("Duplicate worksheet \"" + name + "\".");
    std::string finalName = name;
    if (!ValidWorksheetName(finalName, replaceDuplicateName))
        throw EWorkbookError("\"" + name + "\" is not a valid worksheet name.");
    FWorksheets.push_back(std::make_unique<TsWorksheet>(this));
    TsWorksheet* sheet = FWorksheets.back().get();
    sheet->ActiveCellRow = 0;
    sheet->ActiveCellCol = 0;
    sheet->SetName(finalName);
    FNameIndex.emplace(NameKey(finalName), sheet);
    if (finalName.size() > name.size())  // name + the counter that made it unique
        FDuplicateCounters[NameKey(name)] = std::stoull(finalName.substr(name.size()));
    if (FActiveWorksheet == nullptr) FActiveWorksheet = sheet;
    return sheet;
}

void TsWorkbook::RemoveAllWorksheets() {
    FWorksheets.clear();
    FNameIndex.clear();
    FDuplicateCounters.clear();
    FActiveWorksheet = nullptr;
}

void TsWorkbook::SelectWorksheet(TsWorksheet* sheet) {
    if (sheet != nullptr && GetWorksheetIndex(sheet) < 0)
        throw EWorkbookError("The worksheet does not belong to the workbook.");
    FActiveWorksheet = sheet;
}

// ---------------------------------------------------------------------------------------------
// Formats and fonts

const TsCellFormat* TsWorkbook::GetPointerToCellFormat(int index) const {
    if (FCellFormatList.Count() == 0) throw Exception("The workbook has no cell formats.");
    const TsCellFormat* f = FCellFormatList.Items(index);
    return f != nullptr ? f : FCellFormatList.Items(0);
}

void TsWorkbook::RemoveAllCellFormats(bool keepDefault) { FCellFormatList.Truncate(keepDefault ? 1 : 0); }

int TsWorkbook::AddNumberFormat(const std::string& formatString) {
    if (formatString.empty()) return -1;
    return FNumFormatList.AddFormat(formatString);
}

const TsNumFormatParams* TsWorkbook::GetNumberFormat(int index) const { return FNumFormatList.Items(index); }

int TsWorkbook::AddFont(const TsFont& font) {
    FFonts.push_back(font);
    return static_cast<int>(FFonts.size()) - 1;
}

int TsWorkbook::FindFont(const std::string& name, float size, TsFontStyles style, uint32_t color,
                         TsFontPosition position) const {
    TsFont probe;
    probe.FontName = name;
    probe.Size = size;
    probe.Style = style;
    probe.Color = color;
    probe.Position = position;
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (SameFont(FFonts[i], probe)) return static_cast<int>(i);
    return -1;
}

const TsFont* TsWorkbook::GetFont(int index) const {
    if (index < 0 || index >= GetFontCount()) return nullptr;
    return &FFonts[static_cast<size_t>(index)];
}

TsFont* TsWorkbook::GetFont(int index) {
    if (index < 0 || index >= GetFontCount()) return nullptr;
    return &FFonts[static_cast<size_t>(index)];
}

void TsWorkbook::SetDefaultFont(const std::string& name, float size) {
    FFonts[0].FontName = name;
    FFonts[0].Size = size;
}

// ---------------------------------------------------------------------------------------------
// Whole workbook

void TsWorkbook::Clear() {
    FSheetRows.reset();
    InitFonts();
    RemoveAllWorksheets();
    RemoveAllCellFormats(true);
    FNumFormatList.Clear();
    FErrorLog.clear();
    FErrorsNotListed = 0;
}

void TsWorkbook::AddErrorMsg(const std::string& message) {
    if (FErrorLog.size() < kMaxErrorLines) {
        FErrorLog.push_back(message);
        return;
    }
    ++FErrorsNotListed;
    std::string closing = "Further problems in this file are not listed: " + std::to_string(FErrorsNotListed) + ".";
    if (FErrorsNotListed == 1)
        FErrorLog.push_back(std::move(closing));
    else
        FErrorLog.back() = std::move(closing);
}

void TsWorkbook::UpdateCaches() {
    for (auto& ws : FWorksheets) ws->UpdateCaches();
}

double TsWorkbook::ConvertUnits(double value, TsSizeUnits from, TsSizeUnits to) const {
    return ConvertSizeUnits(value, from, to, FFonts.empty() ? 10.0 : FFonts[0].Size);
}

size_t TsWorkbook::MemoryUsage() const {
    size_t bytes = 0;
    for (const auto& ws : FWorksheets) bytes += ws->MemoryUsage();
    return bytes;
}
