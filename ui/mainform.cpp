#include "ui/mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "core/convert.h"
#include "core/input_kind.h"
#include "ui/job_runner.h"
#include "core/vcard_out/phone_number.h"
#include "contacts/proposal.h"

#ifndef TESSARO_WEBSITE
#define TESSARO_WEBSITE "https://tessaro.example.org/"
#endif

namespace {

const QString kNotUsed = QStringLiteral("(не использовать)");
const QString kOpenFilter = QStringLiteral(
    "Поддерживаемые файлы|*.csv;*.xlsx;*.xls;*.vcf|CSV|*.csv|Excel XLSX|*.xlsx|Excel XLS|*.xls|VCF|*.vcf");
constexpr int kPreviewRows = 8;

// The card versions offered, in the order of the selector.
struct TVcardChoice {
    const char* Caption;
    TVcardVersion Version;
    TVcardCharset Charset;
    const char* Key;  // as remembered
};
const TVcardChoice kVcardChoices[] = {
    {"3.0", TVcardVersion::V30, TVcardCharset::Utf8, "3.0"},
    {"2.1 (UTF-8)", TVcardVersion::V21, TVcardCharset::Utf8, "2.1"},
    {"2.1 (Windows-1251)", TVcardVersion::V21, TVcardCharset::Windows1251, "2.1-cp1251"},
    {"4.0", TVcardVersion::V40, TVcardCharset::Utf8, "4.0"},
};

// Russian names of the regions people here most often have numbers of; the others show their code.
struct TRegionName {
    const char* Code;
    const char* Name;
};
const TRegionName kRegionNames[] = {
    {"RU", "Россия"},     {"BY", "Беларусь"}, {"KZ", "Казахстан"},  {"UA", "Украина"},   {"UZ", "Узбекистан"},
    {"KG", "Киргизия"},   {"TJ", "Таджикистан"}, {"AM", "Армения"}, {"AZ", "Азербайджан"}, {"GE", "Грузия"},
    {"MD", "Молдова"},    {"DE", "Германия"}, {"US", "США"},        {"GB", "Великобритания"}, {"TR", "Турция"},
    {"CN", "Китай"},      {"IL", "Израиль"},
};

QString RegionCaption(const std::string& code)
{
    QString caption = QString::fromStdString(code);
    for (const TRegionName& region : kRegionNames)
        if (code == region.Code)
            caption = QString::fromUtf8(region.Name);
    return caption + QStringLiteral(" (+%1)").arg(PhoneCountryCode(code));
}

QSettings CardSettings()
{
    return QSettings(QStringLiteral("Tessaro"), QStringLiteral("Tessaro Offline"));
}

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The caption of a preview column while no table is there to name it (the empty preview). A table's
// own columns show their names, an unnamed one the name the core gave it (UnnamedColumnName), which
// the mapping and the written cards use too.
QString PlaceholderColumnTitle(int index)
{
    return QStringLiteral("Колонка %1").arg(index + 1);
}

// The selected position of a selector whose text may have been typed: the current item when its text
// is shown, else the first item with exactly the shown text, else -1.
int SelectedPosition(const QComboBox* combo)
{
    const QString text = combo->currentText();
    const int current = combo->currentIndex();
    if (current >= 0 && combo->itemText(current) == text)
        return current;
    return combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void SetSelected(QComboBox* combo, int position)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(position);
}

QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

// The controls' makers: each names its control (the window tests find controls by name) and places it.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(QLatin1String(name));
    result->move(left, top);
    result->adjustSize();
    return result;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, QRect geometry)
{
    auto* result = new QComboBox(parent);
    result->setObjectName(QLatin1String(name));
    result->setEditable(true);
    result->setInsertPolicy(QComboBox::NoInsert);
    result->setCompleter(nullptr);
    result->addItems(items);
    result->setGeometry(geometry);
    return result;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, QRect geometry)
{
    auto* result = new QGroupBox(title, parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(geometry);
    return result;
}

void MakeGrey(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    widget->setPalette(palette);
}

}  // namespace

TMainForm::TMainForm(std::unique_ptr<TWindowDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), FDialogs(dialogs ? std::move(dialogs) : std::make_unique<TDesktopDialogs>())
{
    BuildUI();
    ConfigureDialogs();
    ConfigureDefaults();
    LoadCardChoices();
    ResetState();
}

TMainForm::~TMainForm() = default;

QString TMainForm::WebsiteAddress()
{
    return QStringLiteral(TESSARO_WEBSITE);
}

QString TMainForm::WebsiteHost()
{
    const QString host = QUrl(WebsiteAddress()).host();
    return host.isEmpty() ? WebsiteAddress() : host;
}

QString TMainForm::AboutText()
{
    const QStringList lines = {
        QStringLiteral("Tessaro Offline"),
        QString(),
        QStringLiteral("Офлайн-приложение для конвертации контактов между CSV, XLS, XLSX и VCF."),
        QStringLiteral("Работает локально и подходит для обработки контактных таблиц и vCard-файлов."),
        QString(),
        QStringLiteral("Что умеет:"),
        QStringLiteral("- CSV / XLS / XLSX -> VCF"),
        QStringLiteral("- VCF -> CSV / XLSX"),
        QStringLiteral("- Превью данных перед конвертацией"),
        QStringLiteral("- Выбор листа Excel"),
        QStringLiteral("- Simple и Pro маппинг полей VCF"),
        QStringLiteral("- Поддержка CATEGORIES, ORG, NOTE и других полей"),
        QString(),
        QStringLiteral("Сайт проекта: ") + WebsiteAddress(),
    };
    return lines.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------------------------------
// Layout

void TMainForm::BuildUI()
{
    setWindowTitle(QStringLiteral("Tessaro Offline"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Segoe UI"), 10));
    resize(980, 920);
    setMinimumSize(940, 880);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setAcceptDrops(true);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client);

    BuildTitle(client);
    BuildSourceGroup(client);
    BuildParamsGroup(client);
    BuildCardChoices();
    BuildMappingPages(client);
    BuildPreviewGroup(client);
    BuildActions(client);
    BuildStatusBar();
    InitProGrid();
}

QPushButton* TMainForm::MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry,
                                   void (TMainForm::*handler)())
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(geometry);
    connect(result, &QPushButton::clicked, this, handler);
    return result;
}

