#include "core/duplicates_vcf.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <random>

#include "base/errors.h"
#include "contacts/full_column.h"
#include "core/convert.h"
#include "core/duplicates.h"
#include "core/input_kind.h"
#include "core/vcard_in/vcf_file_text.h"
#include "core/vcard_in/vcf_full_table.h"
#include "core/vcard_out/card_files.h"
#include "core/vcard_out/vcf_writer.h"

namespace {

// The cards of a vCard file for merging: read through its full table, each row made a card again
// by the mapping its column names give (the table's own round trip), and kept in the merger.
class TMergerRowSink : public TVcfRowSink {
public:
    explicit TMergerRowSink(TDuplicateMerger& merger) : merger_(merger) {}

    void Headers(const TStringArray& headers, size_t) override {
        for (size_t i = 0; i < headers.size(); ++i) {
            TVcfFullColumn column;
            bool marked = false;
            if (!ParseFullColumnHeader(headers[i], column, marked)) continue;
            const TVcfFullMapping mapping = FullColumnMapping(column);
            TVcfMapItem& item = items_.emplace_back();
            item.ColumnIndex = static_cast<int32_t>(i);
            item.PropName = mapping.PropName;
            item.PropParams = mapping.PropParams;
        }
        writer_.emplace(items_, false, true);
    }
    void Row(TStringArray& row) override {
        if (writer_->BuildCard(card_, row, rows_)) merger_.Add(card_, rows_ + 1);
        ++rows_;
    }

private:
    TDuplicateMerger& merger_;
    TVcfMapArray items_;
    std::optional<TVcfCardWriter> writer_;
    TCard card_;
    int64_t rows_ = 0;
};

// A file of the system's temporary folder, removed when this goes.
class TTemporaryFile {
public:
    explicit TTemporaryFile(std::string_view extension) {
        std::random_device random;
        const uint64_t tag = (static_cast<uint64_t>(random()) << 32) ^ random();
        path_ = (std::filesystem::temp_directory_path() / ("tessaro-" + std::to_string(tag) + std::string(extension))).string();
    }
    ~TTemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

TStringArray ConvertVcfMerged(const std::string& inputPath, const std::string& outputPath,
                              const TConvertOptions& options) {
    const TVcfFileText file(inputPath);
    return ConvertVcfSourceMerged(file.Vcf(), outputPath, options);
}

TStringArray ConvertVcfSourceMerged(const TVcfSource& source, const std::string& outputPath,
                                    const TConvertOptions& options) {
    const bool cards = CardInputWritesCards(outputPath, options);
    TTemporaryFile merged(".vcf");
    // The temporary file holds plain vCard 3.0 cards; the table made of it takes the options.
    TCardSink sink(cards ? outputPath : merged.Path(), cards ? options : TConvertOptions());
    TDuplicateMerger merger(options.PhoneRegion);
    TMergerRowSink reader(merger);
    // No table is written from these rows, so no table size bounds them: the merger holds the cards.
    StreamVcfFullSource(source, reader, std::numeric_limits<size_t>::max());
    if (merger.CardCount() == 0) throw Exception(kNoContactsMessage);
    merger.Emit([&](TCard& card, int64_t row) { sink.Add(card, row); });
    TStringArray warnings;
    if (!merger.Warning().empty()) warnings.push_back(merger.Warning());
    for (std::string& warning : sink.Commit()) warnings.push_back(std::move(warning));
    if (cards) return warnings;
    TConvertOptions tableOptions = options;
    tableOptions.MergeDuplicates = false;
    tableOptions.InputKind = TInputKind::Vcf;
    for (std::string& warning : ConvertFile(merged.Path(), outputPath, tableOptions).Warnings)
        warnings.push_back(std::move(warning));
    return warnings;
}

