#include "core/vcard_in/vcf_names_pass.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ascii_case.h"
#include "base/byte_scan.h"
#include "base/errors.h"
#include "base/job_progress.h"
#include "base/text.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/vcard_in/vcf_reader.h"

namespace {

using namespace std::string_view_literals;

// The start of the first line at or after `from` that is exactly BEGIN:VCARD (any case), or
// kNoVcfPos when none begins within `within` bytes. No line reading joins such a line to the one
// before it: it starts with no space, and a quoted-printable value never swallows a card boundary.
size_t NextCardStart(std::string_view text, size_t from, size_t within) {
    static constexpr char kBreaks[2] = {'\n', '\r'};
    const char* base = text.data();
    const char* end = base + std::min(text.size(), from + within);
    for (const char* p = base + std::min(from, text.size()); p < end;) {
        const char* brk = FindFirstOfBytes(p, end, kBreaks);
        if (brk == end) return kNoVcfPos;
        size_t line = static_cast<size_t>(brk - base) + 1;
        if (*brk == '\r' && line < text.size() && text[line] == '\n') ++line;
        const std::string_view begin = text.substr(line, 11);
        if (AsciiEqualsIgnoreCase(begin, "BEGIN:VCARD"sv) &&
            (line + 11 == text.size() || text[line + 11] == '\n' || text[line + 11] == '\r'))
            return line;
        p = base + line;
    }
    return kNoVcfPos;
}

// Where the parts of a names scan begin: about equal parts, each starting at a card.
std::vector<size_t> CardPartStarts(std::string_view text, size_t parts) {
    std::vector<size_t> starts{0};
    for (size_t k = 1; k < parts; ++k) {
        const size_t at =
            NextCardStart(text, std::max(starts.back() + 1, text.size() / parts * k), size_t{16} << 20);
        if (at != kNoVcfPos && at > starts.back()) starts.push_back(at);
    }
    return starts;
}

// One part of a names scan and what it found.
struct TNamesPart {
    size_t Begin = 0, End = 0;  // its bytes in the text
    TVcfCards Cards;
    bool Settled = true;  // no card was left open at its end
    bool Utf8 = true;     // every byte of it is well-formed UTF-8 (when checked)
    std::atomic<size_t> Read{0};
    std::exception_ptr Error;
};

// Counts the names of one part; `tick` is called after each piece and stops the scan when it
// returns false. While `checking`, each piece is checked for UTF-8 before its lines are read, and
// the scan stops at the first ill-formed byte.
template <typename Tick>
void ScanNamesPart(TNamesPart& part, const TPieceSource& source, bool textIsUnicode, bool checking, Tick tick) {
    TVcfCardReader names(textIsUnicode, textIsUnicode || checking, true);
    TUtf8Checker checker;
    TTextPieces pieces(source, part.Begin, part.End, VcfWholeLinesLength);
    std::string_view piece, line;
    while (pieces.Next(piece)) {
        if (checking) {
            checker.Add(piece);
            if (!checker.StillValid()) {
                part.Utf8 = false;
                return;
            }
        }
        TVcfLineReader lines(piece);
        while (lines.Next(line)) names.Line(line);
        part.Read.store(pieces.Position() - part.Begin, std::memory_order_relaxed);
        if (!tick()) return;
    }
    if (checking && !checker.Finish()) {
        part.Utf8 = false;
        return;
    }
    part.Settled = names.Settled();
    part.Cards = names.Finish();
}

}  // namespace

TVcfCards ScanVcfNames(const TPieceSource& source, bool textIsUnicode, size_t parts, bool& utf8) {
    const std::string_view text = source.Text;
    std::vector<size_t> starts = CardPartStarts(text, parts);
    for (bool checking = !textIsUnicode;;) {
        const size_t count = starts.size();
        std::unique_ptr<TNamesPart[]> results(new TNamesPart[count]);
        for (size_t i = 0; i < count; ++i) {
            results[i].Begin = starts[i];
            results[i].End = i + 1 < count ? starts[i + 1] : text.size();
        }
        {
            std::atomic<bool> stop{false};
            std::vector<std::jthread> workers;
            struct TStopOnExit {
                std::atomic<bool>& Stop;
                ~TStopOnExit() { Stop.store(true, std::memory_order_relaxed); }
            } stopOnExit{stop};  // a cancelled job stops the workers before they are joined
            for (size_t i = 1; i < count; ++i) {
                workers.emplace_back([&, i] {
                    try {
                        ScanNamesPart(results[i], source, textIsUnicode, checking,
                                      [&] { return !stop.load(std::memory_order_relaxed); });
                    } catch (...) {
                        results[i].Error = std::current_exception();
                    }
                });
            }
            // The calling thread reads the first part and reports for all of them.
            ScanNamesPart(results[0], source, textIsUnicode, checking, [&] {
                uint64_t done = 0;
                for (size_t i = 0; i < count; ++i) done += results[i].Read.load(std::memory_order_relaxed);
                JobAdvance(done, uint64_t{2} * text.size());
                return true;
            });
            workers.clear();  // joined: every part is done
        }
        bool allUtf8 = true, settled = true;
        for (size_t i = 0; i < count; ++i) {
            if (results[i].Error) std::rethrow_exception(results[i].Error);
            allUtf8 = allUtf8 && results[i].Utf8;
            settled = settled && (i + 1 == count || results[i].Settled);
        }
        if (checking && !allUtf8) {
            checking = false;
            continue;
        }
        if (!settled) {
            starts.assign(1, 0);
            continue;
        }
        utf8 = textIsUnicode || checking;
        TVcfCards merged = std::move(results[0].Cards);
        std::unordered_set<std::string> known(merged.Names.begin(), merged.Names.end());
        for (size_t i = 1; i < count; ++i) {
            for (std::string& name : results[i].Cards.Names)
                if (known.insert(name).second) merged.Names.push_back(std::move(name));
            merged.CardCount += results[i].Cards.CardCount;
        }
        if (merged.CardCount > std::numeric_limits<uint32_t>::max()) throw Exception(kVcfTooLargeMessage, TErrorKind::TooLarge);
        return merged;
    }
}

size_t VcfNamesScanParts(size_t size) {
    constexpr size_t kLeastPart = size_t{8} << 20;
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(size / kLeastPart, 1, std::min<size_t>(processors, 8));
}