// The title, the subtitles and the two buttons at the top right.
void TMainForm::BuildTitle(QWidget* client)
{
    LabelTitle = new QLabel(QStringLiteral("Tessaro Offline"), client);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont titleFont = font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    LabelTitle->setFont(titleFont);
    LabelTitle->move(24, 18);
    LabelTitle->adjustSize();
    LabelSubtitle = MakeLabel(client, "LabelSubtitle", QStringLiteral("Офлайн-конвертер контактов CSV / Excel / VCF"), 24, 48);
    MakeGrey(LabelSubtitle);
    LabelFeatures = MakeLabel(client, "LabelFeatures",
                          QStringLiteral("Поддерживает превью, выбор листа Excel, Simple/Pro маппинг и "
                                         "динамические поля VCF"),
                          24, 70);
    MakeGrey(LabelFeatures);
    BtnAbout = MakeButton(client, "BtnAbout", QStringLiteral("О проекте"), {784, 18, 152, 30}, &TMainForm::AboutClick);
    BtnSite = MakeButton(client, "BtnSite", QStringLiteral("Открыть ") + WebsiteHost(), {784, 56, 152, 30},
                     &TMainForm::SiteClick);
    // The host name is a build setting and may be longer than the button: both buttons then widen to
    // the left together, keeping their right edge, so the caption is never cut.
    const int topButtonWidth = std::max({152, BtnAbout->sizeHint().width(), BtnSite->sizeHint().width()});
    BtnAbout->setGeometry(936 - topButtonWidth, 18, topButtonWidth, 30);
    BtnSite->setGeometry(936 - topButtonWidth, 56, topButtonWidth, 30);
}

void TMainForm::BuildSourceGroup(QWidget* client)
{
    // Source file.
    GroupSource = MakeGroup(client, "GroupSource", QStringLiteral("Исходный файл"), {24, 100, 912, 96});
    LabelFile = MakeLabel(GroupSource, "LabelFile", QStringLiteral("Файл"), 16, 30);
    EditFilePath = new QLineEdit(GroupSource);
    EditFilePath->setObjectName(QStringLiteral("EditFilePath"));
    EditFilePath->setReadOnly(true);
    EditFilePath->setGeometry(16, 48, 730, 28);
    BtnChooseFile = MakeButton(GroupSource, "BtnChooseFile", QStringLiteral("Выбрать файл"), {760, 46, 128, 30},
                           &TMainForm::ChooseFileClick);
}

