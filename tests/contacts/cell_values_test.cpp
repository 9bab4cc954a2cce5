#include "contacts/cell_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/table_footer.h"

namespace {

using Values = std::vector<std::string>;

Values Split(TCellValueKind kind, std::string_view cell) {
    Values values;
    for (std::string_view value : SplitCellValues(kind, cell)) values.emplace_back(value);
    return values;
}

constexpr TCellValueKind kPhone = TCellValueKind::Phone;
constexpr TCellValueKind kEmail = TCellValueKind::Email;
constexpr TCellValueKind kUrl = TCellValueKind::Url;
constexpr TCellValueKind kAccount = TCellValueKind::Account;

}  // namespace

// A cell is split only where every piece is a complete value of the column's kind; otherwise it
// stays one value, trimmed of white space of any kind.
TEST(CellValues, SplitOnlyBetweenCompleteValues) {
    const struct {
        TCellValueKind kind;
        const char* cell;
        Values values;
    } cases[] = {
        // phones
        {kPhone, "+7 916 111-22-33, +7 495 222-33-44", {"+7 916 111-22-33", "+7 495 222-33-44"}},
        {kPhone, "+7 916 111-22-33; 8 (495) 222-33-44", {"+7 916 111-22-33", "8 (495) 222-33-44"}},
        {kPhone, "8-916-111-22-33 / 8-495-222-33-44", {"8-916-111-22-33", "8-495-222-33-44"}},
        {kPhone, "+7 916 111-22-33\n+7 495 222-33-44\r\n+7 812 333-44-55",
         {"+7 916 111-22-33", "+7 495 222-33-44", "+7 812 333-44-55"}},
        {kPhone, "+7916 111 2233,+7 495 2223344", {"+7916 111 2233", "+7 495 2223344"}},
        {kPhone, "+7 495 123-45-67, доб. 123", {"+7 495 123-45-67, доб. 123"}},
        {kPhone, "+7 495 123-45-67 доб. 123, +7 916 111-22-33", {"+7 495 123-45-67 доб. 123", "+7 916 111-22-33"}},
        {kPhone, "+7 495 123-45-67, вн. 45; +7 916 111-22-33", {"+7 495 123-45-67, вн. 45", "+7 916 111-22-33"}},
        {kPhone, "+1 555 123 4567 ext. 7 / +1 555 765 4321 x12", {"+1 555 123 4567 ext. 7", "+1 555 765 4321 x12"}},
        {kPhone, "+7 495 123-45-67, 68", {"+7 495 123-45-67, 68"}},
        {kPhone, "+7 916 111-22-33 (мобильный), +7 495 222-33-44", {"+7 916 111-22-33 (мобильный), +7 495 222-33-44"}},
        {kPhone, "тел. 123-45-67, факс 123-45-68", {"тел. 123-45-67", "факс 123-45-68"}},
        {kPhone, "моб.: +7 916 111-22-33; раб. тел. 8 (495) 222-33-44 доб. 5",
         {"моб.: +7 916 111-22-33", "раб. тел. 8 (495) 222-33-44 доб. 5"}},
        {kPhone, "Work: +1 555 123 4567\nHome: +1 555 765 4321", {"Work: +1 555 123 4567", "Home: +1 555 765 4321"}},
        {kPhone, "звонить после 18: 123-45-67, 765-43-21", {"звонить после 18: 123-45-67, 765-43-21"}},
        {kPhone, "Анна 123-45-67, Иван Петрович Сидоров 765-43-21", {"Анна 123-45-67, Иван Петрович Сидоров 765-43-21"}},
        {kPhone, "Петрова, Анна", {"Петрова, Анна"}},
        {kPhone, "\xC2\xA0+7 916 111-22-33\xE2\x80\xAF", {"+7 916 111-22-33"}},
        {kPhone, "+7\xC2\xA0" "916\xC2\xA0" "111-22-33, +7\xE2\x80\x91" "495", {"+7\xC2\xA0" "916\xC2\xA0" "111-22-33, +7\xE2\x80\x91" "495"}},
        {kPhone, "\xC2\xA0\xE2\x80\x8B\xEF\xBB\xBF", {}},
        // Google's separator parts whatever the pieces are
        {kPhone, "+7 916 111-22-33 ::: 555", {"+7 916 111-22-33", "555"}},
        {kPhone, "+7 916 111-22-33 ::: +7 495 222-33-44, +7 812 333-44-55",
         {"+7 916 111-22-33", "+7 495 222-33-44", "+7 812 333-44-55"}},
        // e-mail addresses
        {kEmail, "c@d.ru; e@f.ru", {"c@d.ru", "e@f.ru"}},
        {kEmail, "c@d.ru, e@f.ru", {"c@d.ru", "e@f.ru"}},
        {kEmail, "c@d.ru;e@f.ru;", {"c@d.ru", "e@f.ru"}},
        {kEmail, "anna.petrova@example.com ivan@почта.рф", {"anna.petrova@example.com", "ivan@почта.рф"}},
        {kEmail, "c@d.ru\ne@f.ru", {"c@d.ru", "e@f.ru"}},
        {kEmail, "Анна Петрова <anna@example.com>", {"Анна Петрова <anna@example.com>"}},
        {kEmail, "c@d.ru (рабочий), e@f.ru", {"c@d.ru (рабочий), e@f.ru"}},
        {kEmail, "c@d, e@f.ru", {"c@d, e@f.ru"}},
        {kEmail, "c@d.ru, нет", {"c@d.ru, нет"}},
        // links
        {kUrl, "https://example.com/a, vk.com/id1", {"https://example.com/a", "vk.com/id1"}},
        {kUrl, "https://example.com/?a=1,2;b=3", {"https://example.com/?a=1,2;b=3"}},
        {kUrl, "www.example.ru www.example.com", {"www.example.ru", "www.example.com"}},
        {kUrl, "сайт компании, https://example.com", {"сайт компании, https://example.com"}},
        // messenger and social accounts
        {kAccount, "skype:ivan.petrov, @ivan_p", {"skype:ivan.petrov", "@ivan_p"}},
        {kAccount, "https://t.me/ivan ::: https://vk.com/ivan", {"https://t.me/ivan", "https://vk.com/ivan"}},
        {kAccount, "Иван Петров, ivan", {"Иван Петров, ivan"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.kind, c.cell), c.values) << c.cell;
}

TEST(CellValues, KindOfProperty) {
    EXPECT_EQ(CellValueKindOf("TEL"), kPhone);
    EXPECT_EQ(CellValueKindOf("EMAIL"), kEmail);
    EXPECT_EQ(CellValueKindOf("URL"), kUrl);
    EXPECT_EQ(CellValueKindOf("IMPP"), kAccount);
    EXPECT_EQ(CellValueKindOf("X-SOCIALPROFILE"), kAccount);
    EXPECT_EQ(CellValueKindOf("ADR"), std::nullopt);
    EXPECT_EQ(CellValueKindOf("NOTE"), std::nullopt);
}

// The first text of a row below a report's table: totals, counts and signatures are footers; names
// that merely begin like a footer word are not.
TEST(TableFooter, FooterLines) {
    const struct {
        const char* text;
        bool footer;
    } cases[] = {
        {"Итого", true},
        {"Итого:", true},
        {"ИТОГО: 15 контактов", true},
        {"Итого по отделу", true},
        {"Всего записей: 3", true},
        {"Total", true},
        {"Total: 42", true},
        {"TOTAL 42", true},
        {"Grand total", true},
        {"Количество: 12", true},
        {"Подпись ____________", true},
        {"_____________ / Иванов И.И. /", true},
        {"М.П.", true},
        {"Исполнитель: Сидоров П. П.", true},
        {"Главный бухгалтер:", true},
        {"Главный бухгалтер", false},
        {"Руководитель отдела продаж", false},
        {"Менеджер", false},
        {"Total Fitness", false},
        {"Итоговый отчёт Ивановой", false},
        {"Всеволод Петров", false},
        {"Summers, Anna", false},
        {"Countess Maria", false},
        {"Иванов Иван", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFooterText(c.text), c.footer) << c.text;
}

TEST(TableFooter, Figures) {
    for (const char* text : {"15", "1 250,00", "12 345.67", "-3", "1\xC2\xA0" "250"}) EXPECT_TRUE(IsFigureText(text)) << text;
    for (const char* text : {"", "15 шт.", "Анна", "+7 916", "12:30"}) EXPECT_FALSE(IsFigureText(text)) << text;
}
