#include "core/csv/csv.h"

#include <gtest/gtest.h>

#include "core/convert.h"
#include "tests/core/test_util.h"
#include "base/charset.h"

namespace {

TConvertOptions Options(char delimiter = 0, bool header = true,
                        TTextEncoding encoding = TTextEncoding::Auto) {
    TConvertOptions options;
    options.Delimiter = delimiter;
    options.FirstRowIsHeader = header;
    options.Encoding = encoding;
    return options;
}

TTableData Load(const std::string& bytes, const TConvertOptions& options, int32_t maxRows = 0) {
    ScratchDir dir;
    return LoadCsvTable(dir.Write("in.csv", bytes), options, maxRows);
}

}  // namespace

TEST(CsvDelimiter, DetectedFromTheFirstLineHoldingOne) {
    struct Case {
        TStringArray lines;
        char expected;
    } cases[] = {
        {{"a;b,c"}, ','},           // tie between ';' and ',' goes to ','
        {{"a;b;c,d"}, ';'},
        {{"abc"}, ';'},
        {{"a\tb,c;d"}, '\t'},       // tie of all three goes to TAB
        {{"", "   ", "x,y"}, ','},  // blank lines are passed over
        {{"\ta;b\t"}, ';'},         // the TABs at both ends are trimmed away before counting
        {{}, ';'},
        {{"x,y", "a;b;c;d"}, ','},  // only the first line holding a delimiter counts
        {{"Notes:", "\"When exporting, a; b\"", "", "x,y"}, ','},   // lines of notes hold none outside quotes
        {{"Контакты", "a;b"}, ';'},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& line : c.lines) text += line + "\r\n";
        EXPECT_EQ(DetectCsvDelimiterInText(text), c.expected) << testing::PrintToString(text);
    }
}

TEST(CsvDelimiter, OptionWinsOverDetection) {
    EXPECT_EQ(Load("a,b,c\n", Options(';')).Headers, (TStringArray{"a,b,c"}));
    EXPECT_EQ(Load("a,b,c\n", Options(0)).Headers, (TStringArray{"a", "b", "c"}));
}

