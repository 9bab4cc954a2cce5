#include "core/vcard_out/phone_number.h"

#include <gtest/gtest.h>

#include "core/vcard_out/vcf_writer.h"
#include "tests/core/test_util.h"
#include "base/errors.h"

TEST(PhoneNumber, InternationalFormOrUnchanged) {
    struct Case {
        const char* region;
        const char* text;
        const char* expected;  // nullptr: not a number of the region, left as it is
    };
    const Case cases[] = {
        // Russian ways of writing one mobile number.
        {"RU", "8 (916) 123-45-67", "+7 916 123-45-67"},
        {"RU", "89161234567", "+7 916 123-45-67"},
        {"RU", "916 123 45 67", "+7 916 123-45-67"},
        {"RU", "+7 (916) 123 45 67", "+7 916 123-45-67"},
        {"RU", "8-800-555-35-35", "+7 800 555-35-35"},
        {"RU", "8 (812) 555-12-12", "+7 812 555-12-12"},
        // Foreign numbers written with their country code.
        {"RU", "+44 20 7946 0018", "+44 20 7946 0018"},
        {"RU", "+1 (425) 555-0100", "+1 425-555-0100"},
        {"RU", "+375 29 123-45-67", "+375 29 123-45-67"},
        // Another default region.
        {"US", "(425) 555-0100", "+1 425-555-0100"},
        {"BY", "8 029 123-45-67", "+375 29 123-45-67"},
        // Extensions.
        {"RU", "8 (495) 123-45-67 доб. 123", "+7 495 123-45-67 ext. 123"},
        {"RU", "+7 495 123-45-67 ext 12", "+7 495 123-45-67 ext. 12"},
        {"RU", "84951234567#5", "+7 495 123-45-67 ext. 5"},
        // What is not one number of the region stays.
        {"RU", "(425) 555-0100", nullptr},
        {"RU", "call me", nullptr},
        {"RU", "112", nullptr},
        {"RU", "555-0199", nullptr},
        {"RU", "Иван 8 916 123-45-67", nullptr},
        {"RU", "8 916 123-45-67, 8 903 111-22-33", nullptr},
        {"RU", "1-800-FLOWERS", nullptr},
        {"RU", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.text);
        const TPhoneFormatter formatter(c.region);
        std::string out = "untouched";
        const bool formatted = formatter.Format(c.text, out);
        EXPECT_EQ(formatted, c.expected != nullptr);
        EXPECT_EQ(out, c.expected ? c.expected : "untouched");
    }
}

TEST(PhoneNumber, Regions) {
    EXPECT_TRUE(IsKnownPhoneRegion("RU"));
    EXPECT_FALSE(IsKnownPhoneRegion("ru"));
    EXPECT_FALSE(IsKnownPhoneRegion("XX"));
    EXPECT_EQ(PhoneCountryCode("RU"), 7);
    EXPECT_EQ(PhoneCountryCode("KZ"), 7);
    EXPECT_EQ(PhoneCountryCode("XX"), 0);
    const std::vector<std::string> regions = PhoneRegionCodes();
    EXPECT_GT(regions.size(), 200u);
    EXPECT_TRUE(std::is_sorted(regions.begin(), regions.end()));
    try {
        TPhoneFormatter formatter("XX");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Неизвестный регион телефонных номеров: XX");
    }
}

namespace {

TVcfMapItem Item(int32_t column, const char* name, const char* params = "") {
    TVcfMapItem item;
    item.ColumnIndex = column;
    item.PropName = name;
    item.PropParams = params;
    return item;
}

// Conversion options with these columns and numbers put into the international form of region RU.
TConvertOptions RussianPhones(std::vector<TVcfMapItem> items) {
    TConvertOptions options;
    options.PhoneRegion = "RU";
    options.MapItems = std::move(items);
    return options;
}

}  // namespace

// Through the converter: formatted TEL lines, everything else as it was, one warning counting the
// values left as they are and naming their contacts.
TEST(PhoneNumber, ConversionRewritesTelLinesAndCountsTheRest) {
    ScratchDir dir;
    const TConvertOptions options = RussianPhones({Item(0, "FN"), Item(1, "TEL", "TYPE=CELL"), Item(2, "NOTE")});
    const std::string input = dir.Write("in.csv",
                                        "Имя;Телефон;Заметка\nИван;8 (916) 123-45-67;89161234567\nПётр;не помню;\n"
                                        "Анна;112;\nОля;;\n");
    const std::string output = dir.File("out.vcf");
    const TStringArray warnings = WriteVcfFile(input, output, options);
    EXPECT_EQ(ReadAll(output),
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Иван\nTEL;TYPE=CELL:+7 916 123-45-67\nNOTE:89161234567\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Пётр\nTEL;TYPE=CELL:не помню\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Анна\nTEL;TYPE=CELL:112\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Оля\nEND:VCARD\n");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Номера телефонов, не распознанные как номера (регион RU), оставлены как есть: 2 "
                           "(строка 2 «Пётр», строка 3 «Анна»)");
}

// A contact with two numbers left is named once; past the third contact the rest are counted.
TEST(PhoneNumber, WarningNamesTheFirstContacts) {
    ScratchDir dir;
    const TConvertOptions options = RussianPhones({Item(0, "FN"), Item(1, "TEL"), Item(2, "TEL")});
    const std::string input = dir.Write("in.csv",
                                        "Имя;Телефон;Телефон 2\nИван Петров;нет;тоже нет\nПётр;+7 916 123-45-67;\n"
                                        "\"Петрова, Анна\";112;\n;000;\nОля;1;\nЮля;2;\n");
    const TStringArray warnings = WriteVcfFile(input, dir.File("out.vcf"), options);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Номера телефонов, не распознанные как номера (регион RU), оставлены как есть: 6 "
                           "(строка 1 «Иван Петров», строка 3 «Петрова, Анна», строка 4 «000» и ещё 2)");
}
