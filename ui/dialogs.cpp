#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, TMessageKind kind, const QString& title,
                                              const QString& text, TMessageButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case mkWarning: icon = QMessageBox::Warning; break;
    case mkError: icon = QMessageBox::Critical; break;
    case mkInformation: icon = QMessageBox::Information; break;
    case mkConfirmation: icon = QMessageBox::Question; break;
    }
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::NoButton, parent);
    if (buttons == mbYesNo) {
        box->addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        box->setDefaultButton(box->addButton(QStringLiteral("Нет"), QMessageBox::NoRole));
    } else {
        box->setDefaultButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    }
    return box;
}

bool TDesktopDialogs::ShowMessage(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                                  TMessageButtons buttons)
{
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(parent, kind, title, text, buttons);
    box->exec();
    const QAbstractButton* pressed = box->clickedButton();
    if (!pressed)
        return false;
    const QMessageBox::ButtonRole role = box->buttonRole(const_cast<QAbstractButton*>(pressed));
    return role == QMessageBox::YesRole || role == QMessageBox::AcceptRole;
}

QString TDesktopDialogs::RunFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool TDesktopDialogs::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QStringList NameFiltersFromPipeList(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}