void TMainForm::BuildParamsGroup(QWidget* client)
{
    // Reading parameters.
    GroupParams = MakeGroup(client, "GroupParams", QStringLiteral("Параметры"), {24, 212, 912, 132});
    LabelDelimiter = MakeLabel(GroupParams, "LabelDelimiter", QStringLiteral("Разделитель CSV"), 16, 28);
    ComboDelimiter = MakeCombo(GroupParams, "ComboDelimiter",
                           {QStringLiteral("Авто"), QStringLiteral("Точка с запятой (;)"),
                            QStringLiteral("Запятая (,)"), QStringLiteral("Табуляция")},
                           {16, 48, 190, 28});
    LabelEncoding = MakeLabel(GroupParams, "LabelEncoding", QStringLiteral("Кодировка CSV"), 224, 28);
    ComboEncoding = MakeCombo(GroupParams, "ComboEncoding",
                          {QStringLiteral("Авто"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1251")},
                          {224, 48, 170, 28});
    LabelSheet = MakeLabel(GroupParams, "LabelSheet", QStringLiteral("Лист Excel"), 416, 28);
    ComboSheet = MakeCombo(GroupParams, "ComboSheet", {}, {416, 48, 220, 28});
    LabelVcfOutput = MakeLabel(GroupParams, "LabelVcfOutput", QStringLiteral("Результат для VCF"), 656, 28);
    ComboVcfOutput = MakeCombo(GroupParams, "ComboVcfOutput", {QStringLiteral("CSV"), QStringLiteral("XLSX")},
                           {656, 48, 140, 28});
    // The table a VCF file becomes: one column per property, or every value in a column of its own
    // (converts back into the same cards); a CSV for Excel starts with a byte order mark.
    LabelVcfTable = MakeLabel(GroupParams, "LabelVcfTable", QStringLiteral("Таблица"), 416, 28);
    ComboVcfTable = MakeCombo(GroupParams, "ComboVcfTable", {QStringLiteral("по свойствам"), QStringLiteral("подробная")},
                          {416, 48, 220, 28});
    CheckCsvBom = new QCheckBox(QStringLiteral("CSV для Excel"), GroupParams);
    CheckCsvBom->setObjectName(QStringLiteral("CheckCsvBom"));
    CheckCsvBom->move(656, 92);
    CheckCsvBom->adjustSize();
    connect(CheckCsvBom, &QCheckBox::clicked, this, &TMainForm::AnyParamChanged);
    CheckHeader = new QCheckBox(QStringLiteral("Первая строка содержит заголовки"), GroupParams);
    CheckHeader->setObjectName(QStringLiteral("CheckHeader"));
    CheckHeader->move(16, 92);
    CheckHeader->adjustSize();
    for (QComboBox* c : {ComboDelimiter, ComboEncoding, ComboSheet, ComboVcfOutput, ComboVcfTable})
        BindParamCombo(c);
    connect(CheckHeader, &QCheckBox::clicked, this, &TMainForm::AnyParamChanged);
}

void TMainForm::BuildCardChoices()
{
    // How the cards are written (table input only): where the VCF output selector stands for a
    // VCF file, and on the header check box's row.
    LabelVcardVersion = MakeLabel(GroupParams, "LabelVcardVersion", QStringLiteral("Версия vCard"), 656, 28);
    QStringList versions;
    for (const TVcardChoice& choice : kVcardChoices)
        versions << QString::fromUtf8(choice.Caption);
    ComboVcardVersion = MakeCombo(GroupParams, "ComboVcardVersion", versions, {656, 48, 240, 28});
    ComboVcardVersion->setEditable(false);
    CheckOneFilePerContact = new QCheckBox(QStringLiteral("Файл на каждый контакт"), GroupParams);
    CheckOneFilePerContact->setObjectName(QStringLiteral("CheckOneFilePerContact"));
    CheckOneFilePerContact->setToolTip(QStringLiteral("Результат - папка (или архив .zip) с отдельным .vcf для "
                                                      "каждого контакта, названным по его имени"));
    CheckOneFilePerContact->move(CheckHeader->geometry().right() + 20, 92);
    CheckOneFilePerContact->adjustSize();
    CheckPhones = new QCheckBox(QStringLiteral("Международные номера"), GroupParams);
    CheckPhones->setToolTip(QStringLiteral("Телефоны в виде +7 916 123-45-67; номера без кода страны читаются как "
                                           "номера выбранного региона"));
    CheckPhones->setObjectName(QStringLiteral("CheckPhones"));
    CheckPhones->move(CheckOneFilePerContact->geometry().right() + 20, 92);
    CheckPhones->adjustSize();
    ComboPhoneRegion = new QComboBox(GroupParams);
    ComboPhoneRegion->setObjectName(QStringLiteral("ComboPhoneRegion"));
    ComboPhoneRegion->setToolTip(QStringLiteral("Регион номеров без кода страны"));
    for (const std::string& code : PhoneRegionCodes())
        ComboPhoneRegion->addItem(RegionCaption(code), QString::fromStdString(code));
    const int regionLeft = CheckPhones->geometry().right() + 8;
    ComboPhoneRegion->setGeometry(regionLeft, 86, std::max(896 - regionLeft, 120), 28);
    connect(ComboVcardVersion, &QComboBox::activated, this, &TMainForm::CardChoiceChanged);
    connect(ComboPhoneRegion, &QComboBox::activated, this, &TMainForm::CardChoiceChanged);
    connect(CheckOneFilePerContact, &QCheckBox::clicked, this, &TMainForm::CardChoiceChanged);
    connect(CheckPhones, &QCheckBox::clicked, this, &TMainForm::CardChoiceChanged);
}

void TMainForm::BuildMappingPages(QWidget* client)
{
    // Mapping pages.
    PageMapping = new QTabWidget(client);
    PageMapping->setObjectName(QStringLiteral("PageMapping"));
    PageMapping->setGeometry(24, 360, 912, 168);
    TabSimple = new QWidget;
    TabSimple->setObjectName(QStringLiteral("TabSimple"));
    TabPro = new QWidget;
    TabPro->setObjectName(QStringLiteral("TabPro"));
    PageMapping->addTab(TabSimple, QStringLiteral("Simple маппинг"));
    PageMapping->addTab(TabPro, QStringLiteral("Pro маппинг"));
    connect(PageMapping, &QTabWidget::currentChanged, this, &TMainForm::MappingPageChanged);

    struct TSimplePair {
        const char* LabelName;
        const char* Caption;
        const char* ComboName;
        QComboBox** Combo;
        int Left;
    };
    const TSimplePair pairs[] = {
        {"LabelMapFN", "Полное имя", "ComboMapFN", &ComboMapFN, 16},
        {"LabelMapTel", "Телефон", "ComboMapTel", &ComboMapTel, 192},
        {"LabelMapEmail", "Email", "ComboMapEmail", &ComboMapEmail, 368},
        {"LabelMapCategories", "Категории", "ComboMapCategories", &ComboMapCategories, 544},
        {"LabelMapOrg", "Организация", "ComboMapOrg", &ComboMapOrg, 720},
    };
    for (const TSimplePair& pair : pairs) {
        MakeLabel(TabSimple, pair.LabelName, QString::fromUtf8(pair.Caption), pair.Left, 22);
        QComboBox* c = MakeCombo(TabSimple, pair.ComboName, {}, {pair.Left, 44, 160, 28});
        *pair.Combo = c;
        // A choice made by hand in a Simple selector is kept: it only refreshes the status line.
        connect(c, &QComboBox::activated, this, &TMainForm::SimpleMappingChanged);
        connect(c->lineEdit(), &QLineEdit::textEdited, this, &TMainForm::SimpleMappingChanged);
    }

    BuildProPage();
}

void TMainForm::BuildProPage()
{
    LabelProHint = MakeLabel(TabPro, "LabelProHint",
                         QStringLiteral("Каждая строка: включить -> колонка -> свойство VCF -> параметры. "
                                        "Для кастомных полей используй X-..."),
                         16, 16);
    MakeGrey(LabelProHint);
    GridProMap = new QTableWidget(TabPro);
    GridProMap->setObjectName(QStringLiteral("GridProMap"));
    GridProMap->setGeometry(16, 38, 680, 92);
    BtnAddMapRow = MakeButton(TabPro, "BtnAddMapRow", QStringLiteral("Добавить"), {720, 38, 160, 28},
                          &TMainForm::AddMapRowClick);
    BtnDeleteMapRow = MakeButton(TabPro, "BtnDeleteMapRow", QStringLiteral("Удалить строку"), {720, 72, 160, 28},
                             &TMainForm::DeleteMapRowClick);
    BtnAutoMap = MakeButton(TabPro, "BtnAutoMap", QStringLiteral("Автозаполнение"), {720, 106, 160, 28},
                        &TMainForm::AutoMapClick);
}

void TMainForm::BuildPreviewGroup(QWidget* client)
{
    // Preview.
    GroupPreview = MakeGroup(client, "GroupPreview", QStringLiteral("Превью"), {24, 544, 912, 228});
    LabelPreviewInfo = MakeLabel(GroupPreview, "LabelPreviewInfo", QStringLiteral("Показаны первые строки файла"), 16, 28);
    MakeGrey(LabelPreviewInfo);
    GridPreview = new QTableWidget(GroupPreview);
    GridPreview->setObjectName(QStringLiteral("GridPreview"));
    GridPreview->setGeometry(16, 48, 880, 164);
    GridPreview->verticalHeader()->hide();
    GridPreview->verticalHeader()->setMinimumSectionSize(1);
    GridPreview->verticalHeader()->setDefaultSectionSize(GridPreview->fontMetrics().height() + 6);
    GridPreview->horizontalHeader()->setDefaultSectionSize(170);
    GridPreview->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    GridPreview->horizontalHeader()->setHighlightSections(false);
    GridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPreview->setSelectionMode(QAbstractItemView::SingleSelection);
}

// The buttons below the preview and the footer line.
void TMainForm::BuildActions(QWidget* client)
{
    BtnConvert = MakeButton(client, "BtnConvert", QStringLiteral("Конвертировать"), {24, 790, 160, 36},
                        &TMainForm::ConvertClick);
    BtnClear = MakeButton(client, "BtnClear", QStringLiteral("Очистить"), {196, 790, 120, 36}, &TMainForm::ClearClick);
    LabelFooter = MakeLabel(client, "LabelFooter",
                        QStringLiteral("Tessaro Offline · Офлайн-конвертер CSV / Excel / VCF · ") + WebsiteHost(),
                        24, 838);
    MakeGrey(LabelFooter);
}

// The status line, with the progress bar and the cancel button of long jobs.
void TMainForm::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar->addWidget(StatusPanel, 1);
    ProgressJob = new QProgressBar(StatusBar);
    ProgressJob->setObjectName(QStringLiteral("ProgressJob"));
    ProgressJob->setFixedWidth(240);
    StatusBar->addPermanentWidget(ProgressJob);
    BtnCancelJob = new QPushButton(QStringLiteral("Отмена"), StatusBar);
    BtnCancelJob->setObjectName(QStringLiteral("BtnCancelJob"));
    StatusBar->addPermanentWidget(BtnCancelJob);
    setStatusBar(StatusBar);
    FJobs = new TJobRunner(ProgressJob, BtnCancelJob, {centralWidget()}, this);
}

void TMainForm::LoadCardChoices()
{
    QSettings settings = CardSettings();
    const QString version = settings.value(QStringLiteral("cards/version"), QStringLiteral("3.0")).toString();
    int position = 0;
    for (size_t i = 0; i < std::size(kVcardChoices); ++i)
        if (version == QLatin1String(kVcardChoices[i].Key))
            position = static_cast<int>(i);
    SetSelected(ComboVcardVersion, position);
    const QSignalBlocker oneFile(CheckOneFilePerContact);
    CheckOneFilePerContact->setChecked(settings.value(QStringLiteral("cards/oneFilePerContact"), false).toBool());
    const QSignalBlocker phones(CheckPhones);
    CheckPhones->setChecked(settings.value(QStringLiteral("cards/internationalPhones"), false).toBool());
    const int region = ComboPhoneRegion->findData(
        settings.value(QStringLiteral("cards/phoneRegion"), QString::fromLatin1(kDefaultPhoneRegion)).toString());
    SetSelected(ComboPhoneRegion, region >= 0 ? region : ComboPhoneRegion->findData(QString::fromLatin1(kDefaultPhoneRegion)));
    ComboPhoneRegion->setEnabled(CheckPhones->isChecked());
}

void TMainForm::CardChoiceChanged()
{
    ComboPhoneRegion->setEnabled(CheckPhones->isChecked());
    QSettings settings = CardSettings();
    const int version = std::max(ComboVcardVersion->currentIndex(), 0);
    settings.setValue(QStringLiteral("cards/version"), QLatin1String(kVcardChoices[version].Key));
    settings.setValue(QStringLiteral("cards/oneFilePerContact"), CheckOneFilePerContact->isChecked());
    settings.setValue(QStringLiteral("cards/internationalPhones"), CheckPhones->isChecked());
    settings.setValue(QStringLiteral("cards/phoneRegion"), ComboPhoneRegion->currentData().toString());
}

void TMainForm::BindParamCombo(QComboBox* combo)
{
    connect(combo, &QComboBox::activated, this, &TMainForm::AnyParamChanged);
    connect(combo->lineEdit(), &QLineEdit::textEdited, this, &TMainForm::AnyParamChanged);
}

void TMainForm::InitProGrid()
{
    const QSignalBlocker blocker(GridProMap);
    GridProMap->setColumnCount(4);
    GridProMap->setRowCount(1);
    GridProMap->setHorizontalHeaderLabels({QStringLiteral("Вкл"), QStringLiteral("Колонка"),
                                           QStringLiteral("Свойство VCF"), QStringLiteral("Параметры")});
    GridProMap->verticalHeader()->hide();
    GridProMap->verticalHeader()->setMinimumSectionSize(1);
    GridProMap->verticalHeader()->setDefaultSectionSize(GridProMap->fontMetrics().height() + 6);
    GridProMap->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    GridProMap->horizontalHeader()->setHighlightSections(false);
    const int widths[] = {60, 240, 180, 180};
    for (int c = 0; c < 4; ++c)
        GridProMap->setColumnWidth(c, widths[c]);
    GridProMap->setSelectionBehavior(QAbstractItemView::SelectItems);
    GridProMap->setSelectionMode(QAbstractItemView::SingleSelection);
    GridProMap->setTabKeyNavigation(true);
    // Typing into a cell starts editing it; a click into the current cell does too.
    GridProMap->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(GridProMap, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { GridProMapSelectCell(column, row + 1); });
    ClearProGridData();
}

void TMainForm::ConfigureDialogs()
{
    OpenDialog = new QFileDialog(this, QStringLiteral("Выберите файл с контактами"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setOption(QFileDialog::HideNameFilterDetails, true);
    OpenDialog->setNameFilters(NameFiltersFromPipeList(kOpenFilter));

    SaveDialog = new QFileDialog(this, QStringLiteral("Сохранить результат"));
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    SaveDialog->setOption(QFileDialog::HideNameFilterDetails, true);
}

void TMainForm::ConfigureDefaults()
{
    SetSelected(ComboDelimiter, 0);
    SetSelected(ComboEncoding, 0);
    SetSelected(ComboVcfOutput, 0);
    SetSelected(ComboVcfTable, 0);
    {
        const QSignalBlocker blocker(CheckHeader);
        CheckHeader->setChecked(true);
    }
    {
        const QSignalBlocker blocker(CheckCsvBom);
        CheckCsvBom->setChecked(false);
    }
    const QSignalBlocker blocker(PageMapping);
    PageMapping->setCurrentWidget(TabSimple);
}

// ---------------------------------------------------------------------------------------------------
// State

QString TMainForm::StatusText() const
{
    return StatusPanel->text();
}

QString TMainForm::RecognisedText() const
{
    return Utf8(FProposal.RecognisedText);
}

void TMainForm::SetLoadedStatus(const QString& text)
{
    const bool toVcf = FDirection == cdTableToVcf;   // a vCard input's columns are not proposed
    SetStatus(FProposal.RecognisedText.empty() || !toVcf ? text : text + QStringLiteral(". ") + RecognisedText());
}

void TMainForm::SetStatus(const QString& text)
{
    StatusPanel->setText(text);
}

bool TMainForm::ShowMessage(TMessageKind kind, const QString& title, const QString& text, TMessageButtons buttons)
{
    return FDialogs->ShowMessage(this, kind, title, text, buttons);
}

void TMainForm::ResetState()
{
    SetInputFile(QString());
    FDirection = cdNone;
    FPreview = TTableData{};
    FProposal = TMappingProposal();
    ConfigureDefaults();
    {
        const QSignalBlocker blocker(ComboSheet);
        ComboSheet->clear();
    }
    {
        const QSignalBlocker blocker(GridPreview);
        GridPreview->clear();
        GridPreview->setColumnCount(3);
        GridPreview->setRowCount(1);
        GridPreview->setHorizontalHeaderLabels(
            {PlaceholderColumnTitle(0), PlaceholderColumnTitle(1), PlaceholderColumnTitle(2)});
    }
    for (QComboBox* c : {ComboMapFN, ComboMapTel, ComboMapEmail, ComboMapCategories, ComboMapOrg}) {
        const QSignalBlocker blocker(c);
        c->clear();
    }
    ClearProGridData();
    UpdateUIState();
    SetStatus(QStringLiteral("Файл не выбран"));
}

void TMainForm::SetInputFile(const QString& path)
{
    FInputFile = path;
    FInputKind = path.isEmpty() ? TInputKind::Other : InputKindOf(LocalPath(path));
    EditFilePath->setText(path);
}

TConversionDirection TMainForm::DetectDirection() const
{
    if (IsTableInput(FInputKind))
        return cdTableToVcf;
    if (FInputKind == TInputKind::Vcf)
        return SelectedPosition(ComboVcfOutput) == 1 ? cdVcfToXlsx : cdVcfToCsv;
    return cdNone;
}

QString TMainForm::DescribeDirection(TConversionDirection direction)
{
    switch (direction) {
    case cdTableToVcf: return QStringLiteral("Таблица -> VCF");
    case cdVcfToCsv: return QStringLiteral("VCF -> CSV");
    case cdVcfToXlsx: return QStringLiteral("VCF -> XLSX");
    case cdNone: break;
    }
    return QStringLiteral("Неизвестный формат");
}

QString TMainForm::GetOutputExtension() const
{
    switch (FDirection) {
    case cdTableToVcf: return CheckOneFilePerContact->isChecked() ? QString() : QStringLiteral(".vcf");
    case cdVcfToCsv: return QStringLiteral(".csv");
    case cdVcfToXlsx: return QStringLiteral(".xlsx");
    case cdNone: break;
    }
    return QStringLiteral(".out");
}

QString TMainForm::GetDefaultOutputName() const
{
    const QString name = QFileInfo(FInputFile).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    return base + QStringLiteral("_converted") + GetOutputExtension();
}

char TMainForm::CsvDelimiterValue() const
{
    switch (SelectedPosition(ComboDelimiter)) {
    case 1: return ';';
    case 2: return ',';
    case 3: return '\t';
    default: return 0;
    }
}

TTextEncoding TMainForm::CsvEncoding() const
{
    switch (SelectedPosition(ComboEncoding)) {
    case 1: return TTextEncoding::Utf8;
    case 2: return TTextEncoding::Cp1251;
    default: return TTextEncoding::Auto;
    }
}

TConvertOptions TMainForm::BuildOptionsFromUI() const
{
    TConvertOptions options;
    options.Delimiter = CsvDelimiterValue();
    // The kinds follow the input's name and the selectors; where one file per contact goes (a folder
    // or a .zip archive) is decided with the output's name (see ConvertClick).
    const TInputKind kind = FInputKind;
    options.InputKind = kind;
    if (kind == TInputKind::Vcf)
        options.OutputKind = SelectedPosition(ComboVcfOutput) == 1 ? TOutputKind::Xlsx : TOutputKind::Csv;
    else if (IsTableInput(kind))
        options.OutputKind = TOutputKind::Vcf;
    options.Encoding = CsvEncoding();
    options.FirstRowIsHeader = CheckHeader->isChecked();
    options.VcfTable = SelectedPosition(ComboVcfTable) == 1 ? TVcfTableLayout::Full : TVcfTableLayout::Property;
    options.CsvBom = CheckCsvBom->isChecked();
    options.SheetIndex = std::max(SelectedPosition(ComboSheet), 0);
    options.ProMapping = PageMapping->currentWidget() == TabPro;
    const TVcardChoice& card = kVcardChoices[std::max(ComboVcardVersion->currentIndex(), 0)];
    options.VcardVersion = card.Version;
    options.VcardCharset = card.Charset;
    options.OneFilePerContact = CheckOneFilePerContact->isChecked();
    if (CheckPhones->isChecked())
        options.PhoneRegion = ComboPhoneRegion->currentData().toString().toStdString();
    if (options.ProMapping) {
        TProMapRows rows;
        for (int r = 0; r < GridProMap->rowCount(); ++r) {
            rows.push_back({CellText(GridProMap, r, 0).toStdString(), CellText(GridProMap, r, 1).toStdString(),
                            CellText(GridProMap, r, 2).toStdString(), CellText(GridProMap, r, 3).toStdString()});
        }
        options.MapItems = BuildProMapItems(FPreview.Headers, rows);
    } else {
        TSimpleMapping mapping{};
        const QComboBox* combos[SimpleFieldCount] = {ComboMapFN, ComboMapTel, ComboMapEmail, ComboMapCategories,
                                                     ComboMapOrg};
        for (size_t f = 0; f < SimpleFieldCount; ++f)
            mapping[f] = SelectedMappingIndex(combos[f]);
        options.MapItems = BuildSimpleMapItems(mapping);
    }
    return options;
}

void TMainForm::UpdateUIState()
{
    const TInputKind kind = FInputKind;
    const bool csv = kind == TInputKind::Csv;
    const bool excel = IsWorkbookInput(kind);
    const bool vcf = kind == TInputKind::Vcf;
    const bool table = csv || excel;
    const bool file = !FInputFile.isEmpty();

    GroupParams->setEnabled(file);
    PageMapping->setEnabled(table);
    PageMapping->setVisible(table);
    GroupPreview->setEnabled(table);
    GroupPreview->setVisible(table);
    BtnConvert->setEnabled(file);
    BtnClear->setEnabled(file);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelDelimiter, ComboDelimiter, LabelEncoding, ComboEncoding})
        w->setVisible(csv);
    LabelSheet->setVisible(excel);
    ComboSheet->setVisible(excel);
    CheckHeader->setVisible(table);
    LabelVcfOutput->setVisible(vcf);
    ComboVcfOutput->setVisible(vcf);
    LabelVcfTable->setVisible(vcf);
    ComboVcfTable->setVisible(vcf);
    CheckCsvBom->setVisible(vcf);
    CheckCsvBom->setEnabled(SelectedPosition(ComboVcfOutput) != 1);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelVcardVersion, ComboVcardVersion, CheckOneFilePerContact,
                                                      CheckPhones, ComboPhoneRegion})
        w->setVisible(table);

    if (vcf) {
        // A typed text that names no item reads as the first item, CSV.
        const int position = SelectedPosition(ComboVcfOutput);
        SetStatus(QStringLiteral("Режим: VCF -> ") + ComboVcfOutput->itemText(position == 1 ? 1 : 0));
    } else if (table) {
        SetStatus(QStringLiteral("Режим: Таблица -> VCF (") + PageMapping->tabText(PageMapping->currentIndex()) +
                  QLatin1Char(')'));
    }
}

