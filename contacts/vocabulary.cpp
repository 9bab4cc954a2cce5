#include "contacts/vocabulary.h"

#include <algorithm>
#include <unordered_map>

#include "contacts/vocabulary_rows.h"
#include "contacts/word_list.h"
#include "base/text.h"
#include "base/ascii_case.h"

namespace {

using std::string_view;

// One word of a header or of a phrase.
struct TWord {
    std::string Text;       // folded
    bool Stem = false;      // a phrase word ending in '*'
    bool Digits = false;
    bool InParens = false;  // inside "( )" in the header
    bool Dotted = false;    // a header word followed by '.' (an abbreviation: "Раб.", "Дом.")
};

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Whether a multi-byte character is a letter for splitting words: Cyrillic (U+0400..U+04FF) and
// other scripts are; the no-break space, guillemets, dashes, quotes and other punctuation of the
// Latin-1 supplement and General Punctuation blocks are not.
bool IsLetterSequence(string_view seq)
{
    const unsigned char lead = static_cast<unsigned char>(seq[0]);
    if (lead == 0xC2) return false;                       // U+0080..U+00BF: NBSP, «, », ...
    if (lead == 0xE2 && seq.size() > 1) {
        const unsigned char second = static_cast<unsigned char>(seq[1]);
        if (second == 0x80 || second == 0x81 || second == 0x84) return false;   // – — “ ” … №
    }
    return true;
}

// A Russian capital: U+0410..U+042F or U+0401.
bool IsRussianCapital(string_view seq)
{
    if (seq.size() != 2 || static_cast<unsigned char>(seq[0]) != 0xD0) return false;
    const unsigned char c = static_cast<unsigned char>(seq[1]);
    return (c >= 0x90 && c <= 0xAF) || c == 0x81;
}

bool IsRussianSmall(string_view seq)
{
    if (seq.size() != 2) return false;
    const unsigned char a = static_cast<unsigned char>(seq[0]);
    const unsigned char b = static_cast<unsigned char>(seq[1]);
    return (a == 0xD0 && b >= 0xB0 && b <= 0xBF) || (a == 0xD1 && ((b >= 0x80 && b <= 0x8F) || b == 0x91));
}

// Splits text into words: runs of letters, runs of digits, and '#' alone. A small letter followed by
// a capital starts a new word (camelCase). `phrase` keeps a '*' after a word as its stem mark.
std::vector<TWord> SplitWords(string_view text, bool phrase)
{
    std::vector<TWord> words;
    TWord current;
    bool lastSmall = false;
    int depth = 0;
    auto flush = [&]() {
        if (!current.Text.empty()) {
            current.Text = FoldContactCase(current.Text);
            words.push_back(std::move(current));
        }
        current = TWord();
        lastSmall = false;
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = std::min(SequenceLength(c), text.size() - i);
        const string_view seq = text.substr(i, length);
        i += length;
        if (c >= 0x80 ? IsLetterSequence(seq) : IsAsciiLetter(c)) {
            const bool capital = c < 0x80 ? (c >= 'A' && c <= 'Z') : IsRussianCapital(seq);
            if (!current.Text.empty() && (current.Digits || (capital && lastSmall)))
                flush();
            current.InParens = depth > 0;
            current.Text.append(seq);
            lastSmall = c < 0x80 ? (c >= 'a' && c <= 'z') : IsRussianSmall(seq);
            continue;
        }
        if (IsDigit(c)) {
            if (!current.Text.empty() && !current.Digits)
                flush();
            current.Digits = true;
            current.InParens = depth > 0;
            current.Text.push_back(static_cast<char>(c));
            continue;
        }
        if (phrase && c == '*') {
            current.Stem = true;
            flush();
            continue;
        }
        const bool dotted = c == '.' && !current.Text.empty() && !current.Digits;
        flush();
        if (dotted) words.back().Dotted = true;
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == '#') {
            current.Text.push_back('#');
            current.InParens = depth > 0;
            flush();
        }
    }
    flush();
    return words;
}

