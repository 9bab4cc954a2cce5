#include "app/window_command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

QString WindowInputFromCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts contact lists between spreadsheets (CSV, XLS, XLSX) and vCard files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to open, as if chosen in the window."),
                                 QStringLiteral("[FILE]"));
    parser.process(arguments);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return QString();
    return QFileInfo(files.first()).absoluteFilePath();
}