namespace {

// What a read or a conversion cut, for the end of its message: empty when nothing was cut; else a
// blank line and the warnings, the first few of a long list and how many more there are.
QString ConversionWarningsNote(const TStringArray& warnings)
{
    constexpr size_t kShown = 10;
    if (warnings.empty())
        return QString();
    QString note = QStringLiteral("\n\nПредупреждения:");
    for (size_t i = 0; i < warnings.size() && i < kShown; ++i)
        note += QStringLiteral("\n") + QString::fromUtf8(warnings[i]);
    if (warnings.size() > kShown)
        note += QStringLiteral("\nИ ещё предупреждений: ") + QString::number(warnings.size() - kShown);
    return note;
}

}  // namespace

// Loads the preview of the chosen file with the current options, as a job. An error leaves the previous
// preview and mappings in place, sets the status "Ошибка" and shows the message; a cancelled load
// leaves them too, with the status "Отменено".
TMainForm::TPreviewLoad TMainForm::LoadCurrentPreview()
{
    if (FInputFile.isEmpty())
        return plLoaded;
    const TConvertOptions options = BuildOptionsFromUI();
    const std::string path = LocalPath(FInputFile);
    TTableData preview;
    switch (RunJob([&] { preview = LoadPreviewData(path, options, kPreviewRows); }, QStringLiteral("Отменено"),
                   QStringLiteral("Ошибка"))) {
    case TJobRunner::joDone:
        break;
    case TJobRunner::joCancelled:
        return plCancelled;
    default:
        return plFailed;
    }
    FPreview = std::move(preview);
    if (IsWorkbookInput(FInputKind)) {
        FLoading = true;
        const QSignalBlocker blocker(ComboSheet);
        ComboSheet->clear();
        for (const std::string& name : FPreview.SheetNames)
            ComboSheet->addItem(Utf8(name));
        if (ComboSheet->count() > 0)
            ComboSheet->setCurrentIndex(options.SheetIndex < ComboSheet->count() ? options.SheetIndex : 0);
        FLoading = false;
    }
    ApplyPreviewToUI();
    // What the read could not take as it stood is told as a conversion tells it, over the preview
    // it belongs to.
    if (!FPreview.Warnings.empty())
        ShowMessage(mkWarning, QStringLiteral("Предупреждения"),
                    QStringLiteral("Файл открыт для просмотра.") + ConversionWarningsNote(FPreview.Warnings));
    return plLoaded;
}