TEST(CsvParseLine, FieldsAndQuoting) {
    struct Case {
        std::string line;
        TStringArray fields;
    } cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {";a", {"", "a"}},
        {"a;", {"a", ""}},
        {"a;;b", {"a", "", "b"}},
        {";;", {"", "", ""}},
        {" a ; b ", {" a ", " b "}},
        {"\"a;b\";c", {"a;b", "c"}},
        {"\"say \"\"hi\"\"\";x", {"say \"hi\"", "x"}},
        {"\"ab\"cd;x", {"ab", "cd", "x"}},          // text after a closing quote is a field of its own
        {"\"ab;cd", {"ab;cd"}},                       // unclosed quote takes the rest of the line
        {"\"ab\"\"", {"ab\""}},
        {"a\"b;c", {"a\"b", "c"}},                    // a quote inside an unquoted field is kept
        {"\"\"", {""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        TCsvRecordReader reader(c.line, ';');
        TStringArray fields;
        reader.Next(fields);
        EXPECT_EQ(fields, c.fields) << c.line;
    }
}

TEST(CsvLoad, HeadersRowsAndRaggedLines) {
    TTableData t = Load("a;b;c\n1;2\n", Options());
    EXPECT_EQ(t.Headers, (TStringArray{"a", "b", "c"}));
    ASSERT_EQ(t.Rows.size(), 1u);
    EXPECT_EQ(t.Rows[0], (TStringArray{"1", "2"}));
    EXPECT_EQ(GetCell(t.Rows[0], 2), "");
    EXPECT_TRUE(t.SheetNames.empty());

    t = Load("a;b\n1;2;3\n", Options());
    EXPECT_EQ(t.Headers, (TStringArray{"a", "b", "Column 3"}));

    t = Load("1;2;3\n4;5;6\n", Options(0, false));
    EXPECT_EQ(t.Headers, (TStringArray{"Column 1", "Column 2", "Column 3"}));
    EXPECT_EQ(t.Rows.size(), 2u);

    t = Load("Имя; ;Телефон\n", Options());
    EXPECT_EQ(t.Headers, (TStringArray{"Имя", "Column 2", "Телефон"}));
    EXPECT_TRUE(t.Rows.empty());
}

// Lines above the table (a title, notes) are not the table; a table whose first record holds two or
// more values starts there, as does a one-column table.
TEST(CsvLoad, TheTableStartsAtItsHeaderRow) {
    const struct {
        const char* Name;
        const char* Text;
        bool Header;
        TStringArray Headers;
        size_t Rows;
    } cases[] = {
        {"notes above", "Notes:\n\"When exporting, a, b\"\n\nFirst Name,Last Name\nAnna,P\n", true, {"First Name", "Last Name"}, 1},
        {"title above", "Контакты отдела;;\nИмя;Телефон\nАнна;1\n", true, {"Имя", "Телефон"}, 1},
        {"no header", "Список\nАнна;1\nБорис;2\n", false, {"Column 1", "Column 2"}, 2},
        {"first row is the header", "a;b\nx\ny;z\n", true, {"a", "b"}, 2},
        {"one column", "Email\na@x\nb@x\n", true, {"Email"}, 2},
    };
    for (const auto& c : cases) {
        const TTableData t = Load(c.Text, Options(0, c.Header));
        EXPECT_EQ(t.Headers, c.Headers) << c.Name;
        EXPECT_EQ(t.Rows.size(), c.Rows) << c.Name;
    }
    // The preview's eight rows are still eight.
    std::string text = "Report\nwritten today\na;b\n";
    for (int i = 0; i < 12; ++i) text += std::to_string(i) + ";x\n";
    const TTableData preview = Load(text, Options(), 8);
    EXPECT_EQ(preview.Headers, (TStringArray{"a", "b"}));
    ASSERT_EQ(preview.Rows.size(), 8u);
    EXPECT_EQ(preview.Rows.front(), (TStringArray{"0", "x"}));
}

TEST(CsvLoad, BlankLinesAreSkippedButDelimiterOnlyLinesKept) {
    TTableData t = Load("\n  \r\na;b;c\r\n\t\n;;\r1;2;3", Options(), 1);
    EXPECT_EQ(t.Headers, (TStringArray{"a", "b", "c"}));
    ASSERT_EQ(t.Rows.size(), 1u);
    EXPECT_EQ(t.Rows[0], (TStringArray{"", "", ""}));

    EXPECT_TRUE(Load("", Options()).Headers.empty());
    TTableData blank = Load(" \n\r\n\t", Options());
    EXPECT_TRUE(blank.Headers.empty());
    EXPECT_TRUE(blank.Rows.empty());
}

TEST(CsvLoad, RowLimitCountsDataRowsOnly) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::to_string(i) + ";x\n";
    TTableData withHeader = Load(text, Options(), 8);
    EXPECT_EQ(withHeader.Headers, (TStringArray{"0", "x"}));
    ASSERT_EQ(withHeader.Rows.size(), 8u);
    EXPECT_EQ(withHeader.Rows[7][0], "8");
    TTableData noHeader = Load(text, Options(0, false), 8);
    ASSERT_EQ(noHeader.Rows.size(), 8u);
    EXPECT_EQ(noHeader.Rows[7][0], "7");
    EXPECT_EQ(Load(text, Options(), 0).Rows.size(), 99u);
}

TEST(CsvLoad, ByteOrderMarkAndEncodings) {
    EXPECT_EQ(Load("\xEF\xBB\xBFName;Tel\n", Options()).Headers[0], "Name");
    // Windows-1251 "Имя;Тел" without a mark: "auto" and "cp1251" decode it.
    const std::string cp1251 = "\xC8\xEC\xFF;\xD2\xE5\xEB\n";
    EXPECT_EQ(Load(cp1251, Options(0, true, TTextEncoding::Auto)).Headers, (TStringArray{"Имя", "Тел"}));
    EXPECT_EQ(Load(cp1251, Options(0, true, TTextEncoding::Cp1251)).Headers, (TStringArray{"Имя", "Тел"}));
    // Forced UTF-8 on bytes that are not: each ill-formed sequence becomes U+FFFD.
    EXPECT_EQ(Load(cp1251, Options(0, true, TTextEncoding::Utf8)).Headers[0], "\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Load("\xEF\xBB\xBF"
                   "a\x80;b\n",
                   Options(0, true, TTextEncoding::Cp1251))
                  .Headers[0],
              "a\uFFFD");
    // UTF-16LE with a mark.
    std::string utf16("\xFF\xFE" "a\0;\0b\0\n\0", 10);
    EXPECT_EQ(Load(utf16, Options(0, true, TTextEncoding::Cp1251)).Headers, (TStringArray{"a", "b"}));
}

