#pragma once
// The grid list (`ctList` shape): the list control of every list of records.
//
// Rows are numbered from 0 in the order they are added, columns from 1. A row is added
// from its cells joined by ";" and carries a hidden data text (its record key), an
// optional detail text shown beneath it while the row is expanded, and tick cells
// (1 ticked, 0 clear). Row -1 means no row. Reading a row or cell that does not exist
// gives an empty text (or 0, or false); writing one raises error 381.
//
// The rows live in a table model shown by a tree view, so a list of 100,000 rows adds
// and scrolls without a widget per row. The list is itself the focus widget, so the
// control that had the focus is the list by its own name.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTreeView>

namespace vb {

class GridListModel;
class GridListHeader;

class GridList : public QTreeView {
    Q_OBJECT
public:
    explicit GridList(QWidget* parent = nullptr);
    ~GridList() override;

    // The design: number of columns, their headings and widths (pixels), the title line
    // above the headings (hidden while empty), single or multiple selection.
    int columnCount() const;
    void setColumnCount(int columns);
    QString ColumnHeading(int column) const;
    void setColumnHeading(int column, const QString& heading);
    int ColumnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // The width a column needs to show its whole heading, and its widest cell.
    int HeadingWidth(int column) const;
    int CellsWidth(int column) const;
    // Sets the widths of the columns from the first on, so that every heading shows whole:
    // a column narrower than its heading takes what it lacks from the columns with room to
    // spare, in proportion to their room, so the columns keep their total width; only when
    // the others have too little room do the columns grow past it. A column past the widths
    // given is as wide as its heading. Cells are fitted whenever the rows, the font or the
    // list's width change, measured in the font in use: while every column's widest cell
    // fits in the list's width, each column gets it and the room left is shared out; when
    // they do not fit, each column is as wide as its widest cell (never wider than the
    // list shows) and the list scrolls sideways. A cell still cut shows its whole text as
    // its tooltip.
    void setColumnWidths(const QList<int>& widths);
    // Room for every heading whole, side by side.
    QSize minimumSizeHint() const override;
    QString title() const;
    void setTitle(const QString& title);
    bool multiSelect() const;
    void setMultiSelect(bool multi);
    // The height of a row's cells (a row with an open detail is taller by its detail).
    int RowHeight() const { return cellsHeight(); }
    QFont ListFont() const;
    void setListFont(const QFont& font);

    // Rows.
    void ClearRows();
    int AddRow(const QString& cells);    // cells joined by ";"; returns the new row
    // Many rows at once, each with its cells apart and its row data: a long list is
    // filled in one step rather than a row at a time.
    void AddRows(const QList<QStringList>& cells, const QStringList& data);
    int RowCount() const;
    QString CellText(int row, int column) const;
    // Sets one cell's text as it stands (a ";" in it is only text).
    void setCellText(int row, int column, const QString& text);
    QString RowData(int row) const;
    void setRowData(int row, const QString& data);
    int CheckState(int row, int column) const;                // 1 ticked, 0 clear
    void setCheckState(int row, int column, int state);       // makes the cell a tick cell
    void RemoveSelectedRow();                                 // every selected row

    // Detail beneath a row: its text, its height in pixels (0: fitted to the text),
    // and whether it is shown. The user opens and closes it at the row's left edge.
    QString DetailText(int row) const;
    void setDetailText(int row, const QString& text);
    int DetailHeight(int row) const;
    void setDetailHeight(int row, int height);
    bool DetailExpanded(int row) const;
    void setDetailExpanded(int row, bool expanded);
    int FittedDetailHeight(int row) const;   // height the present detail text needs

    // Sort: the column whose cells keep the rows in order (0: the order they were added)
    // and the direction (0 ascending, 1 descending). While a column is set, every row added
    // takes its place in that order, and Sort orders the rows already there. A column that
    // sorts by value orders by the number its text shows ("1,250.00" after "980.00").
    int SortColumn() const { return m_sortColumn; }
    void setSortColumn(int column);
    int SortDirection() const { return m_sortDirection; }
    void setSortDirection(int direction);
    void setColumnSortsByValue(int column, bool byValue);
    void Sort();

    // Selection: the selected row (-1 for none; with several selected, the current one
    // when it is selected, else the first), the row with the focus, one row's state.
    int SelectedRow() const;
    void setSelectedRow(int row);
    int CurrentRow() const;
    void setListSelect(int row, bool selected);

    // Members that callers reach by name (QMetaObject::invokeMethod) as well as directly.
    Q_INVOKABLE int ListCount() const { return RowCount(); }
    Q_INVOKABLE bool ListSelect(int row) const;
    Q_INVOKABLE QString ListCargo(int row) const { return RowData(row); }

signals:
    void CheckClick(int row, int column, int state);   // the user changed a tick cell
    void ItemDblClick(int row);                         // -1 beside the rows
    void ItemRightClick(int row);                       // -1 beside the rows
    void Click();
    void DblClick();
    void SelChange();
    void KeyDown(int keyCode, int shift);   // Windows key codes; shift 1 Shift, 2 Ctrl, 4 Alt
    void KeyPress(int keyAscii);            // the character typed
    void RestoreFont();                     // the list's font was changed from outside

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class GridListDelegate;
    void applyWidths(const QList<int>& widths);
    void scheduleFit();
    void fitColumnsToCells();
    QList<int> m_designWidths;   // the widths last set, before fitting
    bool m_fitPending = false;
    // The width a cell's text needs, its tick box included (not the open/close mark).
    int cellWidth(int row, int column) const;
    bool cellIsCut(const QModelIndex& index, int shownWidth) const;
    int shownDetailHeight(int row) const;
    // The height of a row's cells: the whole ink of the font's letters, accents and
    // descenders, with air above and below.
    int cellsHeight() const;
    mutable QFont m_cellsHeightFont;
    mutable int m_cellsHeight = 0;
    int detailWidth() const;
    void countDetail(int row, int sign);
    void detailShapeChanged(int row);
    void updateDetailLayout();
    void checkColumn(int column) const;

    GridListModel* m_model;
    GridListHeader* m_header;
    int m_detailRows = 0;   // rows with a detail text
    int m_shownRows = 0;    // rows whose detail is open
    int m_sortColumn = 0;
    int m_sortDirection = 0;
    quint64 m_valueColumns = 0;   // bit c-1: column c sorts by value
    bool sortsBefore(const QString& a, const QString& b) const;
};

// The lines of a detail text as a list shows it within a width: each line break starts a
// line, and a line wraps after blanks or after a hyphen that follows a letter or digit, so a
// word or number stays whole; only a word wider than the whole width is broken between
// letters.
QStringList WrappedDetailLines(const QString& text, const QFont& font, int width);

// The Windows key code of a Qt key (letters and digits as their capitals' codes,
// Delete 46, Return 13, F1 112...), 0 for a key the program has no code for.
int vbKeyCode(int qtKey);
// The shift state of keyboard modifiers: 1 Shift, 2 Ctrl, 4 Alt, added together.
int vbShiftState(Qt::KeyboardModifiers modifiers);

} // namespace vb