// The number of characters in a UTF-8 text.
size_t CharCount(string_view text)
{
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

bool WordMatches(const TWord& phraseWord, const TWord& headerWord)
{
    if (!phraseWord.Stem) return phraseWord.Text == headerWord.Text;
    const string_view word = headerWord.Text;
    return word.size() >= phraseWord.Text.size() && word.compare(0, phraseWord.Text.size(), phraseWord.Text) == 0 &&
           CharCount(word.substr(phraseWord.Text.size())) <= 3;
}

using TPhrase = std::vector<TWord>;

std::vector<TPhrase> SplitPhrases(const char* phrases)
{
    std::vector<TPhrase> result;
    string_view rest = phrases;
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        TPhrase phrase = SplitWords(rest.substr(0, bar), true);
        if (!phrase.empty()) result.push_back(std::move(phrase));
        if (bar == string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return result;
}

// The rows with their phrases split into words once.
// A phrase of a row: the row's index and the phrase.
struct TPhraseRef {
    uint32_t Row;
    const TPhrase* Phrase;
};

// Phrases by their first word, so a header word is looked up instead of tried against every phrase:
// a whole first word by itself, a stem by the stem.
struct TPhraseIndex {
    // Looked up by string_view, without building a string per lookup.
    struct THash {
        using is_transparent = void;
        size_t operator()(string_view text) const { return std::hash<string_view>()(text); }
    };
    using TMap = std::unordered_map<std::string, std::vector<TPhraseRef>, THash, std::equal_to<>>;
    TMap Whole;
    TMap Stems;

    void Add(uint32_t row, const TPhrase& phrase)
    {
        (phrase.front().Stem ? Stems : Whole)[phrase.front().Text].push_back({row, &phrase});
    }

    // Calls visit(ref) for every phrase whose first word matches the header word: the word itself,
    // then the word without its last one, two and three characters (a stem and its case ending).
    template <class F>
    void ForEachStartingWith(string_view word, F&& visit) const
    {
        if (const auto found = Whole.find(word); found != Whole.end())
            for (const TPhraseRef& ref : found->second) visit(ref);
        size_t cut = word.size();
        for (int ending = 0; ending <= 3 && cut > 0; ++ending) {
            if (const auto found = Stems.find(word.substr(0, cut)); found != Stems.end())
                for (const TPhraseRef& ref : found->second) visit(ref);
            do
                --cut;
            while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80);
        }
    }
};

// The rows with their phrases split into words once, and indexed.
struct TCompiled {
    std::vector<std::vector<TPhrase>> Rows;         // per kVocabularyRows entry
    std::vector<std::vector<TPhrase>> Qualifiers;   // per kQualifierRows entry
    std::vector<std::vector<TPhrase>> CompanionWords;   // per kCompanionRows entry
    std::vector<std::vector<TPhrase>> CompanionMarks;
    TPhraseIndex RowIndex;
    TPhraseIndex QualifierIndex;
};

const TCompiled& Compiled()
{
    static const TCompiled compiled = [] {
        TCompiled c;
        c.Rows.reserve(kVocabularyRowCount);
        for (size_t i = 0; i < kVocabularyRowCount; ++i) c.Rows.push_back(SplitPhrases(kVocabularyRows[i].Phrases));
        c.Qualifiers.reserve(kQualifierRowCount);
        for (size_t i = 0; i < kQualifierRowCount; ++i) c.Qualifiers.push_back(SplitPhrases(kQualifierRows[i].Phrases));
        for (size_t i = 0; i < kCompanionRowCount; ++i) {
            c.CompanionWords.push_back(SplitPhrases(kCompanionRows[i].Words));
            c.CompanionMarks.push_back(SplitPhrases(kCompanionRows[i].Marks));
        }
        for (size_t i = 0; i < c.Rows.size(); ++i)
            for (const TPhrase& phrase : c.Rows[i]) c.RowIndex.Add(static_cast<uint32_t>(i), phrase);
        for (size_t i = 0; i < c.Qualifiers.size(); ++i)
            for (const TPhrase& phrase : c.Qualifiers[i]) c.QualifierIndex.Add(static_cast<uint32_t>(i), phrase);
        return c;
    }();
    return compiled;
}

// Whether the phrase matches the header words at `start`, the words not yet taken.
bool MatchesAt(const TPhrase& phrase, const std::vector<TWord>& words, const std::vector<bool>& taken, size_t start)
{
    if (start + phrase.size() > words.size()) return false;
    for (size_t k = 0; k < phrase.size(); ++k)
        if (taken[start + k] || !WordMatches(phrase[k], words[start + k])) return false;
    return true;
}

// Capitals, digits and '-'; '_' too, which only an X- name may hold (IsKnownProperty) and real cards
// write ("X-WAB-WEDDING_ANNIVERSARY").
bool IsPropertyNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

// The vCard property names a header may be written as (our own tables use them as column names).
bool IsKnownProperty(string_view name)
{
    static const string_view known[] = {
        "FN",     "N",        "NICKNAME", "PHOTO", "BDAY",  "ANNIVERSARY", "GENDER", "ADR",    "LABEL", "TEL",
        "EMAIL",  "MAILER",   "TZ",       "GEO",   "TITLE", "ROLE",        "LOGO",   "AGENT",  "ORG",   "CATEGORIES",
        "NOTE",   "SORT-STRING", "SOUND", "UID",   "URL",   "CLASS",       "KEY",    "IMPP",   "RELATED", "LANG",
        "MEMBER", "KIND",     "CALURI",   "CALADRURI", "FBURL", "SOURCE",  "NAME",   "PROFILE", "XML", "PRODID", "REV",
    };
    for (string_view k : known)
        if (k == name) return true;
    return name.size() > 2 && name[0] == 'X' && name[1] == '-';
}

// "NAME" or "NAME;PARAMS" where NAME is a vCard property name in capitals.
bool ReadPropertyHeader(string_view header, TColumnMeaning& meaning)
{
    const size_t semicolon = header.find(';');
    const string_view name = header.substr(0, semicolon);
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsPropertyNameChar) || name.back() == '-' ||
        !IsKnownProperty(name))
        return false;
    meaning.Property = std::string(name);
    if (semicolon != string_view::npos) meaning.Params = std::string(header.substr(semicolon + 1));
    meaning.Exact = true;
    return true;
}