void TMainForm::ApplyPreviewToUI()
{
    const int headerCount = static_cast<int>(FPreview.Headers.size());
    const int columns = std::max(headerCount, 1);
    const int rows = std::max(static_cast<int>(FPreview.Rows.size()), 1);
    {
        const QSignalBlocker blocker(GridPreview);
        GridPreview->clear();
        GridPreview->setColumnCount(columns);
        GridPreview->setRowCount(rows);
        QStringList titles;
        for (int c = 0; c < columns; ++c)
            titles << (c < headerCount ? Utf8(FPreview.Headers[static_cast<size_t>(c)])
                                       : PlaceholderColumnTitle(c));
        GridPreview->setHorizontalHeaderLabels(titles);
        for (int c = 0; c < columns; ++c)
            GridPreview->setColumnWidth(c, 170);
        for (size_t r = 0; r < FPreview.Rows.size(); ++r)
            for (int c = 0; c < columns; ++c)
                SetCell(GridPreview, static_cast<int>(r), c, Utf8(GetCell(FPreview.Rows[r], c)));
    }
    FProposal = ProposeMapping(FPreview.Headers);
    FillSimpleMappingCombos();
    AutoSelectSimpleMappings();
    AutoFillProMappings();
    if (FProposal.UsePro && FDirection == cdTableToVcf) {
        // A recognised contact export: its Pro rows are the proposal to look at.
        const QSignalBlocker blocker(PageMapping);
        PageMapping->setCurrentWidget(TabPro);
        UpdateUIState();
    }
    LabelPreviewInfo->setText(QStringLiteral("Показаны первые %1 строк файла").arg(FPreview.Rows.size()));
    LabelPreviewInfo->adjustSize();
}

