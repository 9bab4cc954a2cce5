#include "core/targets_check.h"

#include <gtest/gtest.h>

#include <string>

#include "core/targets.h"

namespace {

std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// A card with FN and one inline photo of those bytes and that TYPE.
TCard PhotoCard(const std::string& name, const std::string& bytes, const std::string& type) {
    TCard card;
    card.AddProperty("", "FN");
    card.AddComponent();
    card.AddValue(name);
    card.AddProperty("", "PHOTO");
    card.AddParam("ENCODING");
    card.AddParamValue("b");
    if (!type.empty()) {
        card.AddParam("TYPE");
        card.AddParamValue(type);
    }
    card.AddComponent();
    card.AddValue(Base64(bytes));
    return card;
}

}  // namespace

TEST(TargetCheck, PhotoFormatByContentFirst) {
    struct TCase {
        std::string bytes;
        std::string type;
        std::string format;
    };
    const TCase cases[] = {
        {"\xFF\xD8\xFF\xE0 jfif", "PNG", "JPEG"},  // the bytes decide over a wrong TYPE
        {"\x89PNG\r\n\x1a\n", "", "PNG"},
        {"GIF89a", "", "GIF"},
        {"BM....", "", "BMP"},
        {std::string("II*\0", 4), "", "TIFF"},
        {"RIFF....WEBPVP8 ", "", "WEBP"},
        {std::string("\0\0\0\x18" "ftypheic", 12), "", "HEIC"},
        {"unknown bytes", "image/jpg", "JPEG"},   // then the TYPE, as a media type too
        {"unknown bytes", "", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(PhotoFormatOf(Base64(c.bytes), c.type), c.format) << c.bytes;
    EXPECT_EQ(Base64DecodedSize(Base64(std::string(1000, 'x'))), 1000u);
    EXPECT_EQ(Base64DecodedSize("QUJD\r\n REVG"), 6u);  // line breaks and spaces of a folded value
}

TEST(TargetCheck, OneWarningPerLimitNamingTheContacts) {
    TTargetCheck check(TTargetProgram::IPhone);
    ASSERT_TRUE(check.Active());
    const std::string jpeg = "\xFF\xD8\xFF\xE0";
    const TCard small = PhotoCard("Анна", jpeg + std::string(1000, 'x'), "JPEG");
    const TCard large = PhotoCard("Борис", jpeg + std::string(230 * 1024, 'x'), "JPEG");
    const TCard tiff = PhotoCard("Вера", std::string("II*\0", 4) + "data", "TIFF");
    check.Add(small, std::string(2000, 'c'), 1, "Анна");
    check.Add(large, std::string(300 * 1024, 'c'), 2, "Борис");
    check.Add(tiff, std::string(2000, 'c'), 3, "Вера");
    check.Add(tiff, std::string(2000, 'c'), 4, "Вера 2");
    TStringArray warnings;
    check.AppendWarnings(warnings);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0],
              "Карточки больше 256 КБ, которые iPhone / iCloud не примет (уменьшите фото или заметки): 1 (строка 2 «Борис»)");
    EXPECT_EQ(warnings[1],
              "Фото больше 224 КБ, которые iPhone / iCloud не примет, оставлены в карточках (уменьшите их): 1 (строка 2 «Борис»)");
    EXPECT_EQ(warnings[2],
              "Фото в формате, который iPhone / iCloud не показывает (нужен JPEG, PNG, GIF, BMP), оставлены в карточках: 2 "
              "(строка 3 «Вера», строка 4 «Вера 2»)");

    // A program without limits, or none, checks nothing.
    for (const TTargetProgram program : {TTargetProgram::Android, TTargetProgram::Other}) {
        TTargetCheck none(program);
        none.Add(large, std::string(300 * 1024, 'c'), 1, "Борис");
        TStringArray nothing;
        none.AppendWarnings(nothing);
        EXPECT_FALSE(none.Active());
        EXPECT_TRUE(nothing.empty());
    }
}

// Asked to, the check leaves the refused photos out of a card (and only those), and says so.
TEST(TargetCheck, RefusedPhotosLeftOutWhenAsked) {
    TTargetCheck check(TTargetProgram::IPhone, true);
    TCard card = PhotoCard("Вера", std::string("II*\0", 4) + "data", "TIFF");
    const TCard jpeg = PhotoCard("", "\xFF\xD8\xFF\xE0 small", "JPEG");
    card.AddProperty("", "PHOTO");  // a second photo the iPhone shows
    card.AddParam("ENCODING");
    card.AddParamValue("b");
    card.AddComponent();
    card.AddValue(jpeg.Property(1).Value(0, 0));
    TCard kept;
    ASSERT_TRUE(check.WithoutRefusedPhotos(card, kept));
    ASSERT_EQ(kept.PropertyCount(), 2u);
    EXPECT_EQ(kept.Property(0).Name(), "FN");
    EXPECT_EQ(kept.Property(1).Value(0, 0), jpeg.Property(1).Value(0, 0));
    EXPECT_FALSE(check.WithoutRefusedPhotos(jpeg, kept));
    check.Add(card, "", 7, "Вера");
    TStringArray warnings;
    check.AppendWarnings(warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Фото в формате, который iPhone / iCloud не показывает (нужен JPEG, PNG, GIF, BMP), удалены из "
                           "карточек: 1 (строка 7 «Вера»)");
    EXPECT_FALSE(TTargetCheck(TTargetProgram::IPhone).WithoutRefusedPhotos(card, kept));  // kept unless asked
}

// A target sets the whole of what it decides: one applied after another leaves nothing of the first.
TEST(Targets, ApplyingAnotherTargetReplacesTheFirst) {
    for (const TTargetRule& first : TargetRules()) {
        for (const TTargetRule& second : TargetRules()) {
            TConvertOptions once, twice;
            ApplyTarget(second, once, true);
            ApplyTarget(first, twice, true);
            ApplyTarget(second, twice, true);
            if (!second.Cards && first.Cards) continue;  // a table-only target leaves the cards as they are
            if (!second.Table && first.Table) continue;
            EXPECT_EQ(twice.VcardVersion, once.VcardVersion) << first.Name << " " << second.Name;
            EXPECT_EQ(twice.OneFilePerContact, once.OneFilePerContact) << first.Name << " " << second.Name;
            EXPECT_EQ(twice.VcardForm.Any(), once.VcardForm.Any()) << first.Name << " " << second.Name;
            EXPECT_EQ(twice.VcfTable, once.VcfTable) << first.Name << " " << second.Name;
            EXPECT_EQ(twice.CsvBom, once.CsvBom) << first.Name << " " << second.Name;
            EXPECT_EQ(twice.Target, second.Program);
        }
    }
    EXPECT_EQ(FindTargetRule("Outlook"), TargetRuleOf(TTargetProgram::Outlook));
    EXPECT_EQ(FindTargetRule("nokia"), nullptr);
}
