// The window program: one main window and the event loop.
#include <QApplication>

#include "app/allocator.h"
#include "ui/mainform.h"

TMainForm* MainAppForm = nullptr;

int main(int argc, char** argv)
{
    ConfigureAllocator();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaro Offline"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaro Offline"));
    TMainForm form;
    MainAppForm = &form;
    form.show();
    const int result = QApplication::exec();
    MainAppForm = nullptr;
    return result;
}