TEST(CsvLoad, ForcedUtf8OnOtherBytesStillWritesWellFormedVcards) {
    // Windows-1251 "Анна" read as UTF-8: C0 starts nothing, ED cannot go on with ED or E0, E0 is cut
    // off by the line break; each of the four is one U+FFFD, and the card written is UTF-8.
    ScratchDir dir;
    TConvertOptions options = Options(';', true, TTextEncoding::Utf8);
    options.MapItems = {TVcfMapItem{0, "FN", "", true}};
    ConvertFile(dir.Write("in.csv", "Имя\n\xC0\xED\xED\xE0\n"), dir.File("out.vcf"), options);
    const std::string vcf = ReadAll(dir.File("out.vcf"));
    EXPECT_NE(vcf.find("FN:\uFFFD\uFFFD\uFFFD\uFFFD\n"), std::string::npos) << vcf;
    EXPECT_TRUE(IsValidUtf8(vcf));
}

TEST(CsvLoad, QuotedFieldsSpanLines) {
    TTableData t = Load("name;note\r\n\"Ann\";\"line 1\r\nline 2;still\"\"note\"\"\"\nBob;x\n", Options());
    ASSERT_EQ(t.Rows.size(), 2u);
    EXPECT_EQ(t.Rows[0], (TStringArray{"Ann", "line 1\r\nline 2;still\"note\""}));
    EXPECT_EQ(t.Rows[1], (TStringArray{"Bob", "x"}));

    // A blank line inside a quoted field is part of the value, not a skipped line.
    t = Load("n\n\"a\n\nb\"\n", Options());
    ASSERT_EQ(t.Rows.size(), 1u);
    EXPECT_EQ(t.Rows[0][0], "a\n\nb");
}

TEST(CsvLoad, UnclosedQuoteEndsAtItsLine) {
    TTableData t = Load("n;t\n\"Ann;1\nBob;2\nCid;3\n", Options());
    ASSERT_EQ(t.Rows.size(), 3u);
    EXPECT_EQ(t.Rows[0], (TStringArray{"Ann;1"}));
    EXPECT_EQ(t.Rows[1], (TStringArray{"Bob", "2"}));
    EXPECT_EQ(t.Rows[2], (TStringArray{"Cid", "3"}));

    // Quote pairs further down do not close the stray quote either.
    t = Load("n\n\"a\nb\"\"c\nd\n", Options());
    EXPECT_EQ(t.Rows, (TStringMatrix{{"a"}, {"b\"\"c"}, {"d"}}));

    // After a stray quote, later quoted fields still close where they should.
    t = Load("n\n\"a\nx\n\"\"\n", Options());
    EXPECT_EQ(t.Rows, (TStringMatrix{{"a"}, {"x"}, {""}}));
}

TEST(CsvWrite, QuotingRules) {
    const struct {
        const char* Value;
        char Delimiter;
        const char* Written;
    } cases[] = {
        {"a \"b\";c", ';', "\"a \"\"b\"\";c\""},
        {"a,b", ';', "a,b"},
        {"a,b", ',', "\"a,b\""},
        {" a ", ';', " a "},
        {"a\rb", ';', "\"a\rb\""},
        {"", ';', ""},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        AppendCsvField(out, c.Value, c.Delimiter);
        EXPECT_EQ(out, std::string("x") + c.Written) << testing::PrintToString(c.Value);
    }
}

