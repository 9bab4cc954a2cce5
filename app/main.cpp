// The window program: one main window and the event loop.
#include <QApplication>
#include <QLocale>
#include <QTimer>

#include "app/allocator.h"
#include "app/window_command_line.h"
#include "ui/mainform.h"
#include "ui/qt_translations.h"

TMainForm* MainAppForm = nullptr;

int main(int argc, char** argv)
{
    ConfigureAllocator();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaro Offline"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaro Offline"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tessaro-offline"));
    // Qt's own texts (file dialogs, standard buttons) in the user's language, where Qt has them.
    InstallQtTranslations(QLocale::system());
    const QString input = WindowInputFromCommandLine(QApplication::arguments());
    TMainForm form;
    MainAppForm = &form;
    form.show();
    // A file (or a folder of them) named on the command line is opened once the window is up, as if
    // dropped on it.
    if (!input.isEmpty())
        QTimer::singleShot(0, &form, [&form, input] { form.OpenInputFiles({input}); });
    const int result = QApplication::exec();
    MainAppForm = nullptr;
    return result;
}
