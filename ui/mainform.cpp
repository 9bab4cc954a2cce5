#include "ui/mainform.h"

#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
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
#include "core/inputs/input_list.h"
#include "core/targets.h"
#include "base/job_progress.h"
#include "ui/job_runner.h"
#include "ui/pro_map_grid.h"
#include "core/vcard_out/phone_number.h"
#include "contacts/proposal.h"

#ifndef TESSARO_VERSION
#define TESSARO_VERSION "0"
#endif
#ifndef TESSARO_WEBSITE
#define TESSARO_WEBSITE "https://tessaro.example.org/"
#endif

namespace {

const QString kNotUsed = QStringLiteral("(не использовать)");
constexpr int kPreviewRows = 8;
// Half the width of the frame a window manager puts round a window, a sixth of its title bar's height.
constexpr int kFrameAllowance = 8;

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

QSettings RememberedSettings()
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

// The selected position of a selector; -1 while it has none (an empty one).
int SelectedPosition(const QComboBox* combo)
{
    return combo->currentIndex();
}

void SetSelected(QComboBox* combo, int position)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(position);
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

// The kinds of input the window opens, in the order of the open dialog's filter: its description
// and patterns there, and the words the window names a file's kind with.
struct TInputKindRow {
    TInputKind Kind;
    const char* FilterName;
    const char* Patterns;
    const char* ShortName;   // "Открыть его как CSV?"
    const char* Words;       // "по содержимому — текст CSV"
};
const TInputKindRow kInputKinds[] = {
    {TInputKind::Csv, "CSV", "*.csv", "CSV", "текст CSV"},
    {TInputKind::Xlsx, "Excel XLSX", "*.xlsx", "XLSX", "таблица Excel (XLSX)"},
    {TInputKind::Xls, "Excel XLS", "*.xls", "XLS", "таблица Excel (XLS)"},
    {TInputKind::Ods, "OpenDocument ODS", "*.ods", "ODS", "таблица OpenDocument (ODS)"},
    {TInputKind::ExcelXml, "Excel 2003 XML", "*.xml", "XML", "таблица Excel 2003 XML"},
    {TInputKind::Html, "HTML", "*.html;*.htm", "HTML", "таблица HTML"},
    {TInputKind::Vcf, "VCF", "*.vcf", "VCF", "файл vCard"},
    {TInputKind::Ldif, "LDIF", "*.ldif;*.ldi", "LDIF", "адресная книга LDIF"},
};

const TInputKindRow* InputKindRow(TInputKind kind)
{
    for (const TInputKindRow& row : kInputKinds)
        if (row.Kind == kind)
            return &row;
    return nullptr;
}

// The open dialog's filter: every supported kind at once first, then each kind.
QString OpenFilter()
{
    QStringList all, each;
    for (const TInputKindRow& row : kInputKinds) {
        all << QLatin1String(row.Patterns);
        each << QLatin1String(row.FilterName) << QLatin1String(row.Patterns);
    }
    return QStringLiteral("Поддерживаемые файлы|") + all.join(QLatin1Char(';')) + QLatin1Char('|') +
           each.join(QLatin1Char('|'));
}

// What the user is told of a failure of each kind besides its message: the title of the message and
// what to do.
struct TErrorAdvice {
    TErrorKind Kind;
    const char* Title;
    const char* Advice;
};
const TErrorAdvice kErrorAdvice[] = {
    {TErrorKind::NotReadable, "Файл недоступен",
     "Проверьте, что файл на месте и не открыт в другой программе, которая его заблокировала, и попробуйте снова."},
    {TErrorKind::Encrypted, "Файл защищён паролем",
     "Откройте файл в программе, где задан пароль, сохраните его без пароля и выберите снова."},
    {TErrorKind::Damaged, "Файл повреждён",
     "Откройте файл в программе, в которой он создан, сохраните его заново и выберите снова."},
    {TErrorKind::NotSpreadsheet, "Файл не читается как таблица",
     "Проверьте, тот ли файл выбран: это должна быть таблица CSV, XLS или XLSX."},
    {TErrorKind::Unsupported, "Неподдерживаемый файл", "Выберите файл CSV, XLS, XLSX или VCF."},
    {TErrorKind::TooLarge, "Файл слишком велик", "Разделите файл на части и конвертируйте их по отдельности."},
    {TErrorKind::OutOfMemory, "Недостаточно памяти",
     "Закройте другие программы или разделите файл на части и попробуйте снова."},
    {TErrorKind::NotWritable, "Не удалось записать результат",
     "Выберите другую папку или другое имя файла результата."},
};

// "1 контакт", "3 контакта", "8 контактов": a count with the noun's form for it.
QString CountText(int64_t count, const char* one, const char* few, const char* many)
{
    const int64_t lastTwo = count % 100, last = count % 10;
    const char* form = many;
    if (last == 1 && lastTwo != 11)
        form = one;
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        form = few;
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(form);
}

// The cards of a vCard or LDIF file, or of the files of a folder: the lines that begin one (embedded
// cards too, which are rows of their own in a table; an LDIF entry's "dn:" line); -1 when they
// cannot be counted. A job that counts can be cancelled.
int64_t CountCards(const QString& path)
{
    const QFileInfo info(path);
    QStringList files;
    if (info.isDir())
        for (const QString& name :
             QDir(path).entryList({QStringLiteral("*.vcf"), QStringLiteral("*.ldif"), QStringLiteral("*.ldi")}, QDir::Files))
            files << QDir(path).filePath(name);
    else
        files << path;
    int64_t cards = 0;
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        for (uint64_t lines = 0; !file.atEnd(); ++lines) {
            QByteArray line = file.readLine();
            if (lines == 0 && line.startsWith("\xEF\xBB\xBF"))
                line.remove(0, 3);
            if ((line.size() >= 11 && qstrnicmp(line.constData(), "BEGIN:VCARD", 11) == 0) ||
                (line.size() >= 3 && qstrnicmp(line.constData(), "dn:", 3) == 0))
                ++cards;
            if (lines % 4096 == 0)
                JobAdvance(0, 0);
        }
    }
    return cards;
}

// The controls' makers: each names its control (the window tests find controls by name).
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(QLatin1String(name));
    return result;
}

// width: the selector's width at the window's own size.
QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int width, const char* tip)
{
    auto* result = new QComboBox(parent);
    result->setObjectName(QLatin1String(name));
    result->addItems(items);
    // As narrow as a few letters of its items when the window is small; wider ones take the room.
    result->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    result->setMinimumContentsLength(width / 20);
    result->setMaximumWidth(width * 2);
    result->setToolTip(QString::fromUtf8(tip));
    return result;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, const char* tip)
{
    auto* result = new QCheckBox(text, parent);
    result->setObjectName(QLatin1String(name));
    result->setToolTip(QString::fromUtf8(tip));
    return result;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title)
{
    auto* result = new QGroupBox(title, parent);
    result->setObjectName(QLatin1String(name));
    return result;
}

