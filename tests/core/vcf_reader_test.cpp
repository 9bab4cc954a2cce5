/*
 * Checks how a .vcf text becomes a property table, with a row for a card and a column for a
 * property name. Most tests write a short text to a scratch file and compare the headers and rows
 * that ReadVcfTable returns; others feed single lines to the functions that split, unfold and
 * unescape them. The later tests cover the limit on table size, the names pass that runs over a
 * text in several parts and must agree with a single pass, and progress and cancellation through a
 * job scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/file_pieces.h"
#include "base/text.h"
#include "core/vcard_in/vcf_card_fields.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/vcard_in/vcf_names_pass.h"
#include "core/vcard_in/vcf_reader.h"
#include "core/vcard_in/vcf_value_decoder.h"
#include "test_util.h"
#include "base/charset.h"
#include "base/errors.h"
#include "base/job_progress.h"

namespace {

const std::string kFixtures = std::string(TESSARO_FIXTURES) + "/vcf/";

// The property table of a file holding the text.
TTableData Read(const std::string& text, size_t maxCells = kVcfMaxTableCells, size_t maxRows = 0) {
    // The directory object ends with this call, so the returned table must not depend on the file.
    // A maxRows of 0 reads all rows.
    ScratchDir dir;
    return ReadVcfTable(dir.Write("in.vcf", text), maxCells, maxRows);
}

TStringArray LogicalLines(std::string_view text) {
    TStringArray lines;
    TVcfLineReader reader(text);
    // Each line is copied before the next call, so the result does not depend on how long the
    // reader keeps a view valid.
    for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
    return lines;
}

// A content line's name and decoded, unescaped value, as the table's reader takes them.
std::string NameOf(std::string_view line) {
    std::string name;
    // Without a colon the whole line is taken as the name, as the "no colon" case below expects.
    VcfPropNameInto(name, line.substr(0, VcfValueColon(line)));
    return name;
}
std::string ValueOf(std::string_view line) {
    std::string value;
    const size_t colon = VcfValueColon(line);
    // A line without a colon has no value to decode, so the decoder is not called and the result
    // stays empty.
    if (colon != kNoVcfPos) TVcfValueDecoder(false, false).Append(value, line, colon);
    return value;
}

// Collects the cells under a header from top to bottom. A missing column gives an empty list, and
// a header that appeared twice would add its cells twice, so both show up in a comparison.
TStringArray Column(const TTableData& table, const std::string& name) {
    TStringArray cells;
    for (size_t c = 0; c < table.Headers.size(); ++c) {
        if (table.Headers[c] != name) continue;
        for (const TStringArray& row : table.Rows) cells.push_back(GetCell(row, static_cast<int64_t>(c)));
    }
    return cells;
}

// BEGIN and END are recognised in any letter case and with blanks or tabs after them, and lines
// may end in LF or CR LF within one file. An FN line before the first card must not leak into a
// row.
TEST(VcfReader, ReadsCardsAndIgnoresTextOutsideThem) {
    TTableData table = Read(
        "garbage before\n"
        "FN:not in a card\n"
        "begin:vcard\nversion:3.0\nfn:Anna\nend:vcard\n"
        "between cards\n"
        "BEGIN:VCARD\r\nFN:Boris\r\nTEL:1\r\nEND:VCARD\r\n"
        "Begin:VCard  \nFN:Vera\nEnd:vCard \t\n");
    EXPECT_EQ(table.Headers, (TStringArray{"FN", "TEL"}));
    ASSERT_EQ(table.Rows.size(), 3u);
    // Rows are filled up to the full width: Anna gets an empty TEL although that column first
    // appears in the next card.
    EXPECT_EQ(table.Rows[0], (TStringArray{"Anna", ""}));
    EXPECT_EQ(table.Rows[1], (TStringArray{"Boris", "1"}));
    EXPECT_EQ(table.Rows[2], (TStringArray{"Vera", ""}));
    EXPECT_TRUE(table.SheetNames.empty());
}

// Lines after an inner END belong to the outer card again. In the first case X-A:1 and X-A:3 stand
// on either side of the inner card and join as "1 | 3" in the outer row, while X-A:2 stays with
// the inner one. Rows follow the order in which the cards begin, not the order in which they end.
TEST(VcfReader, CardsNestAndCardsCutOffByTheEndAreKept) {
    struct Case {
        const char* what;
        std::string text;
        TStringArray headers;
        // An empty list means no rows, while {{}} is one row without cells; the difference
        // separates a complete empty card from one that is cut off.
        TStringMatrix rows;
    };
    const Case cases[] = {
        {"an embedded card is a row after its outer card, which goes on after it",
         "BEGIN:VCARD\nFN:Outer\nX-A:1\nBEGIN:VCARD\nFN:Inner\nX-A:2\nEND:VCARD\nX-A:3\nTEL:9\nEND:VCARD\n"
         "BEGIN:VCARD\nFN:Next\nEND:VCARD\n",
         {"FN", "TEL", "X-A"},
         {{"Outer", "9", "1 | 3"}, {"Inner", "", "2"}, {"Next", "", ""}}},
        {"three levels, the outermost cut off",
         "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nBEGIN:VCARD\nFN:C\nEND:VCARD\nNOTE:b\nEND:VCARD\nNOTE:a",
         {"FN", "NOTE"},
         {{"A", "a"}, {"B", "b"}, {"C", ""}}},
        {"a card cut off after complete ones keeps its columns",
         "BEGIN:VCARD\nFN:One\nEND:VCARD\nBEGIN:VCARD\nFN:Two\nX-TAIL:2\n",
         {"FN", "X-TAIL"},
         {{"One", ""}, {"Two", "2"}}},
        {"cut-off cards holding nothing are dropped, before and after kept ones",
         "BEGIN:VCARD\nVERSION:2.1\nBEGIN:VCARD\nFN:1\nEND:VCARD\nBEGIN:VCARD\nFN:2\nEND:VCARD\nBEGIN:VCARD\nNOTE:  \n",
         {"FN"},
         {{"1"}, {"2"}}},
        {"a complete card holding nothing is a row; a cut-off one is not",
         "BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\n", {}, {{}}},
        {"a name first seen blank becomes a column where a value comes; one always blank does not",
         "BEGIN:VCARD\nFN:A\nX-B: \nEND:VCARD\nBEGIN:VCARD\nX-C;ENCODING=QUOTED-PRINTABLE:=20\nX-B:x\nFN:B\n"
         "END:VCARD\n",
         {"FN", "X-B"},
         {{"A", ""}, {"B", "x"}}},
        {"only a cut-off card holding nothing", "BEGIN:VCARD\nVERSION:3.0\n", {}, {}},
        {"END without BEGIN", "FN:outside\nEND:VCARD\nEND:VCARD\n", {}, {}},
        {"empty text", "", {}, {}},
    };
    for (const Case& c : cases) {
        TTableData table = Read(c.text);
        EXPECT_EQ(table.Headers, c.headers) << c.what;
        EXPECT_EQ(table.Rows, c.rows) << c.what;
        // A preview stops after its rows, also inside nested cards, with the whole file's columns.
        for (size_t shown = 1; shown < c.rows.size(); ++shown) {
            // The count starts at 1 because a limit of 0 means no limit, and stays below the full
            // number, which the read above covers.
            TTableData preview = Read(c.text, kVcfMaxTableCells, shown);
            EXPECT_EQ(preview.Headers, c.headers) << c.what << ", " << shown << " shown";
            // A preview cannot simply stop where the next card begins. In the three-level case the
            // first row must be {"A", "a"}, and its NOTE:a stands after both inner cards.
            EXPECT_EQ(preview.Rows, TStringMatrix(c.rows.begin(), c.rows.begin() + static_cast<ptrdiff_t>(shown)))
                << c.what << ", " << shown << " shown";
        }
    }
}

// The name of a content line loses group and parameters; its value starts at the first ':' outside quotes.
TEST(VcfReader, ContentLinesGiveNameAndValue) {
    // Only the first dot ends a group, so "a.b.c" gives "B.C", and a dot inside a parameter does
    // not count. The name is trimmed and put in upper case; the value keeps its leading space.
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    } cases[] = {
        {"item1.tel;type=CELL:+1", "TEL", "+1"},
        {"FN:Anna", "FN", "Anna"},
        {"x-custom;a=b.c:1", "X-CUSTOM", "1"},
        {" note ;x=1: text", "NOTE", " text"},
        {"no colon", "NO COLON", ""},
        {"a.b.c:1", "B.C", "1"},
        {"TEL;TYPE=\"COMMA,SEPARATED:INSIDE.DQUOTE\",PREF:1", "TEL", "1"},
        {"item1.ADR;LABEL=\"a;b:c\";TYPE=work:;;Street 1", "ADR", ";;Street 1"},
        {"NOTE;X-A=\"x;CHARSET=KOI8-R\":\xD0\xAF", "NOTE", "Я"},  // a quoted ';' starts no parameter
        {"NOTE;CHARSET=\"KOI8-R\";X=\"a:b\":\xF1", "NOTE", "Я"},
        {"URL:http://x.org/\"q\":1", "URL", "http://x.org/\"q\":1"},  // quotes in the value are text
        {"NOTE;X=\"never closed:v", "NOTE", "v"},  // no ':' outside quotes: the first one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(c.line), c.name) << c.line;
        EXPECT_EQ(ValueOf(c.line), c.value) << c.line;
    }
    // A quoted-printable value after a quoted ':' still continues over its soft breaks.
    EXPECT_EQ(LogicalLines("NOTE;X=\"a:b=\";ENCODING=QUOTED-PRINTABLE:one=\ntwo\nFN:x\n"),
              (TStringArray{"NOTE;X=\"a:b=\";ENCODING=QUOTED-PRINTABLE:onetwo", "FN:x"}));
}

// What a reader that keeps groups and parameters is given of a content line.
TEST(VcfReader, ContentLinesSplitIntoGroupNameParametersAndValue) {
    // Here the name keeps the case it was written in, unlike the column name above: "a .b.c" gives
    // the group "a" without its blank and the name "b.c". The parameters come back as one string,
    // quotes included, without the ';' before them.
    struct Case {
        const char* line;
        const char* group;
        const char* name;
        const char* params;
        const char* value;
    } cases[] = {
        {"item1.TEL;TYPE=CELL:+1", "item1", "TEL", "TYPE=CELL", "+1"},
        {"FN:a;b", "", "FN", "", "a;b"},
        {"a .b.c;X=\"q:r\";Y=1:v:w", "a", "b.c", "X=\"q:r\";Y=1", "v:w"},
        {"NOTE;X=\"open:v", "", "NOTE", "X=\"open", "v"},
    };
    for (const Case& c : cases) {
        TVcfLineParts parts;
        ASSERT_TRUE(SplitVcfLine(c.line, parts)) << c.line;
        EXPECT_EQ(parts.Group, c.group) << c.line;
        EXPECT_EQ(parts.Name, c.name) << c.line;
        EXPECT_EQ(parts.Params, c.params) << c.line;
        // Colon is an index into the whole line, so the value starts one byte after it.
        EXPECT_EQ(std::string_view(c.line).substr(parts.Colon + 1), c.value) << c.line;
    }
    TVcfLineParts parts;
    // A line without a colon is refused here even if it has a parameter, whereas the table's
    // reader treats such a line as a name with an empty value.
    EXPECT_FALSE(SplitVcfLine("no colon;x=1", parts));
}

TEST(VcfReader, TextThatIsNotUtf8ComesOutAsUtf8) {
    // Windows-1251 without CHARSET in a value and in a name; a UTF-8 character folded in its middle.
    TTableData table = Read(
        "BEGIN:VCARD\r\nFN:\xC0\xED\xED\xE0\r\nX-\xC8\xEC\xFF:1\r\nNOTE:\xD0\r\n \xAF\r\nEND:VCARD\r\n");
    // The choice between UTF-8 and Windows-1251 is made for each value after unfolding, not for
    // the file. The name Анна is not valid UTF-8, yet the NOTE bytes D0 and AF, joined across the
    // fold, are read as the UTF-8 letter Я. Converting the physical lines one by one would give
    // two wrong letters instead.
    EXPECT_EQ(table.Headers, (TStringArray{"FN", "NOTE", "X-Имя"}));
    EXPECT_EQ(table.Rows, (TStringMatrix{{"Анна", "Я", "1"}}));
}

// TYPE and letter case do not split a property into columns here, so both numbers land in one TEL
// cell. The blank third TEL adds no separator, and NOTE and EMAIL, blank in the only card, make no
// column.
TEST(VcfReader, RepeatedPropertiesAreJoinedAndBlankValuesSkipped) {
    TTableData table = Read(
        "BEGIN:VCARD\nTEL;TYPE=CELL:111\nNOTE:   \ntel;type=work:222\nTEL:   \nEMAIL:\nEND:VCARD\n");
    EXPECT_EQ(table.Headers, (TStringArray{"TEL"}));
    ASSERT_EQ(table.Rows.size(), 1u);
    EXPECT_EQ(table.Rows[0][0], "111 | 222");
}

TEST(VcfReader, ColumnsPutKnownNamesFirst) {
    TTableData table = Read(
        "BEGIN:VCARD\nX-A:a\nTEL:1\nFN:f\nEND:VCARD\n"
        "BEGIN:VCARD\nNOTE:n\nEMAIL:e\nX-B:b\nEND:VCARD\n");
    EXPECT_EQ(table.Headers, (TStringArray{"FN", "TEL", "EMAIL", "NOTE", "X-A", "X-B"}));
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Rows[0], (TStringArray{"f", "1", "", "", "a", ""}));
    EXPECT_EQ(table.Rows[1], (TStringArray{"", "", "e", "n", "", "b"}));

    // The card lists its properties in an order far from the expected one: PHOTO stands first and
    // yet comes ninth, after the names with a fixed place.
    table = Read("BEGIN:VCARD\nPHOTO:1\nNOTE:1\nTITLE:1\nORG:1\nCATEGORIES:1\nEMAIL:1\nTEL:1\nN:1\nFN:1\nURL:1\n"
                 "END:VCARD\n");
    EXPECT_EQ(table.Headers,
              (TStringArray{"FN", "N", "TEL", "EMAIL", "CATEGORIES", "ORG", "TITLE", "NOTE", "PHOTO", "URL"}));
}

// VERSION, PRODID and REV never become columns, but a complete card holding only these, or
// nothing, still counts as a row, one with no cells.
TEST(VcfReader, OnlySkippedPropertiesStillMakeRows) {
    TTableData table = Read(
        "BEGIN:VCARD\nVERSION:3.0\nPRODID:x\nREV:2020\nEND:VCARD\nBEGIN:VCARD\nEND:VCARD\n");
    EXPECT_TRUE(table.Headers.empty());
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_TRUE(table.Rows[0].empty());
}

TEST(VcfReader, FoldedLinesAreJoined) {
    TTableData table = Read(
        "BEGIN:VCARD\n"
        "NOTE:first\n part\n\tand tab\n  two spaces\n"
        "FN:Anna\n"
        "END:VCARD\n");
    // Exactly one space or tab is removed from a continuation line, so "  two spaces" keeps its
    // second space and "part" joins "first" with nothing between.
    EXPECT_EQ(Column(table, "NOTE"), (TStringArray{"firstpartand tab two spaces"}));

    // The first line has nothing to continue and keeps its leading space. An empty line can be
    // continued, so the empty line followed by " 3" becomes "3".
    TStringArray lines = LogicalLines(" leading\nA:1\n 2\n\n 3\n");
    EXPECT_EQ(lines, (TStringArray{" leading", "A:12", "3"}));

    // Physical lines end at CR LF, LF or a lone CR; a break at the very end adds no line.
    EXPECT_EQ(LogicalLines("a\r\nb\rc\n\nd"), (TStringArray{"a", "b", "c", "", "d"}));
    EXPECT_EQ(LogicalLines("x\r"), (TStringArray{"x"}));
    // Two line breaks end two empty lines, and no third line follows the last break.
    EXPECT_EQ(LogicalLines("\r\n\r"), (TStringArray{"", ""}));
    EXPECT_TRUE(LogicalLines("").empty());
    // A fold is recognised after each of the three kinds of line end, even when they are mixed in
    // one value.
    EXPECT_EQ(LogicalLines("A:1\r\n 2\r 3\n 4"), (TStringArray{"A:1234"}));
}

TEST(VcfReader, ColumnsAreNamesWithoutGroups) {
    // In this table X-ABLabel is a property like the others with a column of its own, and the
    // shared group prefix is not used to attach a label.
    TTableData table = Read("BEGIN:VCARD\nitem1.EMAIL;type=INTERNET:a@b.c\nitem2.X-ABLabel:_$!<Other>!$_\nEND:VCARD\n");
    EXPECT_EQ(table.Headers, (TStringArray{"EMAIL", "X-ABLABEL"}));
}

TEST(VcfReader, ValuesAreUnescapedAndKeepTheirStructure) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\nb\\Nc", "a\nb\nc"},
        {"x\\, y\\; z", "x, y; z"},
        {"back\\\\slash", "back\\slash"},
        {"C:\\\\new", "C:\\new"},  // an escaped backslash before n is a backslash and n, not a line break
        {"odd \\x and end\\", "odd \\x and end\\"},
        {"Doe;John;;;", "Doe;John;;;"},
    };
    // An unknown escape such as \x and a lone backslash at the end stay as written. The ';'
    // between name components also stays, so after unescaping it can no longer be told from an
    // escaped one; code that needs the components must split before this step.
    for (const auto& [escaped, plain] : cases) EXPECT_EQ(UnescapeVcfValue(escaped), plain) << escaped;

    EXPECT_EQ(ValueOf("NOTE:  spaced"), "  spaced");
    EXPECT_EQ(ValueOf("URL:http://x.org/a"), "http://x.org/a");
    EXPECT_EQ(ValueOf("N:Doe;John;;;"), "Doe;John;;;");
    EXPECT_EQ(ValueOf("NOTE"), "");

    // The names are compared without regard to case, and an empty name is skipped as well, so a
    // line starting with ':' makes no column.
    for (const char* name : {"FN", "tel", "X-A", "PHOTO", "UID"}) EXPECT_FALSE(IsSkippedVcfName(name)) << name;
    for (const char* name : {"", "BEGIN", "end", "Version", "PRODID", "REV"}) EXPECT_TRUE(IsSkippedVcfName(name)) << name;
}

TEST(VcfReader, ReadsFilesWithByteOrderMarks) {
    ScratchDir dir;
    std::string card = "BEGIN:VCARD\nFN:Анна\nEND:VCARD\n";
    std::string utf16le = "\xFF\xFE";
    // Only ASCII and two Cyrillic letters; write UTF-16LE by hand.
    std::u16string text = u"BEGIN:VCARD\r\nFN;CHARSET=WINDOWS-1251:Юля\r\nEND:VCARD\r\n";
    for (char16_t ch : text) {
        // The low byte goes first, as the FF FE mark announces. No character here needs a
        // surrogate pair, so each char16_t is one whole character.
        utf16le.push_back(static_cast<char>(ch & 0xFF));
        utf16le.push_back(static_cast<char>(ch >> 8));
    }
    // If the mark were left in the text, the first line would no longer read BEGIN:VCARD and the
    // card would be lost.
    TTableData fromUtf8 = ReadVcfTable(dir.Write("bom8.vcf", "\xEF\xBB\xBF" + card));
    EXPECT_EQ(Column(fromUtf8, "FN"), (TStringArray{"Анна"}));
    // The UTF-16 text is Unicode already: its CHARSET parameter must not convert it a second time.
    TTableData fromUtf16 = ReadVcfTable(dir.Write("bom16.vcf", utf16le));
    // Converting again would treat the six UTF-8 bytes of this name as six Windows-1251
    // characters.
    EXPECT_EQ(Column(fromUtf16, "FN"), (TStringArray{"Юля"}));
}

// The limit counts rows times columns, not filled cells. Only 70 cells hold a value here, yet the
// table counts as 31 * 40 = 1240 cells: a limit of 1240 is accepted and 1239 is refused.
TEST(VcfReader, TablesTooLargeForMemoryAreRefused) {
    // 40 names in one card, then 30 cards using only the last of them: 31 rows of 40 cells.
    std::string text = "BEGIN:VCARD\n";
    for (int i = 0; i < 40; ++i) text += "X-" + std::to_string(i) + ":1\n";
    text += "END:VCARD\n";
    for (int i = 0; i < 30; ++i) text += "BEGIN:VCARD\nX-39:2\nEND:VCARD\n";
    EXPECT_EQ(Read(text, 31 * 40).Rows.size(), 31u);
    try {
        Read(text, 31 * 40 - 1);
        // Reached only when the read did not throw, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), kVcfTooLargeMessage);
    }
}

// The names of a large file are counted in parts on several threads, each part read a piece at a
// time; however the text is cut, the columns, their order, the card count and the UTF-8 verdict are
// those of one pass that keeps every field.
TEST(VcfReader, NamesCountedInPartsAsInOne) {
    // Builds cards numbered from "from" up to but not including "to". The remainder by 7 spreads
    // the names X-0 to X-6 over the text, so a given part may see them in another order than the
    // whole. The extra lines must bring their own line ends, because END:VCARD follows them
    // directly.
    auto cards = [](int from, int to, const std::string& extra) {
        std::string text;
        for (int i = from; i < to; ++i)
            text += "BEGIN:VCARD\r\nFN:Имя " + std::to_string(i) + "\r\nX-" + std::to_string(i % 7) + ":v\r\n" + extra +
                    "END:VCARD\r\n";
        return text;
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"new names in later parts", cards(0, 20, "") + cards(20, 40, "NOTE:n\r\n") + cards(40, 60, "TEL:1\r\n")},
        {"an embedded card across the parts",
         cards(0, 10, "") + "BEGIN:VCARD\nFN:outer\nAGENT:\n" + cards(10, 30, "") + "ORG:after the agent\nEND:VCARD\n" +
             cards(30, 40, "")},
        {"a card never ended", cards(0, 15, "") + "BEGIN:VCARD\nFN:open\n" + cards(15, 40, "TITLE:t\n")},
        {"a quoted-printable value ending in = before a card",
         cards(0, 20, "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\n") + cards(20, 40, "ROLE:r\r\n")},
        {"lower case, CR alone, blank values",
         "begin:vcard\rfn:a\rX-BLANK: \rend:vcard\r" + cards(0, 30, "X-BLANK:\r\n") + "begin:vcard\rX-BLANK:b\rend:vcard\r"},
        {"Windows-1251 only near the end",
         cards(0, 30, "X-\xC8\xCC\xDF:1\r\n") + "BEGIN:VCARD\nFN:\xC0\xED\xED\xE0\nEND:VCARD\n"},
        {"text outside the cards", cards(0, 20, "") + "garbage\nX-OUT:1\n" + cards(20, 40, "")},
        {"names holding a dot, and names in other cases", cards(0, 30, "A.X.Y:1\r\nX.Y:2\r\ntel:3\r\nTEL :4\r\n")},
        {"folded names and soft breaks",
         cards(0, 20, "X-FO\r\n LD:v\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nX-NOT-A-NAME:b=  \r\n\r\nc\r\n") +
             cards(20, 40, "NOTE:x\r\n\tX-NOT-A-NAME:y\r\n") + cards(40, 50, "X-=\r\n LATE:1\r\n")},
    };
    for (const auto& c : cases) {
        TVcfCardReader one(false, IsValidUtf8(c.text));  // one pass keeping every field
        // The reference reader gets lines already unfolded from the whole text, so no cut can
        // influence its result.
        for (const std::string& line : LogicalLines(c.text)) one.Line(line);
        const TVcfCards all = one.Finish();
        const bool textIsUtf8 = IsValidUtf8(c.text);
        for (size_t parts = 1; parts <= 7; ++parts) {
            // Pieces of one byte put a cut at every position, between CR and LF and inside UTF-8
            // characters too, while a piece of 1 MiB is larger than these texts and holds each of
            // them whole.
            for (size_t piece : {size_t{1}, size_t{5}, size_t{64}, size_t{1} << 20}) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << parts << " parts of pieces of " << piece);
                // Starts as the opposite of the expected verdict, so a scan that never sets it
                // fails the check below.
                bool utf8 = !textIsUtf8;
                const TVcfCards got = ScanVcfNames(TPieceSource{c.text, nullptr, piece}, false, parts, utf8);
                // Compares the order of the names as well as the names, since the parts may finish
                // in any order but must be merged in text order.
                EXPECT_EQ(got.Names, all.Names);
                EXPECT_EQ(got.CardCount, all.CardCount);
                EXPECT_EQ(utf8, textIsUtf8);
            }
        }
    }
    // A line of many megabytes (a broken file) is taken as it stands in the text.
    const std::string longLine =
        "BEGIN:VCARD\nX-A:" + std::string(size_t{17} << 20, 'a') + "\nEND:VCARD\nBEGIN:VCARD\nX-B:b\nEND:VCARD\n";
    bool utf8 = false;
    // The value of X-A alone is 17 MiB, far more than a piece of 1000 bytes, and an even split
    // into two parts falls inside it. Both cards must still be counted once, and no name may be
    // taken from the middle of the value.
    const TVcfCards got = ScanVcfNames(TPieceSource{longLine, nullptr, 1000}, false, 2, utf8);
    EXPECT_EQ(got.Names, (TStringArray{"X-A", "X-B"}));
    EXPECT_EQ(got.CardCount, 2u);
    EXPECT_TRUE(utf8);
}

}  // namespace

TEST(VcfReader, ReadingAFileReportsProgressAndStopsWhenCancelled) {
    ScratchDir dir;
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "BEGIN:VCARD\nFN:Contact " + std::to_string(i) + "\nEND:VCARD\n";
    const std::string path = dir.Write("many.vcf", text);
    TJobProgress job;
    {
        // ReadVcfTable takes no job argument; the scope makes the job the current one while it
        // lives. The inner block ends it before the second job's scope is set up.
        TJobScope scope(job);
        EXPECT_EQ(ReadVcfTable(path).Rows.size(), 40000u);
    }
    // Only asks that reading has moved the progress past half of the thousandths, leaving the
    // exact final figure open.
    EXPECT_GT(job.PerMille(), 500);
    TJobProgress cancelled;
    // Cancelled before the read starts, so the exception has to come from the read's own checks.
    // The scope below lasts to the end of the test and covers both reads that follow.
    cancelled.Cancel();
    TJobScope scope(cancelled);
    EXPECT_THROW(ReadVcfTable(path), EJobCancelled);
    // A file large enough to be read on several threads stops them all.
    std::string large;
    while (large.size() < (size_t{40} << 20)) large += text;
    // The cancellation must reach the calling thread as the same exception type, although the text
    // of at least 40 MiB is read on several threads.
    EXPECT_THROW(ReadVcfTable(dir.Write("large.vcf", large)), EJobCancelled);
}