void AddType(std::vector<std::string>& types, string_view type)
{
    if (type.empty()) return;
    for (const std::string& t : types)
        if (AsciiEqualsIgnoreCase(t, type)) return;
    types.emplace_back(type);
}

// Splits "TYPE=A,B;X=1" into its TYPE values (added to `types`) and the other parameters.
std::string TakeTypes(string_view params, std::vector<std::string>& types)
{
    std::string other;
    while (!params.empty()) {
        const size_t semicolon = params.find(';');
        const string_view param = params.substr(0, semicolon);
        if (param.size() > 5 && AsciiEqualsIgnoreCase(param.substr(0, 5), "TYPE=")) {
            string_view values = param.substr(5);
            while (!values.empty()) {
                const size_t comma = values.find(',');
                AddType(types, values.substr(0, comma));
                if (comma == string_view::npos) break;
                values.remove_prefix(comma + 1);
            }
        } else if (!param.empty()) {
            if (!other.empty()) other.push_back(';');
            other.append(param);
        }
        if (semicolon == string_view::npos) break;
        params.remove_prefix(semicolon + 1);
    }
    return other;
}

}  // namespace

std::string_view FoldContactCaseInto(std::string_view text, char* out)
{
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out[i] = AsciiLower(static_cast<char>(c));
            continue;
        }
        if (c == 0xD0 && i + 1 < n) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x90 && next <= 0x9F) {   // А..П
                out[i] = static_cast<char>(0xD0);
                out[++i] = static_cast<char>(next + 0x20);
                continue;
            }
            if (next >= 0xA0 && next <= 0xAF) {   // Р..Я
                out[i] = static_cast<char>(0xD1);
                out[++i] = static_cast<char>(next - 0x20);
                continue;
            }
            if (next >= 0x80 && next <= 0x8F) {   // Ѐ..Џ, Ё among them
                out[i] = static_cast<char>(0xD1);
                out[++i] = static_cast<char>(next + 0x10);
                continue;
            }
        }
        out[i] = static_cast<char>(c);
    }
    return std::string_view(out, n);
}

std::string FoldContactCase(std::string_view text)
{
    std::string result(text.size(), '\0');
    FoldContactCaseInto(text, result.data());
    return result;
}

