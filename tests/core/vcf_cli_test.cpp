// tessaro-convert on vCard input, run as a separate process from the build tree.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_util.h"

namespace {

const std::string kFixtures = std::string(TESSARO_FIXTURES) + "/vcf/";

// The converter sits in app/ of the same build tree as this test program (tests/core/).
std::string ConverterPath() {
    // /proc/self/exe gives the running test binary's own path, so the lookup does not depend on
    // the working directory. The three parent_path() calls then drop the file name, core and tests
    // in turn.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path().parent_path() / "app" / "tessaro-convert").string();
}

// The shell parses args as it stands, so callers put their own quotes round each path. Both output
// streams land in dir under fixed names, and the next run with the same dir overwrites them.
int RunConverter(const std::string& args, const ScratchDir& dir) {
    std::string command = "'" + ConverterPath() + "' " + args + " >'" + dir.File("stdout.txt") + "' 2>'" +
                          dir.File("stderr.txt") + "'";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. The -1 marks a run that did not exit
    // normally and cannot be mistaken for a real code, which is 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class VcfCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(ConverterPath())) GTEST_SKIP() << "tessaro-convert is not built";
    }
};

TEST_F(VcfCli, ConvertsVcfToCsv) {
    ScratchDir dir;
    std::string out = dir.File("contacts.csv");
    ASSERT_EQ(RunConverter("'" + kFixtures + "outlook_label.vcf' '" + out + "'", dir), 0) << ReadAll(dir.File("stderr.txt"));
    EXPECT_EQ(ReadAll(out),
              "FN;N;EMAIL;ORG;LABEL\n"
              "John Smith;\"Smith;John\";john@example.com;Acme Corp.;\"100 Main Street\nSpringfield, IL 62701\nUSA\"\n");
    std::string out2 = dir.File("contacts.dat");
    ASSERT_EQ(RunConverter("--vcf-output csv '" + kFixtures + "outlook_label.vcf' '" + out2 + "'", dir), 0);
    EXPECT_EQ(ReadAll(out2), ReadAll(out));
}

TEST_F(VcfCli, NoCompleteCardExitsWithTheMessage) {
    ScratchDir dir;
    // There is no END:VCARD, so even the filled-in FN gives no row. The message must be all there
    // is on stderr.
    std::string in = dir.Write("broken.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Never ends\n");
    std::string out = dir.File("out.csv");
    EXPECT_EQ(RunConverter("'" + in + "' '" + out + "'", dir), 1);
    EXPECT_EQ(ReadAll(dir.File("stderr.txt")), "В VCF не найдено контактов\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
