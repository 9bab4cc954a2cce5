/*
 * Checks how the text of a vCard becomes UTF-8 values: soft line breaks are joined,
 * quoted-printable bytes decoded, the character set converted and backslash escapes resolved. Some
 * tests read whole files through ReadVcfTable and look at cells; the others call the
 * quoted-printable decoder, the value decoder or the line reader directly, which shows whether one
 * step or the whole path has broken.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/quoted_printable.h"
#include "core/vcard_in/vcf_lines.h"
#include "core/vcard_in/vcf_reader.h"
#include "core/vcard_in/vcf_value_decoder.h"
#include "test_util.h"

namespace {

const std::string kFixtures = std::string(TESSARO_FIXTURES) + "/vcf/";

// Finds the column by its header, so the cell checks do not depend on column order. A missing
// column or a row past the end gives a visible placeholder instead of "", so a check for an empty
// cell cannot pass just because the column is gone.
std::string Cell(const TTableData& table, size_t row, const std::string& name) {
    for (size_t c = 0; c < table.Headers.size(); ++c)
        if (table.Headers[c] == name && row < table.Rows.size()) return GetCell(table.Rows[row], static_cast<int64_t>(c));
    return "<no column " + name + ">";
}

TEST(QuotedPrintable, DecodesHexPairsAndKeepsStrayEquals) {
    struct Case {
        const char* encoded;
        // A std::string because "=00" decodes to one zero byte; as a C string it would compare as
        // empty.
        std::string decoded;
    } cases[] = {
        {"=D0=90=d0=b1", "Аб"},
        {"a=3Db", "a=b"},
        {"=", "="},
        {"x=4", "x=4"},
        {"=G1=1", "=G1=1"},
        {"100%=20sure", "100% sure"},
        {"=00", std::string(1, '\0')},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeQuotedPrintable(c.encoded), c.decoded) << c.encoded;
}

TEST(VcfDecoding, AndroidQuotedPrintableCardsComeOutAsUtf8) {
    // Soft breaks continue at column 0 and before a data space; the second card is Windows-1251
    // with the bare vCard 2.1 parameter and lower-case hex digits.
    TTableData table = ReadVcfTable(kFixtures + "android_qp.vcf");
    EXPECT_EQ(table.Headers, (TStringArray{"FN", "N", "TEL", "NOTE"}));
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(Cell(table, 0, "N"), "Иванов;Иван;;;");
    EXPECT_EQ(Cell(table, 0, "FN"), "Иван Иванов");
    EXPECT_EQ(Cell(table, 0, "TEL"), "+79161234567");
    EXPECT_EQ(Cell(table, 0, "NOTE"), "Позвонить вечером после 7");
    EXPECT_EQ(Cell(table, 1, "N"), "Петрова;Анна;;;");
    EXPECT_EQ(Cell(table, 1, "FN"), "Анна Петрова");
    // Passes only if the NOTE column exists and this card has nothing in it.
    EXPECT_EQ(Cell(table, 1, "NOTE"), "");
}

TEST(VcfDecoding, OutlookLabelLineBreaksBecomeLineFeeds) {
    TTableData table = ReadVcfTable(kFixtures + "outlook_label.vcf");
    EXPECT_EQ(table.Headers, (TStringArray{"FN", "N", "EMAIL", "ORG", "LABEL"}));
    ASSERT_EQ(table.Rows.size(), 1u);
    // Each line break of the label is one '\n', with no carriage return left before it.
    EXPECT_EQ(Cell(table, 0, "LABEL"), "100 Main Street\nSpringfield, IL 62701\nUSA");
    EXPECT_EQ(Cell(table, 0, "EMAIL"), "john@example.com");
}

TEST(VcfDecoding, EightBitValuesFollowTheirCharset) {
    TTableData table = ReadVcfTable(kFixtures + "cp1251_8bit.vcf");
    ASSERT_EQ(table.Rows.size(), 1u);
    EXPECT_EQ(Cell(table, 0, "FN"), "Пётр Сидоров");
    EXPECT_EQ(Cell(table, 0, "ORG"), "ООО \"Ромашка\"");
    EXPECT_EQ(Cell(table, 0, "NOTE"), "plain");
}

// The cases pin the order of the steps. "a=5Cnb" first becomes "a\nb" with a real backslash and
// only then a line feed, so unescaping follows quoted-printable decoding. It also follows the
// charset conversion: in Shift_JIS the bytes 83 5C are one character, and unescaping them first
// would take the 5C for an escape. Base64 values pass through as they are, whatever CHARSET says.
TEST(VcfDecoding, ValueParametersDecideTheDecoding) {
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"NOTE;ENCODING=quoted-printable:a=3Db", "a=b"},
        {"NOTE;quoted-printable:=D0=AF", "Я"},
        {"NOTE;CHARSET=\"UTF-8\";ENCODING=QUOTED-PRINTABLE:=D0=AF", "Я"},
        {"NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:caf=E9", "café"},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:a=5Cnb\\, c", "a\nb, c"},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:x=0Dy", "x\ny"},
        {"NOTE;CHARSET=NO-SUCH-SET;ENCODING=QUOTED-PRINTABLE:=41=42", "AB"},
        {"NOTE;CHARSET=UTF-16LE;ENCODING=QUOTED-PRINTABLE:A=00B=00=2F=04", "ABЯ"},
        {"NOTE;CHARSET=KOI8-R:\xF1", "Я"},
        {"NOTE;CHARSET=UTF-16LE:\xD0\xAF", "\xD0\xAF"},
        {"NOTE;TYPE=WORK:a=3Db", "a=3Db"},
        {"PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ==", "/9j/4AAQ=="},
        {"PHOTO;ENCODING=BASE64;CHARSET=WINDOWS-1251:QUJD", "QUJD"},
        {"NOTE;CHARSET=WINDOWS-1251:plain ascii", "plain ascii"},
        // Every set iconv knows, 8-bit or quoted-printable; Shift_JIS as CP932 (0x5C a backslash).
        {"NOTE;CHARSET=SHIFT_JIS:\x83\x5C\x83t\x83g", "ソフト"},
        {"NOTE;CHARSET=Shift_JIS:C:\\\\\x95\x5C", "C:\\表"},
        {"NOTE;CHARSET=SJIS;ENCODING=QUOTED-PRINTABLE:=95\\=8E=A6", "表示"},
        {"NOTE;CHARSET=ISO-8859-2:\xB1", "ą"},
        {"NOTE;CHARSET=WINDOWS-1252:\x80", "€"},
        {"NOTE;CHARSET=ISO-2022-JP:\x1B$B;3ED\x1B(B", "山田"},
        {"NOTE;CHARSET=UTF-7:+BC4EOwRP-", "Юля"},
        // No CHARSET (or one iconv does not know) and not UTF-8: Windows-1251.
        {"NOTE:\xDF\xED", "Ян"},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:=DF=ED", "Ян"},
        {"NOTE;CHARSET=NO-SUCH-SET:\xD0\xAF", "Я"},
        {"NOTE;CHARSET=NO-SUCH-SET;ENCODING=QUOTED-PRINTABLE:=DF", "Я"},
        {"NOTE;CHARSET=UTF-16LE:\xDF", "Я"},  // a 16-bit set cannot describe an 8-bit value
        // Declared UTF-8 but not: each ill-formed sequence becomes U+FFFD.
        {"NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a=80b", "a\uFFFDb"},
        {"NOTE;CHARSET=utf-8:a\xE2\x82z", "a\uFFFDz"},
    };
    for (const Case& c : cases) {
        // The view's length is found by looking for a zero byte, so a case cannot hold a raw one;
        // the UTF-16LE case writes its zero bytes as "=00".
        const std::string_view line = c.line;
        std::string value;
        TVcfValueDecoder(false, false).Append(value, line, VcfValueColon(line));
        EXPECT_EQ(value, c.value) << c.line;
    }
}

// After a soft break the next line keeps its leading spaces, and blanks after the "=" are dropped:
// "one=" and "  two=  " give "one  two". An ordinary fold loses its one leading space, so "
// folded" adds "folded". Outside quoted-printable a final "=" is data, as in the URL and the
// base64 value.
TEST(VcfDecoding, SoftBreaksOnlyJoinQuotedPrintableValues) {
    TStringArray lines;
    TVcfLineReader reader(
        "NOTE;ENCODING=QUOTED-PRINTABLE:one=\n"
        "  two=  \n"
        "three\n"
        " folded\n"
        "URL:http://x.org/?a=\n"
        "X-NEXT:1\n"
        "PHOTO;ENCODING=BASE64:QUJD=\n"
        " RA==\n");
    for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
    EXPECT_EQ(lines, (TStringArray{"NOTE;ENCODING=QUOTED-PRINTABLE:one  twothreefolded", "URL:http://x.org/?a=",
                                   "X-NEXT:1", "PHOTO;ENCODING=BASE64:QUJD=RA=="}));

    // A stray "=" at the end of the last value does not swallow the end of the card.
    ScratchDir dir;
    TTableData table = ReadVcfTable(dir.Write(
        "in.vcf", "BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:Anna=\nEND:VCARD\n"
        "BEGIN:VCARD\nFN:Boris\nEND:VCARD\n"));
    // Asserted, not expected, since the lines below index the rows directly.
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Rows[0][0], "Anna=");
    EXPECT_EQ(table.Rows[1][0], "Boris");
}

}  // namespace
