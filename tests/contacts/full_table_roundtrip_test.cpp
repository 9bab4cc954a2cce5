// A vCard file converted to the full table (CSV or XLSX) and back with the automatic mapping gives the
// same cards: every property, value, component, TYPE value, label and other parameter. What may
// differ: the version (3.0), PRODID and REV, line folding, quoted-printable and CHARSET (decoded), the
// order of lines in a card, group names (a label's group is itemN), and an FN the writer adds to a
// card without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/text_file.h"
#include "core/vcard_in/vcf_full_column.h"
#include "core/vcard_in/vcf_cards.h"
#include "core/vcard_in/vcf_lines.h"
#include "tests/scratch_dir.h"
#include "contacts/proposal.h"
#include "base/ascii_case.h"

namespace {

namespace fs = std::filesystem;

using TCard = std::vector<std::string>;  // one text per property, sorted

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cards of a file, each property as one text: name, TYPE values (any case), label (the X-ABLabel
// of its group or Samsung's X-CUSTOM), the other parameters (sorted) and the unescaped value (the
// components of N, ADR and ORG each trimmed, without empty ones at the end).
class TCardCollector : public TVcfCardVisitor {
public:
    struct TLine {
        std::string Group, Name, Params, Value;
    };

    void BeginCard() override { open_.push_back(cards_.size()), cards_.emplace_back(); }
    void EndCard() override { open_.pop_back(); }
    void Property(const TVcfContentLine& line) override {
        cards_[open_.back()].push_back(
            {AsciiUpper(line.Group), std::string(line.Name), std::string(line.Params), std::string(line.Value)});
    }

    std::vector<TCard> Cards() const {
        std::vector<TCard> result;
        for (const std::vector<TLine>& lines : cards_) {
            TCard card;
            for (const TLine& line : lines) {
                std::string label;
                bool labelled = false;
                for (const TLine& other : lines) {
                    if (line.Group.empty() || other.Group != line.Group) continue;
                    if (other.Name == "X-ABLABEL" && line.Name != "X-ABLABEL") label = UnescapeVcfValue(other.Value);
                    if (other.Name != "X-ABLABEL") labelled = true;
                }
                if (line.Name == "X-ABLABEL" && labelled) continue;
                const std::string value = Value(line);
                if (value.empty()) continue;
                const TVcfValueKind kind = VcfValueKindOf(line.Name, line.Params, label);
                std::string text = kind.Property + " |";
                for (const std::string& type : kind.Types) text += " " + AsciiUpper(type);
                std::vector<std::string> params;
                for (std::string_view piece : Split(kind.Params, ';')) {
                    std::string p(piece);
                    const size_t eq = p.find('=');
                    std::transform(p.begin(), eq == std::string::npos ? p.end() : p.begin() + eq, p.begin(),
                                   [](char c) { return AsciiUpper(c); });
                    params.push_back(p);
                }
                std::sort(params.begin(), params.end());
                text += " | label " + kind.Label + " |";
                for (const std::string& p : params) text += " " + p;
                card.push_back(text + " | " + value);
            }
            std::sort(card.begin(), card.end());
            result.push_back(std::move(card));
        }
        return result;
    }

private:
    static std::vector<std::string_view> Split(std::string_view text, char separator) {
        std::vector<std::string_view> pieces;
        bool quoted = false;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] == '"') quoted = !quoted;
            if (i == text.size() || (text[i] == separator && !quoted)) {
                if (i > start) pieces.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
        return pieces;
    }

    static std::string Value(const TLine& line) {
        if (!IsStructuredProperty(line.Name)) return std::string(TrimView(UnescapeVcfValue(line.Value)));
        std::vector<std::string> components;
        size_t start = 0;
        for (size_t i = 0; i <= line.Value.size(); ++i) {
            if (i < line.Value.size() && line.Value[i] == '\\') {
                ++i;
                continue;
            }
            if (i == line.Value.size() || line.Value[i] == ';') {
                components.emplace_back(TrimView(UnescapeVcfValue(std::string_view(line.Value).substr(start, i - start))));
                start = i + 1;
            }
        }
        while (!components.empty() && components.back().empty()) components.pop_back();
        std::string value;
        for (const std::string& c : components) value += c + ";";
        return value;
    }

    std::vector<std::vector<TLine>> cards_;
    std::vector<size_t> open_;
};

std::vector<TCard> CardsOf(const std::string& path) {
    TCardCollector collector;
    VisitVcfFile(path, collector);
    return collector.Cards();
}

// An FN the writer made up for a card that had none is not the card's.
void DropAddedNames(const std::vector<TCard>& before, std::vector<TCard>& after) {
    for (size_t c = 0; c < before.size() && c < after.size(); ++c) {
        auto isFn = [](const std::string& p) { return p.rfind("FN |", 0) == 0; };
        if (std::none_of(before[c].begin(), before[c].end(), isFn))
            after[c].erase(std::remove_if(after[c].begin(), after[c].end(), isFn), after[c].end());
    }
}

// Every .vcf file among the fixtures (the device-style exports included) that holds a card.
std::vector<std::string> VcfFixtures() {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TESSARO_FIXTURES))
        if (entry.is_regular_file() && entry.path().extension() == ".vcf") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(FullTableRoundTrip, EveryVcfFixtureComesBackAsTheSameCards) {
    ScratchDir dir;
    int converted = 0;
    bool sawLabels = false;
    for (const std::string& input : VcfFixtures()) {
        const std::vector<TCard> before = CardsOf(input);
        if (std::all_of(before.begin(), before.end(), [](const TCard& card) { return card.empty(); })) continue;
        for (const bool xlsx : {false, true}) {
            SCOPED_TRACE(input + (xlsx ? " via XLSX" : " via CSV"));
            const std::string table = dir.File(xlsx ? "full.xlsx" : "full.csv");
            const std::string output = dir.File("back.vcf");
            TConvertOptions options;
            options.VcfTable = TVcfTableLayout::Full;
            options.OutputKind = xlsx ? TOutputKind::Xlsx : TOutputKind::Csv;
            ConvertFile(input, table, options);
            TContactLayout layout = clNone;
            const TVcfMapRule automatic = [&](const TStringArray& headers) {
                const TMappingProposal proposal = ProposeMapping(headers);
                layout = proposal.Layout;
                return proposal.UsePro ? BuildProMapItems(headers, proposal.ProRows) : BuildSimpleMapItems(proposal.Simple);
            };
            ConvertFileWithMapRule(table, output, TConvertOptions(), automatic);
            std::vector<TCard> after = CardsOf(output);
            DropAddedNames(before, after);
            EXPECT_EQ(after, before);
            sawLabels = sawLabels || (layout == clVcfFullTable && ReadBytes(output).find("X-ABLabel:Дача") != std::string::npos);
            ++converted;
        }
    }
    EXPECT_GE(converted, 20);
    EXPECT_TRUE(sawLabels);
}

}  // namespace