namespace {

// The properties whose values are told apart by TYPE.
bool TakesType(string_view property)
{
    static const string_view typed[] = {"TEL", "EMAIL", "ADR", "LABEL", "URL", "IMPP", "X-SOCIALPROFILE"};
    return std::find(std::begin(typed), std::end(typed), property) != std::end(typed);
}

// A header that starts with a vCard property name in capitals followed by a space or a parenthesis
// ("X-ICQ (домашний)", "TEL 2 (мобильный)"): the number of its words that name the property.
size_t LeadingPropertyWords(string_view header, const std::vector<TWord>& words, std::string& property)
{
    size_t end = 0;
    while (end < header.size() && IsPropertyNameChar(header[end])) ++end;
    if (end == 0 || end == header.size() || (header[end] != ' ' && header[end] != '(')) return 0;
    const string_view name = header.substr(0, end);
    if (name.back() == '-' || !IsKnownProperty(name)) return 0;
    property = std::string(name);
    size_t count = 0;
    for (const TWord& word : SplitWords(name, false)) {
        if (count >= words.size() || words[count].Text != word.Text) return 0;
        ++count;
    }
    return count;
}

}  // namespace

namespace {

// A header being read: its words, which of them a phrase took, which some row names (even one that
// lost), and the TYPE values found with the place of their words.
struct THeaderReading {
    std::vector<TWord> Words;
    std::vector<bool> Taken;
    std::vector<bool> Known;
    std::vector<std::pair<size_t, std::string>> TypesAt;
};

// The row whose phrase names the property, with where its phrase lies.
struct TRowMatch {
    size_t Row = kVocabularyRowCount;
    size_t Start = 0;
    size_t Length = 0;
    bool InParens = false;
};

// Whether a row's phrase beats the best so far: of two properties, a phrase outside parentheses before
// one inside them ("Адрес (компания)" is an address); then (and within one property: "Адрес (город)" is
// the address's city) the stronger row, then the longest phrase, then the earlier row.
bool Beats(const TRowMatch& match, const TRowMatch& best)
{
    if (best.Row == kVocabularyRowCount) return true;
    const TVocabularyRow& row = kVocabularyRows[match.Row];
    const TVocabularyRow& bestRow = kVocabularyRows[best.Row];
    if (match.InParens != best.InParens && string_view(row.Property) != bestRow.Property) return !match.InParens;
    if (row.Strength != bestRow.Strength) return row.Strength > bestRow.Strength;
    if (match.Length != best.Length) return match.Length > best.Length;
    return match.Row < best.Row;
}

// The row that names the header's property, marking every word some row names as known.
TRowMatch BestRow(THeaderReading& reading)
{
    const std::vector<TWord>& words = reading.Words;
    TRowMatch best;
    for (size_t start = 0; start < words.size(); ++start) {
        if (words[start].Digits) continue;
        Compiled().RowIndex.ForEachStartingWith(words[start].Text, [&](const TPhraseRef& ref) {
            const TPhrase& phrase = *ref.Phrase;
            if (!MatchesAt(phrase, words, reading.Taken, start)) return;
            TRowMatch match{ref.Row, start, phrase.size(), false};
            for (size_t k = 0; k < phrase.size(); ++k) {
                reading.Known[start + k] = true;
                match.InParens = match.InParens || words[start + k].InParens;
            }
            if (Beats(match, best)) best = match;
        });
    }
    return best;
}

// Takes the row's phrase and says what the row means; returns the row's parameters other than TYPE.
std::string ApplyRow(std::string_view header, const TRowMatch& match, THeaderReading& reading, TColumnMeaning& meaning)
{
    const TVocabularyRow& row = kVocabularyRows[match.Row];
    for (size_t k = 0; k < match.Length; ++k) reading.Taken[match.Start + k] = true;
    std::vector<std::string> rowTypes;
    std::string otherParams = TakeTypes(row.Params, rowTypes);
    for (std::string& t : rowTypes) reading.TypesAt.emplace_back(match.Start, std::move(t));
    meaning.Custom = string_view(row.Property) == "X-";
    meaning.Property = meaning.Custom ? ContactXName(header) : row.Property;
    meaning.Component = row.Component;
    meaning.Weak = row.Strength == rsGeneric;
    meaning.WithParts = row.WithParts;
    return otherParams;
}

// Qualifiers, longest phrase first, on the words the property left.
void TakeQualifiers(THeaderReading& reading, TColumnMeaning& meaning)
{
    const std::vector<TWord>& words = reading.Words;
    while (true) {
        size_t bestQualifier = kQualifierRowCount, qStart = 0, qLength = 0;
        for (size_t start = 0; start < words.size(); ++start) {
            if (reading.Taken[start] || words[start].Digits) continue;
            Compiled().QualifierIndex.ForEachStartingWith(words[start].Text, [&](const TPhraseRef& ref) {
                const size_t length = ref.Phrase->size();
                const bool better = length > qLength || (length == qLength && ref.Row < bestQualifier);
                if (better && MatchesAt(*ref.Phrase, words, reading.Taken, start)) {
                    bestQualifier = ref.Row;
                    qStart = start;
                    qLength = length;
                }
            });
        }
        if (bestQualifier == kQualifierRowCount) return;
        for (size_t k = 0; k < qLength; ++k) reading.Taken[qStart + k] = true;
        if (*kQualifierRows[bestQualifier].Type) reading.TypesAt.emplace_back(qStart, kQualifierRows[bestQualifier].Type);
        meaning.Typed = meaning.Typed || *kQualifierRows[bestQualifier].Type || *kQualifierRows[bestQualifier].Title;
    }
}

// The ordinal, and a label in parentheses that no row or qualifier names ("Телефон (WhatsApp)" is a
// telephone without a label, not one of TYPE=WhatsApp). Only properties that take a TYPE get one
// ("Личная заметка" is a note, "Дата рождения (ДД.ММ.ГГГГ)" a birthday); a property named by itself
// keeps what its header says. Returns the TYPE values in header order.
std::vector<std::string> ReadNumberAndLabel(std::string_view header, THeaderReading& reading, TColumnMeaning& meaning)
{
    std::stable_sort(reading.TypesAt.begin(), reading.TypesAt.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> types;
    for (const auto& t : reading.TypesAt) AddType(types, t.second);

    const std::vector<TWord>& words = reading.Words;
    bool parensTaken = false, hasParens = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].InParens) {
            hasParens = true;
            parensTaken = parensTaken || reading.Taken[i] || reading.Known[i];
        }
        if (!reading.Taken[i] && words[i].Digits && meaning.Number == 0 && words[i].Text.size() <= 4)
            meaning.Number = static_cast<uint32_t>(std::stoul(words[i].Text));
    }
    const bool takesType = meaning.Exact || TakesType(meaning.Property);
    if (!takesType) types.clear();
    // A qualifier after a dash that no row or qualifier names is the column's label ("Город - доставка");
    // a number before the dash makes it an export's numbered field ("Phone 1 - Value").
    const size_t dash = header.rfind(" - ");
    if (takesType && !hasParens && !meaning.Exact && dash != string_view::npos && dash > 0 &&
        !IsDigit(static_cast<unsigned char>(header[dash - 1]))) {
        const string_view tail = TrimView(header.substr(dash + 3));
        const std::vector<TWord> tailWords = SplitWords(tail, false);
        bool unknown = !tailWords.empty() && tailWords.size() < words.size() &&
                       tail.find_first_of(";:,\"()") == string_view::npos;
        for (size_t i = words.size() - tailWords.size(); unknown && i < words.size(); ++i)
            unknown = !reading.Taken[i] && !reading.Known[i] && !words[i].Digits;
        if (unknown) {
            meaning.Label = std::string(tail);
            AddType(types, meaning.Label);
            meaning.Typed = true;
        }
    }
    // A free-form address named by words nothing else names ("Юридический адрес", "Адрес доставки") is
    // an address of its own, labelled by them: two such columns are two addresses.
    if (meaning.Weak && meaning.Property == "ADR" && meaning.Label.empty() && !hasParens) {
        // The words as written: folding keeps every byte offset.
        const std::string folded = FoldContactCase(header);
        std::string label;
        size_t from = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            const size_t at = folded.find(words[i].Text, from);
            if (at == std::string::npos) break;
            from = at + words[i].Text.size();
            if (!reading.Taken[i] && !reading.Known[i] && !words[i].Digits)
                label += (label.empty() ? "" : " ") + std::string(header.substr(at, words[i].Text.size()));
        }
        if (!label.empty()) {
            meaning.Label = label;
            AddType(types, meaning.Label);
            meaning.Typed = true;
        }
    }
    if (takesType && hasParens && !parensTaken) {
        const size_t open = header.find('(');
        const size_t close = header.find(')', open);
        const string_view inner = TrimView(header.substr(open + 1, close == string_view::npos ? string_view::npos : close - open - 1));
        if (!inner.empty() && inner.find_first_of(";:,\"") == string_view::npos) {
            meaning.Label = std::string(inner);
            AddType(types, meaning.Label);
            meaning.Typed = true;
        }
    }
    return types;
}

