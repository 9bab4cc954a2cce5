// Where a table starts: which record is its header row and how its lines are split, for CSV files
// (preview and conversion) and worksheets.
#include "core/csv/table_start.h"

#include <gtest/gtest.h>

#include "core/csv/csv.h"
#include "tests/core/test_util.h"
#include "tests/xlsx_table_file.h"

namespace {

TConvertOptions AutoOptions(bool header = true) {
    TConvertOptions options;
    options.FirstRowIsHeader = header;
    return options;
}

struct THeaderCase {
    const char* Name;
    const char* Text;
    TStringArray Headers;
    TStringArray FirstRow;
    size_t Rows;
};

const THeaderCase kHeaderCases[] = {
    // Excel's first line "sep=X" names the delimiter and is no record.
    {"Excel's sep line", "sep=;\r\nФамилия, имя;Телефон\r\nПетрова, Анна;+7 916 111-22-33\r\n",
     {"Фамилия, имя", "Телефон"}, {"Петрова, Анна", "+7 916 111-22-33"}, 1},
    {"Excel's sep line naming a TAB", "SEP=\t\nName\tE-mail, work\nAnn\ta@b.ru\n", {"Name", "E-mail, work"},
     {"Ann", "a@b.ru"}, 1},
    // One-column lists: the header line holds no delimiter, so none splits the values.
    {"one column of names with commas", "ФИО\nПетрова, Анна\nСидоров Пётр\nИванова Мария\n",
     {"ФИО"}, {"Петрова, Анна"}, 3},
    {"every name written Last, First", "ФИО\nПетрова, Анна\nСидоров, Пётр\nИванова, Мария\n",
     {"ФИО"}, {"Петрова, Анна"}, 3},
    {"a generic header over Last, First", "Name\nSmith, John\nDoe, Jane\n", {"Name"}, {"Smith, John"}, 2},
    {"one e-mail column", "Email\nc@d.ru; e@f.ru\na@b.ru\n", {"Email"}, {"c@d.ru; e@f.ru"}, 2},
    {"one company column with a TAB", "Company\nРога\tи копыта\nООО Ромашка\n", {"Company"}, {"Рога\tи копыта"}, 2},
    {"quoted addresses", "Адрес\n\"Москва, ул. Ленина, д. 1\"\nТверь, пр. Мира, 5\n",
     {"Адрес"}, {"Москва, ул. Ленина, д. 1"}, 2},
    {"one phone column", "Телефон\n+7 916 111-22-33, +7 495 222-33-44\n", {"Телефон"},
     {"+7 916 111-22-33, +7 495 222-33-44"}, 1},
    {"a generic header over values with a delimiter", "Имя\nАнна;+7 916 111-22-33\nБорис;+7 495 222-33-44\n",
     {"Имя"}, {"Анна;+7 916 111-22-33"}, 2},
    // Data rows wider than the header do not move the header.
    {"first data row wider", "ФИО;Телефон\nПетрова Анна;+7 916 111-22-33;доп.\n",
     {"ФИО", "Телефон", "Column 3"}, {"Петрова Анна", "+7 916 111-22-33", "доп."}, 1},
    {"header of named words, rows wider",
     "Имя,Фамилия\nАнна,Петрова,+7 916 111-22-33,a@b.ru\n",
     {"Имя", "Фамилия", "Column 3", "Column 4"}, {"Анна", "Петрова", "+7 916 111-22-33", "a@b.ru"}, 1},
    // The header line and the lines that agree with it decide the delimiter.
    {"qualified headers with commas", "ФИО;Телефон, рабочий;Телефон, домашний\nАнна;1;2\nБорис;3;4\n",
     {"ФИО", "Телефон, рабочий", "Телефон, домашний"}, {"Анна", "1", "2"}, 2},
    // A title above the table.
    {"title with a header word", "Телефонный справочник\nФИО;Телефон\nАнна;1\n", {"ФИО", "Телефон"}, {"Анна", "1"}, 1},
    {"title over headers the vocabulary does not read", "Телефонный справочник\nСотрудник;Подразделение;Внутр.\nАнна;ИТ;12\n",
     {"Сотрудник", "Подразделение", "Внутр."}, {"Анна", "ИТ", "12"}, 1},
    {"generic title", "Контакты\nFirst;Last\nAnna;P\n", {"First", "Last"}, {"Anna", "P"}, 1},
    {"title without header words, two fields", "Отчёт;2024\n\nФИО;Телефон;Email\nАнна;1;a@b\n",
     {"ФИО", "Телефон", "Email"}, {"Анна", "1", "a@b"}, 1},
    {"title with a header word and a date", "Контакты;2024\nФИО;Телефон;Email\nАнна;1;a@b\n",
     {"ФИО", "Телефон", "Email"}, {"Анна", "1", "a@b"}, 1},
    {"title and blank delimiter lines", "Выгрузка из CRM\n;;;\nИмя;Телефон;Email;Должность\nАнна;1;a@b;x\n",
     {"Имя", "Телефон", "Email", "Должность"}, {"Анна", "1", "a@b", "x"}, 1},
    {"notes with a caption", "Notes:\n\"When exporting, a, b\"\n\nFirst Name,Last Name\nAnna,P\n",
     {"First Name", "Last Name"}, {"Anna", "P"}, 1},
    // A report's parameter lines.
    {"report parameters", "Отчёт по клиентам\nПериод: январь 2024\nОрганизация:;ООО Ромашка\n"
                          "Дата формирования: 04.01.2027\nФИО;Телефон;Email\nАнна;1;a@b\n",
     {"ФИО", "Телефон", "Email"}, {"Анна", "1", "a@b"}, 1},
    {"report parameters over unknown headers", "Период:;март\nКод;Сумма;Вид\n1;2;3\n",
     {"Код", "Сумма", "Вид"}, {"1", "2", "3"}, 1},
    {"our own full table's component columns", "Адрес (домашний): город;Адрес (домашний): улица\nМосква;Тверская, 1\n",
     {"Адрес (домашний): город", "Адрес (домашний): улица"}, {"Москва", "Тверская, 1"}, 1},
    {"one full-table component column", "Адрес (рабочий): город\nМосква, Россия\n",
     {"Адрес (рабочий): город"}, {"Москва, Россия"}, 1},
    // Tables the vocabulary does not read start at their first record of two values.
    {"unknown headers", "a;b\nx\ny;z\n", {"a", "b"}, {"x"}, 2},
    {"one column under an unknown header", "Участники\nООО Ромашка, Москва\nИП Петров\nООО Лютик\n",
     {"Участники"}, {"ООО Ромашка, Москва"}, 3},
    {"untitled unknown headers", "Список\nКод;Сумма\n1;2\n", {"Код", "Сумма"}, {"1", "2"}, 1},
};

}  // namespace