// A grid shows at least two rows, with its header and a horizontal scroll bar, however small the window.
void SetMinimumRows(QTableWidget* grid)
{
    const int row = grid->verticalHeader()->defaultSectionSize();
    grid->setMinimumHeight(row * 5 / 2 + row + 4 /* the header */ +
                           grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * grid->frameWidth() + 4);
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
    PlaceWindow();
    BtnChooseFile->setFocus();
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
        QStringLiteral("Версия ") + QStringLiteral(TESSARO_VERSION),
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

QSize TMainForm::OpeningSize(const QSize& available)
{
    return {std::clamp(available.width(), kMinimumWidth, kWidth), std::clamp(available.height(), kMinimumHeight, kHeight)};
}

// ---------------------------------------------------------------------------------------------------
// Layout: the groups one below the other in a scrolled area; extra width goes to the path field,
// the parameter selectors and the grids, extra height to the mapping pages and the preview.

void TMainForm::BuildUI()
{
    setWindowTitle(QStringLiteral("Tessaro Offline"));
    setFont(QFont(QStringLiteral("Segoe UI"), 10));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAcceptDrops(true);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ClientScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* client = new QWidget(scroll);
    client->setObjectName(QStringLiteral("Client"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(16, 10, 16, 4);
    layout->setSpacing(6);

    BuildTitle(client, layout);
    BuildSourceGroup(client, layout);
    BuildParamsGroup(client, layout);
    BuildMappingPages(client, layout);
    BuildPreviewGroup(client, layout);
    BuildActions(client, layout);
    scroll->setWidget(client);
    setCentralWidget(scroll);
    BuildStatusBar();
    InitProGrid();
    SetFocusOrder();
    // Never narrower than the widest group (the parameters put their check boxes on two rows when
    // narrow); below the minimum height the content scrolls.
    ensurePolished();
    int widest = 0;
    for (const QWidget* group : {static_cast<QWidget*>(GroupSource), static_cast<QWidget*>(PageMapping),
                                 static_cast<QWidget*>(GroupPreview), static_cast<QWidget*>(LabelFeatures)})
        widest = std::max(widest, group->minimumSizeHint().width());
    const QMargins margins = layout->contentsMargins();
    setMinimumWidth(std::max(kMinimumWidth, widest + margins.left() + margins.right() +
                                                style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4));
}

// The remembered size and place, else the window's own size (or the largest that fits) centred on
// the screen.
void TMainForm::PlaceWindow()
{
    if (restoreGeometry(RememberedSettings().value(QStringLiteral("window/geometry")).toByteArray()))
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(kWidth, kHeight);
        return;
    }
    // Room for the title bar and the frame the window manager adds.
    const QRect available = screen->availableGeometry();
    const QSize frame(2 * kFrameAllowance, 6 * kFrameAllowance);
    resize(OpeningSize(available.size() - frame));
    move(available.center() - QRect(QPoint(), size() + frame).center());
}

QPushButton* TMainForm::MakeButton(QWidget* parent, const char* name, const QString& text,
                                   void (TMainForm::*handler)())
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QLatin1String(name));
    // Enter presses the button that has the focus.
    result->setAutoDefault(true);
    connect(result, &QPushButton::clicked, this, handler);
    return result;
}