// Which header words the phrases cover (each phrase tried at every place).
std::vector<bool> CoveredBy(const std::vector<TPhrase>& phrases, const std::vector<TWord>& words)
{
    std::vector<bool> covered(words.size(), false);
    const std::vector<bool> none(words.size(), false);
    for (const TPhrase& phrase : phrases)
        for (size_t start = 0; start < words.size(); ++start)
            if (MatchesAt(phrase, words, none, start))
                for (size_t k = 0; k < phrase.size(); ++k) covered[start + k] = true;
    return covered;
}

// A header made only of telephone qualifiers ("Раб.", "Дом.", "Рабочий", "Домашний"; an ordinal may
// follow): a telephone, when no row names it or when one of its words is an abbreviation.
bool IsPhoneQualifierHeader(const THeaderReading& reading, bool rowMatched)
{
    const std::vector<TWord>& words = reading.Words;
    static const std::vector<TPhrase> phrases = [] {
        std::vector<TPhrase> list;
        for (size_t q = 0; q < kQualifierRowCount; ++q)
            if (*kQualifierRows[q].Type && IsWordOf(kPhoneQualifierTypes, kQualifierRows[q].Type))
                list.insert(list.end(), Compiled().Qualifiers[q].begin(), Compiled().Qualifiers[q].end());
        return list;
    }();
    const std::vector<bool> covered = CoveredBy(phrases, words);
    bool any = false, dotted = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].Digits) continue;
        if (!covered[i]) return false;
        any = true;
        dotted = dotted || words[i].Dotted;
    }
    return any && (!rowMatched || dotted);
}

