#include "core/convert.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <cstdio>
#include <fstream>
#include <functional>
#include <new>

#include "contacts/proposal.h"
#include "core/input_kind.h"
#include "core/tables/workbook_table.h"
#include "core/vcard_in/vcf_lines.h"
#include "formats/register_formats.h"
#include "tests/core/test_util.h"
#include "tests/xlsx_table_file.h"
#include "base/errors.h"
#include "workbook/spread_reader.h"
#include "workbook/spread_registry.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

const std::string kFixtures = TESSARO_FIXTURES;

// A workbook format of the tests, for files starting with kStandInMagic. Its reader fills one
// sheet: "Имя" in A1, then each following line of the file as a row below, except that a line
// "warn:TEXT" logs TEXT as a reading problem and a line "no-memory" runs out of memory.
constexpr std::string_view kStandInMagic = "TESSARO-STAND-IN\n";
constexpr TsSpreadFormatID kStandInFormat = 100;

class TStandInReader : public TsCustomSpreadReader {
public:
    using TsCustomSpreadReader::TsCustomSpreadReader;
    static bool CheckFileFormat(std::string_view data) { return data.starts_with(kStandInMagic); }
    void ReadFromStream(std::string_view data) override {
        TsWorksheet* sheet = FWorkbook.AddWorksheet("S", false);
        sheet->WriteText(0, 0, "Имя");
        uint32_t row = 1;
        TTextLineCursor lines(data.substr(kStandInMagic.size()));
        for (std::string_view line; lines.Next(line);) {
            if (line == "no-memory") throw std::bad_alloc();
            if (line.starts_with("warn:"))
                FWorkbook.AddErrorMsg(std::string(line.substr(5)));
            else
                sheet->WriteText(row++, 0, line);
        }
    }
};

std::string StandInWorkbook(const ScratchDir& dir, const std::string& name, const std::string& body) {
    static const bool registered = [] {
        RegisterSpreadFormats();
        RegisterSpreadFormat(kStandInFormat, SpreadReaderClass<TStandInReader>(), "Stand-in", "StandIn",
                             {".standin"});
        return true;
    }();
    (void)registered;
    return dir.Write(name, std::string(kStandInMagic) + body);
}

// One item per header, each to its own property, so every column shows in the cards.
TVcfMapArray EveryColumn(const TStringArray& headers) {
    TVcfMapArray items;
    for (size_t i = 0; i < headers.size(); ++i)
        items.push_back(TVcfMapItem{static_cast<int32_t>(i), "X-C" + std::to_string(i), "", true});
    return items;
}

}  // namespace

TEST(Convert, ExtensionIsLowerCasedFileNamePart) {
    EXPECT_EQ(LowerCaseExtension("Contacts.CSV"), ".csv");
    EXPECT_EQ(LowerCaseExtension("/a.b/LIST"), "");
    EXPECT_EQ(LowerCaseExtension("dir/x.tar.XlSx"), ".xlsx");
    EXPECT_EQ(LowerCaseExtension(".csv"), ".csv");
}

TEST(Convert, InputKindComesFromTheExtension) {
    struct Case {
        const char* path;
        TInputKind kind;
    };
    const Case cases[] = {
        {"Contacts.CSV", TInputKind::Csv},  {"a/b.Vcf", TInputKind::Vcf},      {"old.XLS", TInputKind::Xls},
        {"x.tar.xlsx", TInputKind::Xlsx},   {"book.xlsm", TInputKind::Other},  {"dir.csv/LIST", TInputKind::Other},
        {"csv", TInputKind::Other},         {"Export.HTM", TInputKind::Html},  {"page.html", TInputKind::Html},
        {"book.xml", TInputKind::ExcelXml},
    };
    for (const Case& c : cases) EXPECT_EQ(InputKindOf(c.path), c.kind) << c.path;

    // The workbook kinds are exactly the extensions the registered readers claim.
    RegisterSpreadFormats();
    for (const char* path : {"a.xls", "a.xlsx", "a.xlsm", "a.ods", "a.csv", "a.vcf", "a.html", "a.htm", "a.xml"})
        EXPECT_EQ(IsWorkbookInput(InputKindOf(path)), !GetSpreadFormatsFromFileName(path).empty()) << path;
}

