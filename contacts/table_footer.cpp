#include "contacts/table_footer.h"

#include <string>

#include "base/text.h"
#include "contacts/vocabulary.h"
#include "contacts/word_list.h"

namespace {

// The words a footer line starts with (folded to lower case). Loose ones may be followed by any
// text ("Итого по отделу: 12"); strict ones, that also begin names ("Total Fitness"), only by ':',
// a number or nothing.
struct TFooterRow {
    std::string_view Words;
    bool Loose;
};
constexpr TFooterRow kFooterRows[] = {
    {"итого|итог|всего|в том числе|подпись|подписи|исполнитель|составил|составила|руководитель|"
     "главный бухгалтер|отчёт сформирован|отчет сформирован|сформировано|дата формирования",
     true},
    {"total|totals|grand total|subtotal|sum|сумма|count|количество|кол-во|всего контактов|signature|"
     "signed|prepared by|generated|м.п.|мп",
     false},
};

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
    const std::string folded = FoldContactCase(text);
    for (const TFooterRow& row : kFooterRows) {
        const bool found = AnyWordOf(row.Words, [&](std::string_view word) {
            if (std::string_view(folded).substr(0, word.size()) != word) return false;
            const std::string_view rest = std::string_view(folded).substr(word.size());
            return row.Loose ? IsWordEnd(rest) : IsStrictRest(rest);
        });
        if (found) return true;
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