TEST(CsvWrite, WritesOneFieldPerHeaderAndReadsBack) {
    ScratchDir dir;
    TTableData table;
    table.Headers = {"Имя", "Заметка", "X"};
    table.Rows = {{"Ann", "line 1\nline 2", "a;b", "extra"}, {"Bob"}, {"", "q\"\r\n\"", ""}};
    const std::string text = FormatCsvText(table, ';');
    EXPECT_EQ(text,
              "Имя;Заметка;X\n"
              "Ann;\"line 1\nline 2\";\"a;b\"\n"
              "Bob;;\n"
              ";\"q\"\"\r\n\"\"\";\n");

    TTableData back = LoadCsvTable(dir.Write("out.csv", text), Options(';'), 0);
    EXPECT_EQ(back.Headers, table.Headers);
    EXPECT_EQ(back.Rows, (TStringMatrix{{"Ann", "line 1\nline 2", "a;b"}, {"Bob", "", ""}, {"", "q\"\r\n\"", ""}}));
}

TEST(CsvWrite, LeadingByteOrderMarkInAValueStaysData) {
    TTableData table;
    table.Headers = {"\xEF\xBB\xBFName", "b"};
    std::string text = FormatCsvText(table, ';');
    EXPECT_EQ(text, "\"\xEF\xBB\xBFName\";b\n");
    TConvertOptions options;
    EXPECT_EQ(ParseCsvTable(text, options, 0).Headers, table.Headers);
}

// A preview of a large file reads its records from the head of the file; it must give exactly what
// reading the whole file gives, also when the head alone would mislead.
TEST(CsvLoad, PreviewOfLargeFileMatchesWholeFileReading) {
    const std::string filler = std::string(2 << 20, 'x');
    const std::string utf8Rows = "Имя;Телефон\nАнна;1\nБорис;2\n";
    const std::string cp1251Header = "\xC8\xEC\xFF;\xD2\xE5\xEB\n";  // "Имя;Тел" in Windows-1251
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain rows, long tail", utf8Rows + "Long;" + filler + "\n"},
        {"no line break at all in the head", "a;" + filler + "\nb;c\n"},
        {"quoted field closing past the head", "n;t\n\"" + filler + "\n\";2\nx;y\n"},
        {"quote never closed", "n;t\n\"a;1\nb;2\n" + filler},
        {"Windows-1251 found only at the end", utf8Rows + filler + "\n\xC0\n"},
        {"Windows-1251 header", cp1251Header + "a;b\n" + filler + "\n"},
        {"ill-formed bytes in the head and the tail", "n;\xE2\x82\nx;\xF0\x9F\n" + filler + "\n\xC0\xAF;\xD0\n"},
        {"UTF-16 mark", std::string("\xFF\xFE" "a\0;\0b\0\n\0", 10) + filler},
        {"UTF-8 mark", "\xEF\xBB\xBF" + utf8Rows + filler},
        {"character split at the head's end", std::string((1 << 20) - 1, 'a') + "Я\n" + utf8Rows},
        {"blank lines then the end", utf8Rows + std::string(2 << 20, '\n')},
        {"Cyrillic split at every chunk boundary", utf8Rows + "a" + [] {
             std::string s;
             for (int i = 0; i < 800000; ++i) s += "Я";
             return s;
         }() + "\n"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        std::string path = dir.Write("big.csv", c.bytes);
        for (const TTextEncoding encoding :
             {TTextEncoding::Auto, TTextEncoding::Utf8, TTextEncoding::Cp1251}) {
            for (bool header : {true, false}) {
                TConvertOptions options = Options(0, header, encoding);
                TTableData head = LoadCsvTable(path, options, 2);
                TTableData whole = ParseCsvTable(c.bytes, options, 2);
                EXPECT_EQ(head.Headers, whole.Headers) << c.what << " " << int(encoding);
                EXPECT_EQ(head.Rows, whole.Rows) << c.what << " " << int(encoding);
            }
        }
    }
}

