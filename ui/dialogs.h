#pragma once
// The modal interactions of the main window - message boxes, file dialogs and opening the web site -
// behind one small interface, so that the window can be driven without a person in front of it.
#include <QString>
#include <QStringList>
#include <memory>

class QFileDialog;
class QMessageBox;
class QUrl;
class QWidget;

enum TMessageKind { mkWarning, mkError, mkInformation, mkConfirmation };
enum TMessageButtons { mbOk, mbYesNo };

class TWindowDialogs {
public:
    virtual ~TWindowDialogs() = default;

    // Shows a modal message; true when OK or Yes was pressed.
    virtual bool ShowMessage(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                             TMessageButtons buttons) = 0;

    // Shows a modal message with the given buttons, the last one the default; the position of the
    // button pressed, or -1 when the message was closed without one.
    virtual int ShowChoice(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                           const QStringList& buttons) = 0;

    // Runs a prepared open or save dialog modally; the chosen full path, or an empty string when the
    // dialog was cancelled.
    virtual QString RunFileDialog(QFileDialog& dialog) = 0;
    // The same for a dialog that lets several files be chosen: every chosen path (none when cancelled).
    virtual QStringList RunFilesDialog(QFileDialog& dialog);

    // Opens a web address in the default browser; false when that failed.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The real dialogs of the desktop.
class TDesktopDialogs final : public TWindowDialogs {
public:
    bool ShowMessage(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                     TMessageButtons buttons) override;
    int ShowChoice(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                   const QStringList& buttons) override;
    QString RunFileDialog(QFileDialog& dialog) override;
    QStringList RunFilesDialog(QFileDialog& dialog) override;
    bool OpenUrl(const QUrl& url) override;
};

// The message box the desktop dialogs show (also used to render it for inspection).
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, TMessageKind kind, const QString& title,
                                              const QString& text, TMessageButtons buttons);
// The same with buttons of the given captions, the last one the default.
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, TMessageKind kind, const QString& title,
                                              const QString& text, const QStringList& buttons);

// Turns a filter written as "description|patterns|description|patterns..." (patterns separated by ';')
// into the name filters of a file dialog: "description (pattern pattern)".
QStringList NameFiltersFromPipeList(const QString& filter);
