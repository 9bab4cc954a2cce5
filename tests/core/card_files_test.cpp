#include "core/vcard_out/card_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/vcard_out/vcf_writer.h"
#include "formats/xlsx/zip_reader.h"
#include "tests/core/test_util.h"
#include "base/errors.h"

namespace {

TVcfMapArray NamePhoneItems() {
    TVcfMapItem name, phone;
    name.ColumnIndex = 0;
    name.PropName = "FN";
    phone.ColumnIndex = 1;
    phone.PropName = "TEL";
    return {name, phone};
}

std::set<std::string> EntriesOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

const char* const kPeople = "Имя;Телефон\nИван;1\nиван;2\nCON;3\na/b:c;4\n;5\n";

}  // namespace

TEST(CardFileNames, SafeOnEveryFileSystem) {
    struct Case {
        const char* name;
        std::string displayName;
        std::string stem;
    };
    const std::string longCyrillic(120, 'x');
    std::string cyrillic;
    for (int i = 0; i < 60; ++i) cyrillic += "Ж";  // 120 bytes
    const Case cases[] = {
        {"plain Cyrillic", "Иван Иванов", "Иван Иванов"},
        {"reserved characters", "a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
        {"control characters", "a\tb\x01" "c", "a_b_c"},
        {"dots and spaces at the ends", " ..Иван. ", "Иван"},
        {"only dots", "...", ""},
        {"device name", "CON", "CON_"},
        {"device name in lower case with an extension", "nul.txt", "nul_.txt"},
        {"device name with a space before the dot", "com1 .x", "com1_ .x"},
        {"LPT9", "LPT9", "LPT9_"},
        {"not a device name", "CONSOLE", "CONSOLE"},
        {"COM without a digit", "COMX", "COMX"},
        {"long ASCII", longCyrillic, std::string(100, 'x')},
        {"long Cyrillic cut between characters", cyrillic, cyrillic.substr(0, 100)},
        {"long Cyrillic cut inside a character", "x" + cyrillic, "x" + cyrillic.substr(0, 98)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafeFileStem(c.displayName), c.stem);
    }
}

TEST(CardFileNames, DuplicatesAreNumberedWhateverTheirCase) {
    TCardFileNames names;
    EXPECT_EQ(names.Next("Иван", 1), "Иван.vcf");
    EXPECT_EQ(names.Next("иван", 2), "иван (2).vcf");
    EXPECT_EQ(names.Next("ИВАН", 3), "ИВАН (3).vcf");
    EXPECT_EQ(names.Next("Ёлка", 4), "Ёлка.vcf");
    EXPECT_EQ(names.Next("ёлка", 5), "ёлка (2).vcf");
    EXPECT_EQ(names.Next("Иван (2)", 6), "Иван (2) (2).vcf");
    EXPECT_EQ(names.Next("", 7), "Contact 7.vcf");
    EXPECT_EQ(names.Next("Contact 7", 8), "Contact 7 (2).vcf");
    EXPECT_EQ(names.Next("A?", 9), "A_.vcf");
    EXPECT_EQ(names.Next("a_", 10), "a_ (2).vcf");
    EXPECT_EQ(names.Next("Иван", 11), "Иван (4).vcf");   // numbering goes on after "ИВАН (3).vcf"
    EXPECT_EQ(names.Next("иван (3)", 12), "иван (3) (2).vcf");
}

// Many cards of one name are numbered one after another, not by trying every number from 2 each
// time (which would take minutes here).
TEST(CardFileNames, ManyAlikeNames) {
    TCardFileNames names;
    std::string last;
    for (int i = 1; i <= 30000; ++i) last = names.Next("Иван", i);
    EXPECT_EQ(last, "Иван (30000).vcf");
}

TEST(CardFiles, FolderHoldsOneCardPerContactInTheChosenVersion) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = NamePhoneItems();
    options.OneFilePerContact = true;
    options.VcardVersion = TVcardVersion::V40;
    const std::string input = dir.Write("in.csv", kPeople);
    const std::string folder = dir.File("cards");
    WriteVcfFile(input, folder, options);
    EXPECT_EQ(EntriesOf(folder), (std::set<std::string>{"Иван.vcf", "иван (2).vcf", "CON_.vcf", "a_b_c.vcf", "5.vcf"}));
    EXPECT_EQ(ReadAll(folder + "/иван (2).vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nN:;;;;\r\nFN:иван\r\nTEL:2\r\nEND:VCARD\r\n");
    // The display name of a row without FN is its first value: here the telephone.
    EXPECT_EQ(ReadAll(folder + "/5.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nN:;;;;\r\nFN:5\r\nTEL:5\r\nEND:VCARD\r\n");
    // The folder is an ordinary one, and nothing else was left beside it.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::owner_all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"in.csv", "cards"}));

    // An existing empty folder is taken; one with something in it is refused before any work.
    std::filesystem::create_directory(dir.File("empty"));
    EXPECT_NO_THROW(WriteVcfFile(input, dir.File("empty"), options));
    EXPECT_EQ(EntriesOf(dir.File("empty")).size(), 5u);
    try {
        WriteVcfFile(input, folder, options);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Папка «" + folder + "» уже существует и не пуста: выберите другое имя");
    }
}

TEST(CardFiles, ZipHoldsOneCardPerContact) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = NamePhoneItems();
    options.OneFilePerContact = true;
    const std::string input = dir.Write("in.csv", kPeople);
    const std::string zip = dir.File("cards.ZIP");
    WriteVcfFile(input, zip, options);
    const std::string archive = ReadAll(zip);
    std::string card;
    ASSERT_TRUE(UnzipToStream(archive, "иван (2).vcf", card));
    EXPECT_EQ(card, "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:иван\nTEL:2\nEND:VCARD\n");
    for (const char* name : {"Иван.vcf", "CON_.vcf", "a_b_c.vcf", "5.vcf"}) EXPECT_TRUE(ZipHasEntry(archive, name)) << name;
    EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"in.csv", "cards.ZIP"}));
}

