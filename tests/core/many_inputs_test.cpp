#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "contacts/mapping.h"
#include "contacts/proposal.h"
#include "core/convert.h"
#include "test_util.h"
#include "tests/xlsx_test_workbook.h"

namespace {

const std::string kAnna = "BEGIN:VCARD\nVERSION:3.0\nFN:Анна\nTEL;TYPE=CELL:1\nEND:VCARD\n";
const std::string kBoris = "BEGIN:VCARD\nVERSION:3.0\nFN:Борис\nEMAIL:b@x\nEND:VCARD\n";
const std::string kVera = "dn: cn=Vera\ncn: Вера\nmobile: 3\n";

TConvertOptions WithSourceColumn() {
    TConvertOptions options;
    options.SourceColumn = true;
    return options;
}

// The automatic mapping, as the command line asks it.
TVcfMapArray Proposed(const TStringArray& headers) {
    const TMappingProposal proposal = ProposeMapping(headers);
    return proposal.UsePro ? BuildProMapItems(headers, proposal.ProRows) : BuildSimpleMapItems(proposal.Simple);
}

TEST(ManyInputs, AFolderIsItsCardFilesInNameOrder) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("in"));
    std::filesystem::create_directory(dir.File("in/sub"));
    dir.Write("in/b.vcf", kBoris);
    dir.Write("in/a.vcf", kAnna);
    dir.Write("in/c.ldif", kVera);
    dir.Write("in/notes.txt", "not a contact");
    dir.Write("in/.hidden.vcf", kAnna);
    dir.Write("in/sub/d.vcf", kAnna);
    const std::string out = dir.File("cards.csv");
    ConvertFiles({dir.File("in")}, out, WithSourceColumn());
    EXPECT_EQ(ReadAll(out), "FN;N;TEL;EMAIL;Источник\nАнна;;1;;a.vcf\nБорис;;;b@x;b.vcf\nВера;\";;;;\";3;;c.ldif\n");
    // Without the option, and in the full layout.
    TConvertOptions full;
    full.VcfTable = TVcfTableLayout::Full;
    ConvertFiles({dir.File("in")}, out, full);
    EXPECT_EQ(ReadAll(out).substr(0, ReadAll(out).find('\n')), "Полное имя;Телефон (мобильный);Эл. почта");
}

