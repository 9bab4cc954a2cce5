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
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QTimer>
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
    };
    struct TFileRequest {
        QString Title;
        QStringList Filters;
        QString ProposedName;
        bool Save;
    };

    std::vector<TMessage> Messages;
    std::vector<TFileRequest> FileRequests;
    std::deque<QString> FileAnswers;   // an empty answer cancels the dialog
    std::vector<QUrl> OpenedUrls;
    bool AnswerYes = true;
    bool OpenUrlSucceeds = true;
    std::function<void(QWidget*, const TMessage&)> OnMessage;

    bool ShowMessage(QWidget* parent, TMessageKind kind, const QString& title, const QString& text,
                     TMessageButtons buttons) override
    {
        Messages.push_back({kind, title, text, buttons});
        if (OnMessage)
            OnMessage(parent, Messages.back());
        return buttons == mbOk || AnswerYes;
    }

    QString RunFileDialog(QFileDialog& dialog) override
    {
        const QStringList selected = dialog.selectedFiles();
        FileRequests.push_back({dialog.windowTitle(), dialog.nameFilters(),
                                selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName(),
                                dialog.acceptMode() == QFileDialog::AcceptSave});
        if (FileAnswers.empty())
            return {};
        QString answer = FileAnswers.front();
        FileAnswers.pop_front();
        return answer;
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
    void TypeInto(const char* comboName, const QString& text)
    {
        QLineEdit* edit = Combo(comboName)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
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
    QStringList ProRow(int row)
    {
        return {Cell("GridProMap", row, 0), Cell("GridProMap", row, 1), Cell("GridProMap", row, 2),
                Cell("GridProMap", row, 3)};
    }
    void SetProCell(int row, int column, const QString& text)
    {
        Grid("GridProMap")->item(row, column)->setText(text);
    }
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
        QCOMPARE(Form->size(), QSize(980, 920));
        QCOMPARE(Form->minimumSize(), QSize(940, 880));
        QVERIFY(!(Form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(Form->windowFlags() & Qt::WindowMinimizeButtonHint);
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
        QCOMPARE(Grid("GridProMap")->columnWidth(1), 240);
        for (const char* name : {"ComboMapFN", "ComboMapTel", "ComboMapEmail", "ComboMapCategories", "ComboMapOrg"})
            QCOMPARE(Combo(name)->count(), 0);
        QCOMPARE(Combo("ComboDelimiter")->currentText(), QStringLiteral("Авто"));
        QVERIFY(Find<QCheckBox>("CheckHeader")->isChecked());

        // The open dialog as the user sees it.
        Click("BtnChooseFile");
        QCOMPARE(Dialogs->FileRequests.size(), size_t(1));
        QCOMPARE(Dialogs->FileRequests[0].Title, QStringLiteral("Выберите файл с контактами"));
        QCOMPARE(Dialogs->FileRequests[0].Filters,
                 (QStringList{"Поддерживаемые файлы (*.csv *.xlsx *.xls *.vcf)", "CSV (*.csv)",
                              "Excel XLSX (*.xlsx)", "Excel XLS (*.xls)", "VCF (*.vcf)"}));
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
        // Typed text naming no item reads as "Авто" again.
        TypeInto("ComboDelimiter", QStringLiteral("pipe"));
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

        const struct {
            const char* Text;
            bool Enables;
        } enableCases[] = {{"1", true},  {"TRUE", true}, {"Yes", true}, {"y", true}, {"да", true},
                           {"Да", false}, {"0", false},   {"нет", false}, {"", false}};
        for (const auto& c : enableCases) {
            SetProCell(0, 0, QString::fromUtf8(c.Text));
            const TVcfMapArray items = Form->BuildOptionsFromUI().MapItems;
            QVERIFY2((items.size() == 7) == c.Enables, c.Text);
        }
        SetProCell(0, 0, QStringLiteral("1"));

        // Typing into a selected cell edits it.
        QTableWidget* grid = Grid("GridProMap");
        grid->setFocus();
        grid->setCurrentCell(6, 2);
        QLineEdit* editor = grid->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("X-MEMO"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(Cell("GridProMap", 6, 2), QStringLiteral("X-MEMO"));   // committed from the event loop
        // An edit still open when a button is pressed counts.
        grid->setCurrentCell(6, 3);
        editor = grid->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("TYPE=x"));
        Click("BtnConvert");   // the save dialog is cancelled
        QCOMPARE(Cell("GridProMap", 6, 3), QStringLiteral("TYPE=x"));
        // A column name that is not a header of the table drops its row.
        SetProCell(5, 1, QStringLiteral("Skype"));
        const TVcfMapArray items = Form->BuildOptionsFromUI().MapItems;
        QCOMPARE(items.size(), size_t(6));
        QCOMPARE(items.back().PropName, std::string("X-MEMO"));
        QCOMPARE(items.back().ColumnIndex, 6);
        QCOMPARE(items.back().PropParams, std::string("TYPE=x"));

        // Add, delete, and the automatic fill again.
        Click("BtnAddMapRow");
        QCOMPARE(grid->rowCount(), 8);
        QCOMPARE(ProRow(7), (QStringList{"1", "", "X-CUSTOM", ""}));
        grid->setCurrentCell(0, 0);
        Click("BtnDeleteMapRow");
        QCOMPARE(grid->rowCount(), 7);
        QCOMPARE(ProRow(0), (QStringList{"1", "Телефон", "TEL", "TYPE=CELL"}));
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

        // Back on the Simple page the status says so.
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
        QCOMPARE(Form->StatusText(), QStringLiteral("Режим: Таблица -> VCF (Simple маппинг)"));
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
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово"));
        QCOMPARE(LastMessage().Kind, mkInformation);
        QCOMPARE(LastMessage().Title, QStringLiteral("Готово"));
        // The columns the mapping leaves out are named after the success.
        QCOMPARE(LastMessage().Text, QStringLiteral("Файл успешно сохранён:\n") + output +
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
        SetProCell(3, 0, QStringLiteral("нет"));
        SetProCell(5, 3, QStringLiteral("TYPE=im"));
        const QString proOutput = TempPath("pro.vcf");
        Dialogs->FileAnswers.push_back(proOutput);
        Click("BtnConvert");
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово"));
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
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово"));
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
        QCOMPARE(LastMessage().Text, QStringLiteral("Приложение принимает только CSV, XLS, XLSX и VCF"));
        QCOMPARE(Form->GetDefaultOutputName(), QStringLiteral("notes_converted.out"));
    }

    void aPreviewErrorKeepsThePreviousPreview()
    {
        ChooseFile(Fixture("contacts.csv"));
        ChooseFile(Fixture("broken.xlsx"));
        QCOMPARE(Form->StatusText(), QStringLiteral("Ошибка"));
        QCOMPARE(LastMessage().Kind, mkError);
        QCOMPARE(LastMessage().Title, QStringLiteral("Ошибка"));
        QVERIFY(!LastMessage().Text.isEmpty());
        QCOMPARE(Form->InputFile(), Fixture("broken.xlsx"));
        QCOMPARE(Form->Preview().Headers.size(), size_t(7));
        QCOMPARE(Grid("GridPreview")->rowCount(), 8);
        QVERIFY(Shown("ComboSheet"));
        QVERIFY(!Shown("ComboDelimiter"));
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
        for (const char* name : {"ComboDelimiter", "ComboEncoding", "ComboSheet", "CheckHeader", "PageMapping",
                                 "GroupPreview"})
            QVERIFY2(!Shown(name), name);
        QCOMPARE(Form->GetDefaultOutputName(), QStringLiteral("contacts_converted.csv"));
        const QString output = ConvertTo("contacts.csv");
        QCOMPARE(Dialogs->FileRequests.back().Filters, QStringList{QStringLiteral("CSV (*.csv)")});
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово"));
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
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово"));
        QVERIFY(ReadAll(workbook).startsWith("PK\x03\x04"));

        // Typed text that names no item is CSV.
        TypeInto("ComboVcfOutput", QStringLiteral("PDF"));
        QCOMPARE(Form->Direction(), cdVcfToCsv);
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово к запуску: VCF -> CSV"));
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
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово"));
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
        Dialogs->AnswerYes = true;
        Click("BtnClear");
        QCOMPARE(Form->BuildOptionsFromUI().VcfTable, TVcfTableLayout::Property);
        QVERIFY(!Form->BuildOptionsFromUI().CsvBom);
    }

    void theInputAsOutputIsRefusedAndWhatWasCutIsNoted()
    {
        // Saving over the chosen file is a conversion error; the file stays as it was.
        const QString input = CopyToTemp("contacts.csv", "contacts.csv");
        const QByteArray bytes = ReadAll(input);
        ChooseFile(input);
        Dialogs->FileAnswers.push_back(input);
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
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово"));
        QCOMPARE(LastMessage().Kind, mkInformation);
        QCOMPARE(LastMessage().Title, QStringLiteral("Готово"));
        const QStringList lines = LastMessage().Text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines.mid(0, 4), (QStringList{QStringLiteral("Файл успешно сохранён:"), output, QString(),
                                               QStringLiteral("Предупреждения:")}));
        for (int i = 4; i < 14; ++i)
            QVERIFY2(lines[i].contains(QLatin1String("32767")), qPrintable(lines[i]));
        QCOMPARE(lines.back(), QStringLiteral("И ещё предупреждений: 2"));
    }

    // What a preview's read could not take as it stood is told the way a conversion tells its cuts.
    void previewWarningsAreShown()
    {
        ChooseFile(QStringLiteral(TESSARO_FIXTURES "/sheets/bad_cells.xlsx"));
        QCOMPARE(LastMessage().Kind, mkWarning);
        QCOMPARE(LastMessage().Title, QStringLiteral("Предупреждения"));
        const QStringList lines = LastMessage().Text.split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 3), (QStringList{QStringLiteral("Файл открыт для просмотра."), QString(),
                                               QStringLiteral("Предупреждения:")}));
        QVERIFY2(LastMessage().Text.contains(QLatin1String("shared string 6 does not exist")), qPrintable(lines.join('|')));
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
        ChooseFile(Fixture("one_sheet.xlsx"));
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
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[0], QStringLiteral("Tessaro Offline"));
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[6], QStringLiteral("- CSV / XLS / XLSX -> VCF"));
        QCOMPARE(lines[13], QStringLiteral("Сайт проекта: ") + TMainForm::WebsiteAddress());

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
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Fixture("contacts.csv"))});
        QDragEnterEvent enter(QPoint(400, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(400, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &drop);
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
        QCOMPARE(Form->StatusText(), QStringLiteral("Готово"));
        // The numbers the region could not read are counted in the note.
        QVERIFY2(LastMessage().Text.startsWith(QStringLiteral("Карточки сохранены в папку:\n") + folder + QStringLiteral("\n\n")),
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
        Form->resize(Form->minimumSize());
        QCOMPARE(Form->size(), QSize(940, 880));
        save(Form.get(), "9_minimum_size");
        Form->resize(980, 920);
        ChooseFile(Fixture("contacts.csv"));
        Form->resize(Form->minimumSize());
        QCOMPARE(Form->size(), QSize(940, 880));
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
