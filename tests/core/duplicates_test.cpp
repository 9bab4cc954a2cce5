#include "core/duplicates.h"

#include <gtest/gtest.h>

#include "core/vcard_out/phone_number.h"

#include <string>
#include <vector>

namespace {

// A card from lines "[group.]NAME[;PARAM=V,V]:component;component", a component's values split at ','.
TCard CardOf(const std::vector<std::string>& lines) {
    TCard card;
    for (const std::string& line : lines) {
        const size_t colon = line.find(':');
        std::string head = line.substr(0, colon);
        const std::string value = line.substr(colon + 1);
        const size_t semicolon = head.find(';');
        const std::string params = semicolon == std::string::npos ? "" : head.substr(semicolon + 1);
        head = head.substr(0, semicolon);
        const size_t dot = head.find('.');
        card.AddProperty(dot == std::string::npos ? "" : head.substr(0, dot), head.substr(dot + 1));
        if (!params.empty()) {
            const size_t eq = params.find('=');
            card.AddParam(params.substr(0, eq));
            card.AddParamValue(params.substr(eq + 1));
        }
        size_t begin = 0;
        card.AddComponent();
        for (size_t i = 0; i <= value.size(); ++i) {
            if (i < value.size() && value[i] != ';' && value[i] != ',') continue;
            card.AddValue(value.substr(begin, i - begin));
            if (i < value.size() && value[i] == ';') card.AddComponent();
            begin = i + 1;
        }
    }
    return card;
}

// The card in the notation CardOf reads.
std::vector<std::string> LinesOf(const TCard& card) {
    std::vector<std::string> lines;
    for (size_t p = 0; p < card.PropertyCount(); ++p) {
        const TCardProperty property = card.Property(p);
        std::string line = property.Group().empty() ? "" : std::string(property.Group()) + ".";
        line += property.Name();
        for (size_t k = 0; k < property.ParamCount(); ++k) {
            line += ";" + std::string(property.Param(k).Name()) + "=";
            for (size_t v = 0; v < property.Param(k).ValueCount(); ++v)
                line += (v > 0 ? "," : "") + std::string(property.Param(k).Value(v));
        }
        line += ":";
        property.AppendText(line);
        lines.push_back(line);
    }
    return lines;
}

struct TMerged {
    std::vector<std::vector<std::string>> Cards;
    std::vector<int64_t> Rows;
    std::string Warning;
};

TMerged Merge(const std::vector<std::vector<std::string>>& cards, std::string_view region = {}) {
    TDuplicateMerger merger(region);
    for (size_t i = 0; i < cards.size(); ++i) merger.Add(CardOf(cards[i]), static_cast<int64_t>(i + 1));
    TMerged merged;
    merger.Emit([&](TCard& card, int64_t row) {
        merged.Cards.push_back(LinesOf(card));
        merged.Rows.push_back(row);
    });
    merged.Warning = merger.Warning();
    return merged;
}

}  // namespace