TEST(ManyInputs, AFileEndsItsCardsAndLines) {
    const struct {
        const char* Name;
        std::string First;
        std::string Second;
        std::string Want;
    } cases[] = {
        {"cards left open", "BEGIN:VCARD\nFN:Cut off\nBEGIN:VCARD\nFN:Inner", "\xEF\xBB\xBF" + kBoris,
         "FN;EMAIL;Источник\nCut off;;a.vcf\nInner;;a.vcf\nБорис;b@x;b.vcf\n"},
        {"a folded line at the start of the next file", "BEGIN:VCARD\nFN:Cut off\n", " stray\n" + kBoris,
         "FN;EMAIL;Источник\nCut off;;a.vcf\nБорис;b@x;b.vcf\n"},
        {"a soft line break at the end of a file",
         "BEGIN:VCARD\nFN:A\nNOTE;ENCODING=QUOTED-PRINTABLE:x=", kBoris,
         "FN;EMAIL;NOTE;Источник\nA;;x;a.vcf\nБорис;b@x;;b.vcf\n"},
        {"a folded BEGIN line", "BEGIN:VCA\n RD\nFN:A\nEND:VCARD\n", kBoris,
         "FN;EMAIL;Источник\nA;;\nБорис;b@x;b.vcf\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string out = dir.File("cards.csv");
        ConvertFiles({dir.Write("a.vcf", c.First), dir.Write("b.vcf", c.Second)}, out, WithSourceColumn());
        EXPECT_EQ(ReadAll(out), c.Want) << c.Name;
    }
}

TEST(ManyInputs, AnArchiveIsItsCardEntriesInNameOrder) {
    ScratchDir dir;
    const std::string zip = dir.Write("cards.zip", TestZipArchive({{"export/b.vcf", kBoris},
                                                            {"a.vcf", kAnna},
                                                            {"__MACOSX/export/._b.vcf", "\x00\x05\x16\x07"},
                                                            {"export/._a.vcf", "\x00\x05\x16\x07"},
                                                            {"readme.txt", "hello"},
                                                            {"c.LDIF", kVera}}));
    const std::string out = dir.File("cards.csv");
    ConvertFiles({zip}, out, WithSourceColumn());
    EXPECT_EQ(ReadAll(out), "FN;N;TEL;EMAIL;Источник\nАнна;;1;;a.vcf\nБорис;;;b@x;b.vcf\nВера;\";;;;\";3;;c.LDIF\n");

    const std::string empty = dir.Write("empty.zip", TestZipArchive({{"readme.txt", "hello"}}));
    EXPECT_EQ(ErrorMessageOf([&] { ConvertFiles({empty}, out, {}); }),
              "В архиве «" + empty + "» нет файлов VCF или LDIF: выберите архив с карточками контактов");
    const std::string cut = dir.Write("cut.zip", ReadAll(zip).substr(0, 100));
    EXPECT_EQ(ErrorMessageOf([&] { ConvertFiles({cut}, out, {}); }).rfind("Архив «" + cut + "» повреждён: ", 0), 0u);
}

TEST(ManyInputs, CardsOfSeveralInputsGoIntoOneVcardFile) {
    ScratchDir dir;
    const std::string a = dir.Write("a.vcf",
                                    "BEGIN:VCARD\nVERSION:3.0\nN:Иванов;Иван;;;\nFN:Иван Иванов\n"
                                    "item1.TEL:+7 900 000-00-00\nitem1.X-ABLabel:Дача\nEND:VCARD\n");
    const std::string b = dir.Write("b.ldif", kVera);
    const std::string out = dir.File("all.vcf");
    ConvertFiles({a, b}, out, WithSourceColumn());
    EXPECT_EQ(ReadAll(out),
              "BEGIN:VCARD\nVERSION:3.0\nN:Иванов;Иван;;;\nFN:Иван Иванов\n"
              "item1.TEL:+7 900 000-00-00\nitem1.X-ABLabel:Дача\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Вера\nTEL;TYPE=CELL:3\nEND:VCARD\n");
}

TEST(ManyInputs, TablesOfTheSameHeadersJoinIntoOneVcardFile) {
    ScratchDir dir;
    const std::string a = dir.Write("a.csv", "Фамилия;Имя;Телефон\nИванов;Иван;1\n");
    const std::string b = dir.Write("b.csv", "Фамилия;Имя;Телефон\nПетров;Пётр;2\nСидоров;Сидор;3\n");
    const std::string out = dir.File("all.vcf");
    ConvertFiles({a, b}, out, {}, Proposed);
    const std::string cards = ReadAll(out);
    for (const char* name : {"FN:Иван Иванов", "FN:Пётр Петров", "FN:Сидор Сидоров"})
        EXPECT_NE(cards.find(name), std::string::npos) << name;
    EXPECT_LT(cards.find("Иванов"), cards.find("Петров"));
}

TEST(ManyInputs, RefusesWhatCannotBeJoinedBeforeWritingAnything) {
    ScratchDir dir;
    const std::string a = dir.Write("a.csv", "Имя;Телефон\nИван;1\n");
    const std::string b = dir.Write("b.csv", "Имя;Почта\nПётр;p@x\n");
    const std::string card = dir.Write("c.vcf", kAnna);
    const std::string out = dir.File("all.vcf");
    const struct {
        const char* Name;
        TStringArray Inputs;
        std::string Message;
    } cases[] = {
        {"headers differ", {a, b},
         "Столбцы таблицы «b.csv» не совпадают со столбцами таблицы «a.csv»: объединить можно только таблицы с "
         "одинаковыми заголовками"},
        {"tables beside cards", {a, card}, kMixedInputsMessage},
        {"a kind we do not read", {card, dir.Write("d.txt", "x")}, "«d.txt»: Поддерживаются только CSV, XLS, XLSX, ODS, HTML, XML (Excel 2003), VCF и LDIF"},
        {"the output is one of the inputs", {card, out}, kOutputIsInputMessage},
        {"a folder without inputs", {dir.Write("e.vcf", kAnna), dir.File("sub")}, ""},
    };
    std::filesystem::create_directory(dir.File("sub"));
    dir.Write("sub/readme.md", "x");
    for (const auto& c : cases) {
        const bool outputExisted = std::filesystem::exists(out);
        const std::string message = ErrorMessageOf([&] { ConvertFiles(c.Inputs, out, {}); });
        EXPECT_EQ(message, c.Message.empty() ? "В папке «" + dir.File("sub") + "» нет файлов CSV, XLS, XLSX, VCF или LDIF: выберите папку с файлами контактов"
                                             : c.Message)
            << c.Name;
        if (!outputExisted) EXPECT_FALSE(std::filesystem::exists(out)) << c.Name;
        dir.Write("all.vcf", "");  // from the fourth case on, the output is an existing file
    }
}

TEST(ManyInputs, AllSheetsOfAWorkbookWhenTheirHeadersAgree) {
    ScratchDir dir;
    const std::string same = WriteTestXlsxFile(
        dir, "same.xlsx",
        {{"Москва", {{"Имя", "Телефон"}, {"Анна", "1"}}}, {"Пусто", {}}, {"Питер", {{"Имя", "Телефон"}, {"Борис", "2"}}}});
    const std::string out = dir.File("all.vcf");
    TConvertOptions options;
    options.AllSheets = true;
    ConvertFiles({same}, out, options, Proposed);
    const std::string cards = ReadAll(out);
    EXPECT_NE(cards.find("FN:Анна"), std::string::npos);
    EXPECT_NE(cards.find("FN:Борис"), std::string::npos);
    const TTableData preview = LoadPreviewOfFiles({same}, options, 1);
    EXPECT_EQ(preview.Headers, (TStringArray{"Имя", "Телефон"}));
    EXPECT_EQ(preview.Rows, (TStringMatrix{{"Анна", "1"}}));

    const std::string differ = WriteTestXlsxFile(
        dir, "differ.xlsx", {{"Москва", {{"Имя", "Телефон"}, {"Анна", "1"}}}, {"Питер", {{"Имя"}, {"Борис"}}}});
    EXPECT_EQ(ErrorMessageOf([&] { ConvertFiles({differ}, dir.File("other.vcf"), options, Proposed); }),
              "Столбцы таблицы «differ.xlsx, лист Питер» не совпадают со столбцами таблицы «differ.xlsx, лист Москва»: "
              "объединить можно только таблицы с одинаковыми заголовками");
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.vcf")));
}

TEST(ManyInputs, ThePreviewOfSeveralCardInputsIsTheirJoinedTable) {
    ScratchDir dir;
    const std::string a = dir.Write("a.vcf", kAnna + kAnna);
    const std::string b = dir.Write("b.vcf", kBoris);
    const TTableData preview = LoadPreviewOfFiles({a, b}, WithSourceColumn(), 8);
    EXPECT_EQ(preview.Headers, (TStringArray{"FN", "TEL", "EMAIL", "Источник"}));
    EXPECT_EQ(preview.Rows.size(), 3u);
    EXPECT_EQ(preview.Rows[2], (TStringArray{"Борис", "", "b@x", "b.vcf"}));
}

}  // namespace
