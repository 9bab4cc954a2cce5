#include "base/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/output_file.h"
#include "tests/scratch_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
    int error = 0;
    const TFileHandle file = OpenForReading(path, error);
    if (file == kNoFile) return "<" + ErrorText(error) + ">";
    std::string bytes;
    char buffer[7];
    for (int64_t got; (got = FileRead(file, buffer, sizeof buffer, error)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    CloseFile(file);
    return bytes;
}

void WriteNew(const std::string& path, const std::string& bytes) {
    int error = 0;
    const TFileHandle file = CreateNewFile(path, error);
    ASSERT_NE(file, kNoFile) << path << ": " << ErrorText(error);
    ASSERT_TRUE(FileWrite(file, bytes.data(), bytes.size(), error));
    ASSERT_EQ(CloseFileChecked(file), 0);
}

}  // namespace

// Names with Cyrillic letters and spaces go through every call that takes a path.
TEST(Platform, PathsWithAnyLettersWork) {
    ScratchDir dir;
    const std::string folder = dir.File("Папка контактов");
    std::string temp = dir.File(".Папка контактов.tmp-XXXXXX");
    int error = 0;
    ASSERT_TRUE(CreateTemporaryFolder(temp, error)) << ErrorText(error);
    EXPECT_TRUE(IsEmptyFolder(temp));
    const std::string card = temp + "/Иван Петров.vcf";
    WriteNew(card, "BEGIN:VCARD\n");
    EXPECT_FALSE(IsEmptyFolder(temp));
    EXPECT_EQ(CreateNewFile(card, error), kNoFile);  // a file that exists is not created again
    EXPECT_EQ(error, EEXIST);
    ASSERT_EQ(ReplacePath(temp, folder), 0);
    EXPECT_EQ(ReadAll(folder + "/Иван Петров.vcf"), "BEGIN:VCARD\n");
    const TPathStatus status = StatusOfPath(folder + "/Иван Петров.vcf");
    EXPECT_TRUE(status.Exists && status.Regular && !status.Directory);
    EXPECT_EQ(status.Size, 12u);
    EXPECT_TRUE(StatusOfPath(folder).Directory);
    EXPECT_TRUE(IsSameFile(folder + "/Иван Петров.vcf", dir.File("Папка контактов/../Папка контактов/Иван Петров.vcf")));
    EXPECT_FALSE(IsSameFile(folder + "/Иван Петров.vcf", folder));
    EXPECT_EQ(ReadAll(dir.File("нет такого.csv")), "<" + ErrorText(ENOENT) + ">");
    EXPECT_FALSE(StatusOfPath(dir.File("нет такого.csv")).Exists);
}

// The replacement of an output: an existing file and an empty folder give way, a folder with
// something in it does not; the temporary names never repeat.
TEST(Platform, ReplacePathTakesTheTargetsPlace) {
    ScratchDir dir;
    const std::string target = dir.File("Итог.csv");
    WriteNew(target, "old");
    std::string first = TemporaryNameBeside(target);
    std::string second = first;
    int error = 0;
    const TFileHandle a = CreateTemporaryFile(first, error);
    const TFileHandle b = CreateTemporaryFile(second, error);
    ASSERT_NE(a, kNoFile);
    ASSERT_NE(b, kNoFile);
    EXPECT_NE(first, second);
    ASSERT_TRUE(FileWrite(a, "new", 3, error));
    ASSERT_EQ(CloseFileChecked(a), 0);
    CloseFile(b);
    RemoveFile(second);
    ASSERT_EQ(ReplacePath(first, target), 0);
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(dir.EntryCount(), 1u);

    std::string empty = dir.File("пусто-XXXXXX"), full = dir.File("полно-XXXXXX");
    ASSERT_TRUE(CreateTemporaryFolder(empty, error));
    ASSERT_TRUE(CreateTemporaryFolder(full, error));
    WriteNew(full + "/a.vcf", "a");
    std::string moved = dir.File("папка-XXXXXX");
    ASSERT_TRUE(CreateTemporaryFolder(moved, error));
    EXPECT_EQ(ReplacePath(moved, empty), 0);
    EXPECT_NE(ReplacePath(empty, full), 0);
    EXPECT_EQ(ReadAll(full + "/a.vcf"), "a");
}

// A read at an offset leaves the position of the sequential reads where it was.
TEST(Platform, ReadAtLeavesThePositionAlone) {
    ScratchDir dir;
    const std::string path = dir.Write("числа.txt", "0123456789");
    int error = 0;
    const TFileHandle file = OpenForReading(path, error);
    ASSERT_NE(file, kNoFile);
    char bytes[4] = {};
    ASSERT_EQ(FileRead(file, bytes, 2, error), 2);
    EXPECT_EQ(std::string(bytes, 2), "01");
    ASSERT_EQ(FileReadAt(file, bytes, 4, 6), 4);
    EXPECT_EQ(std::string(bytes, 4), "6789");
    EXPECT_EQ(FileReadAt(file, bytes, 4, 10), 0);  // at the end
    ASSERT_EQ(FileRead(file, bytes, 3, error), 3);
    EXPECT_EQ(std::string(bytes, 3), "234");
    ASSERT_TRUE(FileRewind(file, error));
    ASSERT_EQ(FileRead(file, bytes, 1, error), 1);
    EXPECT_EQ(bytes[0], '0');
    TPathStatus status;
    ASSERT_TRUE(StatusOfFile(file, status, error));
    EXPECT_EQ(status.Size, 10u);
    const void* map = MapForReading(file, 10);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(map), 10), "0123456789");
    GiveBackPages(map, 10);
    EXPECT_EQ(std::string(static_cast<const char*>(map), 10), "0123456789");  // read again from the file
    Unmap(map, 10);
    CloseFile(file);
}

TEST(Platform, FolderOfAPath) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"Итог.csv", "."}, {"/Итог.csv", "/"}, {"a/b/Итог.csv", "a/b"}, {"a/Итог.csv", "a"},
#if defined(_WIN32)
        {"C:\\Users\\Иван\\Итог.csv", "C:\\Users\\Иван"}, {"C:\\Users/Иван\\Итог.csv", "C:\\Users/Иван"},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
    EXPECT_EQ(TemporaryNameBeside("a/Итог.csv"), "a/.Итог.csv.tmp-XXXXXX");
    EXPECT_EQ(TemporaryNameBeside("Итог.csv"), "./.Итог.csv.tmp-XXXXXX");
}
