// The window program's command line: the file a file manager's "Open with" passes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "app/window_command_line.h"

TEST(WindowCommandLine, NamedFileIsOpenedByItsAbsolutePath) {
    int argc = 1;
    char name[] = "tessaro-offline";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    EXPECT_EQ(WindowInputFromCommandLine({"tessaro-offline"}), QString()) << "no file: an empty window";
    EXPECT_EQ(WindowInputFromCommandLine({"tessaro-offline", "/home/u/Контакты.xlsx"}),
              QString("/home/u/Контакты.xlsx"));
    EXPECT_EQ(WindowInputFromCommandLine({"tessaro-offline", "list.csv"}), QDir::current().absoluteFilePath("list.csv"))
        << "a relative name is taken from the folder the program was started in";
    EXPECT_EQ(WindowInputFromCommandLine({"tessaro-offline", "--", "-dash.vcf"}),
              QDir::current().absoluteFilePath("-dash.vcf"));
}
