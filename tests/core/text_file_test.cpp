#include "core/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/output_file.h"
#include "core/vcard_in/vcf_lines.h"
#include "tests/core/test_util.h"
#include "base/charset.h"
#include "base/errors.h"

using Lines = std::vector<std::string_view>;

namespace {
Lines PhysicalLines(std::string_view text) {
    Lines lines;
    TTextLineCursor cursor(text);
    for (std::string_view line; cursor.Next(line);) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(TextFile, SplitsAtEveryKindOfLineBreak) {
    EXPECT_EQ(PhysicalLines(""), Lines{});
    EXPECT_EQ(PhysicalLines("a"), Lines{"a"});
    EXPECT_EQ(PhysicalLines("a\n"), Lines{"a"});
    EXPECT_EQ(PhysicalLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(PhysicalLines("\n\r\n"), (Lines{"", ""}));
    EXPECT_EQ(PhysicalLines("a\n\rb"), (Lines{"a", "", "b"}));
    // Breaks are found 64 bytes at a time: a CR LF split between two blocks is still one break.
    const std::string a(63, 'a'), b(70, 'b');
    EXPECT_EQ(PhysicalLines(a + "\r\n" + b + "\rc"), (Lines{a, b, "c"}));
}

TEST(TextFile, ByteOrderMarkDecidesTheEncoding) {
    // "Я" in each form; the mark always wins over the chosen encoding.
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF\xD0\xAF", TTextEncoding::Cp1251), "\xD0\xAF");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFE\x2F\x04", 4), TTextEncoding::Cp1251), "\xD0\xAF");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFE\xFF\x04\x2F", 4), TTextEncoding::Utf8), "\xD0\xAF");
}

TEST(TextFile, EncodingWithoutByteOrderMark) {
    const std::string cp1251 = "\xDF\xED";         // "Ян" in Windows-1251
    const std::string utf8 = "\xD0\xAF\xD0\xBD";   // "Ян" in UTF-8
    EXPECT_EQ(DecodeTextBytes(cp1251, TTextEncoding::Cp1251), utf8);
    EXPECT_EQ(DecodeTextBytes(cp1251, TTextEncoding::Auto), utf8);
    EXPECT_EQ(DecodeTextBytes(utf8, TTextEncoding::Auto), utf8);
    EXPECT_EQ(DecodeTextBytes(cp1251, TTextEncoding::Utf8),
              "\uFFFD\uFFFD");  // taken as UTF-8, ill-formed bytes replaced
    EXPECT_EQ(DecodeTextBytes(utf8, TTextEncoding::Utf8), utf8);
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF\xDF\xED", TTextEncoding::Auto),
              "\uFFFD\uFFFD");                                        // the mark decides
    EXPECT_EQ(DecodeTextBytes(utf8, TTextEncoding::Cp1251), "РЇРЅ");  // mojibake, as asked
}

// "auto" tells each line by its own bytes, so lines of either encoding in one file all come out.
TEST(TextFile, AutoDecidesLineByLine) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"Имя;Тел\r\n\xC0\xED\xED\xE0;1\r\nБорис;2", "Имя;Тел\r\nАнна;1\r\nБорис;2"},
        {"\xDF\r\xDF\n\nЯ\n\xDF", "Я\rЯ\n\nЯ\nЯ"},                 // every kind of break, no break at the end
        {"Я\xD0\nЯ", "РЇР\nЯ"},                                      // a cut character: the line is Windows-1251
        {"a\xD0\nb", "aР\nb"},                                        // ... the break ends the line, not the character
        {"\x98\n", "\uFFFD\n"},                                       // a byte Windows-1251 does not define
        {std::string(70000, 'a') + "\xC0", std::string(70000, 'a') + "А"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeTextBytes(c.bytes, TTextEncoding::Auto), c.text)
            << testing::PrintToString(c.bytes.substr(0, 40));
        std::string appended = "x";
        AppendAutoDecodedLines(appended, c.bytes);
        EXPECT_EQ(appended, "x" + c.text);
    }
}

TEST(TextFile, MissingFileRaises) {
    ScratchDir dir;
    EXPECT_THROW(ReadFileBytes(dir.File("absent.csv")), Exception);
}

TEST(OutputFile, ReplacesTargetAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    std::string path = dir.Write("out.vcf", "old");
    chmod(path.c_str(), 0640);
    WriteFileAtomically(path, "new contents");
    EXPECT_EQ(ReadAll(path), "new contents");
    EXPECT_EQ(dir.EntryCount(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // an existing file keeps its permissions
}

TEST(OutputFile, FailedWriteLeavesTargetUntouched) {
    ScratchDir dir;
    // The target is a folder: nothing may be written and no temporary file may stay behind.
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_THROW(WriteFileAtomically(dir.File("folder"), "x"), Exception);
    EXPECT_EQ(dir.EntryCount(), 1u);
    // A folder that does not exist.
    EXPECT_THROW(WriteFileAtomically(dir.File("missing/out.vcf"), "x"), Exception);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

namespace {
// Plain bytewise reference for well-formed UTF-8.
bool ReferenceUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}
}  // namespace

// The "auto" encoding rests on the UTF-8 check, which takes sixteen bytes at a time: compare it
// with a bytewise check around block boundaries.
TEST(TextFile, Utf8CheckAgreesWithBytewiseCheck) {
    const std::string pieces[] = {"a", "Я", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xD0", "\xAF", "\xC0\xAF",
                                  "\xED\xA0\x80", "\xFF", "\xE0\x80\x80", "\xF4\x90\x80\x80"};
    uint64_t state = 12345;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int count = 1 + static_cast<int>(state % 40);
        for (int k = 0; k < count; ++k) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            size_t pick = (state >> 33) % 100;
            text += pick < 60 ? pieces[0] : pick < 90 ? pieces[1] : pieces[2 + pick % 9];
        }
        ASSERT_EQ(IsValidUtf8(text), ReferenceUtf8(text)) << round;
    }
}
