#include "contacts/table_footer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "contacts/vocabulary.h"
#include "contacts/word_list.h"

namespace {

// The words a footer line starts with (folded to lower case), and what may follow them: after a
// loose word any text ("Итого по отделу: 12"); after a strict one, that also begins names ("Total
// Fitness"), only ':', a number or nothing; after a signer's title, that is also a contact's
// position ("Главный бухгалтер"), only ':' (a signature line with underscores is one anyway).
enum class TFollow : uint8_t { Anything, NumberOrColon, Colon };
struct TFooterRow {
    std::string_view Words;
    TFollow Follow;
};
constexpr TFooterRow kFooterRows[] = {
    {"итого|итог|всего|в том числе|подпись|подписи|отчёт сформирован|отчет сформирован|сформировано|"
     "дата формирования|дата печати",
     TFollow::Anything},
    {"total|totals|grand total|subtotal|sum|сумма|count|количество|кол-во|signature|signed|prepared by|"
     "generated|м.п.|мп",
     TFollow::NumberOrColon},
    {"исполнитель|составил|составила|ответственный|руководитель|главный бухгалтер|бухгалтер|директор|"
     "менеджер|approved by|manager",
     TFollow::Colon},
};

// The words of the rows, each with its row's kind (every word has at least two bytes).
struct TFooterWord {
    std::string_view Text;
    TFollow Follow;
};

const std::vector<TFooterWord>& FooterWords() {
    static const std::vector<TFooterWord> words = [] {
        std::vector<TFooterWord> list;
        for (const TFooterRow& row : kFooterRows)
            AnyWordOf(row.Words, [&](std::string_view word) {
                if (word.size() >= 2) list.push_back({word, row.Follow});
                return false;
            });
        return list;
    }();
    return words;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The rest of a strict footer line: nothing, ':' (or a dash) and anything, or a number first.
bool IsStrictRest(std::string_view rest) {
    if (rest.empty()) return true;
    const char first = rest.front();
    if (first == ':' || first == '-' || first == '=' || first == '.') return true;
    if (SpaceLengthAt(rest) == 0) return false;   // the word goes on ("Totalis")
    rest = TrimSpaceView(rest);
    return rest.empty() || IsDigit(rest.front()) || rest.front() == ':' || rest.front() == '-';
}

// The rest of a loose footer line: the word ends there.
bool IsWordEnd(std::string_view rest) {
    if (rest.empty()) return true;
    const unsigned char c = static_cast<unsigned char>(rest.front());
    return c < 0x80 ? !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') : SpaceLengthAt(rest) > 0;
}

// A signature line: a run of at least three underscores.
bool IsSignatureLine(std::string_view text) { return text.find("___") != std::string_view::npos; }

}  // namespace

bool IsFooterText(std::string_view text) {
    text = TrimSpaceView(text);
    if (text.empty()) return false;
    if (IsSignatureLine(text)) return true;
    // The start of the text first (four bytes fold without an allocation), then, when a word
    // may begin there, as much as the longest word.
    const std::string head = FoldContactCase(text.substr(0, 4));
    bool maybe = false;
    for (const TFooterWord& word : FooterWords()) {
        const size_t n = std::min(word.Text.size(), head.size());
        size_t same = 0;
        while (same < n && head[same] == word.Text[same]) ++same;
        if (same == n) {
            maybe = true;
            break;
        }
    }
    if (!maybe) return false;
    const std::string folded = FoldContactCase(text.substr(0, 64));
    for (const TFooterWord& word : FooterWords()) {
        if (folded.size() < word.Text.size() || folded[0] != word.Text[0] || folded[1] != word.Text[1] ||
            std::string_view(folded).substr(0, word.Text.size()) != word.Text)
            continue;
        const std::string_view rest = std::string_view(folded).substr(word.Text.size());
        switch (word.Follow) {
            case TFollow::Anything:
                if (IsWordEnd(rest)) return true;
                break;
            case TFollow::NumberOrColon:
                if (IsStrictRest(rest)) return true;
                break;
            case TFollow::Colon:
                if (!TrimSpaceView(rest).empty() && TrimSpaceView(rest).front() == ':') return true;
                break;
        }
    }
    return false;
}

bool IsFigureText(std::string_view text) {
    text = TrimSpaceView(text);
    if (text.empty()) return false;
    size_t digits = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++digits;
            ++i;
        } else if (c == '.' || c == ',' || c == ' ' || (c == '-' && i == 0)) {
            ++i;
        } else if (const size_t space = SpaceLengthAt(text.substr(i))) {
            i += space;
        } else {
            return false;
        }
    }
    return digits > 0;
}
