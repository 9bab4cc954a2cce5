#pragma once
// The one main window of the converter: choose a file, look at its first rows, set the reading
// parameters and the column mapping, and convert.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "base/errors.h"
#include "core/records.h"
#include "ui/dialogs.h"
#include "contacts/proposal.h"

class QBoxLayout;
class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QResizeEvent;
class QVBoxLayout;
class TProMapGrid;
class QProgressBar;
class TJobRunner;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QWidget;

// What the chosen file will be converted into.
enum TConversionDirection { cdNone, cdTableToVcf, cdVcfToCsv, cdVcfToXlsx };

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // The window uses the given dialogs for every modal interaction (the desktop's when none is given).
    explicit TMainForm(std::unique_ptr<TWindowDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The product web site and its host name, as configured at build time.
    static QString WebsiteAddress();
    static QString WebsiteHost();
    static QString AboutText();

    // Opens an input file as if it had been chosen in the open dialog. When it cannot be read, the
    // window goes back to the file open before (or to the empty form); when its content is of another
    // kind than its name says (CSV text named .xlsx), the user is asked whether to read it as that.
    void OpenInputFile(const QString& path);
    // Opens several inputs at once (files, a folder, a .zip archive of cards): their cards go into
    // one table, their tables of the same headers into one vCard file. One plain file opens as
    // OpenInputFile does. A refusal (tables of different headers, tables beside cards) leaves the
    // window as it was.
    void OpenInputFiles(const QStringList& paths);

    // The size the window opens at on a screen with the given free area: its own size where that
    // fits, else the largest that does (never below the minimum size).
    static QSize OpeningSize(const QSize& available);
    static constexpr int kWidth = 980, kHeight = 920, kMinimumWidth = 800, kMinimumHeight = 600;

    // The first input (the one input when a single file is open).
    const QString& InputFile() const { return FInputFile; }
    const QStringList& InputPaths() const { return FInputPaths; }
    // More than one file, or a folder or .zip archive: read as several inputs.
    bool SeveralInputs() const;
    TConversionDirection Direction() const { return FDirection; }
    const TTableData& Preview() const { return FPreview; }
    QString StatusText() const;
    // What the headers of the current preview were recognised as ("" for an ordinary table).
    QString RecognisedText() const;

    // Previews and conversions run through this, off the window's thread.
    TJobRunner& Jobs() { return *FJobs; }

    TConversionDirection DetectDirection() const;
    static QString DescribeDirection(TConversionDirection direction);
    char CsvDelimiterValue() const;
    TTextEncoding CsvEncoding() const;
    TConvertOptions BuildOptionsFromUI() const;
    QString GetOutputExtension() const;
    QString GetDefaultOutputName() const;
    // The number of cards of the chosen vCard file (0 for other input).
    size_t CardCount() const { return FCardCount; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Closing while a job runs cancels the job; the window closes when it has ended.
    void closeEvent(QCloseEvent* event) override;
    // Enter converts (when "Конвертировать" is available); Esc cancels the running job.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildUI();
    // Takes path as the input file (empty: none) and decides its kind.
    void SetInputFile(const QString& path, TInputKind kind);
    // Takes the paths as the inputs (one path: SetInputFile).
    void SetInputFiles(const QStringList& paths, TInputKind kind);
    // Back to the inputs open before a failed or cancelled open, or to the empty form.
    void RestoreInput(const QStringList& paths, TInputKind kind);
    // Asks whether a file that could not be read as what its name says is read as what it holds.
    bool AskReadAs(const QString& path, TInputKind named, TInputKind content);
    // BuildUI's parts, one per group of controls, in the order they are built.
    void BuildTitle(QWidget* client, QVBoxLayout* layout);
    void BuildSourceGroup(QWidget* client, QVBoxLayout* layout);
    void BuildParamsGroup(QWidget* client, QVBoxLayout* layout);
    void BuildCardChoices(QBoxLayout* checks);
    void BuildTargetChoice(QBoxLayout* row);
    void BuildInputChoices(QBoxLayout* row);
    void BuildMappingPages(QWidget* client, QVBoxLayout* layout);
    void BuildProPage();
    void BuildPreviewGroup(QWidget* client, QVBoxLayout* layout);
    void BuildActions(QWidget* client, QVBoxLayout* layout);
    void BuildStatusBar();
    void SetFocusOrder();
    void PlaceWindow();
    QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, void (TMainForm::*handler)());
    void InitProGrid();
    void ConfigureDialogs();
    void ConfigureDefaults();
    void ResetState();
    void UpdateUIState();
    enum TPreviewLoad { plLoaded, plFailed, plCancelled };
    // Reports a failure itself unless failure is given, which then receives it.
    TPreviewLoad LoadCurrentPreview(TErrorRecord* failure = nullptr);
    void ApplyPreviewToUI();
    void SetStatus(const QString& text);
    // A status text after a (re)load, naming the recognised contact export when there is one.
    void SetLoadedStatus(const QString& text);
    // The status after a change of the mapping page: on the Simple page, the columns that only the
    // Pro rows carry.
    void SetPageStatus();
    // The save dialog's choice made a complete output path: the chosen format's extension added
    // where the name has none of a supported format; a typed .csv or .xlsx for vCard input switches
    // the output format to it. Empty when the user declines to replace an existing file.
    QString CompleteOutputPath(const QString& chosen, bool cardFiles);
    // The success message with its buttons to open the output's folder or the output.
    void ShowDone(const QString& outputPath, bool cardFolder, int64_t cards, const TStringArray& warnings);

    // Column-mapping controls.
    void FillSimpleMappingCombos();
    void AutoSelectSimpleMappings();
    void ClearProGridData();
    void AutoFillProMappings();
    int SelectedMappingIndex(const QComboBox* combo) const;

    // Event handlers (raised by the user's actions only).
    void ChooseFileClick();
    void ChooseFolderClick();
    // "Для:": the option controls take what the chosen program needs; the status tells what was set.
    void TargetChanged();
    // The rest of what the chosen target sets (no control of its own) into options.
    void ApplyTargetRest(TConvertOptions& options) const;
    void ConvertClick();
    void ClearClick();
    void AnyParamChanged();
    void SimpleMappingChanged();
    void AddMapRowClick();
    void DeleteMapRowClick();
    void AutoMapClick();
    void AboutClick();
    void SiteClick();
    void MappingPageChanged();

    bool ShowMessage(TMessageKind kind, const QString& title, const QString& text,
                     TMessageButtons buttons = mbOk);
    void BindParamCombo(QComboBox* combo);
    // The card choices (version, one file per contact, telephone numbers) are remembered between
    // runs: read once when the window is built, written whenever the user changes one.
    void LoadCardChoices();
    void CardChoiceChanged();
    // The formats of a vCard file's table (CSV or XLSX, the layout, CSV for Excel) are remembered
    // the same way.
    void FormatChoiceChanged();
    // The target and the merging of duplicates are remembered the same way.
    void OutputChoiceChanged();
    void ReportError(const QString& title, const QString& lead, const TErrorRecord& error);

    std::unique_ptr<TWindowDialogs> FDialogs;
    QString FInputFile;
    QStringList FInputPaths;   // every input as chosen; empty when none
    bool FCollection = false;  // the one input is a folder or a .zip archive read as several
    TInputKind FInputKind = TInputKind::Other;  // decided once, when the file is chosen (SetInputFile)
    TConversionDirection FDirection = cdNone;
    TTableData FPreview;
    TMappingProposal FProposal;   // the automatic mapping of FPreview's headers
    bool FLoading = false;
    TJobRunner* FJobs = nullptr;
    bool FCloseAfterJob = false;
    // Runs work as a job; after one cancelled by closing the window, the window closes. A cancelled job
    // sets the status cancelledStatus; a failed one sets "Ошибка" and shows its message under errorTitle.
    int RunJob(const std::function<void()>& work, const QString& cancelledStatus, const QString& errorTitle);
    // Runs work as a job without telling its failure (which error receives).
    int RunQuietJob(const std::function<void()>& work, TErrorRecord& error);
    size_t FCardCount = 0;              // the cards of a vCard input, counted by its preview
    bool FCardsKnown = false;           // they could be counted (not those of a .zip archive)
    TVcfTableLayout FPreviewLayout = TVcfTableLayout::Property;   // the layout a vCard preview shows
    // What the chosen target set beyond the controls (its program, the 3.0 form, the CSV delimiter
    // and line ends of a table); the defaults for "Другое".
    TConvertOptions FTargetRest;

    QLabel* LabelTitle = nullptr;
    QLabel* LabelSubtitle = nullptr;
    QLabel* LabelFeatures = nullptr;
    QPushButton* BtnAbout = nullptr;
    QPushButton* BtnSite = nullptr;
    QGroupBox* GroupSource = nullptr;
    QLabel* LabelFile = nullptr;
    QLineEdit* EditFilePath = nullptr;
    QPushButton* BtnChooseFile = nullptr;
    QPushButton* BtnChooseFolder = nullptr;
    QLabel* LabelTarget = nullptr;
    QComboBox* ComboTarget = nullptr;
    QCheckBox* CheckMerge = nullptr;
    QCheckBox* CheckSourceColumn = nullptr;
    QCheckBox* CheckAllSheets = nullptr;
    QGroupBox* GroupParams = nullptr;
    QLabel* LabelDelimiter = nullptr;
    QComboBox* ComboDelimiter = nullptr;
    QLabel* LabelEncoding = nullptr;
    QComboBox* ComboEncoding = nullptr;
    QLabel* LabelSheet = nullptr;
    QComboBox* ComboSheet = nullptr;
    QLabel* LabelVcfOutput = nullptr;
    QComboBox* ComboVcfOutput = nullptr;
    QLabel* LabelVcfTable = nullptr;
    QComboBox* ComboVcfTable = nullptr;
    QCheckBox* CheckCsvBom = nullptr;
    QCheckBox* CheckHeader = nullptr;
    QLabel* LabelVcardVersion = nullptr;
    QComboBox* ComboVcardVersion = nullptr;
    QCheckBox* CheckOneFilePerContact = nullptr;
    QCheckBox* CheckPhones = nullptr;
    QComboBox* ComboPhoneRegion = nullptr;
    QTabWidget* PageMapping = nullptr;
    QWidget* TabSimple = nullptr;
    QWidget* TabPro = nullptr;
    QComboBox* ComboMapFN = nullptr;
    QComboBox* ComboMapTel = nullptr;
    QComboBox* ComboMapEmail = nullptr;
    QComboBox* ComboMapCategories = nullptr;
    QComboBox* ComboMapOrg = nullptr;
    QLabel* LabelProHint = nullptr;
    TProMapGrid* GridProMap = nullptr;
    QPushButton* BtnAddMapRow = nullptr;
    QPushButton* BtnDeleteMapRow = nullptr;
    QPushButton* BtnAutoMap = nullptr;
    QGroupBox* GroupPreview = nullptr;
    QLabel* LabelPreviewInfo = nullptr;
    QTableWidget* GridPreview = nullptr;
    QPushButton* BtnConvert = nullptr;
    QPushButton* BtnClear = nullptr;
    QLabel* LabelFooter = nullptr;
    QStatusBar* StatusBar = nullptr;
    QBoxLayout* FChecks = nullptr;   // the check boxes' row of the parameters
    QLabel* StatusPanel = nullptr;
    QProgressBar* ProgressJob = nullptr;
    QPushButton* BtnCancelJob = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QFileDialog* FolderDialog = nullptr;
};