// ---------------------------------------------------------------------------------------------------
// Mapping controls

void TMainForm::FillSimpleMappingCombos()
{
    for (QComboBox* c : {ComboMapFN, ComboMapTel, ComboMapEmail, ComboMapCategories, ComboMapOrg}) {
        const QSignalBlocker blocker(c);
        c->clear();
        c->addItem(kNotUsed);
        for (const std::string& header : FPreview.Headers)
            c->addItem(Utf8(header));
        c->setCurrentIndex(0);
    }
}

void TMainForm::AutoSelectSimpleMappings()
{
    const TSimpleMapping& mapping = FProposal.Simple;
    QComboBox* combos[SimpleFieldCount] = {ComboMapFN, ComboMapTel, ComboMapEmail, ComboMapCategories, ComboMapOrg};
    for (size_t f = 0; f < SimpleFieldCount; ++f)
        if (mapping[f] >= 0)
            SetSelected(combos[f], mapping[f] + 1);
}

int TMainForm::SelectedMappingIndex(const QComboBox* combo) const
{
    const int position = SelectedPosition(combo);
    return position > 0 ? position - 1 : -1;
}

void TMainForm::ClearProGridData()
{
    const QSignalBlocker blocker(GridProMap);
    GridProMap->setRowCount(1);
    SetCell(GridProMap, 0, 0, QStringLiteral("1"));
    for (int c = 1; c < 4; ++c)
        SetCell(GridProMap, 0, c, QString());
    GridProMap->setCurrentCell(0, std::max(GridProMap->currentColumn(), 0));
}

