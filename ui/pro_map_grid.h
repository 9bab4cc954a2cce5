#pragma once
// The Pro mapping grid: one row per card property to write - whether it is written (a check box),
// the table's column it comes from (a list of the table's headers), the vCard property (a list of
// the vocabulary's properties and components with their Russian titles, where any other name, an
// X- one say, may be typed) and its parameters. Tab and Shift+Tab leave the grid as they leave any
// other control, also from an open cell editor; Ctrl+Tab and Ctrl+Shift+Tab move between its cells.
#include <QTableWidget>

#include "contacts/mapping.h"

class TPickerDelegate;

class TProMapGrid final : public QTableWidget {
    Q_OBJECT

public:
    enum TColumn { pcEnable, pcColumn, pcProperty, pcParameters, pcCount };

    explicit TProMapGrid(QWidget* parent = nullptr);

    // The headers of the table being mapped: what the column list offers. A row naming a column that
    // is not among them is marked, and listed by MissingColumns.
    void SetHeaders(const TStringArray& headers);
    // The rows replaced by the given ones (one empty, switched-off row for none).
    void SetRows(const TProMapRows& rows);
    // One switched-on row with empty cells.
    void ClearRows();
    // A row added at the end; its position.
    int AddRow(const TProMapRow& row);
    // Every row as the mapping reads it: "1" or "0" for the check box, the cells' texts.
    TProMapRows Rows() const;
    // The columns of switched-on rows that the table does not have, once each.
    QStringList MissingColumns() const;

    // Whether the user changed a row since the rows were last set.
    bool Edited() const { return FEdited; }
    void SetEdited(bool edited) { FEdited = edited; }

    // Keeps what an open cell editor holds, and closes it.
    void CommitEdit();

    // Moves the focus to the next (or previous) control after the grid.
    void LeaveGrid(bool forward) { focusNextPrevChild(forward); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Coming in with the keyboard, the first row's column cell is the current one when none is.
    void focusInEvent(QFocusEvent* event) override;
    // The column, property and parameter columns share the width beyond their own sizes.
    void resizeEvent(QResizeEvent* event) override;

private:
    void MarkRow(int row);
    void SetCellText(int row, int column, const QString& text);

    TStringArray FHeaders;
    TPickerDelegate* FColumns;
    bool FFilling = false;
    bool FEdited = false;
};
