#include "ui/pro_map_grid.h"

#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <vector>

#include "contacts/vocabulary.h"

namespace {

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QColor kMissingColour(0xFF, 0xD8, 0xD8);
const int kWidths[TProMapGrid::pcCount] = {60, 240, 180, 180};

}  // namespace

// A cell edited with a drop-down list of choices: a value and the title shown beside it. An editable
// list also takes a typed value; a fixed one shows a value that is not among its choices as its first
// item, so the cell's text is never lost by opening it.
class TPickerDelegate final : public QStyledItemDelegate {
public:
    struct TChoice {
        QString Value;
        QString Title;
    };

    TPickerDelegate(TProMapGrid* grid, bool editable) : QStyledItemDelegate(grid), FGrid(grid), FEditable(editable) {}

    void SetChoices(std::vector<TChoice> choices) { FChoices = std::move(choices); }

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        const QString text = value.toString();
        for (const TChoice& choice : FChoices)
            if (choice.Value == text && !choice.Title.isEmpty())
                return Caption(choice);
        return QStyledItemDelegate::displayText(value, locale);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setEditable(FEditable);
        combo->setMaxVisibleItems(16);
        for (const TChoice& choice : FChoices)
            combo->addItem(Caption(choice), choice.Value);
        if (FEditable) {
            combo->setInsertPolicy(QComboBox::NoInsert);
            auto* completer = new QCompleter(combo->model(), combo);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setFilterMode(Qt::MatchContains);
            completer->setCompletionMode(QCompleter::PopupCompletion);
            combo->setCompleter(completer);
        }
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString value = index.data(Qt::EditRole).toString();
        int position = combo->findData(value);
        if (position < 0 && !FEditable && !value.isEmpty()) {
            combo->insertItem(0, value, value);
            position = 0;
        }
        combo->setCurrentIndex(position);
        if (position < 0 && FEditable)
            combo->setEditText(value);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* combo = static_cast<const QComboBox*>(editor);
        model->setData(index, ValueOf(combo), Qt::EditRole);
    }

    // Tab and Shift+Tab keep what was chosen and leave the grid; with Ctrl they go to the next cell.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (tab && !(key->modifiers() & Qt::ControlModifier)) {
                auto* editor = static_cast<QWidget*>(object);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                FGrid->LeaveGrid(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static QString Caption(const TChoice& choice)
    {
        return choice.Title.isEmpty() ? choice.Value : choice.Value + QStringLiteral(" — ") + choice.Title;
    }

    // The chosen item's value; a typed text is a choice's value when it names one (its value in any
    // letter case, or its caption), else the text itself.
    QString ValueOf(const QComboBox* combo) const
    {
        const QString text = combo->currentText().trimmed();
        const int current = combo->currentIndex();
        if (current >= 0 && combo->itemText(current) == combo->currentText())
            return combo->itemData(current).toString();
        for (const TChoice& choice : FChoices)
            if (text.compare(choice.Value, Qt::CaseInsensitive) == 0 || text == Caption(choice))
                return choice.Value;
        return text;
    }

    TProMapGrid* FGrid;
    bool FEditable;
    std::vector<TChoice> FChoices;
};

TProMapGrid::TProMapGrid(QWidget* parent) : QTableWidget(parent), FColumns(new TPickerDelegate(this, false))
{
    setColumnCount(pcCount);
    setHorizontalHeaderLabels({QStringLiteral("Вкл"), QStringLiteral("Колонка"), QStringLiteral("Свойство VCF"),
                               QStringLiteral("Параметры")});
    const char* tips[pcCount] = {
        "Записывать ли строку в карточки (пробел переключает)",
        "Колонка таблицы, из которой берётся значение",
        "Свойство карточки vCard: выберите из списка или впишите своё, например X-SKYPE",
        "Параметры свойства, например TYPE=CELL; {Колонка} подставляет значение другой колонки той же строки",
    };
    for (int c = 0; c < pcCount; ++c)
        horizontalHeaderItem(c)->setToolTip(QString::fromUtf8(tips[c]));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < pcCount; ++c)
        setColumnWidth(c, kWidths[c]);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);

    auto* properties = new TPickerDelegate(this, true);
    std::vector<TPickerDelegate::TChoice> choices;
    for (const TPropertyChoice& choice : PropertyChoices())
        choices.push_back({QString::fromStdString(choice.Name), Utf8(choice.Title)});
    properties->SetChoices(std::move(choices));
    setItemDelegateForColumn(pcColumn, FColumns);
    setItemDelegateForColumn(pcProperty, properties);

    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (FFilling)
            return;
        FEdited = true;
        if (item->column() == pcColumn)
            MarkRow(item->row());
    });
}