// Whether the header is a companion of the given kind: its words name it alone, or (a TYPE companion)
// beside the words of a property that takes TYPE, or (a PREF companion) after one of its marks.
bool IsCompanion(size_t row, const THeaderReading& reading, bool typedProperty)
{
    const std::vector<TWord>& words = reading.Words;
    const std::vector<bool> named = CoveredBy(Compiled().CompanionWords[row], words);
    const std::vector<bool> marks = CoveredBy(Compiled().CompanionMarks[row], words);
    bool any = false, alone = true;
    for (size_t i = 0; i < words.size(); ++i) {
        any = any || named[i];
        alone = alone && (named[i] || marks[i]);
    }
    if (!any) return false;
    if (alone) return true;
    if (*kCompanionRows[row].Marks) return !words.empty() && marks[0];
    return typedProperty;
}

// "OTHER;TYPE=A,B": the other parameters, then the TYPE values.
std::string JoinParams(std::string params, const std::vector<std::string>& types)
{
    if (types.empty()) return params;
    if (!params.empty()) params.push_back(';');
    params.append("TYPE=");
    for (size_t i = 0; i < types.size(); ++i) {
        if (i > 0) params.push_back(',');
        params.append(types[i]);
    }
    return params;
}

}  // namespace

TColumnMeaning LookupHeader(std::string_view header)
{
    TColumnMeaning meaning;
    header = TrimView(header);
    if (ReadPropertyHeader(header, meaning)) return meaning;

    THeaderReading reading;
    reading.Words = SplitWords(header, false);
    reading.Taken.assign(reading.Words.size(), false);
    reading.Known.assign(reading.Words.size(), false);
    std::string otherParams;
    std::string property;
    if (const size_t count = LeadingPropertyWords(header, reading.Words, property)) {
        meaning.Property = property;
        meaning.Exact = true;
        for (size_t k = 0; k < count; ++k) reading.Taken[k] = true;
    } else if (const TRowMatch match = BestRow(reading);
               IsPhoneQualifierHeader(reading, match.Row < kVocabularyRowCount)) {
        meaning.Property = "TEL";
        // "Дом." beside the parts of an address is the house.
        if (match.Row < kVocabularyRowCount && string_view(kVocabularyRows[match.Row].Property) == "ADR")
            meaning.WithParts = std::string("ADR.") + kVocabularyRows[match.Row].Component;
    } else if (match.Row < kVocabularyRowCount) {
        otherParams = ApplyRow(header, match, reading, meaning);
    }
    if (!meaning.Exact)
        for (size_t c = 0; c < kCompanionRowCount && meaning.Companion.empty(); ++c)
            if (IsCompanion(c, reading, !meaning.Custom && TakesType(meaning.Property)))
                meaning.Companion = kCompanionRows[c].Param;
    if (meaning.Companion.empty() && meaning.Custom) {
        // A type word the custom row took before the words of a property ("Тип адреса"): the
        // companion of that property when the rest of the header names one that takes TYPE.
        const std::vector<bool> named = CoveredBy(Compiled().CompanionWords[0], reading.Words);
        std::string rest;
        for (size_t i = 0; i < reading.Words.size(); ++i)
            if (!named[i]) rest += (rest.empty() ? "" : " ") + reading.Words[i].Text;
        if (rest.size() < header.size() && std::find(named.begin(), named.end(), true) != named.end()) {
            TColumnMeaning property = LookupHeader(rest);
            if (!property.Custom && TakesType(property.Property)) {
                property.Companion = kCompanionRows[0].Param;
                return property;
            }
        }
    }
    if (meaning.Property.empty() && !meaning.Companion.empty()) {
        meaning.Property = ContactXName(header);
        meaning.Custom = true;
    }
    if (meaning.Property.empty()) return meaning;

    TakeQualifiers(reading, meaning);
    const std::vector<std::string> types = ReadNumberAndLabel(header, reading, meaning);
    meaning.Params = JoinParams(std::move(otherParams), types);
    return meaning;
}