// The title, the subtitles and the two buttons at the top right.
void TMainForm::BuildTitle(QWidget* client, QVBoxLayout* layout)
{
    LabelTitle = MakeLabel(client, "LabelTitle", QStringLiteral("Tessaro Offline"));
    QFont titleFont = font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    LabelTitle->setFont(titleFont);
    LabelSubtitle = MakeLabel(client, "LabelSubtitle", QStringLiteral("Офлайн-конвертер контактов CSV / Excel / VCF"));
    MakeGrey(LabelSubtitle);
    LabelFeatures = MakeLabel(client, "LabelFeatures",
                              QStringLiteral("Поддерживает превью, выбор листа Excel, Simple/Pro маппинг и "
                                             "динамические поля VCF"));
    MakeGrey(LabelFeatures);
    BtnAbout = MakeButton(client, "BtnAbout", QStringLiteral("О п&роекте"), &TMainForm::AboutClick);
    BtnAbout->setToolTip(QStringLiteral("Версия программы и что она умеет"));
    BtnSite = MakeButton(client, "BtnSite", QStringLiteral("Открыть ") + WebsiteHost(), &TMainForm::SiteClick);
    BtnSite->setToolTip(QStringLiteral("Открыть сайт проекта в браузере"));
    for (QPushButton* button : {BtnAbout, BtnSite})
        button->setMinimumWidth(152);

    // The buttons beside the title, the subtitles below both.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(BtnAbout);
    buttons->addWidget(BtnSite);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->addWidget(LabelTitle, 0, 0);
    grid->addLayout(buttons, 0, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(LabelSubtitle, 1, 0, 1, 2);
    grid->addWidget(LabelFeatures, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid);
}

void TMainForm::BuildSourceGroup(QWidget* client, QVBoxLayout* layout)
{
    GroupSource = MakeGroup(client, "GroupSource", QStringLiteral("Исходный файл"));
    LabelFile = MakeLabel(GroupSource, "LabelFile", QStringLiteral("Файл"));
    EditFilePath = new QLineEdit(GroupSource);
    EditFilePath->setObjectName(QStringLiteral("EditFilePath"));
    EditFilePath->setReadOnly(true);
    EditFilePath->setToolTip(QStringLiteral("Выбранные файлы или папка; их можно и перетащить в окно"));
    BtnChooseFile = MakeButton(GroupSource, "BtnChooseFile", QStringLiteral("&Выбрать файл"), &TMainForm::ChooseFileClick);
    BtnChooseFile->setToolTip(QStringLiteral("Выбрать таблицу (CSV, XLS, XLSX, ODS, HTML, XML) или файл контактов "
                                             "(VCF, LDIF); можно выбрать несколько файлов сразу"));
    BtnChooseFolder = MakeButton(GroupSource, "BtnChooseFolder", QStringLiteral("&Папка…"), &TMainForm::ChooseFolderClick);
    BtnChooseFolder->setToolTip(QStringLiteral("Выбрать папку с файлами контактов: её карточки попадут в одну таблицу, "
                                               "таблицы с одинаковыми заголовками - в один файл VCF"));
    auto* grid = new QGridLayout(GroupSource);
    grid->setVerticalSpacing(4);
    grid->addWidget(LabelFile, 0, 0);
    grid->addWidget(EditFilePath, 0, 1);
    grid->addWidget(BtnChooseFile, 0, 2);
    grid->addWidget(BtnChooseFolder, 0, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(GroupSource);
}

// The reading parameters: each option a label above its selector, in a column of its own (an option
// shown only for one kind of input shares its column with one of another kind); below them a row of
// check boxes.
void TMainForm::BuildParamsGroup(QWidget* client, QVBoxLayout* layout)
{
    GroupParams = MakeGroup(client, "GroupParams", QStringLiteral("Параметры"));
    auto* rows = new QVBoxLayout(GroupParams);
    rows->setSpacing(2);
    const QMargins margins = rows->contentsMargins();
    rows->setContentsMargins(margins.left(), 2, margins.right(), 4);
    // "Для:" first, beside it what is done with the contacts read.
    auto* targetRow = new QHBoxLayout;
    BuildTargetChoice(targetRow);
    BuildInputChoices(targetRow);
    rows->addLayout(targetRow);
    auto* grid = new QGridLayout;
    rows->addLayout(grid);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    auto addOption = [&](QLabel*& label, const char* labelName, const QString& caption, QComboBox* combo, int column) {
        label = MakeLabel(GroupParams, labelName, caption);
        label->setBuddy(combo);
        grid->addWidget(label, 0, column);
        grid->addWidget(combo, 1, column);
        grid->setColumnStretch(column, 1);
    };
    ComboDelimiter = MakeCombo(GroupParams, "ComboDelimiter",
                               {QStringLiteral("Авто"), QStringLiteral("Точка с запятой (;)"),
                                QStringLiteral("Запятая (,)"), QStringLiteral("Табуляция")},
                               190, "Чем разделены поля в файле CSV; «Авто» определяет по первым строкам");
    addOption(LabelDelimiter, "LabelDelimiter", QStringLiteral("&Разделитель CSV"), ComboDelimiter, 0);
    ComboEncoding = MakeCombo(GroupParams, "ComboEncoding",
                              {QStringLiteral("Авто"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1251")}, 170,
                              "Кодировка текста файла CSV без метки порядка байтов; «Авто» читает UTF-8, а "
                              "иначе Windows-1251");
    addOption(LabelEncoding, "LabelEncoding", QStringLiteral("Ко&дировка CSV"), ComboEncoding, 1);
    ComboSheet = MakeCombo(GroupParams, "ComboSheet", {}, 220, "Лист книги Excel, из которого берутся контакты");
    addOption(LabelSheet, "LabelSheet", QStringLiteral("&Лист Excel"), ComboSheet, 2);
    // The table a VCF file becomes: one column per property, or every value in a column of its own
    // (converts back into the same cards); a CSV for Excel starts with a byte order mark.
    ComboVcfTable = MakeCombo(GroupParams, "ComboVcfTable",
                              {QStringLiteral("по свойствам"), QStringLiteral("подробная"),
                               QStringLiteral("для Google Контакты"), QStringLiteral("для Outlook"),
                               QStringLiteral("для Thunderbird")},
                              220, "«по свойствам» - колонка на каждое свойство, повторы через « | »; "
                                   "«подробная» - каждое значение в своей колонке, читается обратно в те же карточки; "
                                   "«для …» - колонки, которые читает импорт этой программы");
    addOption(LabelVcfTable, "LabelVcfTable", QStringLiteral("&Таблица"), ComboVcfTable, 2);
    ComboVcfOutput = MakeCombo(GroupParams, "ComboVcfOutput", {QStringLiteral("CSV"), QStringLiteral("XLSX")}, 140,
                               "В какой формат записать контакты из файла vCard");
    addOption(LabelVcfOutput, "LabelVcfOutput", QStringLiteral("Рез&ультат для VCF"), ComboVcfOutput, 3);
    QStringList versions;
    for (const TVcardChoice& choice : kVcardChoices)
        versions << QString::fromUtf8(choice.Caption);
    ComboVcardVersion = MakeCombo(GroupParams, "ComboVcardVersion", versions, 240,
                                  "Версия карточек vCard: 3.0 читают почти все; 2.1 (Windows-1251) - для старых "
                                  "телефонов; 4.0 - для новых программ");
    addOption(LabelVcardVersion, "LabelVcardVersion", QStringLiteral("Вер&сия vCard"), ComboVcardVersion, 3);

    CheckHeader = MakeCheck(GroupParams, "CheckHeader", QStringLiteral("Первая строка содержит &заголовки"),
                            "Первая строка таблицы - названия колонок, а не контакт");
    CheckCsvBom = MakeCheck(GroupParams, "CheckCsvBom", QStringLiteral("CSV для &Excel"),
                            "Записать CSV с меткой UTF-8 в начале, чтобы Excel открыл русские буквы правильно");
    connect(CheckCsvBom, &QCheckBox::clicked, this, &TMainForm::FormatChoiceChanged);
    // The header check box and the card choices: on one row where there is room, else on two.
    auto* checks = new QBoxLayout(QBoxLayout::LeftToRight);
    checks->setSpacing(14);
    checks->addWidget(CheckHeader);
    auto* cardChecks = new QHBoxLayout;
    cardChecks->setSpacing(14);
    BuildCardChoices(cardChecks);
    cardChecks->addStretch();
    checks->addLayout(cardChecks, 1);
    FChecks = checks;
    grid->setRowMinimumHeight(2, 4);
    grid->addLayout(checks, 3, 0, 1, 4);
    grid->addWidget(CheckCsvBom, 3, 3);
    for (QComboBox* c : {ComboDelimiter, ComboEncoding, ComboSheet, ComboVcfOutput, ComboVcfTable})
        BindParamCombo(c);
    for (QComboBox* c : {ComboVcfOutput, ComboVcfTable})
        connect(c, &QComboBox::activated, this, &TMainForm::FormatChoiceChanged);
    connect(CheckHeader, &QCheckBox::clicked, this, &TMainForm::AnyParamChanged);
    layout->addWidget(GroupParams);
}

// "Для:" - the program the output is made for - first, its choices from the table of targets.
void TMainForm::BuildTargetChoice(QBoxLayout* row)
{
    QStringList titles = {QString::fromUtf8(kOtherTargetTitle.data(), static_cast<qsizetype>(kOtherTargetTitle.size()))};
    for (const TTargetRule& rule : TargetRules())
        titles << QString::fromUtf8(rule.Title.data(), static_cast<qsizetype>(rule.Title.size()));
    ComboTarget = MakeCombo(GroupParams, "ComboTarget", titles, 220,
                            "Программа, в которую вы загрузите результат: параметры ниже выставляются под неё; "
                            "«Другое» - параметры как вы их задали");
    LabelTarget = MakeLabel(GroupParams, "LabelTarget", QStringLiteral("Дл&я:"));
    LabelTarget->setBuddy(ComboTarget);
    row->setSpacing(8);
    row->addWidget(LabelTarget);
    row->addWidget(ComboTarget, 1);
    row->addSpacing(10);
    connect(ComboTarget, &QComboBox::activated, this, &TMainForm::TargetChanged);
}

// What to do with the contacts read: merge repeated ones; for several inputs, name each card's
// input; for a workbook, read every sheet.
void TMainForm::BuildInputChoices(QBoxLayout* row)
{
    CheckMerge = MakeCheck(GroupParams, "CheckMerge", QStringLiteral("&Объединить повторяющиеся контакты"),
                           "Контакты с тем же телефоном или e-mail, а также с тем же именем без разных телефонов и "
                           "e-mail, записываются одним контактом со всеми их данными");
    CheckSourceColumn = MakeCheck(GroupParams, "CheckSourceColumn", QStringLiteral("До&бавить колонку «Источник»"),
                                  "Последняя колонка таблицы называет файл, из которого взят каждый контакт");
    CheckAllSheets = MakeCheck(GroupParams, "CheckAllSheets", QStringLiteral("Вс&е листы книги"),
                               "Взять контакты со всех листов книги; заголовки листов должны совпадать");
    row->setSpacing(14);
    for (QCheckBox* check : {CheckMerge, CheckSourceColumn, CheckAllSheets})
        row->addWidget(check);
    row->addStretch();
    connect(CheckMerge, &QCheckBox::clicked, this, &TMainForm::OutputChoiceChanged);
    connect(CheckSourceColumn, &QCheckBox::clicked, this, &TMainForm::AnyParamChanged);
    connect(CheckAllSheets, &QCheckBox::clicked, this, &TMainForm::AnyParamChanged);
}

// How the cards are written (table input only): the version where the VCF output selector stands for
// a VCF file, the others on the header check box's row.
void TMainForm::BuildCardChoices(QBoxLayout* checks)
{
    CheckOneFilePerContact = MakeCheck(GroupParams, "CheckOneFilePerContact", QStringLiteral("&Файл на каждый контакт"),
                                       "Результат - папка (или архив .zip) с отдельным .vcf для каждого контакта, "
                                       "названным по его имени");
    CheckPhones = MakeCheck(GroupParams, "CheckPhones", QStringLiteral("&Международные номера"),
                            "Телефоны в виде +7 916 123-45-67; номера без кода страны читаются как номера "
                            "выбранного региона");
    ComboPhoneRegion = new QComboBox(GroupParams);
    ComboPhoneRegion->setObjectName(QStringLiteral("ComboPhoneRegion"));
    ComboPhoneRegion->setToolTip(QStringLiteral("Регион номеров без кода страны"));
    ComboPhoneRegion->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboPhoneRegion->setMinimumContentsLength(12);
    for (const std::string& code : PhoneRegionCodes())
        ComboPhoneRegion->addItem(RegionCaption(code), QString::fromStdString(code));
    checks->addWidget(CheckOneFilePerContact);
    checks->addWidget(CheckPhones);
    checks->addSpacing(-8);
    checks->addWidget(ComboPhoneRegion);
    connect(ComboVcardVersion, &QComboBox::activated, this, &TMainForm::CardChoiceChanged);
    connect(ComboPhoneRegion, &QComboBox::activated, this, &TMainForm::CardChoiceChanged);
    connect(CheckOneFilePerContact, &QCheckBox::clicked, this, &TMainForm::CardChoiceChanged);
    connect(CheckPhones, &QCheckBox::clicked, this, &TMainForm::CardChoiceChanged);
}

void TMainForm::BuildMappingPages(QWidget* client, QVBoxLayout* layout)
{
    PageMapping = new QTabWidget(client);
    PageMapping->setObjectName(QStringLiteral("PageMapping"));
    TabSimple = new QWidget;
    TabSimple->setObjectName(QStringLiteral("TabSimple"));
    TabPro = new QWidget;
    TabPro->setObjectName(QStringLiteral("TabPro"));
    PageMapping->addTab(TabSimple, QStringLiteral("&Simple маппинг"));
    PageMapping->addTab(TabPro, QStringLiteral("&Pro маппинг"));
    PageMapping->setTabToolTip(0, QStringLiteral("Пять основных полей карточки, по колонке на каждое"));
    PageMapping->setTabToolTip(1, QStringLiteral("Любые колонки в любые свойства vCard, строка на свойство"));
    connect(PageMapping, &QTabWidget::currentChanged, this, &TMainForm::MappingPageChanged);

    struct TSimplePair {
        const char* LabelName;
        const char* Caption;
        const char* ComboName;
        QComboBox** Combo;
        const char* Tip;
    };
    const TSimplePair pairs[] = {
        {"LabelMapFN", "Полное &имя", "ComboMapFN", &ComboMapFN, "Колонка с полным именем (FN)"},
        {"LabelMapTel", "Телефо&н", "ComboMapTel", &ComboMapTel, "Колонка с мобильным телефоном (TEL)"},
        {"LabelMapEmail", "&Email", "ComboMapEmail", &ComboMapEmail, "Колонка с адресом электронной почты (EMAIL)"},
        {"LabelMapCategories", "Кате&гории", "ComboMapCategories", &ComboMapCategories,
         "Колонка с группами контакта (CATEGORIES)"},
        {"LabelMapOrg", "Организа&ция", "ComboMapOrg", &ComboMapOrg, "Колонка с организацией (ORG)"},
    };
    auto* grid = new QGridLayout(TabSimple);
    grid->setContentsMargins(16, 14, 16, 8);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    int column = 0;
    for (const TSimplePair& pair : pairs) {
        QComboBox* c = MakeCombo(TabSimple, pair.ComboName, {}, 140, pair.Tip);
        QLabel* label = MakeLabel(TabSimple, pair.LabelName, QString::fromUtf8(pair.Caption));
        label->setBuddy(c);
        grid->addWidget(label, 0, column);
        grid->addWidget(c, 1, column);
        grid->setColumnStretch(column++, 1);
        *pair.Combo = c;
        // A choice made by hand in a Simple selector is kept: it only refreshes the status line.
        connect(c, &QComboBox::activated, this, &TMainForm::SimpleMappingChanged);
    }
    grid->setRowStretch(2, 1);

    BuildProPage();
    layout->addWidget(PageMapping, 1);
}

void TMainForm::BuildProPage()
{
    LabelProHint = MakeLabel(TabPro, "LabelProHint",
                             QStringLiteral("Каждая строка: включить -> колонка -> свойство VCF -> параметры. "
                                            "Для кастомных полей используй X-..."));
    MakeGrey(LabelProHint);
    GridProMap = new TProMapGrid(TabPro);
    GridProMap->setObjectName(QStringLiteral("GridProMap"));
    SetMinimumRows(GridProMap);
    BtnAddMapRow = MakeButton(TabPro, "BtnAddMapRow", QStringLiteral("&Добавить"), &TMainForm::AddMapRowClick);
    BtnAddMapRow->setToolTip(QStringLiteral("Добавить строку в конец списка"));
    BtnDeleteMapRow = MakeButton(TabPro, "BtnDeleteMapRow", QStringLiteral("&Удалить строку"),
                                 &TMainForm::DeleteMapRowClick);
    BtnDeleteMapRow->setToolTip(QStringLiteral("Удалить строку, в которой стоит курсор"));
    BtnAutoMap = MakeButton(TabPro, "BtnAutoMap", QStringLiteral("&Автозаполнение"), &TMainForm::AutoMapClick);
    BtnAutoMap->setToolTip(QStringLiteral("Заполнить строки заново по заголовкам таблицы"));
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    for (QPushButton* button : {BtnAddMapRow, BtnDeleteMapRow, BtnAutoMap}) {
        button->setMinimumWidth(160);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(GridProMap, 1);
    row->addLayout(buttons);
    auto* page = new QVBoxLayout(TabPro);
    page->setContentsMargins(12, 6, 12, 6);
    page->setSpacing(6);
    page->addWidget(LabelProHint);
    page->addLayout(row, 1);
}

void TMainForm::BuildPreviewGroup(QWidget* client, QVBoxLayout* layout)
{
    GroupPreview = MakeGroup(client, "GroupPreview", QStringLiteral("Превью"));
    LabelPreviewInfo = MakeLabel(GroupPreview, "LabelPreviewInfo", QStringLiteral("Показаны первые строки файла"));
    MakeGrey(LabelPreviewInfo);
    GridPreview = new QTableWidget(GroupPreview);
    GridPreview->setObjectName(QStringLiteral("GridPreview"));
    GridPreview->verticalHeader()->hide();
    GridPreview->verticalHeader()->setMinimumSectionSize(1);
    GridPreview->verticalHeader()->setDefaultSectionSize(GridPreview->fontMetrics().height() + 6);
    GridPreview->horizontalHeader()->setDefaultSectionSize(170);
    GridPreview->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    GridPreview->horizontalHeader()->setHighlightSections(false);
    GridPreview->horizontalHeader()->setStretchLastSection(true);
    GridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPreview->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPreview->setTabKeyNavigation(false);
    SetMinimumRows(GridPreview);
    auto* box = new QVBoxLayout(GroupPreview);
    box->setSpacing(4);
    box->addWidget(LabelPreviewInfo);
    box->addWidget(GridPreview, 1);
    layout->addWidget(GroupPreview, 1);
}

// The buttons below the preview and the footer line.
void TMainForm::BuildActions(QWidget* client, QVBoxLayout* layout)
{
    BtnConvert = MakeButton(client, "BtnConvert", QStringLiteral("&Конвертировать"), &TMainForm::ConvertClick);
    BtnConvert->setToolTip(QStringLiteral("Выбрать, куда сохранить результат, и конвертировать (Enter)"));
    BtnConvert->setMinimumSize(160, 36);
    BtnClear = MakeButton(client, "BtnClear", QStringLiteral("О&чистить"), &TMainForm::ClearClick);
    BtnClear->setToolTip(QStringLiteral("Сбросить выбранный файл и параметры"));
    BtnClear->setMinimumSize(120, 36);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(BtnConvert);
    row->addWidget(BtnClear);
    row->addStretch();
    layout->addLayout(row);
    LabelFooter = MakeLabel(client, "LabelFooter",
                            QStringLiteral("Tessaro Offline · Офлайн-конвертер CSV / Excel / VCF · ") + WebsiteHost());
    MakeGrey(LabelFooter);
    layout->addWidget(LabelFooter);
}

// The status line, with the progress bar and the cancel button of long jobs.
void TMainForm::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    // A long status is cut by the panel, not by widening the window; its tooltip shows it whole.
    StatusPanel->setMinimumWidth(1);
    StatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar->addWidget(StatusPanel, 1);
    ProgressJob = new QProgressBar(StatusBar);
    ProgressJob->setObjectName(QStringLiteral("ProgressJob"));
    ProgressJob->setFixedWidth(240);
    StatusBar->addPermanentWidget(ProgressJob);
    BtnCancelJob = new QPushButton(QStringLiteral("Отмена"), StatusBar);
    BtnCancelJob->setObjectName(QStringLiteral("BtnCancelJob"));
    BtnCancelJob->setToolTip(QStringLiteral("Остановить работу (Esc); незаконченный результат не сохраняется"));
    StatusBar->addPermanentWidget(BtnCancelJob);
    setStatusBar(StatusBar);
    FJobs = new TJobRunner(ProgressJob, BtnCancelJob, {centralWidget()}, this);
}

// Tab goes through the controls as they stand, left to right and top to bottom.
void TMainForm::SetFocusOrder()
{
    const QWidget* order[] = {BtnAbout, BtnSite, EditFilePath, BtnChooseFile, BtnChooseFolder, ComboTarget,
                              ComboDelimiter, ComboEncoding,
                              ComboSheet, ComboVcfTable, ComboVcfOutput, ComboVcardVersion, CheckHeader,
                              CheckOneFilePerContact, CheckPhones, ComboPhoneRegion, CheckCsvBom, CheckMerge,
                              CheckSourceColumn, CheckAllSheets, PageMapping,
                              ComboMapFN, ComboMapTel, ComboMapEmail, ComboMapCategories, ComboMapOrg,
                              GridProMap, BtnAddMapRow, BtnDeleteMapRow, BtnAutoMap, GridPreview, BtnConvert,
                              BtnClear};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void TMainForm::LoadCardChoices()
{
    QSettings settings = RememberedSettings();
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
    SetSelected(ComboVcfOutput, settings.value(QStringLiteral("formats/vcfOutput"), 0).toInt() == 1 ? 1 : 0);
    const int layout = settings.value(QStringLiteral("formats/vcfTable"), 0).toInt();
    SetSelected(ComboVcfTable, layout >= 0 && layout < ComboVcfTable->count() ? layout : 0);
    const QSignalBlocker bom(CheckCsvBom);
    CheckCsvBom->setChecked(settings.value(QStringLiteral("formats/csvForExcel"), false).toBool());
    const QSignalBlocker merge(CheckMerge);
    CheckMerge->setChecked(settings.value(QStringLiteral("cards/mergeDuplicates"), false).toBool());
    // The remembered target: what it sets beyond the controls; the controls are as remembered.
    const TTargetRule* rule = FindTargetRule(settings.value(QStringLiteral("cards/target")).toString().toStdString());
    SetSelected(ComboTarget, 0);
    for (size_t i = 0; rule && i < TargetRules().size(); ++i)
        if (TargetRules()[i].Program == rule->Program)
            SetSelected(ComboTarget, static_cast<int>(i) + 1);
    if (rule)
        ApplyTarget(*rule, FTargetRest, true);
}

void TMainForm::OutputChoiceChanged()
{
    QSettings settings = RememberedSettings();
    settings.setValue(QStringLiteral("cards/mergeDuplicates"), CheckMerge->isChecked());
    const TTargetRule* rule = TargetRuleOf(FTargetRest.Target);
    settings.setValue(QStringLiteral("cards/target"),
                      rule ? QString::fromUtf8(rule->Name.data(), static_cast<qsizetype>(rule->Name.size())) : QString());
}

void TMainForm::TargetChanged()
{
    const int position = SelectedPosition(ComboTarget);
    const TTargetRule* rule =
        position > 0 && static_cast<size_t>(position) <= TargetRules().size() ? &TargetRules()[position - 1] : nullptr;
    FTargetRest = TConvertOptions();
    if (!rule) {
        OutputChoiceChanged();
        SetStatus(QStringLiteral("Для: ") + ComboTarget->currentText() + QStringLiteral(" - параметры как вы их задали"));
        return;
    }
    TConvertOptions options = BuildOptionsFromUI();
    const std::string description = ApplyTarget(*rule, options, FDirection != cdVcfToCsv && FDirection != cdVcfToXlsx);
    FTargetRest = options;
    for (size_t i = 0; i < std::size(kVcardChoices); ++i)
        if (kVcardChoices[i].Version == options.VcardVersion && kVcardChoices[i].Charset == options.VcardCharset)
            SetSelected(ComboVcardVersion, static_cast<int>(i));
    {
        const QSignalBlocker oneFile(CheckOneFilePerContact);
        CheckOneFilePerContact->setChecked(options.OneFilePerContact);
        const QSignalBlocker bom(CheckCsvBom);
        CheckCsvBom->setChecked(options.CsvBom);
    }
    SetSelected(ComboVcfTable, static_cast<int>(options.VcfTable));
    CardChoiceChanged();
    FormatChoiceChanged();
    OutputChoiceChanged();
    if (!FInputFile.isEmpty()) {
        FDirection = DetectDirection();
        UpdateUIState();
        if (IsCardInput(FInputKind) && options.VcfTable != FPreviewLayout)
            LoadCurrentPreview();
    }
    SetStatus(QString::fromStdString(description));
}

void TMainForm::ApplyTargetRest(TConvertOptions& options) const
{
    options.Target = FTargetRest.Target;
    options.VcardForm = FTargetRest.VcardForm;
    options.CsvDelimiter = FTargetRest.CsvDelimiter;
    options.CsvCrLf = FTargetRest.CsvCrLf;
}

void TMainForm::CardChoiceChanged()
{
    ComboPhoneRegion->setEnabled(CheckPhones->isChecked());
    QSettings settings = RememberedSettings();
    const int version = std::max(ComboVcardVersion->currentIndex(), 0);
    settings.setValue(QStringLiteral("cards/version"), QLatin1String(kVcardChoices[version].Key));
    settings.setValue(QStringLiteral("cards/oneFilePerContact"), CheckOneFilePerContact->isChecked());
    settings.setValue(QStringLiteral("cards/internationalPhones"), CheckPhones->isChecked());
    settings.setValue(QStringLiteral("cards/phoneRegion"), ComboPhoneRegion->currentData().toString());
}

void TMainForm::FormatChoiceChanged()
{
    QSettings settings = RememberedSettings();
    settings.setValue(QStringLiteral("formats/vcfOutput"), std::max(ComboVcfOutput->currentIndex(), 0));
    settings.setValue(QStringLiteral("formats/vcfTable"), std::max(ComboVcfTable->currentIndex(), 0));
    settings.setValue(QStringLiteral("formats/csvForExcel"), CheckCsvBom->isChecked());
}

void TMainForm::BindParamCombo(QComboBox* combo)
{
    connect(combo, &QComboBox::activated, this, &TMainForm::AnyParamChanged);
}

void TMainForm::InitProGrid()
{
    GridProMap->ClearRows();
}

void TMainForm::ConfigureDialogs()
{
    OpenDialog = new QFileDialog(this, QStringLiteral("Выберите файл с контактами"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setOption(QFileDialog::HideNameFilterDetails, true);
    OpenDialog->setNameFilters(NameFiltersFromPipeList(OpenFilter()));

    FolderDialog = new QFileDialog(this, QStringLiteral("Выберите папку с контактами"));
    FolderDialog->setObjectName(QStringLiteral("FolderDialog"));
    FolderDialog->setAcceptMode(QFileDialog::AcceptOpen);
    FolderDialog->setFileMode(QFileDialog::Directory);
    FolderDialog->setOption(QFileDialog::ShowDirsOnly, true);

    SaveDialog = new QFileDialog(this, QStringLiteral("Сохранить результат"));
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    SaveDialog->setOption(QFileDialog::HideNameFilterDetails, true);
}

// The defaults of the reading parameters; the formats and card choices are the remembered ones.
void TMainForm::ConfigureDefaults()
{
    SetSelected(ComboDelimiter, 0);
    SetSelected(ComboEncoding, 0);
    {
        const QSignalBlocker blocker(CheckHeader);
        CheckHeader->setChecked(true);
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

// A status text after a (re)load: the recognised contact export, then what the read could not take
// as it stood (the first warning and how many more; all of them in the tooltip).
void TMainForm::SetLoadedStatus(const QString& text)
{
    const bool toVcf = FDirection == cdTableToVcf;   // a vCard input's columns are not proposed
    QString status = FProposal.RecognisedText.empty() || !toVcf ? text : text + QStringLiteral(". ") + RecognisedText();
    const TStringArray& warnings = FPreview.Warnings;
    if (!warnings.empty()) {
        status += QStringLiteral(". Предупреждение: ") + Utf8(warnings.front());
        if (warnings.size() > 1)
            status += QStringLiteral(" (и ещё %1)").arg(warnings.size() - 1);
    }
    SetStatus(status);
    if (!warnings.empty()) {
        QStringList lines;
        for (const std::string& warning : warnings)
            lines << Utf8(warning);
        StatusPanel->setToolTip(QStringLiteral("Предупреждения:\n") + lines.join(QLatin1Char('\n')));
    }
}

void TMainForm::SetStatus(const QString& text)
{
    StatusPanel->setText(text);
    StatusPanel->setToolTip(text);
}

void TMainForm::SetPageStatus()
{
    if (FDirection != cdTableToVcf || PageMapping->currentWidget() != TabSimple)
        return;
    QStringList simpleColumns, dropped;
    for (const QComboBox* c : {ComboMapFN, ComboMapTel, ComboMapEmail, ComboMapCategories, ComboMapOrg})
        if (SelectedMappingIndex(c) >= 0)
            simpleColumns << c->currentText();
    for (const TProMapRow& row : GridProMap->Rows()) {
        const QString column = QString::fromStdString(row.Column).trimmed();
        if (row.Enable == "1" && !row.PropName.empty() && !column.isEmpty() && !simpleColumns.contains(column) &&
            !dropped.contains(column) && FindHeaderIndexByName(FPreview.Headers, row.Column) >= 0)
            dropped << column;
    }
    if (!dropped.isEmpty())
        SetStatus(StatusText() + QStringLiteral(". Simple маппинг не перенесёт колонки Pro: ") +
                  dropped.join(QStringLiteral(", ")));
}

bool TMainForm::ShowMessage(TMessageKind kind, const QString& title, const QString& text, TMessageButtons buttons)
{
    return FDialogs->ShowMessage(this, kind, title, text, buttons);
}

void TMainForm::ResetState()
{
    SetInputFile(QString(), TInputKind::Other);
    FCardCount = 0;
    FCardsKnown = false;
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

void TMainForm::SetInputFile(const QString& path, TInputKind kind)
{
    FInputFile = path;
    FInputPaths = path.isEmpty() ? QStringList() : QStringList{path};
    FCollection = false;
    FInputKind = kind;
    EditFilePath->setText(path);
}

void TMainForm::SetInputFiles(const QStringList& paths, TInputKind kind)
{
    SetInputFile(paths.isEmpty() ? QString() : paths.first(), kind);
    FInputPaths = paths;
    FCollection = paths.size() == 1 && IsInputCollection(LocalPath(paths.first()));
    if (paths.size() > 1) {
        QStringList names;
        for (const QString& path : paths)
            names << QFileInfo(path).fileName();
        EditFilePath->setText(CountText(paths.size(), "файл", "файла", "файлов") + QStringLiteral(": ") +
                              names.join(QStringLiteral(", ")));
    }
}

bool TMainForm::SeveralInputs() const
{
    return FInputPaths.size() > 1 || FCollection;
}

void TMainForm::RestoreInput(const QStringList& paths, TInputKind kind)
{
    if (paths.isEmpty()) {
        ResetState();
        return;
    }
    SetInputFiles(paths, kind);
    FDirection = DetectDirection();
    UpdateUIState();
}

bool TMainForm::AskReadAs(const QString& path, TInputKind named, TInputKind content)
{
    const TInputKindRow* as = InputKindRow(content);
    const TInputKindRow* was = InputKindRow(named);
    if (!as || !was)
        return false;
    return ShowMessage(mkConfirmation, QStringLiteral("Файл другого вида"),
                       QStringLiteral("Файл «%1» по содержимому — %2, а не %3. Открыть его как %4?")
                           .arg(QFileInfo(path).fileName(), QString::fromUtf8(as->Words), QString::fromUtf8(was->Words),
                                QString::fromUtf8(as->ShortName)),
                       mbYesNo);
}

TConversionDirection TMainForm::DetectDirection() const
{
    if (IsTableInput(FInputKind))
        return cdTableToVcf;
    if (IsCardInput(FInputKind))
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
    // Several inputs are named after their folder (or archive), else "contacts".
    const bool collection = FInputPaths.size() == 1 && SeveralInputs();
    const QString name = !SeveralInputs() ? QFileInfo(FInputFile).fileName()
                         : collection     ? QFileInfo(FInputFile).fileName()
                                          : QStringLiteral("contacts");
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
    if (!SeveralInputs())   // each of several inputs is read as its name says
        options.InputKind = kind;
    if (IsCardInput(kind))
        options.OutputKind = SelectedPosition(ComboVcfOutput) == 1 ? TOutputKind::Xlsx : TOutputKind::Csv;
    else if (IsTableInput(kind))
        options.OutputKind = TOutputKind::Vcf;
    options.Encoding = CsvEncoding();
    options.FirstRowIsHeader = CheckHeader->isChecked();
    options.VcfTable = static_cast<TVcfTableLayout>(std::max(SelectedPosition(ComboVcfTable), 0));
    options.CsvBom = CheckCsvBom->isChecked();
    options.SheetIndex = std::max(SelectedPosition(ComboSheet), 0);
    options.ProMapping = PageMapping->currentWidget() == TabPro;
    const TVcardChoice& card = kVcardChoices[std::max(ComboVcardVersion->currentIndex(), 0)];
    options.VcardVersion = card.Version;
    options.VcardCharset = card.Charset;
    options.OneFilePerContact = CheckOneFilePerContact->isChecked();
    if (CheckPhones->isChecked())
        options.PhoneRegion = ComboPhoneRegion->currentData().toString().toStdString();
    options.MergeDuplicates = CheckMerge->isChecked();
    options.SourceColumn = CheckSourceColumn->isVisibleTo(this) && CheckSourceColumn->isChecked();
    options.AllSheets = CheckAllSheets->isVisibleTo(this) && CheckAllSheets->isChecked();
    ApplyTargetRest(options);
    if (options.ProMapping) {
        options.MapItems = BuildProMapItems(FPreview.Headers, GridProMap->Rows());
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
    const bool vcf = IsCardInput(kind);
    const bool table = csv || excel;
    const bool file = !FInputFile.isEmpty();

    GroupParams->setEnabled(file);
    PageMapping->setEnabled(table);
    PageMapping->setVisible(table);
    GroupPreview->setEnabled(table || vcf);
    GroupPreview->setVisible(table || vcf);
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
    CheckMerge->setVisible(table || vcf);
    CheckSourceColumn->setVisible(vcf && SeveralInputs());
    CheckAllSheets->setVisible(excel && (SeveralInputs() || FPreview.SheetNames.size() > 1));
    ComboSheet->setEnabled(!(CheckAllSheets->isVisibleTo(this) && CheckAllSheets->isChecked()));
    for (QWidget* w : std::initializer_list<QWidget*>{LabelVcardVersion, ComboVcardVersion, CheckOneFilePerContact,
                                                      CheckPhones, ComboPhoneRegion})
        w->setVisible(table);

    if (vcf) {
        const int position = SelectedPosition(ComboVcfOutput);
        SetStatus(QStringLiteral("Режим: VCF -> ") + ComboVcfOutput->itemText(position == 1 ? 1 : 0));
    } else if (table) {
        SetStatus(QStringLiteral("Режим: Таблица -> VCF (") + PageMapping->tabText(PageMapping->currentIndex()).remove(QLatin1Char('&')) +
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
// preview and mappings in place (and is reported, or handed to failure); a cancelled load leaves them
// too, with the status "Отменено".
TMainForm::TPreviewLoad TMainForm::LoadCurrentPreview(TErrorRecord* failure)
{
    if (FInputFile.isEmpty())
        return plLoaded;
    const TConvertOptions options = BuildOptionsFromUI();
    const std::string path = LocalPath(FInputFile);
    const bool cards = IsCardInput(FInputKind);
    const bool joined = SeveralInputs() || options.AllSheets;
    TStringArray paths;
    for (const QString& input : FInputPaths)
        paths.push_back(LocalPath(input));
    TTableData preview;
    size_t cardCount = 0;
    bool cardsKnown = cards;
    auto work = [&] {
        preview = joined ? LoadPreviewOfFiles(paths, options, kPreviewRows) : LoadPreviewData(path, options, kPreviewRows);
        // The cards of a .zip archive are not counted (its bytes are packed).
        for (const QString& input : FInputPaths) {
            if (!cards || (!QFileInfo(input).isDir() && IsInputCollection(LocalPath(input)))) {
                cardsKnown = false;
                continue;
            }
            cardCount += static_cast<size_t>(std::max<int64_t>(CountCards(input), 0));
        }
    };
    const int outcome = failure ? RunQuietJob(work, *failure)
                                : RunJob(work, QStringLiteral("Отменено"), QStringLiteral("Ошибка"));
    if (outcome == TJobRunner::joCancelled)
        return plCancelled;
    if (outcome != TJobRunner::joDone)
        return plFailed;
    // A joined preview names no sheets: the sheets shown stay those of the first workbook.
    if (joined && preview.SheetNames.empty())
        preview.SheetNames = FPreview.SheetNames;
    FPreview = std::move(preview);
    FCardCount = cardCount;
    FCardsKnown = cardsKnown;
    FPreviewLayout = options.VcfTable;
    if (IsWorkbookInput(FInputKind) && !joined) {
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
    if (IsCardInput(FInputKind) && !FCardsKnown)
        LabelPreviewInfo->setText(QStringLiteral("Показаны первые %1 строк таблицы, которая будет записана").arg(FPreview.Rows.size()));
    else if (IsCardInput(FInputKind))
        LabelPreviewInfo->setText(((SeveralInputs() ? QStringLiteral("Во всех файлах %1") : QStringLiteral("В файле %1")) +
                                   QStringLiteral(". Показаны первые %2 строк таблицы, которая будет записана"))
                                      .arg(CountText(static_cast<int64_t>(FCardCount), "карточка", "карточки", "карточек"))
                                      .arg(FPreview.Rows.size()));
    else
        LabelPreviewInfo->setText(QStringLiteral("Показаны первые %1 строк файла").arg(FPreview.Rows.size()));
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
    GridProMap->ClearRows();
}

void TMainForm::AutoFillProMappings()
{
    GridProMap->SetHeaders(FPreview.Headers);
    GridProMap->SetRows(FProposal.ProRows);
}

// ---------------------------------------------------------------------------------------------------
// Handlers

namespace {

// The kind several inputs are taken as: that of the first file of the kinds read (a folder's first
// such file; a .zip archive holds cards). The conversion refuses tables beside cards.
TInputKind KindOfInputs(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            for (const QString& name : QDir(path).entryList(QDir::Files, QDir::Name))
                if (const TInputKind kind = InputKindOf(LocalPath(name)); kind != TInputKind::Other)
                    return kind;
            continue;
        }
        if (IsInputCollection(LocalPath(path)))
            return TInputKind::Vcf;
        if (const TInputKind kind = InputKindOf(LocalPath(path)); kind != TInputKind::Other)
            return kind;
    }
    return TInputKind::Other;
}

}  // namespace

void TMainForm::OpenInputFiles(const QStringList& paths)
{
    if (paths.size() == 1 && !IsInputCollection(LocalPath(paths.first()))) {
        OpenInputFile(paths.first());
        return;
    }
    if (paths.isEmpty())
        return;
    const QStringList previousPaths = FInputPaths;
    const TInputKind previousKind = FInputKind;
    SetInputFiles(paths, KindOfInputs(paths));
    FDirection = DetectDirection();
    UpdateUIState();
    TErrorRecord error;
    const TPreviewLoad load = LoadCurrentPreview(&error);
    if (load == plLoaded) {
        RememberedSettings().setValue(QStringLiteral("folders/input"), QFileInfo(paths.first()).absolutePath());
        UpdateUIState();
        const QString chosen = paths.size() > 1 ? QStringLiteral("Выбрано ") + CountText(paths.size(), "файл", "файла", "файлов")
                               : QFileInfo(paths.first()).isDir() ? QStringLiteral("Выбрана папка")
                                                                  : QStringLiteral("Выбран архив");
        SetLoadedStatus(chosen + QStringLiteral(": ") + DescribeDirection(FDirection));
        return;
    }
    RestoreInput(previousPaths, previousKind);
    if (load == plCancelled) {
        SetStatus(QStringLiteral("Отменено"));
        return;
    }
    SetStatus(QStringLiteral("Ошибка"));
    ReportError(QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть выбранные файлы."), error);
}

void TMainForm::OpenInputFile(const QString& path)
{
    const QStringList previousPaths = FInputPaths;
    const TInputKind previousKind = FInputKind;
    TInputKind kind = path.isEmpty() ? TInputKind::Other : InputKindOf(LocalPath(path));
    // A file whose content is plainly another kind (workbook bytes named .csv, a vCard file named
    // .csv) is offered as what it is before it is read; other text named as a workbook only after
    // reading it as named failed.
    const std::optional<TContentKind> content = path.isEmpty() ? std::nullopt : ContentKindInstead(LocalPath(path), kind);
    // The kind still to be offered once reading as named failed; Other when there is none.
    TInputKind offerAfterFailure = content && !content->BeforeReading ? content->Kind : TInputKind::Other;
    if (content && content->BeforeReading && AskReadAs(path, kind, content->Kind))
        kind = content->Kind;
    for (;;) {
        SetInputFile(path, kind);
        FDirection = DetectDirection();
        UpdateUIState();
        TErrorRecord error;
        const TPreviewLoad load = LoadCurrentPreview(&error);
        if (load == plLoaded) {
            RememberedSettings().setValue(QStringLiteral("folders/input"), QFileInfo(path).absolutePath());
            UpdateUIState();   // the sheets read decide whether "all sheets" is offered
            SetLoadedStatus(QStringLiteral("Выбран файл: ") + DescribeDirection(FDirection));
            return;
        }
        // A failed or cancelled choice leaves the window as it was before it.
        RestoreInput(previousPaths, previousKind);
        if (load == plCancelled) {
            SetStatus(QStringLiteral("Отменено"));
            return;
        }
        SetStatus(QStringLiteral("Ошибка"));
        if (offerAfterFailure != TInputKind::Other && AskReadAs(path, kind, offerAfterFailure)) {
            kind = offerAfterFailure;
            offerAfterFailure = TInputKind::Other;
            continue;
        }
        ReportError(QStringLiteral("Ошибка"),
                    QStringLiteral("Не удалось открыть файл «%1».").arg(QFileInfo(path).fileName()), error);
        return;
    }
}

void TMainForm::ChooseFileClick()
{
    const QString folder = RememberedSettings().value(QStringLiteral("folders/input")).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        OpenDialog->setDirectory(folder);
    const QStringList paths = FDialogs->RunFilesDialog(*OpenDialog);
    if (paths.isEmpty())
        return;
    // The dialog chooses files: a folder is opened with "Папка…".
    if (paths.size() == 1 && QFileInfo(paths.first()).isDir())
        OpenInputFile(paths.first());
    else
        OpenInputFiles(paths);
}

void TMainForm::ChooseFolderClick()
{
    const QString folder = RememberedSettings().value(QStringLiteral("folders/input")).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        FolderDialog->setDirectory(folder);
    const QString path = FDialogs->RunFileDialog(*FolderDialog);
    if (path.isEmpty())
        return;
    OpenInputFiles({path});
}

void TMainForm::AnyParamChanged()
{
    if (FLoading || FInputFile.isEmpty())
        return;
    FDirection = DetectDirection();
    UpdateUIState();
    // A vCard file is read again only for another layout of its table; several (the column naming
    // each card's input may have been asked for) every time.
    const TConvertOptions options = BuildOptionsFromUI();
    const bool reload = !IsCardInput(FInputKind) || SeveralInputs() || options.VcfTable != FPreviewLayout;
    if (reload && LoadCurrentPreview() != plLoaded) {
        // Sheets that cannot be joined: back to the one sheet chosen.
        if (options.AllSheets) {
            CheckAllSheets->setChecked(false);
            UpdateUIState();
        }
        return;
    }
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
    SetPageStatus();
}

QString TMainForm::CompleteOutputPath(const QString& chosen, bool cardFiles)
{
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    QString path = chosen;
    if (IsCardInput(FInputKind)) {
        const int format = suffix == QLatin1String("xlsx") ? 1 : suffix == QLatin1String("csv") ? 0 : -1;
        if (format < 0) {
            path += GetOutputExtension();
        } else if (format != SelectedPosition(ComboVcfOutput)) {
            SetSelected(ComboVcfOutput, format);
            FormatChoiceChanged();
            FDirection = DetectDirection();
            UpdateUIState();
        }
    } else if (!cardFiles && suffix != QLatin1String("vcf")) {
        path += QStringLiteral(".vcf");
    }
    if (path != chosen && QFileInfo::exists(path) &&
        !ShowMessage(mkConfirmation, QStringLiteral("Сохранить результат"),
                     QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(QFileInfo(path).fileName()), mbYesNo))
        return QString();
    return path;
}

void TMainForm::ConvertClick()
{
    GridProMap->CommitEdit();
    if (FInputFile.isEmpty()) {
        ShowMessage(mkWarning, QStringLiteral("Нет файла"), QStringLiteral("Сначала выберите входной файл"));
        return;
    }
    FDirection = DetectDirection();
    if (FDirection == cdNone) {
        ShowMessage(mkError, QStringLiteral("Неподдерживаемый формат"),
                    QStringLiteral("Приложение принимает только таблицы CSV, XLS, XLSX, ODS, HTML, XML и карточки VCF, LDIF: выберите файл одного из этих видов"));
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
    SaveDialog->setDefaultSuffix(GetOutputExtension().mid(1));
    // Beside the input, or in the folder the last result went to.
    QString folder = RememberedSettings().value(QStringLiteral("folders/output")).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QFileInfo(FInputFile).absolutePath();
    SaveDialog->setDirectory(folder);
    SaveDialog->selectFile(QDir(folder).filePath(GetDefaultOutputName()));
    const bool cardFiles = FDirection == cdTableToVcf && options.OneFilePerContact;
    const QString chosen = FDialogs->RunFileDialog(*SaveDialog);
    if (chosen.isEmpty())
        return;
    const QString outputPath = CompleteOutputPath(chosen, cardFiles);
    if (outputPath.isEmpty())
        return;
    options = BuildOptionsFromUI();

    SetStatus(QStringLiteral("Конвертация..."));
    TConvertResult result;
    const std::string input = LocalPath(FInputFile), output = LocalPath(outputPath);
    const bool joined = SeveralInputs() || options.AllSheets;
    TStringArray inputs;
    for (const QString& path : FInputPaths)
        inputs.push_back(LocalPath(path));
    // Cards one file per contact go into a .zip archive when the chosen name says so, else into a folder.
    if (cardFiles && OutputKindOf(output) == TOutputKind::Zip)
        options.OutputKind = TOutputKind::Zip;
    const bool cardFolder = cardFiles && options.OutputKind != TOutputKind::Zip;
    const bool countWritten = FDirection == cdTableToVcf && options.OutputKind != TOutputKind::Zip;
    // The cards read are those written, unless repeated ones are merged (the merge's note tells how many).
    int64_t cards = FDirection == cdTableToVcf || options.MergeDuplicates || !FCardsKnown ? -1 : static_cast<int64_t>(FCardCount);
    if (RunJob(
            [&] {
                result = joined ? ConvertFiles(inputs, output, options) : ConvertFile(input, output, options);
                if (countWritten)
                    cards = CountCards(outputPath);
            },
            QStringLiteral("Конвертация отменена"), QStringLiteral("Ошибка конвертации")) != TJobRunner::joDone)
        return;
    RememberedSettings().setValue(QStringLiteral("folders/output"), QFileInfo(outputPath).absolutePath());
    if (FDirection == cdTableToVcf) {
        const std::string leftOut = LeftOutWarning(FPreview.Headers, options.MapItems);
        if (!leftOut.empty())
            result.Warnings.insert(result.Warnings.begin(), leftOut);
        const QStringList missing = options.ProMapping ? GridProMap->MissingColumns() : QStringList();
        if (!missing.isEmpty())
            result.Warnings.insert(result.Warnings.begin(),
                                   (QStringLiteral("Строки Pro маппинга пропущены, таких колонок нет в таблице: ") +
                                    missing.join(QStringLiteral(", ")))
                                       .toStdString());
    }
    ShowDone(outputPath, cardFolder, cards, result.Warnings);
}

void TMainForm::ShowDone(const QString& outputPath, bool cardFolder, int64_t cards, const TStringArray& warnings)
{
    const QString done = cards >= 0 ? QStringLiteral("Готово: ") + CountText(cards, "контакт", "контакта", "контактов")
                                    : QStringLiteral("Готово");
    SetStatus(done);
    QStringList buttons = {QStringLiteral("Открыть папку")};
    if (!cardFolder)
        buttons << QStringLiteral("Открыть файл");
    buttons << QStringLiteral("OK");
    const int choice = FDialogs->ShowChoice(
        this, mkInformation, QStringLiteral("Готово"),
        done + QStringLiteral("\n\n") +
            (cardFolder ? QStringLiteral("Карточки сохранены в папку:\n") : QStringLiteral("Файл успешно сохранён:\n")) +
            outputPath + ConversionWarningsNote(warnings),
        buttons);
    QString target;
    if (choice == 0)
        target = cardFolder ? outputPath : QFileInfo(outputPath).absolutePath();
    else if (choice == 1 && !cardFolder)
        target = outputPath;
    if (!target.isEmpty() && !FDialogs->OpenUrl(QUrl::fromLocalFile(target)))
        ShowMessage(mkWarning, QStringLiteral("Не удалось открыть"), QStringLiteral("Откройте вручную: ") + target);
}

void TMainForm::ClearClick()
{
    if (ShowMessage(mkConfirmation, QStringLiteral("Очистить форму"),
                    QStringLiteral("Сбросить выбранный файл и параметры текущей операции?"), mbYesNo))
        ResetState();
}

// The new row is shown and its column picked first.
void TMainForm::AddMapRowClick()
{
    const int row = GridProMap->AddRow({"1", "", "X-CUSTOM", ""});
    GridProMap->SetEdited(true);
    QTableWidgetItem* column = GridProMap->item(row, TProMapGrid::pcColumn);
    GridProMap->scrollToItem(column);
    GridProMap->setCurrentItem(column);
    if (GridProMap->isVisible()) {
        GridProMap->setFocus();
        GridProMap->editItem(column);
    }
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
    GridProMap->SetEdited(true);
}

void TMainForm::AutoMapClick()
{
    if (GridProMap->Edited() &&
        !ShowMessage(mkConfirmation, QStringLiteral("Автозаполнение"),
                     QStringLiteral("Заменить строки Pro маппинга предложенными по заголовкам таблицы? "
                                    "Изменения, сделанные вручную, пропадут."),
                     mbYesNo))
        return;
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

// ---------------------------------------------------------------------------------------------------
// Jobs, errors, closing, keys, and dropping a file onto the window (opens it like the open dialog).

int TMainForm::RunQuietJob(const std::function<void()>& work, TErrorRecord& error)
{
    // The controls are disabled while the job runs; the one that had the focus gets it back.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const TJobRunner::TOutcome outcome = FJobs->Run(work, error);
    if (focus && focus->isEnabled() && focus->isVisible())
        focus->setFocus();
    if (FCloseAfterJob) {
        FCloseAfterJob = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
    return outcome;
}

int TMainForm::RunJob(const std::function<void()>& work, const QString& cancelledStatus, const QString& errorTitle)
{
    TErrorRecord error;
    const int outcome = RunQuietJob(work, error);
    if (outcome == TJobRunner::joCancelled) {
        SetStatus(cancelledStatus);
    } else if (outcome != TJobRunner::joDone) {
        SetStatus(QStringLiteral("Ошибка"));
        ReportError(errorTitle, QString(), error);
    }
    return outcome;
}

// The message of a failure: what failed, the error's text, and for a kind of failure the user can do
// something about, what to do (that kind's title then heads the message).
void TMainForm::ReportError(const QString& title, const QString& lead, const TErrorRecord& error)
{
    const TErrorAdvice* advice = nullptr;
    for (const TErrorAdvice& row : kErrorAdvice)
        if (row.Kind == error.Kind)
            advice = &row;
    QString text = lead.isEmpty() ? QString() : lead + QStringLiteral("\n\n");
    text += Utf8(UserErrorText(error));
    if (advice)
        text += QStringLiteral("\n\n") + QString::fromUtf8(advice->Advice);
    ShowMessage(mkError, advice ? QString::fromUtf8(advice->Title) : title, text);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The check boxes of the parameters go on two rows when one would need more than the width.
    // The row's widgets and spacing, beside the margins of the window's content, of the group and
    // the room of a scroll bar.
    const int oneRow = CheckHeader->sizeHint().width() + CheckOneFilePerContact->sizeHint().width() +
                       CheckPhones->sizeHint().width() + ComboPhoneRegion->minimumSizeHint().width() + 34;
    const auto direction = width() - 72 >= oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (FChecks->direction() != direction) {
        FChecks->setDirection(direction);
        FChecks->setSpacing(direction == QBoxLayout::LeftToRight ? 14 : 6);
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (FJobs->Running()) {
        FCloseAfterJob = true;
        FJobs->Cancel();
        event->ignore();
        return;
    }
    RememberedSettings().setValue(QStringLiteral("window/geometry"), saveGeometry());
    QMainWindow::closeEvent(event);
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && FJobs->Running()) {
        FJobs->Cancel();
        return;
    }
    if (enter && modifiers == Qt::NoModifier && !FJobs->Running() && BtnConvert->isEnabled()) {
        BtnConvert->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (FJobs->Running())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (FJobs->Running() || urls.isEmpty() ||
        !std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        return;
    event->acceptProposedAction();
    QStringList paths;
    for (const QUrl& url : urls)
        paths << url.toLocalFile();
    OpenInputFiles(paths);
}