void TProMapGrid::SetHeaders(const TStringArray& headers)
{
    FHeaders = headers;
    std::vector<TPickerDelegate::TChoice> choices;
    for (const std::string& header : headers)
        choices.push_back({QString::fromStdString(header), QString()});
    FColumns->SetChoices(std::move(choices));
    for (int r = 0; r < rowCount(); ++r)
        MarkRow(r);
}

void TProMapGrid::SetRows(const TProMapRows& rows)
{
    {
        const QSignalBlocker blocker(this);
        setRowCount(0);
    }
    for (const TProMapRow& row : rows)
        AddRow(row);
    if (rows.empty())
        AddRow({});
    FEdited = false;
}

void TProMapGrid::ClearRows()
{
    SetRows({{"1", "", "", ""}});
    setCurrentCell(0, std::max(currentColumn(), 0));
}

int TProMapGrid::AddRow(const TProMapRow& row)
{
    const QSignalBlocker blocker(this);
    FFilling = true;
    const int r = rowCount();
    insertRow(r);
    auto* enable = new QTableWidgetItem;
    enable->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    enable->setCheckState(IsEnableText(row.Enable) ? Qt::Checked : Qt::Unchecked);
    setItem(r, pcEnable, enable);
    SetCellText(r, pcColumn, QString::fromStdString(row.Column));
    SetCellText(r, pcProperty, QString::fromStdString(row.PropName));
    const QString parameters = QString::fromStdString(row.PropParams);
    SetCellText(r, pcParameters, parameters);
    const qsizetype open = parameters.indexOf(QStringLiteral("={"));
    const qsizetype close = parameters.indexOf(QLatin1Char('}'), open);
    if (open > 0 && close > open)
        item(r, pcParameters)
            ->setToolTip(QStringLiteral("Значение параметра берётся из колонки «%1» той же строки")
                             .arg(parameters.mid(open + 2, close - open - 2)));
    MarkRow(r);
    FFilling = false;
    return r;
}

TProMapRows TProMapGrid::Rows() const
{
    TProMapRows rows;
    auto text = [this](int r, int c) {
        const QTableWidgetItem* cell = item(r, c);
        return cell ? cell->text().toStdString() : std::string();
    };
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem* enable = item(r, pcEnable);
        rows.push_back({enable && enable->checkState() == Qt::Checked ? "1" : "0", text(r, pcColumn),
                        text(r, pcProperty), text(r, pcParameters)});
    }
    return rows;
}

QStringList TProMapGrid::MissingColumns() const
{
    QStringList missing;
    for (const TProMapRow& row : Rows()) {
        const QString column = QString::fromStdString(row.Column).trimmed();
        if (row.Enable == "1" && !column.isEmpty() && !FHeaders.empty() && FindHeaderIndexByName(FHeaders, row.Column) < 0 &&
            !missing.contains(column))
            missing << column;
    }
    return missing;
}

void TProMapGrid::CommitEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TProMapGrid::keyPressEvent(QKeyEvent* event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        const int cells = rowCount() * columnCount();
        if (cells > 0) {
            const int here = std::max(currentRow(), 0) * columnCount() + std::max(currentColumn(), 0);
            const int next = (here + (back ? cells - 1 : 1)) % cells;
            setCurrentCell(next / columnCount(), next % columnCount());
        }
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TProMapGrid::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    if (rowCount() > 0 && (!currentIndex().isValid() || selectedItems().isEmpty()))
        setCurrentCell(std::max(currentRow(), 0), currentIndex().isValid() ? currentColumn() : int(pcColumn));
}

void TProMapGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    int base = 0;
    for (const int width : kWidths)
        base += width;
    const int room = viewport()->width();
    if (room <= base)
        return;
    const int extra = room - base;
    setColumnWidth(pcColumn, kWidths[pcColumn] + extra * 2 / 5);
    setColumnWidth(pcProperty, kWidths[pcProperty] + extra * 2 / 5);
    setColumnWidth(pcParameters, room - columnWidth(pcEnable) - columnWidth(pcColumn) - columnWidth(pcProperty));
}

void TProMapGrid::MarkRow(int row)
{
    QTableWidgetItem* cell = item(row, pcColumn);
    if (!cell)
        return;
    const bool wasFilling = FFilling;
    FFilling = true;
    const std::string column = cell->text().trimmed().toStdString();
    if (!column.empty() && !FHeaders.empty() && FindHeaderIndexByName(FHeaders, column) < 0) {
        cell->setBackground(QBrush(kMissingColour));
        cell->setToolTip(QStringLiteral("Колонки «%1» нет в таблице: строка не попадёт в карточки")
                             .arg(cell->text().trimmed()));
    } else {
        cell->setBackground(QBrush());
        cell->setToolTip(QString());
    }
    FFilling = wasFilling;
}

void TProMapGrid::SetCellText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}