// A failure part way (here a name Windows-1251 cannot hold in the third card), or a target that
// cannot be written, leaves no output and no temporary folder or file.
TEST(CardFiles, FailureLeavesNothing) {
    struct Case {
        const char* name;
        std::string target;
        bool oneFilePerContact;
        std::string people;
        std::string message;  // its start
    };
    ScratchDir dir;
    const std::string blocked = dir.Write("blocked", "a file, not a folder");
    const std::string badThird = "Имя;Телефон\nИван;1\nПётр;2\nZoë;3\nОля;4\n";
    const Case cases[] = {
        {"folder, failure in the third card", dir.File("cards"), true, badThird, "Символ «ë»"},
        {"zip, failure in the third card", dir.File("cards.zip"), true, badThird, "Символ «ë»"},
        {"one file, failure in the third card", dir.File("cards.vcf"), false, badThird, "Символ «ë»"},
        {"folder in a place that cannot hold one", blocked + "/cards", true, kPeople, "Cannot create a temporary folder"},
        {"zip in a place that cannot hold one", blocked + "/cards.zip", true, kPeople, "Cannot create a temporary file"},
        {"folder where a file is", blocked, true, kPeople, "Файл «" + blocked + "» уже существует"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir inputDir;
        TConvertOptions options;
        options.MapItems = NamePhoneItems();
        options.OneFilePerContact = c.oneFilePerContact;
        options.VcardVersion = TVcardVersion::V21;
        options.VcardCharset = TVcardCharset::Windows1251;
        const std::string input = inputDir.Write("in.csv", c.people);
        try {
            WriteVcfFile(input, c.target, options);
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
        EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"blocked"}));
        EXPECT_EQ(ReadAll(blocked), "a file, not a folder");
    }
}