TEST(DuplicateMerger, TellsWhichCardsAreOneContact) {
    struct Case {
        const char* name;
        std::vector<std::string> first;
        std::vector<std::string> second;
        bool same;
    };
    const Case cases[] = {
        {"one number in two forms", {"FN:Иван", "TEL:8 (916) 123-45-67"}, {"FN:Ivan", "TEL:+79161234567"}, true},
        {"a number without the trunk prefix", {"FN:А", "TEL:916 123 45 67"}, {"FN:Б", "TEL:+7 916 123-45-67"}, true},
        {"different numbers, different names", {"FN:Иван", "TEL:+7 916 123-45-67"}, {"FN:Пётр", "TEL:+7 916 123-45-68"}, false},
        {"text that is no number, compared by its digits", {"FN:А", "TEL:внутр. 12-34-56"}, {"FN:Б", "TEL:123456"}, true},
        {"a short internal number tells nothing", {"FN:А", "TEL:101"}, {"FN:Б", "TEL:101"}, false},
        {"a number and its extension are different", {"FN:А", "TEL:+7 495 123-45-67"}, {"FN:Б", "TEL:+7 495 123-45-67 доб. 12"}, false},
        {"one address in two letter cases", {"FN:Анна", "EMAIL:Anna@Mail.RU"}, {"FN:Аня", "EMAIL: anna@mail.ru"}, true},
        {"different addresses, different names", {"FN:Анна", "EMAIL:anna@mail.ru"}, {"FN:Аня", "EMAIL:anya@mail.ru"}, false},
        {"a word in the e-mail field is no address", {"FN:А", "EMAIL:нет"}, {"FN:Б", "EMAIL:НЕТ"}, false},
        {"same name, nothing else", {"FN:Иван Петров"}, {"FN:иван  петров"}, true},
        {"same name with ё and е", {"FN:Пётр Сёмин"}, {"FN:Петр Семин"}, true},
        {"same name, a number on one side only", {"FN:Иван Петров", "TEL:+7 916 123-45-67"}, {"FN:Иван Петров", "EMAIL:i@p.ru"}, true},
        {"same name, conflicting numbers", {"FN:Иван Петров", "TEL:+7 916 123-45-67"}, {"FN:Иван Петров", "TEL:+7 903 000-00-00"}, false},
        {"same name, conflicting addresses", {"FN:Иван Петров", "EMAIL:a@b.ru"}, {"FN:Иван Петров", "EMAIL:c@d.ru"}, false},
        {"a label's name is no FN", {"item1.FN:Иван"}, {"item1.FN:Иван"}, false},
        {"different names, nothing shared", {"FN:Иван"}, {"FN:Пётр"}, false},
        {"empty cards", {}, {}, false},
        {"cards with an empty FN", {"FN:"}, {"FN: "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMerged merged = Merge({c.first, c.second});
        EXPECT_EQ(merged.Cards.size(), c.same ? 1u : 2u);
        EXPECT_EQ(merged.Warning.empty(), !c.same);
    }
}

TEST(DuplicateMerger, NumbersWithoutCountryCodeAreReadAsTheRegionsOwn) {
    const std::vector<std::vector<std::string>> cards = {{"FN:A", "TEL:(650) 253-0000"}, {"FN:B", "TEL:+1 650-253-0000"}};
    EXPECT_EQ(Merge(cards, "US").Cards.size(), 1u);
    EXPECT_EQ(Merge(cards).Cards.size(), 2u);
}

TEST(DuplicateMerger, JoinsChainsAndKeepsConflictingNamesApart) {
    // 1 ~ 2 by a number, 2 ~ 3 by an address; 4 shares the name of 1 with a number of its own; 5 has
    // the name alone and joins the first of its name; 6 is nobody's.
    const TMerged merged = Merge({
        {"FN:Иван Петров", "TEL:+7 916 123-45-67"},
        {"FN:И. Петров", "TEL:89161234567", "EMAIL:ivan@petrov.ru"},
        {"FN:Ваня", "EMAIL:IVAN@petrov.ru"},
        {"FN:Иван Петров", "TEL:+7 903 111-22-33"},
        {"FN:Иван Петров"},
        {"FN:Ольга"},
    });
    ASSERT_EQ(merged.Cards.size(), 3u);
    EXPECT_EQ(merged.Rows, (std::vector<int64_t>{1, 4, 6}));
    EXPECT_EQ(merged.Cards[0], (std::vector<std::string>{"FN:Иван Петров", "TEL:+7 916 123-45-67", "EMAIL:ivan@petrov.ru"}));
    EXPECT_EQ(merged.Cards[1], (std::vector<std::string>{"FN:Иван Петров", "TEL:+7 903 111-22-33"}));
    EXPECT_EQ(merged.Warning,
              "Повторяющиеся контакты объединены (общий телефон, e-mail или имя): карточек — 4, контактов из них — 1 "
              "(строка 1 «Иван Петров»)");
}

TEST(DuplicateMerger, CardsOfOneNameFillTheGroupThatLacksWhatTheyHold) {
    // Two Иван with different numbers are two contacts; each address-only card of the name joins
    // the first of them that holds no address yet.
    const TMerged merged = Merge({
        {"FN:Иван", "TEL:+7 916 000-00-01"},
        {"FN:Иван", "TEL:+7 916 000-00-02"},
        {"FN:Иван", "EMAIL:first@x.ru"},
        {"FN:Иван", "EMAIL:second@x.ru"},
        {"FN:Иван", "EMAIL:third@x.ru"},
    });
    ASSERT_EQ(merged.Cards.size(), 3u);
    EXPECT_EQ(merged.Cards[0], (std::vector<std::string>{"FN:Иван", "TEL:+7 916 000-00-01", "EMAIL:first@x.ru"}));
    EXPECT_EQ(merged.Cards[1], (std::vector<std::string>{"FN:Иван", "TEL:+7 916 000-00-02", "EMAIL:second@x.ru"}));
    EXPECT_EQ(merged.Cards[2], (std::vector<std::string>{"FN:Иван", "EMAIL:third@x.ru"}));
}

TEST(DuplicateMerger, MergedCardKeepsEveryDistinctValueOnce) {
    const TMerged merged = Merge({
        {"N:Петров;Иван;;;", "FN:Иван Петров", "TEL;TYPE=CELL:8 916 123-45-67", "ADR:;;Ленина 1;Москва;;;",
         "NOTE:клиент", "CATEGORIES:Работа,VIP", "BDAY:1980-01-02", "item1.URL:https://a.ru", "item1.X-ABLabel:сайт"},
        {"N:Петров;Иван;Сергеевич;;", "FN:Петров Иван Сергеевич", "TEL;TYPE=WORK:+7 916 123-45-67", "TEL:+7 495 000-00-01",
         "ADR:;;Ленина 1;Москва;;;", "ADR:;;Тверская 2;Москва;;;", "EMAIL:ivan@p.ru", "NOTE:звонить после 18",
         "NOTE:клиент", "CATEGORIES:vip,Друзья", "BDAY:1980-02-01", "item1.URL:https://b.ru", "item1.X-ABLabel:блог",
         "item2.TEL:+79161234567", "item2.X-ABLabel:главный"},
    });
    ASSERT_EQ(merged.Cards.size(), 1u);
    EXPECT_EQ(merged.Cards[0], (std::vector<std::string>{
                                   "N:Петров;Иван;Сергеевич;;",
                                   "FN:Петров Иван Сергеевич",
                                   "TEL;TYPE=CELL:8 916 123-45-67",
                                   "TEL:+7 495 000-00-01",
                                   "ADR:;;Ленина 1;Москва;;;",
                                   "ADR:;;Тверская 2;Москва;;;",
                                   "NOTE:клиент\nзвонить после 18",
                                   "CATEGORIES:Работа,VIP,Друзья",
                                   "BDAY:1980-01-02",
                                   "item1.URL:https://a.ru",
                                   "item1.X-ABLabel:сайт",
                                   "item2.URL:https://b.ru",
                                   "item2.X-ABLabel:блог",
                                   "EMAIL:ivan@p.ru",
                               }));
}

TEST(DuplicateMerger, CardsNobodyDuplicatesComeOutAsTheyWentIn) {
    const std::vector<std::string> card = {"item1.TEL;TYPE=CELL:8 916 123-45-67", "item1.X-ABLabel:дача",
                                           "TEL:8 916 123-45-67", "NOTE:a\r\nb"};
    const TMerged merged = Merge({card, {"FN:Другой"}});
    ASSERT_EQ(merged.Cards.size(), 2u);
    EXPECT_EQ(merged.Cards[0], LinesOf(CardOf(card)));
    EXPECT_EQ(merged.Cards[1], (std::vector<std::string>{"FN:Другой"}));
    EXPECT_EQ(merged.Warning, "");
}

TEST(DuplicateMerger, NumbersAreComparedAsTheirInternationalForm) {
    // Every pair of these is one contact exactly when the formatter gives both the same
    // international form, or, for what it does not read as a number, when their digits are equal.
    const std::vector<std::string> numbers = {
        "+7 916 123-45-67", "+7 (916) 123-45-67", "+79161234567", "8 916 123 45 67", "8(916)1234567",
        "89161234567", "79161234567", "916 123-45-67", "9161234567", "+7 916 123-45-67 доб. 12",
        "8 916 123-45-67 ext 12", "+7 812 123-45-67", "8 812 123-45-67", "812 123-45-67", "+7 701 123 4567",
        "8 701 123 4567", "+7 000 123-45-67", "8 000 123-45-67", "000 123-45-67", "+44 20 7031 3000",
        "+44 (0) 20 7031 3000", "8 10 44 20 7031 3000", "+1 650 253 0000", "+7 8 916 123-45-67",
        "+380 44 123 4567", "123-45-67", "8-800-555-35-35", "+7 800 555 35 35", "0 916 123 45 67",
    };
    const TPhoneFormatter formatter(kDefaultPhoneRegion);
    auto reference = [&](const std::string& text) {
        std::string formatted;
        if (formatter.Format(text, formatted)) return formatted;
        std::string digits = "digits ";
        for (char c : text)
            if (c >= '0' && c <= '9') digits.push_back(c);
        return digits;
    };
    for (size_t a = 0; a < numbers.size(); ++a)
        for (size_t b = a + 1; b < numbers.size(); ++b) {
            SCOPED_TRACE(numbers[a] + " | " + numbers[b]);
            const TMerged merged = Merge({{"FN:А", "TEL:" + numbers[a]}, {"FN:Б", "TEL:" + numbers[b]}});
            EXPECT_EQ(merged.Cards.size() == 1, reference(numbers[a]) == reference(numbers[b]));
        }
}
