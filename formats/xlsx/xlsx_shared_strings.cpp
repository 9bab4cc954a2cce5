#include "formats/xlsx/xlsx_shared_strings.h"

#include <algorithm>
#include <cstring>

#include "base/charset.h"
#include "formats/xlsx/xlsx_package.h"
#include "formats/xlsx/xlsx_styles.h"
#include "formats/xlsx/xlsx_xml_pull.h"
#include "formats/xlsx/xlsx_xml_text.h"
#include "base/job_progress.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

constexpr size_t kBlock = 1 << 20;

// The text of the element whose start was just read, "_xHHHH_" escapes decoded, appended to out.
void AppendElementText(TXmlPullParser& xml, std::string& out, std::string& scratch) {
    scratch.clear();
    AppendXmlElementText(xml, scratch);
    AppendXStringDecoded(out, scratch);
}

}  // namespace

std::string_view TXlsxSharedStrings::Store(TStore& store, std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > kBlock / 4) {
        store.Large.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        std::memcpy(store.Large.back().get(), text.data(), text.size());
        return std::string_view(store.Large.back().get(), text.size());
    }
    if (store.Blocks.empty() || kBlock - store.BlockUsed < text.size()) {
        store.Blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        store.BlockUsed = 0;
    }
    char* dest = store.Blocks.back().get() + store.BlockUsed;
    std::memcpy(dest, text.data(), text.size());
    store.BlockUsed += text.size();
    return std::string_view(dest, text.size());
}

void TXlsxSharedStrings::KeepAliveIn(TsWorksheet& ws) const {
    // One handle for the whole store, sharing its ownership.
    ws.HoldTexts(std::shared_ptr<const std::string>(FStore, &FStore->Anchor));
    if (FKeptStore != nullptr) ws.HoldTexts(std::shared_ptr<const std::string>(FKeptStore, &FKeptStore->Anchor));
}

void TXlsxSharedStrings::KeepOnly(std::unordered_set<size_t> keep) {
    FForgets = true;
    FKeep = std::move(keep);
    FKeptStore = std::make_shared<TStore>();
}

void TXlsxSharedStrings::ForgetRead() {
    if (!FForgets) return;
    FFirst += FStrings.size();
    FStrings.clear();
    // Cells no longer point into the store (held by worksheets or not): its blocks can go.
    FStore->Blocks.clear();
    FStore->Large.clear();
    FStore->BlockUsed = 0;
}

std::string_view TXlsxSharedStrings::KeptText(size_t index) const {
    const auto it = FKept.find(index);
    return it == FKept.end() ? std::string_view() : it->second;
}

const TsRichTextParams* TXlsxSharedStrings::Runs(size_t index) const {
    auto it = FRuns.find(index);
    return it == FRuns.end() ? nullptr : &it->second;
}

TXlsxSharedStrings::TXlsxSharedStrings() : FStore(std::make_shared<TStore>()) {}
TXlsxSharedStrings::~TXlsxSharedStrings() = default;

void TXlsxSharedStrings::Read(TXlsxPackage& package, std::string_view partName, TsWorkbook& workbook) {
    TXlsxPartParser part;
    if (!package.Open(partName, part)) return;
    Read(*part.Xml, workbook);
}

void TXlsxSharedStrings::Read(TXmlPullParser& xml, TsWorkbook& workbook) {
    if (xml.Next() != TXmlPullParser::xeStart) return;
    while (ReadNext(xml, workbook))
        if ((FStrings.size() & 4095) == 0) JobAdvance(xml.Offset(), xml.SizeHint());
}

void TXlsxSharedStrings::ReadAsNeeded(TXlsxPackage& package, std::string_view partName, TsWorkbook& workbook,
                                      bool streamed) {
    auto part = std::make_unique<TXlsxPartParser>();
    const bool present = streamed ? package.OpenStreamed(partName, *part) : package.Open(partName, *part);
    if (!present || part->Xml->Next() != TXmlPullParser::xeStart) return;
    FPending = std::move(part);
    FWorkbook = &workbook;
}

bool TXlsxSharedStrings::Has(size_t index) {
    while (index >= Count() && FPending != nullptr)
        if (!ReadNext(*FPending->Xml, *FWorkbook)) FPending.reset();
    return index < Count();
}

void TXlsxSharedStrings::ReadToEnd() {
    while (FPending != nullptr)
        if (!ReadNext(*FPending->Xml, *FWorkbook)) FPending.reset();
}

bool TXlsxSharedStrings::ReadNext(TXmlPullParser& xml, TsWorkbook& workbook) {
    std::string& text = FText;
    std::string& scratch = FScratch;
    TsRichTextParams& runs = FRunsOfText;
    while (xml.NextChild()) {
        if (xml.LocalName() != "si") {
            xml.SkipElement();
            continue;
        }
        text.clear();
        runs.clear();
        while (xml.NextChild()) {
            const std::string_view name = xml.LocalName();
            if (name == "t") {
                // A t element holds the whole string: it replaces what runs collected so far.
                text.clear();
                AppendElementText(xml, text, scratch);
            } else if (name == "r") {
                while (xml.NextChild()) {
                    const std::string_view part = xml.LocalName();
                    if (part == "t") {
                        AppendElementText(xml, text, scratch);
                    } else if (part == "rPr") {
                        TsFont font = DefaultXlsxFont(workbook);
                        while (xml.NextChild()) {
                            ApplyFontProperty(font, xml.LocalName(), xml.Attr("val"), xml.Attr("rgb"));
                            xml.SkipElement();
                        }
                        TsRichTextParam run;
                        run.FirstIndex = static_cast<int32_t>(Utf8CharCount(text) + 1);
                        run.FontIndex = FontIndexIn(workbook, font);
                        run.HyperlinkIndex = -1;
                        runs.push_back(run);
                    } else {
                        xml.SkipElement();
                    }
                }
            } else {
                xml.SkipElement();  // phonetic runs and properties
            }
        }
        const size_t index = Count();
        if (!runs.empty()) FRuns.emplace(index, runs);
        if (FForgets && FKeep.count(index) != 0) {
            FStrings.push_back(Store(*FKeptStore, text));
            FKept.emplace(index, FStrings.back());
        } else {
            FStrings.push_back(Store(*FStore, text));
        }
        return true;
    }
    return false;
}
