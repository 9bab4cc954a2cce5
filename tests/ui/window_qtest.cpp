// The main window driven headless through its workflow, with the modal dialogs replaced by a script.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QTimer>
#include <QTranslator>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <vector>

#include "core/convert.h"
#include "ui/dialogs.h"
#include "ui/job_runner.h"
#include "ui/mainform.h"
#include "ui/qt_translations.h"
#include "contacts/proposal.h"

namespace {

QString Fixture(const char* name)
{
    return QStringLiteral(TESSARO_FIXTURES "/ui/") + QLatin1String(name);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A named pipe that a thread fills with vCards until it is destroyed: a job reading it runs until it
// is cancelled. The cards come a piece at a time, so the reader's memory grows slowly.
class TEndlessVcf {
public:
    explicit TEndlessVcf(const QString& path) : FPath(QFile::encodeName(path).toStdString())
    {
        std::signal(SIGPIPE, SIG_IGN);  // the reader goes away first
        ::unlink(FPath.c_str());
        if (::mkfifo(FPath.c_str(), 0600) != 0) {
            FFinished = true;
            return;
        }
        FThread = std::thread([this] {
            struct TDone {
                std::atomic<bool>& Flag;
                ~TDone() { Flag = true; }
            } done{FFinished};
            const int fd = ::open(FPath.c_str(), O_WRONLY);  // waits for the reader
            if (fd < 0)
                return;
            std::string cards;
            for (int i = 0; i < 1000; ++i)
                cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) + "\r\nTEL:+7900000" +
                         std::to_string(1000 + i) + "\r\nEND:VCARD\r\n";
            while (!FStop && ::write(fd, cards.data(), cards.size()) > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(fd);
        });
    }
    ~TEndlessVcf()
    {
        FStop = true;
        // A writer waiting for its reader, or blocked on a full pipe, is let go by a reader that
        // empties the pipe until the writer has gone.
        const int drain = ::open(FPath.c_str(), O_RDONLY | O_NONBLOCK);
        while (!FFinished) {
            char buffer[65536];
            while (drain >= 0 && ::read(drain, buffer, sizeof buffer) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (FThread.joinable())
            FThread.join();
        if (drain >= 0)
            ::close(drain);
        ::unlink(FPath.c_str());
    }

private:
    std::string FPath;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

// Answers every modal interaction from a script and records what was asked.
class TScriptedDialogs final : public TWindowDialogs {
public:
    struct TMessage {
        TMessageKind Kind;
        QString Title;
        QString Text;
        TMessageButtons Buttons;
        QStringList Choices;   // the buttons of a choice (ShowChoice); empty for ShowMessage
    };
    struct TFileRequest {
        QString Title;
        QStringList Filters;
        QString ProposedName;
        QString Folder;   // the folder the dialog opens in
        bool Save;
        QString DefaultSuffix;
    };

    std::vector<TMessage> Messages;
    std::vector<TFileRequest> FileRequests;
    std::deque<QString> FileAnswers;   // an empty answer cancels the dialog
    std::vector<QUrl> OpenedUrls;
    bool AnswerYes = true;
    bool OpenUrlSucceeds = true;
    int ChoiceAnswer = -1;   // the button pressed in a choice; -1 closes it
    std::function<void(QWidget*, const TMessage&)> OnMessage;

    bool ShowMessage(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                     TMessageButtons buttons) override
    {
        Messages.push_back({kind, title, text, buttons, {}});
        if (OnMessage)
            OnMessage(parent, Messages.back());
        return buttons == mbOk || AnswerYes;
    }

    int ShowChoice(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                   const QStringList& buttons) override
    {
        Messages.push_back({kind, title, text, mbOk, buttons});
        if (OnMessage)
            OnMessage(parent, Messages.back());
        return ChoiceAnswer;
    }

    QString RunFileDialog(QFileDialog& dialog) override
    {
        const QStringList selected = dialog.selectedFiles();
        FileRequests.push_back({dialog.windowTitle(), dialog.nameFilters(),
                                selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName(),
                                dialog.directory().absolutePath(), dialog.acceptMode() == QFileDialog::AcceptSave,
                                dialog.defaultSuffix()});
        if (FileAnswers.empty())
            return {};
        QString answer = FileAnswers.front();
        FileAnswers.pop_front();
        return answer;
    }

    // Several files are answered as one answer of lines.
    QStringList RunFilesDialog(QFileDialog& dialog) override
    {
        return RunFileDialog(dialog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool OpenUrl(const QUrl& url) override
    {
        OpenedUrls.push_back(url);
        return OpenUrlSucceeds;
    }
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> Form;
    TScriptedDialogs* Dialogs = nullptr;
    std::unique_ptr<QTemporaryDir> Temp;
    std::unique_ptr<QTemporaryDir> SettingsDir;

    template <class T>
    T* Find(const char* name)
    {
        T* widget = Form->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("control %s not found", name);
        return widget;
    }
    QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
    QTableWidget* Grid(const char* name) { return Find<QTableWidget>(name); }

    void Click(const char* buttonName)
    {
        QPushButton* button = Find<QPushButton>(buttonName);
        if (button->isEnabled() && button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            emit button->clicked(false);   // a handler reached while the button is unavailable
    }
    // The user picks an item from the drop-down list.
    void Pick(const char* comboName, int index)
    {
        QComboBox* combo = Combo(comboName);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void ChooseFile(const QString& path)
    {
        Dialogs->FileAnswers.push_back(path);
        Click("BtnChooseFile");
    }
    QString Cell(const char* gridName, int row, int column)
    {
        const QTableWidgetItem* item = Grid(gridName)->item(row, column);
        return item ? item->text() : QString();
    }
    // A Pro row as the mapping reads it: "1" or "0" for its check box, then the cells' texts.
    QStringList ProRow(int row)
    {
        const bool on = Grid("GridProMap")->item(row, 0)->checkState() == Qt::Checked;
        return {on ? "1" : "0", Cell("GridProMap", row, 1), Cell("GridProMap", row, 2), Cell("GridProMap", row, 3)};
    }
    void SetProCell(int row, int column, const QString& text)
    {
        Grid("GridProMap")->item(row, column)->setText(text);
    }
    void SetProEnabled(int row, bool on)
    {
        Grid("GridProMap")->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The drop-down list of the grid's open cell editor, opened with F2 unless open already.
    QComboBox* OpenPicker(QTableWidget* grid, bool open = true)
    {
        if (open)
            QTest::keyClick(grid->viewport(), Qt::Key_F2);
        for (QComboBox* combo : grid->findChildren<QComboBox*>())
            if (combo->isVisible())
                return combo;
        qFatal("no cell editor is open");
    }
    // Resizes the window and waits for its content to be laid out at the new size.
    void ResizeForm(const QSize& size)
    {
        Form->resize(size);
        QTRY_COMPARE(Form->size(), size);
        const auto* scroll = Find<QAbstractScrollArea>("ClientScroll");
        QWidget* client = Find<QWidget>("Client");
        QTRY_COMPARE(client->height(), std::max(scroll->viewport()->height(), client->minimumSizeHint().height()));
    }
    // A caption as shown, without its mnemonic's marker.
    static QString Caption(const QAbstractButton* button) { return QString(button->text()).remove(QLatin1Char('&')); }
    // The status after a successful conversion of so many contacts.
    static QString DoneStatus(int contacts) { return QStringLiteral("Готово: %1 контактов").arg(contacts); }
    QString HeaderText(const char* gridName, int column)
    {
        const QTableWidgetItem* item = Grid(gridName)->horizontalHeaderItem(column);
        return item ? item->text() : QString();
    }
    bool Shown(const char* name) { return Find<QWidget>(name)->isVisibleTo(Form.get()); }
    QString TempPath(const char* name) { return Temp->filePath(QLatin1String(name)); }
    // The user converts, choosing `name` in the temporary folder as the output; its path.
    QString ConvertTo(const char* name)
    {
        const QString output = TempPath(name);
        Dialogs->FileAnswers.push_back(output);
        Click("BtnConvert");
        return output;
    }
    // A small file of the given text in the temporary folder (folders on the way made); its path.
    QString WriteTemp(const QString& name, const QByteArray& text)
    {
        const QString path = Temp->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The user drags the files onto the window and drops them there; whether the window took them.
    bool DropFiles(const QStringList& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(400, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(400, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &drop);
        return true;
    }
    void Check(const char* name, bool on)
    {
        QCheckBox* check = Find<QCheckBox>(name);
        if (check->isChecked() != on)
            check->click();
    }
    QString CopyToTemp(const char* fixture, const char* name)
    {
        const QString target = TempPath(name);
        QFile::remove(target);
        QFile::copy(Fixture(fixture), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    const TScriptedDialogs::TMessage& LastMessage()
    {
        if (Dialogs->Messages.empty())
            qFatal("no message was shown");
        return Dialogs->Messages.back();
    }

private slots:
    void initTestCase()
    {
        // Remembered choices go to a folder of the test's own, empty at every start.
        SettingsDir = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsDir->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, SettingsDir->path());
    }

    void init()
    {
        QSettings(QStringLiteral("Tessaro"), QStringLiteral("Tessaro Offline")).clear();
        Temp = std::make_unique<QTemporaryDir>();
        auto dialogs = std::make_unique<TScriptedDialogs>();
        Dialogs = dialogs.get();
        Form = std::make_unique<TMainForm>(std::move(dialogs));
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }

    void cleanup()
    {
        Form.reset();
        Dialogs = nullptr;
        Temp.reset();
    }

    void constructionGivesTheNoFileState()
    {
        QCOMPARE(Form->windowTitle(), QStringLiteral("Tessaro Offline"));
        // Small enough for a laptop with a taskbar: about 800 x 600, as wide as the content needs.
        QVERIFY2(Form->minimumWidth() >= 800 && Form->minimumWidth() <= 860, qPrintable(QString::number(Form->minimumWidth())));
        QCOMPARE(Form->minimumHeight(), 600);
        QCOMPARE(Form->StatusText(), QStringLiteral("Файл не выбран"));
        QCOMPARE(Find<QPushButton>("BtnSite")->text(), QStringLiteral("Открыть ") + TMainForm::WebsiteHost());
        QVERIFY(!TMainForm::WebsiteHost().contains(QLatin1Char('/')));
        QCOMPARE(Find<QLabel>("LabelFooter")->text(),
                 QStringLiteral("Tessaro Offline · Офлайн-конвертер CSV / Excel / VCF · ") + TMainForm::WebsiteHost());

        QVERIFY(!Find<QGroupBox>("GroupParams")->isEnabled());
        for (const char* name : {"LabelDelimiter", "ComboDelimiter", "LabelEncoding", "ComboEncoding", "LabelSheet",
                                 "ComboSheet", "LabelVcfOutput", "ComboVcfOutput", "CheckHeader", "PageMapping",
                                 "GroupPreview"})
            QVERIFY2(!Shown(name), name);
        QVERIFY(!Find<QPushButton>("BtnConvert")->isEnabled());
        QVERIFY(!Find<QPushButton>("BtnClear")->isEnabled());

        QCOMPARE(Grid("GridPreview")->columnCount(), 3);
        QCOMPARE(Grid("GridPreview")->rowCount(), 1);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(HeaderText("GridPreview", c), QStringLiteral("Колонка %1").arg(c + 1));
        QCOMPARE(Grid("GridProMap")->rowCount(), 1);
        QCOMPARE(ProRow(0), (QStringList{"1", "", "", ""}));
        QCOMPARE(HeaderText("GridProMap", 2), QStringLiteral("Свойство VCF"));
        QVERIFY(Grid("GridProMap")->columnWidth(1) >= 240);
        for (const char* name : {"ComboMapFN", "ComboMapTel", "ComboMapEmail", "ComboMapCategories", "ComboMapOrg"})
            QCOMPARE(Combo(name)->count(), 0);
        QCOMPARE(Combo("ComboDelimiter")->currentText(), QStringLiteral("Авто"));
        QVERIFY(Find<QCheckBox>("CheckHeader")->isChecked());

        // The open dialog as the user sees it.
        Click("BtnChooseFile");
        QCOMPARE(Dialogs->FileRequests.size(), size_t(1));
        QCOMPARE(Dialogs->FileRequests[0].Title, QStringLiteral("Выберите файл с контактами"));
        QCOMPARE(Dialogs->FileRequests[0].Filters,
                 (QStringList{"Поддерживаемые файлы (*.csv *.xlsx *.xls *.ods *.xml *.html *.htm *.vcf *.ldif *.ldi)",
                              "CSV (*.csv)", "Excel XLSX (*.xlsx)", "Excel XLS (*.xls)", "OpenDocument ODS (*.ods)",
                              "Excel 2003 XML (*.xml)", "HTML (*.html *.htm)", "VCF (*.vcf)", "LDIF (*.ldif *.ldi)"}));
        QCOMPARE(Form->StatusText(), QStringLiteral("Файл не выбран"));   // cancelled: nothing changes
    }

    void choosingACsvShowsPreviewAndProposedMappings()
    {
        ChooseFile(Fixture("contacts.csv"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбран файл: Таблица -> VCF"));
        QCOMPARE(Find<QLineEdit>("EditFilePath")->text(), Fixture("contacts.csv"));
        for (const char* name : {"LabelDelimiter", "ComboDelimiter", "LabelEncoding", "ComboEncoding", "CheckHeader",
                                 "PageMapping", "GroupPreview"})
            QVERIFY2(Shown(name), name);
        for (const char* name : {"LabelSheet", "ComboSheet", "LabelVcfOutput", "ComboVcfOutput"})
            QVERIFY2(!Shown(name), name);

        QCOMPARE(Grid("GridPreview")->columnCount(), 7);
        QCOMPARE(Grid("GridPreview")->rowCount(), 8);
        QCOMPARE(HeaderText("GridPreview", 0), QStringLiteral("ФИО"));
        QCOMPARE(Cell("GridPreview", 0, 0), QStringLiteral("Анна Иванова"));
        QCOMPARE(Cell("GridPreview", 3, 3), QStringLiteral("Work;Friends"));
        QCOMPARE(Cell("GridPreview", 7, 0), QStringLiteral("Zoya Frolova"));
        QCOMPARE(Find<QLabel>("LabelPreviewInfo")->text(), QStringLiteral("Показаны первые 8 строк файла"));

        // Capitalised Cyrillic headers are matched by the Simple keywords.
        const char* simple[] = {"ComboMapFN", "ComboMapTel", "ComboMapEmail", "ComboMapCategories", "ComboMapOrg"};
        for (int f = 0; f < 5; ++f) {
            QCOMPARE(Combo(simple[f])->count(), 8);
            QCOMPARE(Combo(simple[f])->itemText(0), QStringLiteral("(не использовать)"));
            QCOMPARE(Combo(simple[f])->currentIndex(), f + 1);
        }
        QCOMPARE(Grid("GridProMap")->rowCount(), 7);
        QCOMPARE(ProRow(0), (QStringList{"1", "ФИО", "FN", ""}));
        QCOMPARE(ProRow(1), (QStringList{"1", "Телефон", "TEL", "TYPE=CELL"}));
        QCOMPARE(ProRow(5), (QStringList{"1", "Логин", "X-LOGIN", ""}));
        QCOMPARE(ProRow(6), (QStringList{"1", "Шифр", "X-SHIFR", ""}));

        const TConvertOptions options = Form->BuildOptionsFromUI();
        QCOMPARE(options.MapItems.size(), size_t(5));
        QCOMPARE(options.MapItems[1].PropParams, std::string("TYPE=CELL"));
        QVERIFY(!options.ProMapping);
        QCOMPARE(Form->GetDefaultOutputName(), QStringLiteral("contacts_converted.vcf"));
    }

    void parameterChangesReloadTheFileButSimpleChoicesAreKept()
    {
        const QString path = CopyToTemp("contacts.csv", "people.csv");
        ChooseFile(path);
        QCOMPARE(Form->Preview().Headers.size(), size_t(7));

        // The file changes on disk; a hand-made Simple choice only refreshes the status line.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("Name,Phone,Org\nAlpha,111,A\nBeta,222,B\n");
        }
        Pick("ComboMapOrg", 7);
        QCOMPARE(Combo("ComboMapOrg")->currentIndex(), 7);
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово к запуску: Таблица -> VCF"));
        QCOMPARE(Form->Preview().Headers.size(), size_t(7));
        QCOMPARE(Form->BuildOptionsFromUI().MapItems.back().ColumnIndex, 6);

        // A reading parameter reloads the preview and proposes the mappings afresh.
        Pick("ComboDelimiter", 2);
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово к запуску: Таблица -> VCF"));
        QCOMPARE(Form->Preview().Headers, (TStringArray{"Name", "Phone", "Org"}));
        QCOMPARE(Grid("GridPreview")->rowCount(), 2);
        QCOMPARE(Find<QLabel>("LabelPreviewInfo")->text(), QStringLiteral("Показаны первые 2 строк файла"));
        QCOMPARE(Combo("ComboMapOrg")->currentIndex(), 3);
        QCOMPARE(Grid("GridProMap")->rowCount(), 3);

        // Semicolons now: one column per line.
        Pick("ComboDelimiter", 1);
        QCOMPARE(Form->Preview().Headers.size(), size_t(1));
        Pick("ComboDelimiter", 0);
        QCOMPARE(Form->CsvDelimiterValue(), char(0));
        QCOMPARE(Form->Preview().Headers.size(), size_t(3));

        // Without a header row the first line is data.
        QTest::mouseClick(Find<QCheckBox>("CheckHeader"), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!Find<QCheckBox>("CheckHeader")->isChecked());
        QCOMPARE(Form->Preview().Rows.size(), size_t(3));
        QCOMPARE(Cell("GridPreview", 0, 0), QStringLiteral("Name"));
    }

    void encodingAndOptionsFollowTheSelectors()
    {
        ChooseFile(Fixture("contacts.csv"));
        Pick("ComboEncoding", 2);
        QVERIFY(Form->BuildOptionsFromUI().Encoding == TTextEncoding::Cp1251);
        Pick("ComboEncoding", 1);
        QVERIFY(Form->BuildOptionsFromUI().Encoding == TTextEncoding::Utf8);
        Pick("ComboDelimiter", 3);
        QCOMPARE(Form->BuildOptionsFromUI().Delimiter, '\t');
        QCOMPARE(Form->BuildOptionsFromUI().SheetIndex, 0);
        QVERIFY(Form->BuildOptionsFromUI().FirstRowIsHeader);
    }

    void proPageRowsEnableTextsAndEditing()
    {
        ChooseFile(Fixture("contacts.csv"));
        QTabWidget* pages = Find<QTabWidget>("PageMapping");
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(Form->StatusText(), QStringLiteral("Режим: Таблица -> VCF (Pro маппинг)"));
        QVERIFY(Form->BuildOptionsFromUI().ProMapping);
        QCOMPARE(Form->BuildOptionsFromUI().MapItems.size(), size_t(7));

        // The check box switches a row off; Space on it too.
        QTableWidget* grid = Grid("GridProMap");
        SetProEnabled(0, false);
        QCOMPARE(Form->BuildOptionsFromUI().MapItems.size(), size_t(6));
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid->viewport(), Qt::Key_Space);
        QCOMPARE(ProRow(0).first(), QStringLiteral("1"));
        QCOMPARE(Form->BuildOptionsFromUI().MapItems.size(), size_t(7));

        // The property cell: a list of the vocabulary's names with their titles, and typing a name of
        // one's own. F2 opens the current cell's editor.
        grid->setCurrentCell(6, 2);
        auto* property = OpenPicker(grid);
        QVERIFY(property->isEditable());
        QVERIFY(property->findData(QStringLiteral("N.GIVEN")) >= 0);
        QCOMPARE(property->itemText(property->findData(QStringLiteral("TEL"))), QStringLiteral("TEL — Телефон"));
        property->lineEdit()->selectAll();
        QTest::keyClicks(property->lineEdit(), QStringLiteral("X-MEMO"));
        QTest::keyClick(property->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(Cell("GridProMap", 6, 2), QStringLiteral("X-MEMO"));   // committed from the event loop
        // An item picked from the list is its name.
        grid->setCurrentCell(5, 2);
        property = OpenPicker(grid);
        property->setCurrentIndex(property->findData(QStringLiteral("NICKNAME")));
        QTest::keyClick(property, Qt::Key_Tab);   // leaves the grid, keeping the choice
        QCOMPARE(Cell("GridProMap", 5, 2), QStringLiteral("NICKNAME"));
        QVERIFY(!grid->hasFocus());
        SetProCell(5, 2, QStringLiteral("X-LOGIN"));
        // An edit still open when a button is pressed counts.
        grid->setFocus();
        grid->setCurrentCell(6, 3);
        QTest::keyClick(grid->viewport(), Qt::Key_F2);
        QLineEdit* editor = grid->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("TYPE=x"));
        Click("BtnConvert");   // the save dialog is cancelled
        QCOMPARE(Cell("GridProMap", 6, 3), QStringLiteral("TYPE=x"));
        // The column cell offers the table's headers only; a column the table does not have is marked
        // and its row left out.
        grid->setCurrentCell(5, 1);
        auto* column = OpenPicker(grid);
        QVERIFY(!column->isEditable());
        QCOMPARE(column->count(), 7);
        QCOMPARE(column->currentText(), QStringLiteral("Логин"));
        QTest::keyClick(column, Qt::Key_Escape);
        QVERIFY(grid->item(5, 1)->toolTip().isEmpty());
        SetProCell(5, 1, QStringLiteral("Skype"));
        QCOMPARE(grid->item(5, 1)->toolTip(), QStringLiteral("Колонки «Skype» нет в таблице: строка не попадёт в карточки"));
        const TVcfMapArray items = Form->BuildOptionsFromUI().MapItems;
        QCOMPARE(items.size(), size_t(6));
        QCOMPARE(items.back().PropName, std::string("X-MEMO"));
        QCOMPARE(items.back().ColumnIndex, 6);
        QCOMPARE(items.back().PropParams, std::string("TYPE=x"));

        // Add (the new row current, its column being picked), delete, and the automatic fill again,
        // which asks first once rows were edited.
        Click("BtnAddMapRow");
        QCOMPARE(grid->rowCount(), 8);
        QCOMPARE(ProRow(7), (QStringList{"1", "", "X-CUSTOM", ""}));
        QCOMPARE(grid->currentRow(), 7);
        QTest::keyClick(OpenPicker(grid, false), Qt::Key_Escape);
        grid->setCurrentCell(0, 0);
        Click("BtnDeleteMapRow");
        QCOMPARE(grid->rowCount(), 7);
        QCOMPARE(ProRow(0), (QStringList{"1", "Телефон", "TEL", "TYPE=CELL"}));
        Dialogs->AnswerYes = false;
        Click("BtnAutoMap");
        QCOMPARE(LastMessage().Title, QStringLiteral("Автозаполнение"));
        QCOMPARE(grid->rowCount(), 7);
        QCOMPARE(ProRow(0).at(1), QStringLiteral("Телефон"));
        Dialogs->AnswerYes = true;
        Click("BtnAutoMap");
        QCOMPARE(Form->StatusText(), QStringLiteral("Pro маппинг заполнен автоматически"));
        QCOMPARE(grid->rowCount(), 7);
        QCOMPARE(ProRow(0), (QStringList{"1", "ФИО", "FN", ""}));

        while (grid->rowCount() > 1) {
            grid->setCurrentCell(grid->rowCount() - 1, 1);
            Click("BtnDeleteMapRow");
        }
        grid->setCurrentCell(0, 2);
        Click("BtnDeleteMapRow");
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(ProRow(0), (QStringList{"1", "", "", ""}));
        // With no current row (the header row) nothing is deleted.
        grid->setCurrentCell(-1, -1);
        Click("BtnAddMapRow");
        grid->setCurrentCell(-1, -1);
        Click("BtnDeleteMapRow");
        QCOMPARE(grid->rowCount(), 2);

        // Back on the Simple page the status says so, and names the columns Simple does not carry.
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
        QCOMPARE(Form->StatusText(), QStringLiteral("Режим: Таблица -> VCF (Simple маппинг)"));
        Click("BtnAutoMap");
        pages->setCurrentIndex(1);
        pages->setCurrentIndex(0);
        QCOMPARE(Form->StatusText(), QStringLiteral("Режим: Таблица -> VCF (Simple маппинг). Simple маппинг не "
                                                    "перенесёт колонки Pro: Логин, Шифр"));
    }

    void convertingWritesWhatTheCoreWritesForTheSameOptions()
    {
        ChooseFile(Fixture("contacts.csv"));
        Pick("ComboMapOrg", 0);        // no ORG
        Pick("ComboMapCategories", 6);  // the login as categories, by hand
        const QString output = ConvertTo("out.vcf");

        QCOMPARE(Dialogs->FileRequests.size(), size_t(2));
        const auto& save = Dialogs->FileRequests.back();
        QVERIFY(save.Save);
        QCOMPARE(save.Title, QStringLiteral("Сохранить результат"));
        QCOMPARE(save.Filters, QStringList{QStringLiteral("VCF (*.vcf)")});
        QCOMPARE(save.ProposedName, QStringLiteral("contacts_converted.vcf"));
        QCOMPARE(save.Folder, QFileInfo(Fixture("contacts.csv")).absolutePath());   // beside the input
        QCOMPARE(Form->StatusText(), DoneStatus(10));
        QCOMPARE(LastMessage().Kind, mkInformation);
        QCOMPARE(LastMessage().Title, QStringLiteral("Готово"));
        QCOMPARE(LastMessage().Choices, (QStringList{"Открыть папку", "Открыть файл", "OK"}));
        // The columns the mapping leaves out are named after the success.
        QCOMPARE(LastMessage().Text, DoneStatus(10) + QStringLiteral("\n\nФайл успешно сохранён:\n") + output +
                                         QStringLiteral("\n\nПредупреждения:\nКолонки не перенесены в VCF: "
                                                        "Категория, Организация, Шифр"));

        TConvertOptions expected;
        expected.MapItems = BuildSimpleMapItems({0, 1, 2, 5, -1});
        const QString reference = TempPath("reference.vcf");
        ConvertFile(Fixture("contacts.csv").toStdString(), reference.toStdString(), expected);
        const QByteArray written = ReadAll(output);
        QVERIFY(!written.isEmpty());
        QCOMPARE(written, ReadAll(reference));
        QVERIFY(written.contains("CATEGORIES:anna.iv"));

        // Pro mapping with a custom property, through the same core.
        QTabWidget* pages = Find<QTabWidget>("PageMapping");
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
        SetProEnabled(3, false);
        SetProCell(5, 3, QStringLiteral("TYPE=im"));
        const QString proOutput = TempPath("pro.vcf");
        Dialogs->FileAnswers.push_back(proOutput);
        Click("BtnConvert");
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Готово: ")), qPrintable(Form->StatusText()));
        TConvertOptions proExpected;
        proExpected.ProMapping = true;
        proExpected.MapItems = BuildProMapItems(
            Form->Preview().Headers, {{"1", "ФИО", "FN", ""},
                                      {"1", "Телефон", "TEL", "TYPE=CELL"},
                                      {"1", "E-mail", "EMAIL", ""},
                                      {"1", "Организация", "ORG", ""},
                                      {"1", "Логин", "X-LOGIN", "TYPE=im"},
                                      {"1", "Шифр", "X-SHIFR", ""}});
        const QString proReference = TempPath("pro_reference.vcf");
        ConvertFile(Fixture("contacts.csv").toStdString(), proReference.toStdString(), proExpected);
        QCOMPARE(ReadAll(proOutput), ReadAll(proReference));
        QVERIFY(ReadAll(proOutput).contains("X-LOGIN;TYPE=im:anna.iv"));

        // A cancelled save dialog stops quietly.
        const size_t messages = Dialogs->Messages.size();
        Click("BtnConvert");
        QCOMPARE(Dialogs->Messages.size(), messages);
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Готово: ")), qPrintable(Form->StatusText()));
    }

    void refusalsAndErrorsShowTheirDialogs()
    {
        // No file.
        Click("BtnConvert");
        QCOMPARE(LastMessage().Kind, mkWarning);
        QCOMPARE(LastMessage().Title, QStringLiteral("Нет файла"));
        QCOMPARE(LastMessage().Text, QStringLiteral("Сначала выберите входной файл"));

        // No mapping: nothing matches, and no save dialog is offered.
        ChooseFile(Fixture("unmatched.csv"));
        Click("BtnConvert");
        QCOMPARE(LastMessage().Title, QStringLiteral("Нет маппинга"));
        QCOMPARE(LastMessage().Text, QStringLiteral("Выберите хотя бы одно поле для экспорта в VCF"));
        QCOMPARE(Dialogs->FileRequests.size(), size_t(1));

        // A table with headers only.
        ChooseFile(Fixture("headers_only.csv"));
        QCOMPARE(Find<QLabel>("LabelPreviewInfo")->text(), QStringLiteral("Показаны первые 0 строк файла"));
        QCOMPARE(Grid("GridPreview")->rowCount(), 1);
        const QString output = ConvertTo("none.vcf");
        QCOMPARE(Form->StatusText(), QStringLiteral("Ошибка"));
        QCOMPARE(LastMessage().Kind, mkError);
        QCOMPARE(LastMessage().Title, QStringLiteral("Ошибка конвертации"));
        QCOMPARE(LastMessage().Text, QStringLiteral("В исходной таблице нет данных для конвертации"));
        QVERIFY(!QFile::exists(output));
        QCOMPARE(Form->InputFile(), Fixture("headers_only.csv"));

        // An unsupported file.
        ChooseFile(Fixture("notes.txt"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбран файл: Неизвестный формат"));
        QVERIFY(Find<QGroupBox>("GroupParams")->isEnabled());
        for (const char* name : {"ComboDelimiter", "ComboSheet", "ComboVcfOutput", "CheckHeader", "PageMapping"})
            QVERIFY2(!Shown(name), name);
        Click("BtnConvert");
        QCOMPARE(LastMessage().Kind, mkError);
        QCOMPARE(LastMessage().Title, QStringLiteral("Неподдерживаемый формат"));
        QCOMPARE(LastMessage().Text, QStringLiteral("Приложение принимает только таблицы CSV, XLS, XLSX, ODS, HTML, XML и карточки VCF, LDIF: выберите файл одного из этих видов"));
        QCOMPARE(Form->GetDefaultOutputName(), QStringLiteral("notes_converted.out"));
    }

    // A file that cannot be opened leaves the window with the file open before, or with the empty
    // form; one whose content is of another kind than its name is offered to be read as that.
    void aFailedOpenRestoresTheWindow()
    {
        ChooseFile(Fixture("contacts.csv"));
        Dialogs->AnswerYes = false;
        ChooseFile(Fixture("broken.xlsx"));   // text named .xlsx
        QCOMPARE(Form->StatusText(), QStringLiteral("Ошибка"));
        const auto& question = Dialogs->Messages[Dialogs->Messages.size() - 2];
        QCOMPARE(question.Kind, mkConfirmation);
        QCOMPARE(question.Text, QStringLiteral("Файл «broken.xlsx» по содержимому — текст CSV, а не таблица Excel "
                                               "(XLSX). Открыть его как CSV?"));
        QCOMPARE(LastMessage().Kind, mkError);
        QVERIFY2(LastMessage().Text.startsWith(QStringLiteral("Не удалось открыть файл «broken.xlsx».\n\n")),
                 qPrintable(LastMessage().Text));
        QCOMPARE(Form->InputFile(), Fixture("contacts.csv"));
        QCOMPARE(Find<QLineEdit>("EditFilePath")->text(), Fixture("contacts.csv"));
        QCOMPARE(Form->Preview().Headers.size(), size_t(7));
        QCOMPARE(Grid("GridPreview")->rowCount(), 8);
        QVERIFY(!Shown("ComboSheet"));
        QVERIFY(Shown("ComboDelimiter"));
        QVERIFY(Find<QPushButton>("BtnConvert")->isEnabled());

        // Read as what it is, it opens, and converts as CSV.
        Dialogs->AnswerYes = true;
        ChooseFile(Fixture("broken.xlsx"));
        QCOMPARE(Form->InputFile(), Fixture("broken.xlsx"));
        QCOMPARE(Form->BuildOptionsFromUI().InputKind, TInputKind::Csv);
        QVERIFY(Shown("ComboDelimiter"));
        QCOMPARE(Form->Preview().Headers, TStringArray{"This is not a workbook at all."});

        // Workbook bytes named .csv are offered as the workbook before anything is read.
        const QString book = TempPath("book.csv");
        QFile::remove(book);
        QVERIFY(QFile::copy(Fixture("one_sheet.xlsx"), book));
        const size_t asked = Dialogs->Messages.size();
        ChooseFile(book);
        QCOMPARE(Dialogs->Messages.size(), asked + 1);
        QCOMPARE(LastMessage().Text, QStringLiteral("Файл «book.csv» по содержимому — таблица Excel (XLSX), а не "
                                                    "текст CSV. Открыть его как XLSX?"));
        QCOMPARE(Form->BuildOptionsFromUI().InputKind, TInputKind::Xlsx);
        QVERIFY(Shown("ComboSheet"));

        // With no file before, the form is cleared and nothing can be converted.
        Click("BtnClear");
        Dialogs->AnswerYes = false;
        const QString damaged = TempPath("damaged.xlsx");
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'));
        }
        ChooseFile(damaged);
        QVERIFY(Form->InputFile().isEmpty());
        QVERIFY(!Find<QPushButton>("BtnConvert")->isEnabled());
        QVERIFY(!Shown("GroupPreview"));
        QCOMPARE(LastMessage().Kind, mkError);
        QVERIFY2(LastMessage().Text.startsWith(QStringLiteral("Не удалось открыть файл «damaged.xlsx».")),
                 qPrintable(LastMessage().Text));
    }

    // LDIF is read as cards, like vCard input; several inputs are joined: tables of the same headers
    // into one vCard file, the cards of a folder into one table.
    void ldifAndSeveralInputsConvert()
    {
        const QString ldif = WriteTemp("book.ldif", "dn: cn=Анна Петрова,o=x\ncn: Анна Петрова\nmail: anna@example.ru\n"
                                                    "telephoneNumber: +79001112233\n\n"
                                                    "dn: cn=Boris,o=x\ncn: Boris\nmail: boris@example.ru\n");
        ChooseFile(ldif);
        QCOMPARE(Form->Direction(), cdVcfToCsv);
        QVERIFY(Shown("ComboVcfOutput") && Shown("ComboVcfTable") && !Shown("CheckSourceColumn"));
        QVERIFY(Find<QLabel>("LabelPreviewInfo")->text().startsWith(QStringLiteral("В файле 2 карточки")));
        const QString csv = ConvertTo("book.csv");
        const QString written = QString::fromUtf8(ReadAll(csv));
        QVERIFY2(written.contains(QStringLiteral("Анна Петрова")) && written.contains(QStringLiteral("boris@example.ru")),
                 qPrintable(written));
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово: 2 контакта"));

        const QByteArray header = "Name;Phone\n";
        const QString first = WriteTemp("two/a.csv", header + "Анна;+79001112233\n");
        const QString second = WriteTemp("two/b.csv", header + "Борис;+79004445566\nВера;+79007778899\n");
        ChooseFile(first + QLatin1Char('\n') + second);
        QCOMPARE(Find<QLineEdit>("EditFilePath")->text(), QStringLiteral("2 файла: a.csv, b.csv"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбрано 2 файла: Таблица -> VCF"));
        QCOMPARE(Form->Preview().Rows.size(), size_t(3));
        QVERIFY(!Shown("CheckSourceColumn") && Shown("CheckMerge"));
        QCOMPARE(Form->GetDefaultOutputName(), QStringLiteral("contacts_converted.vcf"));
        const QString vcf = ConvertTo("joined.vcf");
        QCOMPARE(QString::fromUtf8(ReadAll(vcf)).count(QStringLiteral("BEGIN:VCARD")), 3);
        QCOMPARE(Form->StatusText(), DoneStatus(3).replace(QStringLiteral("контактов"), QStringLiteral("контакта")));

        // A folder of vCard files, chosen with "Папка…": its cards previewed together, each named
        // by its file when asked.
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1\r\nEND:VCARD\r\n";
        WriteTemp("cards/one.vcf", QByteArray(card).replace("%1", "Первый"));
        WriteTemp("cards/two.vcf", QByteArray(card).replace("%1", "Второй") + QByteArray(card).replace("%1", "Третий"));
        Dialogs->FileAnswers.push_back(TempPath("cards"));
        Click("BtnChooseFolder");
        QCOMPARE(Find<QLineEdit>("EditFilePath")->text(), TempPath("cards"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбрана папка: VCF -> CSV"));
        QCOMPARE(Form->Preview().Rows.size(), size_t(3));
        QVERIFY(Find<QLabel>("LabelPreviewInfo")->text().startsWith(QStringLiteral("Во всех файлах 3 карточки")));
        QCOMPARE(Form->GetDefaultOutputName(), QStringLiteral("cards_converted.csv"));
        QVERIFY(Shown("CheckSourceColumn"));
        Check("CheckSourceColumn", true);
        QVERIFY(Form->BuildOptionsFromUI().SourceColumn);
        QCOMPARE(Form->Preview().Headers.back(), std::string("Источник"));
    }

    // Tables whose headers differ are refused with the converter's reason, and so are several files
    // dropped that cannot be joined; the window keeps what was open.
    void differentHeadersAreRefusedAndTheStateRestored()
    {
        ChooseFile(Fixture("contacts.csv"));
        const TTableData before = Form->Preview();
        const QString first = WriteTemp("a.csv", "Name;Phone\nАнна;+79001112233\n");
        const QString other = WriteTemp("b.csv", "Имя;E-mail\nБорис;b@example.ru\n");
        ChooseFile(first + QLatin1Char('\n') + other);
        QCOMPARE(LastMessage().Kind, mkError);
        QVERIFY2(LastMessage().Text.contains(QStringLiteral("объединить можно только таблицы с одинаковыми заголовками")),
                 qPrintable(LastMessage().Text));
        QCOMPARE(Form->InputFile(), Fixture("contacts.csv"));
        QCOMPARE(Form->InputPaths(), QStringList{Fixture("contacts.csv")});
        QCOMPARE(Find<QLineEdit>("EditFilePath")->text(), Fixture("contacts.csv"));
        QCOMPARE(Form->Preview().Headers, before.Headers);
        QVERIFY(Find<QPushButton>("BtnConvert")->isEnabled());

        // Dropped together with a vCard file: tables and cards are not joined.
        const QString card = WriteTemp("c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\nEND:VCARD\r\n");
        QVERIFY(DropFiles({first, card}));
        QVERIFY2(LastMessage().Text.contains(QStringLiteral("нельзя объединить")), qPrintable(LastMessage().Text));
        QCOMPARE(Form->InputPaths(), QStringList{Fixture("contacts.csv")});
    }

    // "Для:" sets the controls to what the program needs and says what it set; the user's later
    // changes stay, what has no control travels in the options, and the choice is remembered.
    void targetSetsTheControlsAndIsRemembered()
    {
        QCOMPARE(Combo("ComboTarget")->currentText(), QStringLiteral("Другое"));
        QCOMPARE(Combo("ComboTarget")->count(), 7);
        ChooseFile(WriteTemp("one.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Анна\r\nTEL:+79001112233\r\nEND:VCARD\r\n"));
        Pick("ComboTarget", Combo("ComboTarget")->findText(QStringLiteral("Outlook")));
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Для Outlook: ")), qPrintable(Form->StatusText()));
        QCOMPARE(Combo("ComboVcfTable")->currentText(), QStringLiteral("для Outlook"));
        QVERIFY(Find<QCheckBox>("CheckCsvBom")->isChecked());
        TConvertOptions options = Form->BuildOptionsFromUI();
        QCOMPARE(options.Target, TTargetProgram::Outlook);
        QCOMPARE(options.VcfTable, TVcfTableLayout::Outlook);
        QCOMPARE(options.CsvDelimiter, ',');
        QVERIFY(options.CsvCrLf && options.CsvBom);
        QCOMPARE(Form->Preview().Headers.front(), std::string("First Name"));

        Pick("ComboVcfTable", 1);   // the user's own layout afterwards
        options = Form->BuildOptionsFromUI();
        QCOMPARE(options.VcfTable, TVcfTableLayout::Full);
        QCOMPARE(options.CsvDelimiter, ',');
        QCOMPARE(Combo("ComboTarget")->currentText(), QStringLiteral("Outlook"));

        // Remembered: a new window has the target and the user's layout.
        Form.reset();
        auto dialogs = std::make_unique<TScriptedDialogs>();
        Dialogs = dialogs.get();
        Form = std::make_unique<TMainForm>(std::move(dialogs));
        QCOMPARE(Combo("ComboTarget")->currentText(), QStringLiteral("Outlook"));
        QCOMPARE(Combo("ComboVcfTable")->currentIndex(), 1);
        QCOMPARE(Form->BuildOptionsFromUI().CsvDelimiter, ',');

        // Table input: the cards the program reads; back to "Другое" leaves the controls as they are.
        ChooseFile(Fixture("contacts.csv"));
        Pick("ComboTarget", Combo("ComboTarget")->findText(QStringLiteral("Android")));
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Для Android: vCard")), qPrintable(Form->StatusText()));
        const QString version = Combo("ComboVcardVersion")->currentText();
        Pick("ComboTarget", 0);
        options = Form->BuildOptionsFromUI();
        QCOMPARE(options.Target, TTargetProgram::Other);
        QCOMPARE(options.CsvDelimiter, ';');
        QVERIFY(!options.VcardForm.Any());
        QCOMPARE(Combo("ComboVcardVersion")->currentText(), version);
    }

    // Merging repeated contacts: its check box says the rule, reaches the options, is remembered, and
    // the conversion's note of what it merged is shown.
    void mergeCheckBoxReachesTheOptions()
    {
        ChooseFile(WriteTemp("dups.csv", "Name;Phone\nАнна;+79001112233\nАнна Петрова;+7 900 111-22-33\nБорис;+79004445566\n"));
        QCheckBox* merge = Find<QCheckBox>("CheckMerge");
        QVERIFY(merge->toolTip().contains(QStringLiteral("телефон")) && merge->toolTip().contains(QStringLiteral("e-mail")));
        QVERIFY(!Form->BuildOptionsFromUI().MergeDuplicates);
        Check("CheckMerge", true);
        QVERIFY(Form->BuildOptionsFromUI().MergeDuplicates);
        const QString output = ConvertTo("merged.vcf");
        QCOMPARE(QString::fromUtf8(ReadAll(output)).count(QStringLiteral("BEGIN:VCARD")), 2);
        QVERIFY2(LastMessage().Text.contains(QStringLiteral("Повторяющиеся контакты объединены")), qPrintable(LastMessage().Text));
        QVERIFY(QSettings(QStringLiteral("Tessaro"), QStringLiteral("Tessaro Offline")).value(QStringLiteral("cards/mergeDuplicates")).toBool());
    }

    // Each kind of failure gets its own title and advice after the error's own text.
    void errorKindsGetTheirOwnSentences()
    {
        ChooseFile(Fixture("contacts.csv"));
        const QString locked = TempPath("locked.csv");   // a folder: nothing can read it as a file
        QVERIFY(QDir().mkpath(locked));
        ChooseFile(locked);
        QCOMPARE(LastMessage().Title, QStringLiteral("Файл недоступен"));
        QVERIFY2(LastMessage().Text.endsWith(QStringLiteral("не открыт в другой программе, которая его заблокировала, "
                                                            "и попробуйте снова.")),
                 qPrintable(LastMessage().Text));
        ChooseFile(QStringLiteral(TESSARO_FIXTURES "/xls/rc4_other_password.xls"));
        QCOMPARE(LastMessage().Title, QStringLiteral("Файл защищён паролем"));
        const QString damaged = TempPath("damaged.xlsx");
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'));
        }
        ChooseFile(damaged);
        QCOMPARE(LastMessage().Title, QStringLiteral("Файл повреждён"));
        QCOMPARE(Form->InputFile(), Fixture("contacts.csv"));
    }

    void clearAsksFirst()
    {
        ChooseFile(Fixture("contacts.csv"));
        Pick("ComboDelimiter", 1);
        Dialogs->AnswerYes = false;
        Click("BtnClear");
        QCOMPARE(LastMessage().Kind, mkConfirmation);
        QCOMPARE(LastMessage().Buttons, mbYesNo);
        QCOMPARE(LastMessage().Title, QStringLiteral("Очистить форму"));
        QCOMPARE(LastMessage().Text, QStringLiteral("Сбросить выбранный файл и параметры текущей операции?"));
        QCOMPARE(Form->InputFile(), Fixture("contacts.csv"));
        QCOMPARE(Combo("ComboDelimiter")->currentIndex(), 1);

        Dialogs->AnswerYes = true;
        Click("BtnClear");
        QVERIFY(Form->InputFile().isEmpty());
        QCOMPARE(Form->Direction(), cdNone);
        QCOMPARE(Form->StatusText(), QStringLiteral("Файл не выбран"));
        QCOMPARE(Combo("ComboDelimiter")->currentIndex(), 0);
        QCOMPARE(Combo("ComboMapFN")->count(), 0);
        QCOMPARE(Grid("GridPreview")->columnCount(), 3);
        QCOMPARE(HeaderText("GridPreview", 0), QStringLiteral("Колонка 1"));
        QCOMPARE(Grid("GridProMap")->rowCount(), 1);
        QVERIFY(Find<QLineEdit>("EditFilePath")->text().isEmpty());
        QVERIFY(!Find<QPushButton>("BtnConvert")->isEnabled());
    }

    void vcfInputOffersTheOutputFormat()
    {
        ChooseFile(Fixture("contacts.vcf"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбран файл: VCF -> CSV"));
        QCOMPARE(Form->Direction(), cdVcfToCsv);
        QVERIFY(Shown("LabelVcfOutput"));
        QVERIFY(Shown("ComboVcfOutput"));
        for (const char* name : {"ComboDelimiter", "ComboEncoding", "ComboSheet", "CheckHeader", "PageMapping"})
            QVERIFY2(!Shown(name), name);
        QCOMPARE(Form->GetDefaultOutputName(), QStringLiteral("contacts_converted.csv"));
        // The preview shows the table the conversion writes, and the number of cards.
        QVERIFY(Shown("GroupPreview"));
        const TTableData table = LoadPreviewData(Fixture("contacts.vcf").toStdString(), TConvertOptions{}, 0);
        QCOMPARE(Form->CardCount(), table.Rows.size());
        QCOMPARE(Grid("GridPreview")->columnCount(), static_cast<int>(table.Headers.size()));
        QCOMPARE(HeaderText("GridPreview", 0), QString::fromStdString(table.Headers[0]));
        QCOMPARE(Cell("GridPreview", 0, 0), QString::fromStdString(table.Rows[0][0]));
        QVERIFY2(Find<QLabel>("LabelPreviewInfo")->text().startsWith(QStringLiteral("В файле %1 карточ").arg(table.Rows.size())),
                 qPrintable(Find<QLabel>("LabelPreviewInfo")->text()));
        const QString output = ConvertTo("contacts.csv");
        QCOMPARE(Dialogs->FileRequests.back().Filters, QStringList{QStringLiteral("CSV (*.csv)")});
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Готово: ")), qPrintable(Form->StatusText()));
        const QString reference = TempPath("reference.csv");
        ConvertFile(Fixture("contacts.vcf").toStdString(), reference.toStdString(), TConvertOptions{});
        QVERIFY(!ReadAll(output).isEmpty());
        QCOMPARE(ReadAll(output), ReadAll(reference));

        Pick("ComboVcfOutput", 1);
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово к запуску: VCF -> XLSX"));
        QCOMPARE(Form->Direction(), cdVcfToXlsx);
        QCOMPARE(Form->GetDefaultOutputName(), QStringLiteral("contacts_converted.xlsx"));
        QVERIFY(Form->BuildOptionsFromUI().OutputKind == TOutputKind::Xlsx);
        const QString workbook = TempPath("contacts.xlsx");
        Dialogs->FileAnswers.push_back(workbook);
        Click("BtnConvert");
        QCOMPARE(Dialogs->FileRequests.back().Filters, QStringList{QStringLiteral("XLSX (*.xlsx)")});
        QCOMPARE(Dialogs->FileRequests.back().ProposedName, QStringLiteral("contacts_converted.xlsx"));
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Готово: ")), qPrintable(Form->StatusText()));
        QVERIFY(ReadAll(workbook).startsWith("PK\x03\x04"));

        // The format selectors take no typed text.
        for (const char* name : {"ComboVcfOutput", "ComboVcfTable", "ComboDelimiter", "ComboEncoding", "ComboSheet"})
            QVERIFY2(!Combo(name)->isEditable(), name);
        Pick("ComboVcfOutput", 0);
        Find<QTabWidget>("PageMapping")->setCurrentIndex(1);   // hidden, but the page change still reports
        QCOMPARE(Form->StatusText(), QStringLiteral("Режим: VCF -> CSV"));
    }

    // The table layout and the CSV for Excel: shown for VCF input only, kept when another file is
    // chosen, reset by Clear; the conversion writes what the converter writes with the same options.
    void vcfInputOffersTheTableLayoutAndCsvForExcel()
    {
        ChooseFile(Fixture("contacts.vcf"));
        for (const char* name : {"LabelVcfTable", "ComboVcfTable", "CheckCsvBom"})
            QVERIFY2(Shown(name), name);
        QCOMPARE(Combo("ComboVcfTable")->currentText(), QStringLiteral("по свойствам"));
        QVERIFY(!Find<QCheckBox>("CheckCsvBom")->isChecked());
        Pick("ComboVcfTable", 1);
        QTest::mouseClick(Find<QCheckBox>("CheckCsvBom"), Qt::LeftButton);
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово к запуску: VCF -> CSV"));
        TConvertOptions options = Form->BuildOptionsFromUI();
        QCOMPARE(options.VcfTable, TVcfTableLayout::Full);
        QVERIFY(options.CsvBom);

        const QString output = ConvertTo("full.csv");
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Готово: ")), qPrintable(Form->StatusText()));
        const QString reference = TempPath("reference.csv");
        ConvertFile(Fixture("contacts.vcf").toStdString(), reference.toStdString(), options);
        QVERIFY(ReadAll(output).startsWith("\xEF\xBB\xBF"));
        QCOMPARE(ReadAll(output), ReadAll(reference));

        // XLSX has no byte order mark to choose.
        Pick("ComboVcfOutput", 1);
        QVERIFY(!Find<QCheckBox>("CheckCsvBom")->isEnabled());
        Pick("ComboVcfOutput", 0);
        QVERIFY(Find<QCheckBox>("CheckCsvBom")->isEnabled());

        ChooseFile(Fixture("contacts.csv"));
        for (const char* name : {"LabelVcfTable", "ComboVcfTable", "CheckCsvBom"})
            QVERIFY2(!Shown(name), name);
        ChooseFile(Fixture("contacts.vcf"));
        QCOMPARE(Form->BuildOptionsFromUI().VcfTable, TVcfTableLayout::Full);
        QVERIFY(Form->BuildOptionsFromUI().CsvBom);
        // The full layout's table is what the preview shows.
        const TTableData full = LoadPreviewData(Fixture("contacts.vcf").toStdString(), options, 8);
        QCOMPARE(Grid("GridPreview")->columnCount(), static_cast<int>(full.Headers.size()));
        // Clearing the form keeps the formats, and so does the next window.
        Dialogs->AnswerYes = true;
        Click("BtnClear");
        QCOMPARE(Form->BuildOptionsFromUI().VcfTable, TVcfTableLayout::Full);
        QVERIFY(Form->BuildOptionsFromUI().CsvBom);
        Form = std::make_unique<TMainForm>(std::make_unique<TScriptedDialogs>());
        QCOMPARE(Combo("ComboVcfTable")->currentIndex(), 1);
        QCOMPARE(Combo("ComboVcfOutput")->currentIndex(), 0);
        QVERIFY(Find<QCheckBox>("CheckCsvBom")->isChecked());
    }

    void theInputAsOutputIsRefusedAndWhatWasCutIsNoted()
    {
        // Saving over the chosen file (here under another name, which has the output's extension) is
        // a conversion error; the file stays as it was.
        const QString input = CopyToTemp("contacts.csv", "contacts.csv");
        const QByteArray bytes = ReadAll(input);
        ChooseFile(input);
        const QString link = TempPath("contacts.vcf");
        QVERIFY(QFile::link(input, link));
        Dialogs->FileAnswers.push_back(link);
        Click("BtnConvert");
        QCOMPARE(Form->StatusText(), QStringLiteral("Ошибка"));
        QCOMPARE(LastMessage().Kind, mkError);
        QCOMPARE(LastMessage().Title, QStringLiteral("Ошибка конвертации"));
        QCOMPARE(LastMessage().Text, QString::fromUtf8(kOutputIsInputMessage));
        QCOMPARE(ReadAll(input), bytes);

        // Twelve notes too long for XLSX: the success text, then the first ten warnings and a count.
        QByteArray cards;
        for (int i = 0; i < 12; ++i)
            cards += "BEGIN:VCARD\nFN:Contact " + QByteArray::number(i) + "\nNOTE:" + QByteArray(33000, 'x') +
                     "\nEND:VCARD\n";
        const QString vcf = TempPath("long.vcf");
        QFile file(vcf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cards);
        file.close();
        ChooseFile(vcf);
        Pick("ComboVcfOutput", 1);
        const QString output = ConvertTo("long.xlsx");
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Готово: ")), qPrintable(Form->StatusText()));
        QCOMPARE(LastMessage().Kind, mkInformation);
        QCOMPARE(LastMessage().Title, QStringLiteral("Готово"));
        const QStringList lines = LastMessage().Text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 17);
        QCOMPARE(lines.mid(0, 6), (QStringList{DoneStatus(12), QString(), QStringLiteral("Файл успешно сохранён:"),
                                               output, QString(), QStringLiteral("Предупреждения:")}));
        for (int i = 6; i < 16; ++i)
            QVERIFY2(lines[i].contains(QLatin1String("32767")), qPrintable(lines[i]));
        QCOMPARE(lines.back(), QStringLiteral("И ещё предупреждений: 2"));
    }

    // What a preview's read could not take as it stood is told in the status line, all of it in
    // the line's tooltip.
    void previewWarningsAreShown()
    {
        ChooseFile(QStringLiteral(TESSARO_FIXTURES "/sheets/bad_cells.xlsx"));
        QVERIFY(Dialogs->Messages.empty());
        const QString status = Form->StatusText();
        QVERIFY2(status.startsWith(QStringLiteral("Выбран файл: Таблица -> VCF")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral(". Предупреждение: ")), qPrintable(status));
        const QString all = Find<QLabel>("StatusPanel")->toolTip();
        QVERIFY2(all.startsWith(QStringLiteral("Предупреждения:\n")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("shared string 6 does not exist")), qPrintable(all));
        QCOMPARE(all.count(QLatin1Char('\n')), static_cast<qsizetype>(Form->Preview().Warnings.size()));
        QVERIFY(!Form->Preview().Headers.empty());
    }

    void sheetSelectorKeepsItsPosition()
    {
        ChooseFile(Fixture("three_sheets.xlsx"));
        QComboBox* sheets = Combo("ComboSheet");
        QCOMPARE(sheets->count(), 3);
        QCOMPARE(sheets->itemText(0), QStringLiteral("Первый"));
        QCOMPARE(sheets->currentIndex(), 0);
        QVERIFY(Shown("ComboSheet"));
        QVERIFY(!Shown("ComboDelimiter"));
        Pick("ComboSheet", 2);
        QCOMPARE(Form->Preview().Headers, (TStringArray{"ФИО", "Телефон", "Компания"}));
        QCOMPARE(Combo("ComboMapOrg")->currentIndex(), 3);
        QTest::mouseClick(Find<QCheckBox>("CheckHeader"), Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(sheets->currentIndex(), 2);
        ChooseFile(Fixture("three_sheets.xlsx"));
        QCOMPARE(sheets->currentIndex(), 2);
        // Sheets of different headers cannot all be read as one table: refused, back to the one sheet.
        QVERIFY(Shown("CheckAllSheets"));
        const TStringArray headers = Form->Preview().Headers;
        Find<QCheckBox>("CheckAllSheets")->click();
        QVERIFY2(LastMessage().Text.contains(QStringLiteral("объединить можно только таблицы с одинаковыми заголовками")),
                 qPrintable(LastMessage().Text));
        QVERIFY(!Find<QCheckBox>("CheckAllSheets")->isChecked() && sheets->isEnabled());
        QCOMPARE(Form->Preview().Headers, headers);
        ChooseFile(Fixture("one_sheet.xlsx"));
        QVERIFY(!Shown("CheckAllSheets"));
        QCOMPARE(sheets->count(), 1);
        QCOMPARE(sheets->currentIndex(), 0);
        QCOMPARE(Form->BuildOptionsFromUI().SheetIndex, 0);
    }

    void aboutAndSite()
    {
        Click("BtnAbout");
        QCOMPARE(LastMessage().Kind, mkInformation);
        QCOMPARE(LastMessage().Title, QStringLiteral("О проекте"));
        const QStringList lines = LastMessage().Text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines[0], QStringLiteral("Tessaro Offline"));
        QVERIFY2(QRegularExpression(QStringLiteral("^Версия [0-9]+\\.[0-9]+")).match(lines[1]).hasMatch(),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], QString());
        QCOMPARE(lines[7], QStringLiteral("- CSV / XLS / XLSX -> VCF"));
        QCOMPARE(lines[14], QStringLiteral("Сайт проекта: ") + TMainForm::WebsiteAddress());

        const size_t messages = Dialogs->Messages.size();
        Click("BtnSite");
        QCOMPARE(Dialogs->OpenedUrls.back(), QUrl(TMainForm::WebsiteAddress()));
        QCOMPARE(Dialogs->Messages.size(), messages);
        Dialogs->OpenUrlSucceeds = false;
        Click("BtnSite");
        QCOMPARE(LastMessage().Kind, mkWarning);
        QCOMPARE(LastMessage().Title, QStringLiteral("Не удалось открыть сайт"));
        QCOMPARE(LastMessage().Text, QStringLiteral("Откройте ссылку вручную: ") + TMainForm::WebsiteAddress());
    }

    void droppingAFileOpensIt()
    {
        QVERIFY(DropFiles({Fixture("contacts.csv")}));
        QCOMPARE(Form->InputFile(), Fixture("contacts.csv"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбран файл: Таблица -> VCF"));
        QCOMPARE(Grid("GridPreview")->rowCount(), 8);
    }

    // A recognised contact export opens the Pro page with its proposal and names the layout; an
    // ordinary table afterwards gets today's proposal and no such text.
    void recognisedExportOpensTheProProposal()
    {
        const QString google = QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/google-current/contacts.csv");
        ChooseFile(google);
        QCOMPARE(Find<QTabWidget>("PageMapping")->currentWidget(), Find<QWidget>("TabPro"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбран файл: Таблица -> VCF. Распознан экспорт Google Контактов"));
        const int columns = static_cast<int>(Form->Preview().Headers.size());
        QCOMPARE(Grid("GridProMap")->rowCount(), columns);
        auto rowOf = [&](const QString& column) {
            for (int r = 0; r < columns; ++r)
                if (Cell("GridProMap", r, 1) == column)
                    return ProRow(r);
            return QStringList();
        };
        QCOMPARE(rowOf("First Name"), (QStringList{"1", "First Name", "N.GIVEN", ""}));
        QCOMPARE(rowOf("Last Name"), (QStringList{"1", "Last Name", "N.FAMILY", ""}));
        QCOMPARE(rowOf("File As"), (QStringList{"1", "File As", "X-FILE-AS", ""}));
        QCOMPARE(rowOf("Phone 1 - Label"), (QStringList{"0", "Phone 1 - Label", "X-PHONE-1-LABEL", ""}));
        QCOMPARE(rowOf("Phone 1 - Value"), (QStringList{"1", "Phone 1 - Value", "TEL", "TYPE={Phone 1 - Label}"}));
        QCOMPARE(rowOf("Address 1 - City"), (QStringList{"1", "Address 1 - City", "ADR.LOCALITY", "TYPE={Address 1 - Label}"}));
        // The Simple selectors hold value columns, never a label column.
        QCOMPARE(Combo("ComboMapTel")->currentText(), QStringLiteral("Phone 1 - Value"));
        QCOMPARE(Combo("ComboMapEmail")->currentText(), QStringLiteral("E-mail 1 - Value"));
        QCOMPARE(Combo("ComboMapOrg")->currentText(), QStringLiteral("Organization Name"));
        QCOMPARE(Combo("ComboMapCategories")->currentText(), QStringLiteral("Labels"));

        const TConvertOptions options = Form->BuildOptionsFromUI();
        QVERIFY(options.ProMapping);
        const auto tel = std::find_if(options.MapItems.begin(), options.MapItems.end(),
                                      [](const TVcfMapItem& item) { return item.PropName == "TEL"; });
        QVERIFY(tel != options.MapItems.end());
        QCOMPARE(tel->ParamName, std::string("TYPE"));
        QCOMPARE(Form->Preview().Headers[static_cast<size_t>(tel->ParamColumn)], std::string("Phone 1 - Label"));

        // Converting the proposal writes the cards the converter writes for the same file.
        Dialogs->FileAnswers.push_back(TempPath("google.vcf"));
        Click("BtnConvert");
        QCOMPARE(ReadAll(TempPath("google.vcf")),
                 ReadAll(QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/google-current/out/contacts.vcf")));

        ChooseFile(QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/names-xlsx/names.xlsx"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбран файл: Таблица -> VCF. Распознаны колонки фамилии и имени"));
        QCOMPARE(ProRow(0), (QStringList{"1", "Фамилия", "N.FAMILY", ""}));
        QCOMPARE(ProRow(8), (QStringList{"1", "Дата рождения", "BDAY", ""}));

        ChooseFile(Fixture("contacts.csv"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбран файл: Таблица -> VCF"));
        QVERIFY(Form->RecognisedText().isEmpty());
        QCOMPARE(ProRow(0), (QStringList{"1", "ФИО", "FN", ""}));
        QCOMPARE(Combo("ComboMapFN")->currentIndex(), 1);

        // An ordinary table with columns the Simple selectors cannot carry: the Pro page, the columns
        // found named, and the cards the converter writes.
        ChooseFile(QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/ru-table/контакты.csv"));
        QCOMPARE(Find<QTabWidget>("PageMapping")->currentWidget(), Find<QWidget>("TabPro"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Выбран файл: Таблица -> VCF. Распознаны колонки: Должность, "
                                                    "Адрес, Дата рождения, Примечание"));
        QCOMPARE(ProRow(1), (QStringList{"1", "ФИО", "N.FIO", ""}));
        Dialogs->FileAnswers.push_back(TempPath("ru.vcf"));
        Click("BtnConvert");
        QCOMPARE(ReadAll(TempPath("ru.vcf")),
                 ReadAll(QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/ru-table/out/contacts.vcf")));
    }

    // A conversion that runs long shows its progress once the show delay has passed on the runner's
    // clock (here one the test moves), with the controls disabled; "Отмена" stops it, leaves no file
    // (and no temporary one) and gives the controls back.
    void cancelledConversionLeavesNothing()
    {
        const QString input = TempPath("endless.vcf");
        QVERIFY(QFile::copy(Fixture("contacts.vcf"), input));
        ChooseFile(input);
        TEndlessVcf endless(input);  // the conversion reads a file that never ends
        const QString output = TempPath("out.csv");
        Dialogs->FileAnswers.push_back(output);
        QProgressBar* bar = Find<QProgressBar>("ProgressJob");
        qint64 now = 1000;
        Form->Jobs().SetClock([&] { return now; });
        Form->Jobs().SetShowDelay(100);  // shorter than the ticks the clock stands still
        bool sawDisabled = false, sawTooEarly = false;
        int ticks = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // While the clock stands before the delay's end the bar stays hidden, however long the
            // job has run; then the clock is moved past it.
            if (++ticks <= 15) {
                sawTooEarly = sawTooEarly || bar->isVisible();
                if (ticks == 15)
                    now += 100;
                return;
            }
            if (!bar->isVisible()) {
                return;
            }
            sawDisabled = !Form->centralWidget()->isEnabled() && Find<QPushButton>("BtnCancelJob")->isEnabled();
            QDir().mkpath(QStringLiteral(TESSARO_SCREENSHOTS));
            Form->grab().save(QStringLiteral(TESSARO_SCREENSHOTS "/9_conversion_progress.png"));
            poll.stop();
            Click("BtnCancelJob");
        });
        poll.start();
        Click("BtnConvert");
        QVERIFY(!sawTooEarly);
        QVERIFY(sawDisabled);
        QCOMPARE(Form->StatusText(), QStringLiteral("Конвертация отменена"));
        QVERIFY(Dialogs->Messages.empty());
        QVERIFY(!QFile::exists(output));
        QCOMPARE(QDir(Temp->path()).entryList(QDir::Files | QDir::System), QStringList{"endless.vcf"});
        QVERIFY(Form->centralWidget()->isEnabled());
        QVERIFY(!bar->isVisible());
        QVERIFY(!Find<QPushButton>("BtnCancelJob")->isVisible());
        QCOMPARE(Form->InputFile(), input);
    }

    // A preview that is cancelled leaves the window with the file chosen before.
    void cancelledPreviewKeepsThePreviousFile()
    {
        ChooseFile(Fixture("contacts.csv"));
        const TTableData before = Form->Preview();
        const QString input = TempPath("endless.vcf");
        TEndlessVcf endless(input);  // its preview reads a file that never ends
        Form->Jobs().SetShowDelay(0);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (Find<QPushButton>("BtnCancelJob")->isVisible()) {
                poll.stop();
                Click("BtnCancelJob");
            }
        });
        poll.start();
        ChooseFile(input);
        QCOMPARE(Form->InputFile(), Fixture("contacts.csv"));
        QCOMPARE(Find<QLineEdit>("EditFilePath")->text(), Fixture("contacts.csv"));
        QCOMPARE(Form->Direction(), cdTableToVcf);
        QVERIFY(Form->Preview().Rows == before.Rows);
        QCOMPARE(Form->StatusText(), QStringLiteral("Отменено"));
        QVERIFY(Form->centralWidget()->isEnabled());
    }

    // The progress bar of a conversion of a large file moves forward, and the file is complete.
    void progressOfALargeConversion()
    {
        // Large enough that the job outlasts several looks at its progress on a fast, idle machine.
        constexpr int kRows = 1000000;
        const QString input = TempPath("large.csv");
        {
            QFile file(input);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray text = "Name;Phone;Email\n";
            for (int i = 0; i < kRows; ++i)
                text += "Person " + QByteArray::number(i) + ";+7900" + QByteArray::number(1000000 + i) + ";p" +
                        QByteArray::number(i) + "@example.org\n";
            QVERIFY(file.write(text) == text.size());
        }
        ChooseFile(input);
        Form->Jobs().SetShowDelay(0);
        QProgressBar* bar = Find<QProgressBar>("ProgressJob");
        std::vector<int> seen;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (bar->isVisible() && bar->maximum() > 0)
                seen.push_back(bar->value());
        });
        // Every value the bar is given counts too, even when the job ends before the next poll.
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            if (bar->maximum() > 0 && value > 0)
                seen.push_back(value);
        });
        poll.start();
        const QString output = ConvertTo("large.vcf");
        poll.stop();
        QCOMPARE(LastMessage().Title, QStringLiteral("Готово"));
        QVERIFY2(!seen.empty(), "no progress was shown");
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(seen.front() >= 0 && seen.back() <= 1000);
        QVERIFY(!bar->isVisible());
        QCOMPARE(ReadAll(output).count("BEGIN:VCARD"), kRows);
    }

    // Closing the window while a job runs cancels the job and then closes the window, leaving no file.
    void closingDuringAJobCancelsIt()
    {
        const QString input = TempPath("endless.vcf");
        QVERIFY(QFile::copy(Fixture("contacts.vcf"), input));
        ChooseFile(input);
        TEndlessVcf endless(input);
        const QString output = TempPath("out.csv");
        Dialogs->FileAnswers.push_back(output);
        Form->Jobs().SetShowDelay(0);
        bool closedAtOnce = true;
        QTimer::singleShot(200, Form.get(), [&] {
            Form->close();
            closedAtOnce = !Form->isVisible();
        });
        Click("BtnConvert");
        QVERIFY(!closedAtOnce);   // the window waits for the job to end
        QTRY_VERIFY(!Form->isVisible());
        QVERIFY(!QFile::exists(output));
        QCOMPARE(QDir(Temp->path()).entryList(QDir::Files | QDir::System), QStringList{"endless.vcf"});
    }

    // The card choices show for table input only, reach the options, decide the save dialog, and are
    // there again in the next window.
    void cardChoicesAreOfferedForTablesAndRemembered()
    {
        ChooseFile(Fixture("contacts.vcf"));
        for (const char* name : {"ComboVcardVersion", "CheckOneFilePerContact", "CheckPhones", "ComboPhoneRegion"})
            QVERIFY2(!Shown(name), name);
        ChooseFile(Fixture("contacts.csv"));
        for (const char* name : {"ComboVcardVersion", "CheckOneFilePerContact", "CheckPhones", "ComboPhoneRegion"})
            QVERIFY2(Shown(name), name);
        QCOMPARE(Combo("ComboVcardVersion")->currentText(), QStringLiteral("3.0"));
        QCOMPARE(Combo("ComboPhoneRegion")->currentText(), QStringLiteral("Россия (+7)"));
        QVERIFY(!Combo("ComboPhoneRegion")->isEnabled());
        TConvertOptions options = Form->BuildOptionsFromUI();
        QVERIFY(options.VcardVersion == TVcardVersion::V30 && !options.OneFilePerContact && options.PhoneRegion.empty());

        Pick("ComboVcardVersion", 2);
        Find<QCheckBox>("CheckOneFilePerContact")->click();
        Find<QCheckBox>("CheckPhones")->click();
        QVERIFY(Combo("ComboPhoneRegion")->isEnabled());
        Pick("ComboPhoneRegion", Combo("ComboPhoneRegion")->findData(QStringLiteral("BY")));
        options = Form->BuildOptionsFromUI();
        QVERIFY(options.VcardVersion == TVcardVersion::V21);
        QVERIFY(options.VcardCharset == TVcardCharset::Windows1251);
        QVERIFY(options.OneFilePerContact);
        QCOMPARE(QString::fromStdString(options.PhoneRegion), QStringLiteral("BY"));

        // One file per contact: the save dialog asks for a folder or a .zip.
        const QString folder = TempPath("cards");
        Dialogs->FileAnswers.push_back(folder);
        Click("BtnConvert");
        const auto& save = Dialogs->FileRequests.back();
        QCOMPARE(save.ProposedName, QStringLiteral("contacts_converted"));
        QCOMPARE(save.Filters, (QStringList{QStringLiteral("Папка с файлами VCF (*)"), QStringLiteral("ZIP-архив (*.zip)")}));
        QVERIFY2(Form->StatusText().startsWith(QStringLiteral("Готово: ")), qPrintable(Form->StatusText()));
        // The numbers the region could not read are counted in the note.
        QVERIFY2(LastMessage().Text.startsWith(DoneStatus(10) + QStringLiteral("\n\nКарточки сохранены в папку:\n") +
                                               folder + QStringLiteral("\n\n")),
                 qPrintable(LastMessage().Text));
        QVERIFY2(LastMessage().Text.contains(QStringLiteral("(регион BY)")), qPrintable(LastMessage().Text));
        QVERIFY(QFileInfo(folder).isDir());
        const QStringList cards = QDir(folder).entryList(QDir::Files);
        QVERIFY(!cards.isEmpty());
        QVERIFY(ReadAll(folder + QLatin1Char('/') + cards.first()).startsWith("BEGIN:VCARD\r\nVERSION:2.1\r\n"));

        // A new window (the next run) has the same choices; clearing the form keeps them.
        Form.reset();
        Form = std::make_unique<TMainForm>(std::make_unique<TScriptedDialogs>());
        QCOMPARE(Combo("ComboVcardVersion")->currentText(), QStringLiteral("2.1 (Windows-1251)"));
        QVERIFY(Find<QCheckBox>("CheckOneFilePerContact")->isChecked());
        QVERIFY(Find<QCheckBox>("CheckPhones")->isChecked());
        QCOMPARE(Combo("ComboPhoneRegion")->currentData().toString(), QStringLiteral("BY"));
        QVERIFY(Combo("ComboPhoneRegion")->isEnabledTo(Find<QGroupBox>("GroupParams")));
        Form.reset();
        auto dialogs = std::make_unique<TScriptedDialogs>();
        Dialogs = dialogs.get();
        Form = std::make_unique<TMainForm>(std::move(dialogs));
        ChooseFile(Fixture("contacts.csv"));
        Click("BtnClear");
        QCOMPARE(Combo("ComboVcardVersion")->currentText(), QStringLiteral("2.1 (Windows-1251)"));
    }

    // The save dialog opens beside the input (later in the folder of the last result) and the name
    // gets the chosen format's extension when it has none; a typed extension of the other table
    // format switches to it. After success the output's folder or the output can be opened.
    void outputNamesAndFolders()
    {
        const QString input = CopyToTemp("contacts.vcf", "people.vcf");
        ChooseFile(input);
        const struct {
            const char* Typed;
            const char* Written;
            bool Xlsx;
        } cases[] = {
            {"plain", "plain.csv", false},
            {"book.xlsx", "book.xlsx", true},    // the format follows the name
            {"again", "again.xlsx", true},       // and stays chosen
            {"list.csv", "list.csv", false},
            {"notes.txt", "notes.txt.csv", false},
        };
        for (const auto& c : cases) {
            Dialogs->FileAnswers.push_back(TempPath(c.Typed));
            Click("BtnConvert");
            const QString written = TempPath(c.Written);
            QVERIFY2(QFileInfo::exists(written), c.Written);
            QCOMPARE(ReadAll(written).startsWith("PK\x03\x04"), c.Xlsx);
            QCOMPARE(Form->Direction(), c.Xlsx ? cdVcfToXlsx : cdVcfToCsv);
            QVERIFY(LastMessage().Text.contains(written));
        }
        QCOMPARE(Dialogs->FileRequests[1].Folder, Temp->path());   // beside the input
        QCOMPARE(Dialogs->FileRequests[1].DefaultSuffix, QStringLiteral("csv"));
        QCOMPARE(Combo("ComboVcfOutput")->currentIndex(), 0);

        // Replacing an existing file the dialog did not ask about is asked here.
        Dialogs->AnswerYes = false;
        Dialogs->FileAnswers.push_back(TempPath("plain"));
        const QByteArray before = ReadAll(TempPath("plain.csv"));
        QFile::remove(TempPath("again.xlsx"));
        Click("BtnConvert");
        QCOMPARE(LastMessage().Text, QStringLiteral("Файл «plain.csv» уже существует. Заменить его?"));
        QCOMPARE(ReadAll(TempPath("plain.csv")), before);
        Dialogs->AnswerYes = true;

        // The buttons of the success message.
        QDir().mkpath(TempPath("out"));
        Dialogs->ChoiceAnswer = 0;
        Dialogs->FileAnswers.push_back(TempPath("out/cards.csv"));
        Click("BtnConvert");
        QCOMPARE(Dialogs->OpenedUrls.back(), QUrl::fromLocalFile(TempPath("out")));
        Dialogs->ChoiceAnswer = 1;
        Dialogs->FileAnswers.push_back(TempPath("out/cards2.csv"));
        Click("BtnConvert");
        QCOMPARE(Dialogs->OpenedUrls.back(), QUrl::fromLocalFile(TempPath("out/cards2.csv")));
        Dialogs->ChoiceAnswer = -1;

        // The next save dialog opens where the last result went, the next open dialog where the last
        // input came from.
        ChooseFile(Fixture("contacts.csv"));
        QCOMPARE(Dialogs->FileRequests.back().Folder, Temp->path());
        Dialogs->FileAnswers.push_back(TempPath("out/table"));
        Click("BtnConvert");
        QCOMPARE(Dialogs->FileRequests.back().Folder, TempPath("out"));
        QVERIFY(ReadAll(TempPath("out/table.vcf")).startsWith("BEGIN:VCARD"));
        Click("BtnChooseFile");
        QCOMPARE(Dialogs->FileRequests.back().Folder, QFileInfo(Fixture("contacts.csv")).absolutePath());
    }

    // Tab and Shift+Tab go through the controls and out of the grids; Ctrl+Tab moves in the Pro grid;
    // Enter converts; Esc cancels a running job.
    void keyboard()
    {
        QApplication::setActiveWindow(Form.get());
        ChooseFile(Fixture("contacts.csv"));
        QTabWidget* pages = Find<QTabWidget>("PageMapping");
        pages->setCurrentIndex(1);
        QTableWidget* grid = Grid("GridProMap");
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(grid->currentColumn(), 2);
        QVERIFY(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(grid->currentColumn(), 1);
        QCOMPARE(pages->currentIndex(), 1);   // the page stays
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Find<QWidget>("BtnAddMapRow"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != grid);
        // From an open editor too.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QVERIFY(grid->findChild<QComboBox*>());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Find<QWidget>("BtnAddMapRow"));
        // Through the whole window, the focus never stays in the grids.
        grid->setFocus();
        QWidget* previous = nullptr;
        for (int i = 0; i < 40 && QApplication::focusWidget() != previous; ++i) {
            previous = QApplication::focusWidget();
            QTest::keyClick(previous, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != previous || previous == nullptr);
            if (QApplication::focusWidget() == Find<QWidget>("BtnConvert"))
                break;
        }
        QCOMPARE(QApplication::focusWidget(), Find<QWidget>("BtnConvert"));

        // Enter on a selector converts.
        Combo("ComboDelimiter")->setFocus();
        Dialogs->FileAnswers.push_back(TempPath("enter.vcf"));
        QTest::keyClick(Combo("ComboDelimiter"), Qt::Key_Return);
        QVERIFY(QFileInfo::exists(TempPath("enter.vcf")));
        QCOMPARE(Dialogs->FileRequests.back().ProposedName, QStringLiteral("contacts_converted.vcf"));

        // Esc cancels a conversion that runs.
        const QString input = TempPath("endless.vcf");
        QVERIFY(QFile::copy(Fixture("contacts.vcf"), input));
        ChooseFile(input);
        TEndlessVcf endless(input);
        Form->Jobs().SetShowDelay(0);
        Dialogs->FileAnswers.push_back(TempPath("never.csv"));
        QTimer::singleShot(100, Form.get(), [&] {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Form.get();
            QTest::keyClick(target, Qt::Key_Escape);
        });
        Click("BtnConvert");
        QCOMPARE(Form->StatusText(), QStringLiteral("Конвертация отменена"));
        QVERIFY(!QFileInfo::exists(TempPath("never.csv")));
    }

    // Qt's own texts come from its translations: for a Russian locale, its buttons are Russian.
    void qtTranslationsForRussian()
    {
        QTranslator* translator = InstallQtTranslations(QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY(translator);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Save"), QStringLiteral("&Сохранить"));
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // The window on this screen: it fits, the Pro grid and the preview show more rows the larger it
    // is, and nothing is cut at the minimum size.
    void fitsTheScreenAndGrows()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(available.contains(Form->frameGeometry()));
        QCOMPARE(Form->size(), TMainForm::OpeningSize(available.size() - QSize(16, 48)));
        // The opening size on screens with a taskbar.
        QCOMPARE(TMainForm::OpeningSize({1366, 728}), QSize(980, 728));
        QCOMPARE(TMainForm::OpeningSize({1920, 1040}), QSize(980, 920));
        QCOMPARE(TMainForm::OpeningSize({1024, 560}), QSize(980, 600));

        ChooseFile(QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/google-current/contacts.csv"));
        auto visibleRows = [&](const char* name) {
            QTableWidget* grid = Grid(name);
            return grid->viewport()->height() / grid->rowHeight(0);
        };
        // At its opening size on a laptop's screen the window shows everything without scrolling.
        ResizeForm(TMainForm::OpeningSize(QSize(1366, 768) - QSize(16, 48)));
        QVERIFY(!Find<QAbstractScrollArea>("ClientScroll")->verticalScrollBar()->isVisible());
        QVERIFY(!Find<QAbstractScrollArea>("ClientScroll")->horizontalScrollBar()->isVisible());
        ResizeForm(Form->minimumSize());
        const int proAtMinimum = visibleRows("GridProMap");
        const int previewAtMinimum = visibleRows("GridPreview");
        QVERIFY(proAtMinimum >= 2 && previewAtMinimum >= 2);
        // The content scrolls rather than being cut: every control stays its own size.
        for (const char* name : {"BtnConvert", "BtnClear", "BtnChooseFile", "BtnAutoMap"})
            QVERIFY2(Find<QWidget>(name)->height() >= Find<QWidget>(name)->minimumSizeHint().height(), name);
        QLabel* footer = Find<QLabel>("LabelFooter");
        QVERIFY(footer->width() >= footer->sizeHint().width() && footer->height() >= footer->sizeHint().height());
        ResizeForm(available.size());
        const int proLarge = visibleRows("GridProMap");
        const int previewLarge = visibleRows("GridPreview");
        const QString rows = QStringLiteral("%1 -> %2, %3 -> %4").arg(proAtMinimum).arg(proLarge).arg(previewAtMinimum).arg(previewLarge);
        QVERIFY2(proLarge >= proAtMinimum && previewLarge >= previewAtMinimum, qPrintable(rows));
        QVERIFY2(available.height() < 900 || (proLarge > proAtMinimum + 3 && previewLarge > previewAtMinimum + 2),
                 qPrintable(rows));
        QVERIFY(Grid("GridProMap")->width() > 1000 || available.width() < 1600);
    }

    // The window at this screen's sizes, and the dialogs a user meets, as PNG files named by the
    // screen's width.
    void screenshotsAtThisScreen()
    {
        QDir().mkpath(QStringLiteral(TESSARO_SCREENSHOTS));
        const QString screen = QString::number(QGuiApplication::primaryScreen()->size().width());
        auto save = [&](QWidget* widget, const char* name) {
            const QString path = QStringLiteral(TESSARO_SCREENSHOTS "/") + screen + QLatin1Char('_') +
                                 QLatin1String(name) + QStringLiteral(".png");
            QVERIFY2(widget->grab().save(path), qPrintable(path));
        };
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const char* sizes[] = {"maximised", "minimum"};
        for (const char* size : sizes) {
            ResizeForm(size == sizes[0] ? available.size() : Form->minimumSize());
            ChooseFile(QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/google-current/contacts.csv"));
            QApplication::processEvents();
            save(Form.get(), (std::string("pro_") + size).c_str());
            // The pickers of a row.
            QTableWidget* grid = Grid("GridProMap");
            grid->setFocus();
            grid->setCurrentCell(1, 2);
            QTest::keyClick(grid, Qt::Key_F2);
            auto* picker = grid->findChild<QComboBox*>();
            QVERIFY(picker);
            picker->showPopup();
            QApplication::processEvents();
            save(Form.get(), (std::string("pro_picker_") + size).c_str());
            save(picker->view()->window(), (std::string("pro_picker_list_") + size).c_str());
            picker->hidePopup();
            QTest::keyClick(picker, Qt::Key_Escape);
            ChooseFile(Fixture("contacts.vcf"));
            QApplication::processEvents();
            save(Form.get(), (std::string("vcf_preview_") + size).c_str());
            // The "Для:" list open, and several files opened together.
            QComboBox* target = Combo("ComboTarget");
            target->showPopup();
            QApplication::processEvents();
            save(Form.get(), (std::string("target_") + size).c_str());
            save(target->view()->window(), (std::string("target_list_") + size).c_str());
            target->hidePopup();
            ChooseFile(Fixture("contacts.vcf") + QLatin1Char('\n') + CopyToTemp("contacts.vcf", "more.vcf"));
            QApplication::processEvents();
            save(Form.get(), (std::string("several_inputs_") + size).c_str());
        }
        // The success message.
        Dialogs->OnMessage = [&](QWidget* parent, const TScriptedDialogs::TMessage& message) {
            std::unique_ptr<QMessageBox> box = CreateMessageBox(parent, message.Kind, message.Title, message.Text,
                                                                message.Choices);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            save(box.get(), "success");
        };
        ConvertTo("contacts.csv");
        Dialogs->OnMessage = nullptr;
        // The save dialog of Qt, in Russian.
        QTranslator* translator = InstallQtTranslations(QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY(translator);
        QFileDialog dialog(Form.get(), QStringLiteral("Сохранить результат"), Temp->path());
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(NameFiltersFromPipeList(QStringLiteral("CSV|*.csv")));
        dialog.selectFile(QStringLiteral("contacts_converted.csv"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        save(&dialog, "save_dialog_ru");
        const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
        QVERIFY(std::any_of(buttons.begin(), buttons.end(),
                            [](const QPushButton* b) { return b->text().remove('&') == QStringLiteral("Сохранить"); }));
        dialog.close();
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    // Renders the window in each of its states, and two of its dialogs, to PNG files.
    void screenshots()
    {
        QDir().mkpath(QStringLiteral(TESSARO_SCREENSHOTS));
        auto save = [](QWidget* widget, const char* name) {
            const QString path = QStringLiteral(TESSARO_SCREENSHOTS "/") + QLatin1String(name) + QStringLiteral(".png");
            QVERIFY2(widget->grab().save(path), qPrintable(path));
        };
        Dialogs->OnMessage = [&](QWidget* parent, const TScriptedDialogs::TMessage& message) {
            const char* name = message.Title == QStringLiteral("О проекте")       ? "6_about_dialog"
                               : message.Title == QStringLiteral("Очистить форму") ? "8_clear_confirmation"
                                                                                    : "7_conversion_error";
            std::unique_ptr<QMessageBox> box = CreateMessageBox(parent, message.Kind, message.Title, message.Text,
                                                                message.Buttons);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            save(box.get(), name);
        };

        save(Form.get(), "1_no_file");
        ChooseFile(Fixture("contacts.csv"));
        save(Form.get(), "2_csv_simple");
        QTabWidget* pages = Find<QTabWidget>("PageMapping");
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
        save(Form.get(), "3_csv_pro");
        ChooseFile(Fixture("contacts.vcf"));
        save(Form.get(), "4_vcf");
        Pick("ComboVcfTable", 1);
        QTest::mouseClick(Find<QCheckBox>("CheckCsvBom"), Qt::LeftButton);
        save(Form.get(), "4b_vcf_full_table_csv_for_excel");
        ChooseFile(Fixture("notes.txt"));
        save(Form.get(), "5_unsupported");
        Click("BtnAbout");
        ChooseFile(Fixture("headers_only.csv"));
        Dialogs->FileAnswers.push_back(TempPath("none.vcf"));
        Click("BtnConvert");
        QCOMPARE(LastMessage().Title, QStringLiteral("Ошибка конвертации"));
        Dialogs->AnswerYes = false;
        Click("BtnClear");
        ChooseFile(Fixture("contacts.csv"));
        ResizeForm(Form->minimumSize());
        save(Form.get(), "9_minimum_size");
        Form->resize(980, 920);
        ChooseFile(Fixture("three_sheets.xlsx"));
        QCOMPARE(Combo("ComboSheet")->count(), 3);
        save(Form.get(), "10_xlsx");
        ChooseFile(QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/google-current/contacts.csv"));
        // Scrolled to the telephone rows, whose TYPE comes from the label column.
        const QList<QTableWidgetItem*> phone = Grid("GridProMap")->findItems(QStringLiteral("Phone 1 - Label"), Qt::MatchExactly);
        QVERIFY(!phone.isEmpty());
        QApplication::processEvents();   // the grid lays out its rows first
        Grid("GridProMap")->scrollToItem(phone.first(), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        save(Form.get(), "11_google_contacts_pro");
        ChooseFile(QStringLiteral(TESSARO_FIXTURES "/contacts/e2e/ru-table/контакты.csv"));
        save(Form.get(), "12_table_columns_found");
        // The card choices of a table: vCard 4.0, one file per contact, numbers for Russia.
        ChooseFile(Fixture("contacts.csv"));
        Pick("ComboVcardVersion", 3);
        Find<QCheckBox>("CheckOneFilePerContact")->click();
        Find<QCheckBox>("CheckPhones")->click();
        save(Form.get(), "12_card_choices");
        Combo("ComboVcardVersion")->showPopup();
        QApplication::processEvents();
        save(Combo("ComboVcardVersion")->view()->window(), "13_card_versions");
        Combo("ComboVcardVersion")->hidePopup();
    }
};

QTEST_MAIN(WindowTest)
#include "window_qtest.moc"