// A conversion reads the file a piece at a time; whatever the pieces, it must find the records of
// the whole decoded text, "auto" deciding each line as the whole text decides it.
TEST(CsvFileReader, PiecesGiveTheRecordsOfTheWholeText) {
    const std::string cases[] = {
        "Имя;Телефон\r\nАнна;1\r\n\r\n  \nБорис;\"2\"\"3\";x\n",
        "n,t\n\"multi\r\nline, \"\"quoted\"\"\",2\n\"never closed,3\nlast,4",
        "\n\n   \na\tb\tc\nd\t\"e\nf\"\t\n\"",
        "\xEF\xBB\xBFname;note\nЯ;\"Я\"\n",
        "\xC8\xEC\xFF;\xD2\xE5\xEB\n\xC0\xED\xED\xE0;1\n",       // Windows-1251 from the first byte
        "Имя;Тел\nАнна;1\nБорис;2\nВера;3\n\xC0\n",             // ... and only at the end
        "Имя;Тел\nАнна;1\nБорис;\xD0",                          // a character cut off by the end
        std::string("\xFF\xFE" "a\0;\0b\0\n\0c\0;\0d\0", 18),
        "",
        "\r\n\r",
        std::string("a,\"\nc\",\0\0\0\n\0d\0\0\0\0\0\0\0\0\0\0\"x!\xFF\xFF\xFF", 29),
        // Ill-formed UTF-8 of every kind, cut at every piece size: whole, truncated, surrogate,
        // out of range, a lone continuation byte, and a truncated character at the very end.
        "a;\xE2\x82\xAC;\xE2\x82;b\n\xF0\x9F\x98\x80x\xF0\x9F\n\xC0\xAF;\xED\xA0\x80;\xF4\x90\x80\x80\n\x80\xE2",
        "\xEF\xBB\xBF\xD0\xAF;\xD0\n\xE0\x80\xAF;\xF8\n",
        // Notes above the table: the delimiter comes from the header row further down.
        "Notes:\n\"When exporting, some; are missing\"\n\nFirst Name,Last Name\nAnna,P\n",
    };
    ScratchDir dir;
    for (const std::string& bytes : cases) {
        const std::string path = dir.Write("in.csv", bytes);
        for (const TTextEncoding encoding :
             {TTextEncoding::Auto, TTextEncoding::Utf8, TTextEncoding::Cp1251}) {
            for (char delimiter : {'\0', ';'}) {
                const TConvertOptions options = Options(delimiter, true, encoding);
                const std::string text = DecodeTextBytes(bytes, encoding);
                TCsvRecordReader whole(text, delimiter != 0 ? delimiter : DetectCsvDelimiterInText(text));
                TStringMatrix expected;
                for (TStringArray fields; whole.Next(fields);) expected.push_back(fields);

                for (size_t piece : {1, 2, 3, 5, 8, 64, 1 << 19}) {
                    SCOPED_TRACE(testing::Message()
                                 << testing::PrintToString(bytes) << " encoding " << int(encoding) << " "
                                 << int(delimiter) << " piece " << piece);
                    TStringMatrix got;
                    TCsvFileReader reader(path, options, piece);
                    for (TFieldViews fields; reader.Next(fields);) got.emplace_back(fields.begin(), fields.end());
                    EXPECT_EQ(got, expected);
                }
            }
        }
    }
}

// The conversion names the columns its mapping is chosen from as the preview names them: the
// same records left out above the table, the same unnamed columns, as wide as the previewed rows.
TEST(CsvTable, ConversionSeesTheColumnsThePreviewShows) {
    struct Case {
        const char* name;
        std::string text;
        bool header;
        TStringArray headers;
    };
    std::string wideLater = "Имя;Телефон\n";
    for (int i = 0; i < 12; ++i) wideLater += "Анна;1\n";
    wideLater += "Борис;2;лишнее\n";  // past the previewed rows: no column of its own
    const Case cases[] = {
        {"notes above, a blank header",
         "Отчёт\n\nИмя;;Телефон\nАнна;x;1\n",
         true,
         {"Имя", "Column 2", "Телефон"}},
        {"a row wider than the header",
         "Имя;Телефон\nАнна;1;заметка\n",
         true,
         {"Имя", "Телефон", "Column 3"}},
        {"a wide row past the preview", wideLater, true, {"Имя", "Телефон"}},
        {"no header row", "Список\nАнна;1\nБорис;2\n", false, {"Column 1", "Column 2"}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("in.csv", c.text);
        const TConvertOptions options = Options(0, c.header);
        EXPECT_EQ(LoadPreviewData(path, options, kPreviewRowCount).Headers, c.headers);
        TStringArray asked;
        ConvertFileWithMapRule(path, dir.File("out.vcf"), options, [&](const TStringArray& headers) {
            asked = headers;
            return TVcfMapArray{TVcfMapItem{0, "FN", "", true}};
        });
        EXPECT_EQ(asked, c.headers);
    }
}
