#include "core/vcard_in/vcf_cards.h"

#include "base/ascii_case.h"
#include "base/text.h"
#include "core/vcard_in/vcf_file_text.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/vcard_in/vcf_value_decoder.h"

namespace {

// Hands the cards of a text to a TVcfCardVisitor with each line's group, parameters and escaped
// value; the card boundaries are those the property table's reader sees.
class TVcfLineSplitter {
public:
    TVcfLineSplitter(bool textIsUnicode, bool textIsUtf8, TVcfCardVisitor& visitor)
        : decoder_(textIsUnicode, textIsUtf8), visitor_(visitor) {}

    void Line(std::string_view line) {
        std::string_view t = TrimView(line);
        if (t.empty()) return;
        switch (VcfCardBoundary(t)) {
            case TVcfBoundary::Begin:
                ++depth_;
                visitor_.BeginCard();
                return;
            case TVcfBoundary::End:
                if (depth_ == 0) return;
                --depth_;
                visitor_.EndCard();
                return;
            case TVcfBoundary::None: break;
        }
        if (depth_ == 0) return;
        TVcfLineParts parts;
        if (!SplitVcfLine(t, parts)) return;
        name_.assign(TrimView(parts.Name));
        AsciiUpperInPlace(name_);
        if (IsSkippedVcfName(name_)) return;
        decoder_.MakeNameUtf8(name_);
        group_.assign(parts.Group);
        decoder_.MakeNameUtf8(group_);
        params_.assign(parts.Params);
        decoder_.MakeNameUtf8(params_);
        value_.clear();
        decoder_.Append(value_, t, parts.Colon, false);
        visitor_.Property(TVcfContentLine{group_, name_, params_, value_});
    }

private:
    TVcfValueDecoder decoder_;
    TVcfCardVisitor& visitor_;
    size_t depth_ = 0;
    std::string name_;
    std::string group_;
    std::string params_;
    std::string value_;
};

}  // namespace

void VisitVcfFile(const std::string& path, TVcfCardVisitor& first, const std::function<void()>& between,
                  TVcfCardVisitor* second) {
    const TVcfFileText file(path);
    VisitVcfSource(file.Vcf(), first, between, second);
}

void VisitVcfSource(const TVcfSource& vcf, TVcfCardVisitor& first, const std::function<void()>& between,
                    TVcfCardVisitor* second) {
    const TPieceSource& source = vcf.Pieces;
    const size_t passes = second != nullptr ? 3 : 2;
    bool utf8 = vcf.Unicode;
    if (!utf8) {
        TUtf8Checker checker;
        ReadTextPass(source, VcfWholeLinesLength, 0, passes, [&](std::string_view piece) {
            checker.Add(piece);
            return checker.StillValid();
        });
        utf8 = checker.Finish();
    }
    size_t pass = 1;
    for (TVcfCardVisitor* visitor : {&first, second}) {
        if (visitor == nullptr) break;
        if (visitor == second && between) between();
        TVcfLineSplitter splitter(vcf.Unicode, utf8, *visitor);
        ReadTextPass(source, VcfWholeLinesLength, pass++, passes, [&](std::string_view piece) {
            TVcfLineReader lines(piece);
            for (std::string_view line; lines.Next(line);) splitter.Line(line);
            return true;
        });
    }
}
