#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QSpacerItem>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

std::unique_ptr<QMessageBox> CreateBareMessageBox(QWidget* parent, TMessageKind kind, const QString& title,
                                                  const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case mkWarning: icon = QMessageBox::Warning; break;
    case mkError: icon = QMessageBox::Critical; break;
    case mkInformation: icon = QMessageBox::Information; break;
    case mkConfirmation: icon = QMessageBox::Question; break;
    }
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), QMessageBox::NoButton, parent);
    // Messages are shown as they are (an error message may hold '<'), and lines break only where the
    // text breaks them.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // The message box narrows long texts by wrapping them; a spacer as wide as the longest line keeps
    // the lines as written (the box still wraps on screens too small for them).
    int longest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, box->fontMetrics().horizontalAdvance(line));
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(longest + 90, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, TMessageKind kind, const QString& title,
                                              const QString& text, TMessageButtons buttons)
{
    auto box = CreateBareMessageBox(parent, kind, title, text);
    if (buttons == mbYesNo) {
        box->addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        box->setDefaultButton(box->addButton(QStringLiteral("Нет"), QMessageBox::NoRole));
    } else {
        box->setDefaultButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    }
    return box;
}

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, TMessageKind kind, const QString& title,
                                              const QString& text, const QStringList& buttons)
{
    auto box = CreateBareMessageBox(parent, kind, title, text);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QPushButton* button = box->addButton(buttons[i], QMessageBox::AcceptRole);
        button->setProperty("choice", static_cast<int>(i));
        if (i + 1 == buttons.size())
            box->setDefaultButton(button);
    }
    return box;
}

bool TDesktopDialogs::ShowMessage(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                                  TMessageButtons buttons)
{
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(parent, kind, title, text, buttons);
    box->exec();
    QAbstractButton* pressed = box->clickedButton();
    if (!pressed)
        return false;   // closed with Escape or the title bar: neither OK nor Yes
    const QMessageBox::ButtonRole role = box->buttonRole(pressed);
    return role == QMessageBox::YesRole || role == QMessageBox::AcceptRole;
}

int TDesktopDialogs::ShowChoice(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                                const QStringList& buttons)
{
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(parent, kind, title, text, buttons);
    box->exec();
    const QAbstractButton* pressed = box->clickedButton();
    return pressed ? pressed->property("choice").toInt() : -1;
}

QString TDesktopDialogs::RunFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QStringList TWindowDialogs::RunFilesDialog(QFileDialog& dialog)
{
    const QString path = RunFileDialog(dialog);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QStringList TDesktopDialogs::RunFilesDialog(QFileDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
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