void TMainForm::AddProMapRow(const QString& enable, const QString& column, const QString& property,
                             const QString& parameters)
{
    const QSignalBlocker blocker(GridProMap);
    const int row = GridProMap->rowCount();
    GridProMap->insertRow(row);
    SetCell(GridProMap, row, 0, enable);
    SetCell(GridProMap, row, 1, column);
    SetCell(GridProMap, row, 2, property);
    SetCell(GridProMap, row, 3, parameters);
    const int open = parameters.indexOf(QStringLiteral("={"));
    const int close = parameters.indexOf(QLatin1Char('}'), open);
    if (open > 0 && close > open)
        GridProMap->item(row, 3)->setToolTip(QStringLiteral("Значение параметра берётся из колонки «%1» той же строки")
                                                 .arg(parameters.mid(open + 2, close - open - 2)));
}

void TMainForm::AutoFillProMappings()
{
    ClearProGridData();
    {
        const QSignalBlocker blocker(GridProMap);
        GridProMap->setRowCount(0);
    }
    for (const TProMapRow& row : FProposal.ProRows)
        AddProMapRow(Utf8(row.Enable), Utf8(row.Column), Utf8(row.PropName), Utf8(row.PropParams));
    if (GridProMap->rowCount() == 0)
        AddProMapRow(QString(), QString(), QString(), QString());
}

// ---------------------------------------------------------------------------------------------------
// Handlers

void TMainForm::OpenInputFile(const QString& path)
{
    const QString previous = FInputFile;
    SetInputFile(path);
    FDirection = DetectDirection();
    UpdateUIState();
    const TPreviewLoad load = LoadCurrentPreview();
    if (load != plLoaded) {
        if (load == plCancelled) {
            // A cancelled choice leaves the window as it was before it.
            SetInputFile(previous);
            FDirection = DetectDirection();
            UpdateUIState();
            SetStatus(QStringLiteral("Отменено"));
        }
        return;
    }
    SetLoadedStatus(QStringLiteral("Выбран файл: ") + DescribeDirection(FDirection));
}

void TMainForm::ChooseFileClick()
{
    const QString path = FDialogs->RunFileDialog(*OpenDialog);
    if (path.isEmpty())
        return;
    OpenInputFile(path);
}

void TMainForm::AnyParamChanged()
{
    if (FLoading || FInputFile.isEmpty())
        return;
    FDirection = DetectDirection();
    UpdateUIState();
    if (FInputKind != TInputKind::Vcf && LoadCurrentPreview() != plLoaded)
        return;
    SetLoadedStatus(QStringLiteral("Готово к запуску: ") + DescribeDirection(FDirection));
}

