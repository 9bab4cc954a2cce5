#pragma once
// The window program's command line: `tessaro-offline [FILE]`, plus --help and --version (which
// print and end the program). A file manager's "Open with" passes the file this way.
#include <QString>
#include <QStringList>

// The input file named on the command line, as an absolute path; empty when none is named.
QString WindowInputFromCommandLine(const QStringList& arguments);