std::string_view PropertyTitle(std::string_view property)
{
    for (size_t r = 0; r < kVocabularyRowCount; ++r) {
        const TVocabularyRow& row = kVocabularyRows[r];
        if (*row.Title && AsciiEqualsIgnoreCase(row.Property, property)) return row.Title;
    }
    return {};
}

std::string_view ComponentTitle(std::string_view property, std::string_view component)
{
    for (size_t i = 0; i < kComponentTitleCount; ++i)
        if (AsciiEqualsIgnoreCase(kComponentTitles[i].Property, property) &&
            AsciiEqualsIgnoreCase(kComponentTitles[i].Component, component))
            return kComponentTitles[i].Title;
    return {};
}

std::vector<TPropertyChoice> PropertyChoices()
{
    std::vector<TPropertyChoice> choices;
    auto add = [&](std::string name, string_view title) {
        for (const TPropertyChoice& choice : choices)
            if (choice.Name == name) return;
        choices.push_back({std::move(name), title});
    };
    auto addComponents = [&](string_view property) {
        for (size_t i = 0; i < kComponentTitleCount; ++i)
            if (property == kComponentTitles[i].Property)
                add(std::string(property) + '.' + kComponentTitles[i].Component, kComponentTitles[i].Title);
    };
    for (size_t r = 0; r < kVocabularyRowCount; ++r) {
        const TVocabularyRow& row = kVocabularyRows[r];
        const string_view property = row.Property;
        if (*row.Title && !*row.Component) add(std::string(property), row.Title);
        addComponents(property);
    }
    for (size_t i = 0; i < kComponentTitleCount; ++i) addComponents(kComponentTitles[i].Property);
    return choices;
}

std::string_view TypeTitle(std::string_view type)
{
    for (size_t q = 0; q < kQualifierRowCount; ++q)
        if (*kQualifierRows[q].Type && AsciiEqualsIgnoreCase(kQualifierRows[q].Type, type)) return kQualifierRows[q].Title;
    return {};
}

namespace {

// A label that is a qualifier's title, as written or with a capital first letter ("Мобильный").
bool IsTitleLabel(string_view label, string_view title)
{
    if (label == title || FoldContactCase(label) == FoldContactCase(title)) return true;
    if (label.empty() || label.size() != title.size()) return false;
    const size_t first = std::min(SequenceLength(static_cast<unsigned char>(label[0])), label.size());
    return label.substr(first) == title.substr(first) && FoldContactCase(label.substr(0, first)) == title.substr(0, first);
}

// The row a label names whole, else the first row with a part the label holds; kQualifierRowCount for none.
size_t LabelRow(string_view label)
{
    const std::string lower = FoldContactCase(label);
    for (size_t q = 0; q < kQualifierRowCount; ++q) {
        const TQualifierRow& row = kQualifierRows[q];
        if (IsWordOf(row.Label, lower) || (row.TitleIsLabel && IsTitleLabel(label, row.Title))) return q;
    }
    for (size_t q = 0; q < kQualifierRowCount; ++q)
        if (HoldsWordOf(kQualifierRows[q].LabelParts, lower)) return q;
    return kQualifierRowCount;
}

}  // namespace

