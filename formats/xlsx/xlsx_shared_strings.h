#pragma once
// The shared-string part: every string of the table, read while the part is inflated, with the
// "_xHHHH_" escapes decoded and the rich-text runs of strings that have them.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "workbook/cell.h"

class TsWorkbook;
class TsWorksheet;
class TXlsxPackage;
class TXmlPullParser;

struct TXlsxPartParser;

class TXlsxSharedStrings {
public:
    TXlsxSharedStrings();
    ~TXlsxSharedStrings();

    // Reads the part (nothing when it is missing); fonts of runs go into the workbook's font list.
    void Read(TXlsxPackage& package, std::string_view partName, TsWorkbook& workbook);
    // Reads the strings from a parser positioned before the part's root element.
    void Read(TXmlPullParser& xml, TsWorkbook& workbook);
    // Opens the part to read its strings only as far as Has asks (a preview's first rows mostly
    // use the first strings: writers store them in the order they first occur). The package and
    // the workbook must outlive this object. Streamed, the part is inflated as it is read; else it
    // is opened as Read opens it (inflated whole unless large), so that a damaged part fails in the
    // same way.
    void ReadAsNeeded(TXlsxPackage& package, std::string_view partName, TsWorkbook& workbook, bool streamed = true);
    // Reads the strings not read yet (of a part read as needed), so that a fault in the rest of
    // the part is found as a whole read finds it.
    void ReadToEnd();

    // Whether the table has a string of that index (read on to it, when read as needed).
    bool Has(size_t index);
    size_t Count() const { return FFirst + FStrings.size(); }
    std::string_view Text(size_t index) const {
        return index >= FFirst ? FStrings[index - FFirst] : KeptText(index);
    }
    // The runs of a string, or nullptr when it has none.
    const TsRichTextParams* Runs(size_t index) const;
    // Lets the worksheet keep the texts alive (TsWorksheet::HoldTexts), so that its text cells can
    // point at them instead of holding copies: a large table's texts are then in memory once.
    void KeepAliveIn(TsWorksheet& ws) const;

    // For a table read as needed by a sheet read in batches: the strings of these indexes are kept
    // to the end, those of every other index only until ForgetRead. keep: the indexes cells point
    // at again, or after cells pointed at later strings (TXlsxSheetShape::StringsToKeep).
    void KeepOnly(std::unordered_set<size_t> keep);
    // The strings read so far are not asked for any more, except those kept; their memory is
    // given back. Cells must no longer point at them.
    void ForgetRead();

private:
    struct TStore;
    static std::string_view Store(TStore& store, std::string_view text);
    std::string_view KeptText(size_t index) const;
    // Reads on to the next string and stores it; false at the end of the table.
    bool ReadNext(TXmlPullParser& xml, TsWorkbook& workbook);

    std::unique_ptr<TXlsxPartParser> FPending;  // a part read as needed, not yet to its end
    TsWorkbook* FWorkbook = nullptr;
    std::string FText, FScratch;
    TsRichTextParams FRunsOfText;

    std::vector<std::string_view> FStrings;  // texts of the indexes from FFirst on, kept in FStore
    size_t FFirst = 0;                       // strings forgotten before these
    std::map<size_t, TsRichTextParams> FRuns;
    bool FForgets = false;                   // KeepOnly was called
    std::unordered_set<size_t> FKeep;
    std::unordered_map<size_t, std::string_view> FKept;  // texts of FKeep's indexes, in FKeptStore
    // Texts are copied into large blocks that never move, instead of one allocation each; the
    // blocks may outlive this object in the worksheets that point at them.
    struct TStore {
        std::vector<std::unique_ptr<char[]>> Blocks;
        std::vector<std::unique_ptr<char[]>> Large;  // texts longer than a quarter block
        size_t BlockUsed = 0;
        std::string Anchor;  // what a worksheet's hold points at
    };
    std::shared_ptr<TStore> FStore;
    std::shared_ptr<TStore> FKeptStore;
};