TEST(TableStart, HeaderRowFoundInCsv) {
    for (const THeaderCase& c : kHeaderCases) {
        ScratchDir dir;
        const std::string path = dir.Write("in.csv", c.Text);
        for (int32_t limit : {0, 8}) {
            const TTableData t = LoadCsvTable(path, AutoOptions(), limit);
            EXPECT_EQ(t.Headers, c.Headers) << c.Name;
            ASSERT_EQ(t.Rows.size(), c.Rows) << c.Name;
            EXPECT_EQ(t.Rows.front(), c.FirstRow) << c.Name;
        }
    }
}

// The conversion reads the file piece by piece: it finds the same header row and splits the same way.
TEST(TableStart, ConversionFindsTheHeaderThePreviewShows) {
    for (const THeaderCase& c : kHeaderCases) {
        ScratchDir dir;
        const std::string path = dir.Write("in.csv", c.Text);
        TStringMatrix records;
        TCsvFileReader reader(path, AutoOptions(), 7);
        TFieldViews fields;
        while (reader.Next(fields)) records.emplace_back(fields.begin(), fields.end());
        const TTableStart start = FindTableStart(records, true, records.size());
        EXPECT_EQ(start.Headers, c.Headers) << c.Name;
        ASSERT_LT(start.Leading + 1, records.size()) << c.Name;
        EXPECT_EQ(records[start.Leading + 1], c.FirstRow) << c.Name;
    }
    ScratchDir dir;
    TConvertOptions options = AutoOptions();
    options.MapItems = {TVcfMapItem{0, "FN", "", true}};
    ConvertFile(dir.Write("in.csv", "ФИО\nПетрова, Анна\nСидоров Пётр\n"), dir.File("out.vcf"), options);
    const std::string vcf = ReadAll(dir.File("out.vcf"));
    EXPECT_NE(vcf.find("FN:Петрова\\, Анна\n"), std::string::npos) << vcf;
    EXPECT_NE(vcf.find("FN:Сидоров Пётр\n"), std::string::npos) << vcf;
}

TEST(TableStart, WithoutAHeaderRowValuesAreStillNotSplitByAnotherLine) {
    // The first line decides nothing the vocabulary reads: the first line holding a delimiter does.
    const TTableData t = LoadCsvTable(ScratchDir().Write("in.csv", "Петрова;Анна\nСидоров;Пётр\n"), AutoOptions(false), 0);
    EXPECT_EQ(t.Headers, (TStringArray{"Column 1", "Column 2"}));
    EXPECT_EQ(t.Rows.size(), 2u);
}

TEST(TableStart, HeaderRowFoundInWorksheets) {
    const struct {
        const char* Name;
        TStringMatrix Rows;
        TStringArray Headers;
    } cases[] = {
        {"title with a header word", {{"Телефонный справочник", "", ""}, {"ФИО", "Телефон", "Email"}, {"Анна", "1", "a@b"}},
         {"ФИО", "Телефон", "Email"}},
        {"report parameters", {{"Отчёт", "", ""}, {"Организация:", "ООО Ромашка", ""}, {"ФИО", "Телефон", "Email"},
                               {"Анна", "1", "a@b"}},
         {"ФИО", "Телефон", "Email"}},
        {"one column", {{"ФИО", "", ""}, {"Петрова, Анна", "", ""}}, {"ФИО", "Column 2", "Column 3"}},
        {"one-word header over wider rows", {{"ФИО", ""}, {"Петрова Анна", "+7 916 111-22-33"}}, {"ФИО", "Column 2"}},
        {"generic title", {{"Контакты", ""}, {"First", "Last"}, {"Anna", "P"}}, {"First", "Last"}},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        TTableData table;
        table.Headers = c.Rows.front();
        table.Rows.assign(c.Rows.begin() + 1, c.Rows.end());
        const std::string path = dir.File("in.xlsx");
        WriteXlsxFile(table, path);
        EXPECT_EQ(LoadPreviewData(path, AutoOptions(), 8).Headers, c.Headers) << c.Name;
    }
}