TEST(Convert, InputKindOfContentLooksAtTheFirstBytes) {
    struct Case {
        std::string_view head;
        TInputKind kind;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"PK\x03\x04\x14\x00"sv, TInputKind::Xlsx},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00"sv, TInputKind::Xls},
        {"\x09\x00\x04\x00\x00\x00\x10\x00"sv, TInputKind::Xls},
        {"\xEF\xBB\xBF\r\n  Begin:VCard\r\nVERSION:3.0"sv, TInputKind::Vcf},
        {"\xEF\xBB\xBFИмя;Телефон\r\n"sv, TInputKind::Csv},
        {"BEGIN:VCARD"sv.substr(0, 5), TInputKind::Csv},
        {""sv, TInputKind::Csv},
        {"name\0phone"sv, TInputKind::Other},
        {"<meta charset=windows-1251>\r\n<table border=1><tr><th>ID"sv, TInputKind::Html},
        {"\xFF\xFE<\0h\0t\0m\0l\0>\0"sv, TInputKind::Html},
        {"<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"sv, TInputKind::ExcelXml},
        {"<?xml version=\"1.0\"?>\n<note/>"sv, TInputKind::Csv},
    };
    for (const Case& c : cases) EXPECT_EQ(InputKindOfContent(c.head), c.kind) << c.head;
    EXPECT_EQ(InputKindByContent("/nonexistent/dir/file.xlsx"), TInputKind::Other);
}

TEST(Convert, OutputKindComesFromTheExtension) {
    EXPECT_EQ(OutputKindOf("out.XLSX"), TOutputKind::Xlsx);
    EXPECT_EQ(OutputKindOf("out.csv"), TOutputKind::Csv);
    EXPECT_EQ(OutputKindOf("cards.Vcf"), TOutputKind::Vcf);
    EXPECT_EQ(OutputKindOf("cards.Zip"), TOutputKind::Zip);
    EXPECT_EQ(OutputKindOf("out.xls"), TOutputKind::Other);
    EXPECT_EQ(OutputKindOf("dir.xlsx/out"), TOutputKind::Other);
}

// Kinds stated in the options are what the conversion goes by, whatever the names say: an XLSX
// table is written into out.dat, CSV into out.xlsx, and a CSV list named .txt is read as CSV.
TEST(Convert, KindsInTheOptionsWinOverTheNames) {
    ScratchDir dir;
    const std::string vcf = dir.Write("a.vcf", "BEGIN:VCARD\nFN:Ann\nEND:VCARD\n");
    TConvertOptions options;
    options.OutputKind = TOutputKind::Xlsx;
    ConvertFile(vcf, dir.File("out.dat"), options);
    std::filesystem::rename(dir.File("out.dat"), dir.File("back.xlsx"));
    EXPECT_EQ(LoadPreviewData(dir.File("back.xlsx"), TConvertOptions(), 0).Headers, (TStringArray{"FN"}));

    options.OutputKind = TOutputKind::Csv;
    ConvertFile(vcf, dir.File("out.xlsx"), options);
    EXPECT_EQ(ReadAll(dir.File("out.xlsx")), "FN\nAnn\n");

    TConvertOptions list;
    list.InputKind = TInputKind::Csv;
    list.MapItems = {TVcfMapItem{0, "FN", "", true}};
    const std::string txt = dir.Write("list.txt", "n\nBob\n");
    EXPECT_EQ(LoadPreviewData(txt, list, 8).Headers, (TStringArray{"n"}));
    ConvertFile(txt, dir.File("out.vcf"), list);
    EXPECT_EQ(ReadAll(dir.File("out.vcf")), "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Bob\nEND:VCARD\n");
}

TEST(Convert, PreviewDispatchesByExtension) {
    ScratchDir dir;
    TConvertOptions options;
    TTableData p = LoadPreviewData(dir.Write("A.CSV", "n;t\n1;2\n3;4\n"), options, 1);
    EXPECT_EQ(p.Headers, (TStringArray{"n", "t"}));
    EXPECT_EQ(p.Rows, (TStringMatrix{{"1", "2"}}));
    EXPECT_TRUE(p.SheetNames.empty());

    for (const char* name : {"list.txt", "cards.vcf", "noext"}) {
        p = LoadPreviewData(dir.Write(name, "n;t\n1;2\n"), options, 8);
        EXPECT_TRUE(p.Headers.empty() && p.Rows.empty() && p.SheetNames.empty()) << name;
    }
    EXPECT_THROW(LoadPreviewData(dir.File("missing.csv"), options, 8), Exception);
}

