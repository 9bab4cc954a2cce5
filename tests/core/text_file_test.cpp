#include "core/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/output_file.h"
#include "tests/core/test_util.h"
#include "workbook/errors.h"

using Lines = std::vector<std::string_view>;

TEST(TextFile, SplitsAtEveryKindOfLineBreak) {
    EXPECT_EQ(SplitTextLines(""), Lines{});
    EXPECT_EQ(SplitTextLines("a"), Lines{"a"});
    EXPECT_EQ(SplitTextLines("a\n"), Lines{"a"});
    EXPECT_EQ(SplitTextLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitTextLines("\n\r\n"), (Lines{"", ""}));
    EXPECT_EQ(SplitTextLines("a\n\rb"), (Lines{"a", "", "b"}));
}

TEST(TextFile, ByteOrderMarkDecidesTheEncoding) {
    // "Я" in each form; the mark always wins over the chosen encoding.
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF\xD0\xAF", "cp1251"), "\xD0\xAF");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFE\x2F\x04", 4), "cp1251"), "\xD0\xAF");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFE\xFF\x04\x2F", 4), "utf8"), "\xD0\xAF");
}

TEST(TextFile, EncodingWithoutByteOrderMark) {
    const std::string cp1251 = "\xDF\xED";         // "Ян" in Windows-1251
    const std::string utf8 = "\xD0\xAF\xD0\xBD";   // "Ян" in UTF-8
    EXPECT_EQ(DecodeTextBytes(cp1251, "cp1251"), utf8);
    EXPECT_EQ(DecodeTextBytes(cp1251, "auto"), utf8);
    EXPECT_EQ(DecodeTextBytes(utf8, "auto"), utf8);
    EXPECT_EQ(DecodeTextBytes(cp1251, "utf8"), cp1251);  // taken as it stands
    EXPECT_EQ(DecodeTextBytes(utf8, "cp1251"), "РЇРЅ");  // mojibake, as asked
}

TEST(TextFile, WritesUtf8WithLfAfterEveryLine) {
    ScratchDir dir;
    std::string path = dir.File("out.txt");
    WriteTextFile(path, {"Имя", "", "b"});
    EXPECT_EQ(ReadAll(path), "Имя\n\nb\n");
    EXPECT_EQ(ReadTextFileLines(path), (TStringArray{"Имя", "", "b"}));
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