std::string LabelType(std::string_view label)
{
    string_view text = TrimView(label);
    bool preferred = false;
    if (text.size() >= 2 && text[0] == '*' && text[1] == ' ') {
        preferred = true;
        text = TrimView(text.substr(2));
    }
    const size_t row = LabelRow(text);
    std::string type = row < kQualifierRowCount ? kQualifierRows[row].Type : "";
    if (preferred && type != "PREF") type += type.empty() ? "PREF" : ",PREF";
    return type;
}

std::string_view TypeLabelWords(std::string_view type)
{
    for (size_t q = 0; q < kQualifierRowCount; ++q)
        if (AsciiEqualsIgnoreCase(kQualifierRows[q].Type, type)) return kQualifierRows[q].Label;
    return {};
}

std::string TransliterateRussian(std::string_view text)
{
    // а..я in order, then ё.
    static const char* const small[] = {"a", "b", "v", "g", "d", "e", "zh", "z", "i", "i", "k", "l", "m", "n", "o", "p",
                                        "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "ie", "y", "", "e", "iu", "ia"};
    const std::string folded = FoldContactCase(text);
    std::string result;
    result.reserve(folded.size());
    for (size_t i = 0; i < folded.size();) {
        const unsigned char c = static_cast<unsigned char>(folded[i]);
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const size_t length = std::min(SequenceLength(c), folded.size() - i);
        if (length == 2) {
            const unsigned char next = static_cast<unsigned char>(folded[i + 1]);
            int index = -1;
            if (c == 0xD0 && next >= 0xB0 && next <= 0xBF) index = next - 0xB0;
            else if (c == 0xD1 && next >= 0x80 && next <= 0x8F) index = 16 + (next - 0x80);
            else if (c == 0xD1 && next == 0x91) {
                result.push_back('e');
                i += 2;
                continue;
            }
            if (index >= 0) {
                result.append(small[index]);
                i += 2;
                continue;
            }
        }
        result.push_back(' ');
        i += length;
    }
    return result;
}

std::string ContactXName(std::string_view header)
{
    const std::string latin = TransliterateRussian(TrimView(header));
    std::string text;
    for (char ch : latin) {
        const char c = AsciiUpper(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            text.push_back(c);
        else if (!text.empty() && text.back() != '-')
            text.push_back('-');
    }
    while (!text.empty() && text.back() == '-') text.pop_back();
    if (text.empty()) return "X-CUSTOM";
    if (text.rfind("X-", 0) == 0) return text;
    return "X-" + text;
}

std::string ImppValue(std::string_view service, std::string_view handle)
{
    handle = TrimView(handle);
    // A value that is already a URI (scheme:...) or a link stays as it is.
    const size_t colon = handle.find(':');
    if (colon != std::string_view::npos && colon > 0 &&
        std::all_of(handle.begin(), handle.begin() + static_cast<std::ptrdiff_t>(colon),
                    [](char c) { return IsAsciiLetter(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }))
        return std::string(handle);
    constexpr string_view kService = "X-SERVICE-TYPE=";
    for (size_t r = 0; r < kVocabularyRowCount; ++r) {
        const TVocabularyRow& row = kVocabularyRows[r];
        const string_view params = row.Params;
        if (*row.Scheme && params.substr(0, kService.size()) == kService &&
            AsciiEqualsIgnoreCase(params.substr(kService.size()), service))
            return row.Scheme + std::string(handle);
    }
    return std::string(handle);
}

bool IsVcardPropertyTable(const std::vector<std::string>& headers)
{
    if (headers.empty())
        return false;
    for (const std::string& header : headers) {
        if (header.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        if (!LookupHeader(header).Exact)
            return false;
    }
    return true;
}