void TMainForm::SimpleMappingChanged()
{
    if (FLoading || FInputFile.isEmpty())
        return;
    FDirection = DetectDirection();
    UpdateUIState();
    SetStatus(QStringLiteral("Готово к запуску: ") + DescribeDirection(FDirection));
}

void TMainForm::MappingPageChanged()
{
    if (FLoading)
        return;
    UpdateUIState();
}


void TMainForm::ConvertClick()
{
    if (FInputFile.isEmpty()) {
        ShowMessage(mkWarning, QStringLiteral("Нет файла"), QStringLiteral("Сначала выберите входной файл"));
        return;
    }
    FDirection = DetectDirection();
    if (FDirection == cdNone) {
        ShowMessage(mkError, QStringLiteral("Неподдерживаемый формат"),
                    QStringLiteral("Приложение принимает только CSV, XLS, XLSX и VCF"));
        return;
    }
    TConvertOptions options = BuildOptionsFromUI();
    if (FDirection == cdTableToVcf && options.MapItems.empty()) {
        ShowMessage(mkWarning, QStringLiteral("Нет маппинга"),
                    QStringLiteral("Выберите хотя бы одно поле для экспорта в VCF"));
        return;
    }

    QString filter = QStringLiteral("VCF|*.vcf");
    if (FDirection == cdTableToVcf && options.OneFilePerContact)
        filter = QStringLiteral("Папка с файлами VCF|*|ZIP-архив|*.zip");
    else if (FDirection == cdVcfToCsv)
        filter = QStringLiteral("CSV|*.csv");
    else if (FDirection == cdVcfToXlsx)
        filter = QStringLiteral("XLSX|*.xlsx");
    SaveDialog->setNameFilters(NameFiltersFromPipeList(filter));
    SaveDialog->selectFile(GetDefaultOutputName());
    const QString outputPath = FDialogs->RunFileDialog(*SaveDialog);
    if (outputPath.isEmpty())
        return;

    SetStatus(QStringLiteral("Конвертация..."));
    TConvertResult result;
    const std::string input = LocalPath(FInputFile), output = LocalPath(outputPath);
    // Cards one file per contact go into a .zip archive when the chosen name says so, else into a folder.
    const bool cardFiles = FDirection == cdTableToVcf && options.OneFilePerContact;
    if (cardFiles && OutputKindOf(output) == TOutputKind::Zip)
        options.OutputKind = TOutputKind::Zip;
    const bool cardFolder = cardFiles && options.OutputKind != TOutputKind::Zip;
    if (RunJob([&] { result = ConvertFile(input, output, options); }, QStringLiteral("Конвертация отменена"),
               QStringLiteral("Ошибка конвертации")) != TJobRunner::joDone)
        return;
    SetStatus(QStringLiteral("Готово"));
    if (FDirection == cdTableToVcf) {
        const std::string leftOut = LeftOutWarning(FPreview.Headers, options.MapItems);
        if (!leftOut.empty())
            result.Warnings.insert(result.Warnings.begin(), leftOut);
    }
    ShowMessage(mkInformation, QStringLiteral("Готово"),
                (cardFolder ? QStringLiteral("Карточки сохранены в папку:\n")
                     : QStringLiteral("Файл успешно сохранён:\n")) +
                    outputPath + ConversionWarningsNote(result.Warnings));
}

void TMainForm::ClearClick()
{
    if (ShowMessage(mkConfirmation, QStringLiteral("Очистить форму"),
                    QStringLiteral("Сбросить выбранный файл и параметры текущей операции?"), mbYesNo))
        ResetState();
}

void TMainForm::AddMapRowClick()
{
    AddProMapRow(QStringLiteral("1"), QString(), QStringLiteral("X-CUSTOM"), QString());
}

void TMainForm::DeleteMapRowClick()
{
    const int row = GridProMap->currentRow();
    if (row < 0)
        return;
    if (GridProMap->rowCount() > 1) {
        const QSignalBlocker blocker(GridProMap);
        GridProMap->removeRow(row);
    } else {
        ClearProGridData();
    }
}

void TMainForm::AutoMapClick()
{
    AutoFillProMappings();
    SetStatus(QStringLiteral("Pro маппинг заполнен автоматически"));
}

void TMainForm::AboutClick()
{
    ShowMessage(mkInformation, QStringLiteral("О проекте"), AboutText());
}

void TMainForm::SiteClick()
{
    if (!FDialogs->OpenUrl(QUrl(WebsiteAddress())))
        ShowMessage(mkWarning, QStringLiteral("Не удалось открыть сайт"),
                    QStringLiteral("Откройте ссылку вручную: ") + WebsiteAddress());
}

// Selecting a cell right of the enable column opens its editor at once. The row counts the header row
// as row 0.
void TMainForm::GridProMapSelectCell(int column, int row)
{
    if (row > 0 && column > 0)
        if (QTableWidgetItem* item = GridProMap->item(row - 1, column))
            GridProMap->editItem(item);
}

// ---------------------------------------------------------------------------------------------------
// Dropping a file onto the window opens it like the open dialog does.

int TMainForm::RunJob(const std::function<void()>& work, const QString& cancelledStatus, const QString& errorTitle)
{
    TErrorRecord error;
    const TJobRunner::TOutcome outcome = FJobs->Run(work, error);
    if (FCloseAfterJob) {
        FCloseAfterJob = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
    if (outcome == TJobRunner::joCancelled) {
        SetStatus(cancelledStatus);
    } else if (outcome != TJobRunner::joDone) {
        SetStatus(QStringLiteral("Ошибка"));
        ShowMessage(mkError, errorTitle, Utf8(UserErrorText(error)));
    }
    return outcome;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (FJobs->Running()) {
        FCloseAfterJob = true;
        FJobs->Cancel();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (FJobs->Running())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (FJobs->Running() || urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenInputFile(urls.first().toLocalFile());
}
