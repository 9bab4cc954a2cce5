// Every workbook under tests/fixtures/sheets/ that has a sibling "<file>.preview" is read through
// LoadPreviewData and compared with that file, which holds exactly what `tessaro-convert --preview`
// prints for it (the same file also drives an end-to-end test of the converter). One table of
// real-world files: adding a case is adding a workbook and its expected preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/convert.h"
#include "tests/core/test_util.h"

namespace {

namespace fs = std::filesystem;

std::string Escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c; break;
        }
    }
    return out;
}

void PrintLine(std::ostringstream& out, const char* tag, const TStringArray& values) {
    out << tag;
    for (const std::string& value : values) out << '\t' << Escaped(value);
    out << '\n';
}

std::vector<fs::path> PreviewFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(TESSARO_FIXTURES) / "sheets"))
        if (entry.path().extension() == ".preview") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class SheetFixture : public ::testing::TestWithParam<fs::path> {};

TEST_P(SheetFixture, PreviewShowsTheExpectedCells) {
    const fs::path expected = GetParam();
    const fs::path input = fs::path(expected).replace_extension();
    ASSERT_TRUE(fs::exists(input)) << input;
    std::ostringstream got;
    TConvertOptions options;
    const TTableData preview = LoadPreviewData(input.string(), options, 8);
    PrintLine(got, "sheets", preview.SheetNames);
    PrintLine(got, "headers", preview.Headers);
    for (const TStringArray& row : preview.Rows) PrintLine(got, "row", row);
    EXPECT_EQ(ReadAll(expected.string()), got.str()) << input.filename();
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetFixture, ::testing::ValuesIn(PreviewFiles()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SheetFixture);

}  // namespace