// Every error reaches the caller with the kind its raiser gave it. The text a user sees is the
// message as raised, after the Russian sentence of its kind where the message is a reader's.
TEST(Convert, ErrorsCarryTheirKind) {
    ScratchDir dir;
    dir.Write("block", "a file, not a folder");
    struct Case {
        const char* name;
        std::string input, output;
        TErrorKind kind;
        std::string sentence;  // what the user reads before the reader's reason; empty: the message alone
    };
    const Case cases[] = {
        {"missing input", dir.File("missing.csv"), "", TErrorKind::NotReadable, "Не удалось открыть файл"},
        {"encrypted workbook", kFixtures + "/xls/rc4_other_password.xls", "", TErrorKind::Encrypted,
         "Файл защищён паролем"},
        {"damaged package", dir.Write("broken.xlsx", std::string("PK\3\4 not really a package", 26)), "",
         TErrorKind::Damaged, "Файл повреждён"},
        {"unsupported input", dir.Write("list.txt", "n\nAnn\n"), dir.File("out.vcf"),
         TErrorKind::Unsupported, ""},
        {"output in a file", dir.Write("in.csv", "n\nAnn\n"), dir.File("block") + "/out.vcf",
         TErrorKind::NotWritable, "Не удалось записать результат"},
        {"no data", dir.Write("head.csv", "n\n"), dir.File("out.vcf"), TErrorKind::General, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TConvertOptions options;
        options.MapItems = {TVcfMapItem{0, "FN", "", true}};
        const TErrorRecord error = ErrorOf([&] {
            if (c.output.empty())
                LoadPreviewData(c.input, options, 8);
            else
                ConvertFile(c.input, c.output, options);
        });
        EXPECT_EQ(error.Kind, c.kind) << error.Message;
        EXPECT_NE(error.Message, "(no error)");
        const std::string text = UserErrorText(error);
        if (c.sentence.empty())
            EXPECT_EQ(text, error.Message);
        else
            EXPECT_TRUE(text.starts_with(c.sentence) && text.ends_with(". Причина: " + error.Message)) << text;
    }
    // A record without a message is told by its kind.
    EXPECT_EQ(UserErrorText({TErrorKind::OutOfMemory, ""}), kOutOfMemoryMessage);
    EXPECT_EQ(UserErrorText({TErrorKind::Cancelled, ""}), "Операция отменена");
    EXPECT_EQ(ErrorOf([] { throw std::bad_alloc(); }).Kind, TErrorKind::OutOfMemory);
}

TEST(Convert, UnsupportedInputRaisesAndWritesNothing) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = {TVcfMapItem{0, "FN", "", true}};
    std::string out = dir.File("out.vcf");
    EXPECT_EQ(ErrorMessageOf([&] { ConvertFile(dir.Write("list.txt", "n\nAnn\n"), out, options); }),
              "Поддерживаются только CSV, XLS, XLSX, ODS, HTML, XML (Excel 2003), VCF и LDIF");
    EXPECT_FALSE(std::filesystem::exists(out));

    ConvertFile(dir.Write("in.csv", "n\nAnn\n"), dir.File("out.txt"), options);
    EXPECT_EQ(ReadAll(dir.File("out.txt")), "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nEND:VCARD\n");
}

TEST(Convert, VcfWithoutCardsIsAnErrorInEveryTableLayout) {
    ScratchDir dir;
    const std::string empty = dir.Write("empty.vcf", "no cards here\n");
    for (const bool xlsx : {false, true})
        for (const TVcfTableLayout layout : {TVcfTableLayout::Property, TVcfTableLayout::Full}) {
            TConvertOptions options;
            options.OutputKind = xlsx ? TOutputKind::Xlsx : TOutputKind::Csv;
            options.VcfTable = layout;
            const std::string out = dir.File(xlsx ? "out.xlsx" : "out.csv");
            EXPECT_EQ(ErrorMessageOf([&] { ConvertFile(empty, out, options); }),
                      "В VCF не найдено контактов");
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    // Cards without any kept property are rows without cells.
    const std::string bare = dir.Write("bare.vcf", "BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\nBEGIN:VCARD\nEND:VCARD\n");
    for (const TVcfTableLayout layout : {TVcfTableLayout::Property, TVcfTableLayout::Full}) {
        TConvertOptions options;
        options.VcfTable = layout;
        ConvertFile(bare, dir.File("bare.csv"), options);
        EXPECT_EQ(ReadAll(dir.File("bare.csv")), "\n\n\n");
    }
}

TEST(Convert, MapRuleIsAnsweredForThePreviewHeadersOfTheConvertingRead) {
    ScratchDir dir;
    std::string ragged;  // the widest record comes after the rows a preview holds
    for (int i = 0; i < 12; ++i) ragged += i == 10 ? "wide;1;2;3\n" : "n" + std::to_string(i) + ";" + std::to_string(i) + "\n";
    std::string late1251 = "Имя;Телефон\n";  // UTF-8 until well past the first piece read
    for (int i = 0; i < 60000; ++i) late1251 += "Анна;" + std::to_string(i) + "\n";
    late1251 += "\xCF\xB8\xF2\xF0;1\n";  // "Пётр" in Windows-1251

    const struct {
        const char* name;
        std::string path;
        bool header;
    } cases[] = {
        {"csv with a header", dir.Write("h.csv", "Имя;;Телефон\nAnn;x;1\n\nBob\n"), true},
        {"ragged csv without a header", dir.Write("r.csv", ragged), false},
        {"csv found not to be UTF-8", dir.Write("late.csv", late1251), true},
        {"xlsx", kFixtures + "/xlsx/libreoffice.xlsx", true},
        {"xls", kFixtures + "/sheets/libreoffice_contacts_biff8.xls", true},
        {"workbook without a header", StandInWorkbook(dir, "s.xlsx", "Ann\nBob\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TConvertOptions options;
        options.FirstRowIsHeader = c.header;
        const TTableData preview = LoadPreviewData(c.path, options, kPreviewRowCount);
        TStringArray asked;
        const TConvertResult result = ConvertFileWithMapRule(c.path, dir.File("rule.vcf"), options, [&](const TStringArray& headers) {
            asked = headers;
            return EveryColumn(headers);
        });
        EXPECT_EQ(asked, preview.Headers);
        EXPECT_TRUE(result.Warnings.empty());
        TConvertOptions resolved = options;
        resolved.MapItems = EveryColumn(preview.Headers);
        ConvertFile(c.path, dir.File("items.vcf"), resolved);
        EXPECT_EQ(ReadAll(dir.File("rule.vcf")), ReadAll(dir.File("items.vcf")));
        EXPECT_NE(ReadAll(dir.File("rule.vcf")), "");
    }

    // The errors of a table without data or without mapping come after the rule is asked, as they
    // came after the preview; a VCF input is converted without asking.
    int asks = 0;
    const TVcfMapRule none = [&](const TStringArray&) {
        ++asks;
        return TVcfMapArray();
    };
    EXPECT_EQ(ErrorMessageOf([&] {
                  ConvertFileWithMapRule(dir.Write("only.csv", "Имя\n"), dir.File("o.vcf"), {}, none);
              }),
              "В исходной таблице нет данных для конвертации");
    EXPECT_EQ(ErrorMessageOf([&] { ConvertFileWithMapRule(dir.File("h.csv"), dir.File("o.vcf"), {}, none); }),
              "Не задан маппинг полей для экспорта в VCF");
    EXPECT_EQ(asks, 2);
    ConvertFileWithMapRule(kFixtures + "/vcf/simple.vcf", dir.File("o.csv"), {}, none);
    EXPECT_EQ(asks, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.vcf")));
}

TEST(Convert, AnOutputThatIsTheInputFileIsRefusedBeforeAnythingIsWritten) {
    namespace fs = std::filesystem;
    ScratchDir dir;
    fs::create_directory(dir.path() / "sub");
    const std::string inputs[] = {
        dir.Write("in.csv", "Имя;Телефон\nAnn;1\n"),
        dir.Write("in.vcf", "BEGIN:VCARD\nFN:Ann\nEND:VCARD\n"),
        StandInWorkbook(dir, "in.xlsx", "Ann\n"),
    };
    for (const std::string& input : inputs) {
        const std::string name = fs::path(input).filename().string();
        fs::create_symlink(input, dir.File("link-" + name));
        fs::create_hard_link(input, dir.File("hard-" + name));
        const std::string bytes = ReadAll(input);
        const size_t entries = dir.EntryCount();
        for (const std::string& output : {input, dir.File("sub/../" + name), "./" + fs::relative(input).string(),
                                          dir.File("link-" + name), dir.File("hard-" + name)}) {
            SCOPED_TRACE(output);
            TConvertOptions options;
            options.MapItems = {TVcfMapItem{0, "FN", "", true}};
            EXPECT_EQ(ErrorMessageOf([&] { ConvertFile(input, output, options); }), kOutputIsInputMessage);
            EXPECT_EQ(ErrorMessageOf([&] {
                          ConvertFileWithMapRule(input, output, options, [](const TStringArray&) -> TVcfMapArray {
                              throw std::logic_error("the rule was asked");
                          });
                      }),
                      kOutputIsInputMessage);
            EXPECT_EQ(ReadAll(input), bytes);
            EXPECT_EQ(dir.EntryCount(), entries);
        }
    }
    // A copy is another file.
    fs::copy_file(dir.File("in.csv"), dir.File("copy.csv"));
    TConvertOptions options;
    options.MapItems = {TVcfMapItem{0, "FN", "", true}};
    ConvertFile(dir.File("in.csv"), dir.File("copy.csv"), options);
    EXPECT_EQ(ReadAll(dir.File("copy.csv")), "BEGIN:VCARD\nVERSION:3.0\nN:\nFN:Ann\nEND:VCARD\n");
}

TEST(Convert, WarningsTellWhatTheReadOrTheWritingCut) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = {TVcfMapItem{0, "FN", "", true}};
    const TConvertResult read =
        ConvertFile(StandInWorkbook(dir, "w.xlsx", "Ann\nwarn:cell A3 did not parse\nBob\nwarn:second\n"), dir.File("w.vcf"), options);
    EXPECT_EQ(read.Warnings, (TStringArray{"cell A3 did not parse", "second"}));
    EXPECT_NE(ReadAll(dir.File("w.vcf")).find("FN:Bob"), std::string::npos);
    // The preview does not report them, nor fail on them.
    EXPECT_EQ(LoadPreviewData(dir.File("w.xlsx"), options, 8).Rows, (TStringMatrix{{"Ann"}, {"Bob"}}));

    const std::string vcf = dir.Write("long.vcf", "BEGIN:VCARD\nFN:Ann\nNOTE:" + std::string(40000, 'x') + "\nEND:VCARD\n");
    options.OutputKind = TOutputKind::Xlsx;
    const TConvertResult written = ConvertFile(vcf, dir.File("long.xlsx"), options);
    ASSERT_EQ(written.Warnings.size(), 1u);
    EXPECT_NE(written.Warnings[0].find("32767"), std::string::npos) << written.Warnings[0];
    options.OutputKind = TOutputKind::Csv;
    EXPECT_TRUE(ConvertFile(vcf, dir.File("long.csv"), options).Warnings.empty());
}

TEST(Convert, XlsxOutputLeavesOutWhatTheFormatCannotHoldAndSaysHowMuch) {
    ScratchDir dir;
    constexpr size_t kColumns = 16384;
    TTableData wide;
    for (size_t j = 0; j < kColumns + 2; ++j) wide.Headers.push_back("H" + std::to_string(j));
    wide.Headers[0] = "Полное имя";   // the full layout's FN names the contacts
    wide.Rows = {{"Ann"}, {"Bob"}, {"Eve"}};
    wide.Rows[1].resize(kColumns + 2);
    wide.Rows[1][kColumns + 1] = "lost";
    wide.Rows[2].resize(kColumns + 1);  // a value past the limit only when not blank counts
    EXPECT_EQ(WriteXlsxFile(wide, dir.File("wide.xlsx")),
              (TStringArray{"Не записано столбцов: 2 — лист XLSX вмещает не больше 16384 столбцов; контактов, "
                            "потерявших значения: 1 (строка 2 «Bob»). Сохраните результат в CSV, чтобы записать все данные"}));
    TConvertOptions options;
    const TTableData back = LoadPreviewData(dir.File("wide.xlsx"), options, 8);
    EXPECT_EQ(back.Headers.size(), kColumns);
    EXPECT_EQ(back.Headers.back(), "H16383");
    EXPECT_EQ(back.Rows.size(), 3u);

    constexpr size_t kRows = 1048576;  // the header row included
    TTableData tall;
    tall.Headers = {"FN"};
    tall.Rows.resize(kRows + 1);  // two contacts more than fit; blank ones keep this quick
    tall.Rows.front() = {"first"};
    tall.Rows[kRows - 2] = {"last kept"};
    tall.Rows[kRows - 1] = {"dropped"};
    EXPECT_EQ(WriteXlsxFile(tall, dir.File("tall.xlsx")),
              (TStringArray{"Не записано контактов: 2 (строка 1048576 «dropped», строка 1048577) — лист XLSX вмещает не больше 1048576 строк. Сохраните "
                            "результат в CSV, чтобы записать все контакты"}));
    const TTableData kept = LoadWorkbookTable(dir.File("tall.xlsx"), options, 0);
    EXPECT_EQ(kept.Rows, (TStringMatrix{{"first"}, {"last kept"}}));
}

// An extension's name with '_' is a property name of our own tables in both layouts: the cards
// come back with it, and the property table is still ours (" | " joins two values of a cell).
TEST(Convert, OwnTablesReadBackExtensionNamesWithUnderscores) {
    ScratchDir dir;
    const std::string vcf = dir.Write("in.vcf",
                                      "BEGIN:VCARD\nVERSION:3.0\nN;TYPE=HOME,WORK:Петров;Иван;;;\nFN:Иван Петров\n"
                                      "TEL;TYPE=CELL,INLINE,DE-DE:1\nTEL:2\nX-WAB-WEDDING_ANNIVERSARY:2001-05-06\nEND:VCARD\n");
    const TVcfMapRule automatic = [](const TStringArray& headers) {
        const TMappingProposal proposal = ProposeMapping(headers);
        return proposal.UsePro ? BuildProMapItems(headers, proposal.ProRows) : BuildSimpleMapItems(proposal.Simple);
    };
    struct TCase {
        TVcfTableLayout Layout;
        const char* Cards;
    };
    const TCase cases[] = {
        {TVcfTableLayout::Property,
         "BEGIN:VCARD\nVERSION:3.0\nN:Петров;Иван;;;\nFN:Иван Петров\nTEL:1\nTEL:2\n"
         "X-WAB-WEDDING_ANNIVERSARY:2001-05-06\nEND:VCARD\n"},
        {TVcfTableLayout::Full,
         "BEGIN:VCARD\nVERSION:3.0\nN;TYPE=HOME,WORK:Петров;Иван;;;\nFN:Иван Петров\nTEL;TYPE=CELL,DE-DE,INLINE:1\n"
         "TEL:2\nX-WAB-WEDDING_ANNIVERSARY:2001-05-06\nEND:VCARD\n"},
    };
    for (const TCase& c : cases) {
        TConvertOptions options;
        options.VcfTable = c.Layout;
        options.OutputKind = TOutputKind::Csv;
        ConvertFile(vcf, dir.File("table.csv"), options);
        ConvertFileWithMapRule(dir.File("table.csv"), dir.File("back.vcf"), TConvertOptions(), automatic);
        EXPECT_EQ(ReadAll(dir.File("back.vcf")), c.Cards) << ReadAll(dir.File("table.csv"));
    }
}

TEST(Convert, RunningOutOfMemoryIsReportedAsSuch) {
    ScratchDir dir;
    TConvertOptions options;
    options.MapItems = {TVcfMapItem{0, "FN", "", true}};
    const std::string input = StandInWorkbook(dir, "big.xlsx", "Ann\nno-memory\n");
    EXPECT_EQ(ErrorMessageOf([&] { LoadPreviewData(input, options, 8); }), kOutOfMemoryMessage);
    EXPECT_EQ(ErrorMessageOf([&] { ConvertFile(input, dir.File("out.vcf"), options); }), kOutOfMemoryMessage);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.vcf")));

#if !defined(_WIN32)  // the address-space limit is a POSIX one
    // A real shortage: a small vCard file whose table needs about a gigabyte (4096 columns times
    // 8192 cards), with little address space left. Loading the whole table runs out; converting it
    // to a workbook streams its rows and fits in that room.
    std::string cards = "BEGIN:VCARD\n";
    for (int i = 0; i < 4096; ++i) cards += "X-P" + std::to_string(i) + ":v\n";
    cards += "END:VCARD\n";
    for (int i = 1; i < 8192; ++i) cards += "BEGIN:VCARD\nX-P0:a\nEND:VCARD\n";
    const std::string vcf = dir.Write("wide.vcf", cards);
    const auto withLittleRoom = [&](const std::function<void()>& work) {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
            const rlimit limit{room, room};
            setrlimit(RLIMIT_AS, &limit);
            std::fputs(ErrorMessageOf(work).c_str(), stderr);
            std::_Exit(0);
        };
    EXPECT_EXIT(withLittleRoom([&] { LoadPreviewData(vcf, options, 0); }), testing::ExitedWithCode(0), kOutOfMemoryMessage);
    TConvertOptions toXlsx = options;
    toXlsx.OutputKind = TOutputKind::Xlsx;
    EXPECT_EXIT(withLittleRoom([&] { ConvertFile(vcf, dir.File("out.xlsx"), toXlsx); }), testing::ExitedWithCode(0),
                "^\\(no error\\)$");
#endif
}
