#pragma once
// The day view (`ctMDay` shape): one day with a column per diary user, or several days
// with a column per day, divided into time slots, with an all-day band under the column
// headers.
//
// Items are indexed from 1 in the order they are added (0 means none); removing an item
// renumbers those after it. Columns are numbered from 1. Times are minutes since midnight
// (0 to 1440); dates are day numbers (days since 30 December 1899, as the program's dates
// count). An item added without a key gets one of the view's own, "~" and a number: always
// shorter than 38 characters and unique in the view.
//
// Gestures, each reported by the signals below in the order a user makes them:
// - select a time range (press and drag over empty slots, or the arrow keys) and type:
//   an item is added for that range and column (AppAdded) and edited in place;
// - Enter or F2 (or typing on a selected item) edits its text in place (AppTextChanged
//   while typing, AppEditEnd when Enter, Escape or leaving the box ends it);
// - drag an item to another time, column or day, or into or out of the all-day band;
//   drag its top or bottom edge to resize it (Ctrl+arrows move the selected item by a
//   slot or a column, Ctrl+Shift+Up/Down change its end): AppBeginDrag, then AppMoved
//   before the move is applied (so a handler can call UndoMove), then AppChanged with the
//   new values and AppEditEnd;
// - a click selects an item (AppSelected), a double-click opens it (AppDblClick), the
//   right button raises RightClick; Tab and Shift+Tab step through the items.
// A handler may empty or rebuild the view inside any signal: the gesture then ends there.
//
// Items and column headers are exposed to accessibility tools (text, times, user).

#include <QDate>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QScrollBar;

namespace vb {

class PageDocument;

// Day numbers of the program's dates.
long DayNumber(const QDate& date);
QDate DateOfDay(long day);

class DayView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int SlotLength READ SlotLength WRITE setSlotLength)
    Q_PROPERTY(int LastSlotStart READ LastSlotStart WRITE setLastSlotStart)
    Q_PROPERTY(int HeaderHeight READ HeaderHeight WRITE setHeaderHeight)
    Q_PROPERTY(int FirstColumn READ FirstColumn WRITE setFirstColumn)
    Q_PROPERTY(bool MultiDay READ MultiDay WRITE setMultiDay)
    Q_PROPERTY(int DayCount READ DayCount WRITE setDayCount)
    Q_PROPERTY(QString ColumnTitleFormat READ ColumnTitleFormat WRITE setColumnTitleFormat)
    Q_PROPERTY(int ColumnKind READ ColumnKind WRITE setColumnKind)
    Q_PROPERTY(int UserColumns READ UserColumns WRITE setUserColumns)
    Q_PROPERTY(int SelectedItem READ SelectedItem WRITE setSelectedItem)
    Q_PROPERTY(int SelectedColumn READ SelectedColumn WRITE setSelectedColumn)
    Q_PROPERTY(int ItemCount READ ItemCount)

public:
    explicit DayView(QWidget* parent = nullptr);
    ~DayView() override;

    // ---- The time grid and the columns ------------------------------------------------
    // Slot codes: 1 (10 minutes), 2 (15), 3 (30), 4 (60).
    int SlotLength() const { return m_slotCode; }
    void setSlotLength(int code);
    int SlotMinutes() const;
    int LastSlotStart() const { return m_lastSlotStart; }
    void setLastSlotStart(int minute) { m_lastSlotStart = minute; }
    int HeaderHeight() const { return m_headerHeight; }
    void setHeaderHeight(int pixels);
    // The left-most column to show, counted from 0. While every column fits, all are shown
    // from the first; otherwise the view shows as many as fit from this one on.
    int FirstColumn() const { return m_firstColumn; }
    void setFirstColumn(int column);
    bool MultiDay() const { return m_multiDay; }
    void setMultiDay(bool on);
    int DayCount() const { return m_dayCount; }
    void setDayCount(int days);
    // The heading of a day column: a date format in which "D" stands for the day's short
    // name and "n" for its number ("D n" heads a day "Mon 14"); the rest as QDate formats.
    QString ColumnTitleFormat() const { return m_titleFormat; }
    void setColumnTitleFormat(const QString& format);
    int ColumnKind() const { return m_columnKind; }
    void setColumnKind(int kind) { m_columnKind = kind; }
    int UserColumns() const { return m_userColumns; }
    void setUserColumns(int n) { m_userColumns = n; }
    QDate ShownDate() const { return m_shownDate; }
    void setShownDate(const QDate& date);

    // User columns of the one-day mode; a caption past the last column is "".
    void SetColumn(int number, const QString& caption);
    void ClearColumns();
    QString ColumnCaption(int column) const;
    int ColumnCount() const;   // the columns shown: the days, or the user columns (at least 1)
    // A column's heading: the user's name, or the day in ColumnTitleFormat.
    QString ColumnTitle(int column) const;
    long ColumnDate(int column) const;   // the day of a column in the several-days mode

    // ---- Items ------------------------------------------------------------------------
    void ClearItems();
    int AddItem(int start, int end, long date, const QString& text);
    int AddItemWithKey(int start, int end, long date, const QString& text, const QString& key);
    void RemoveItem(const QString& key);
    int FindItem(const QString& key) const;   // 0 when no item has the key
    int ItemCount() const { return int(m_items.size()); }

    QString ItemKey(int i) const;
    void setItemKey(int i, const QString& key);
    int ItemStart(int i) const;
    int ItemEnd(int i) const;
    long ItemDate(int i) const;
    void setItemDate(int i, long day);
    QString ItemText(int i) const;
    void setItemText(int i, const QString& text);
    QString ItemLocation(int i) const;
    void setItemLocation(int i, const QString& location);
    bool ItemLocationMark(int i) const;
    void setItemLocationMark(int i, bool on);
    QString ItemSeriesKey(int i) const;
    void setItemSeriesKey(int i, const QString& key);
    int ItemPicture(int i) const;   // 1 a repeating appointment, 9 a meeting, 0 none
    void setItemPicture(int i, int picture);
    bool ItemReminderMark(int i) const;
    void setItemReminderMark(int i, bool on);
    bool ItemAllDay(int i) const;
    void setItemAllDay(int i, bool on);
    int ItemColumn(int i) const;
    void setItemColumn(int i, int column);

    int SelectedItem() const { return m_selectedItem; }
    void setSelectedItem(int i);
    int SelectedColumn() const { return m_selColumn; }
    void setSelectedColumn(int column);

    // Puts the item being dragged back where it was; called from AppMoved, or from AppChanged
    // when the change could not be kept.
    void UndoMove();

    // ---- Where things are (widget coordinates), for gestures and accessibility --------
    // The item's rectangle; empty when it is not shown.
    QRect ItemRect(int i) const;
    // The slot of a column that holds the minute; empty when that column is not shown.
    // The view scrolls to show it first.
    QRect SlotRect(int column, int minute);
    QRect AllDayRect(int column) const;
    QRect ColumnHeaderRect(int column) const;
    // The shown column (from 1) at a point, 0 outside the columns.
    int ColumnAt(const QPoint& p) const;
    // The in-place editor while one is open.
    QLineEdit* Editor() const { return m_editor; }
    // Shows the rows from this minute on at the top.
    void ScrollToMinute(int minute);

    // The printout: the first heading at the head of each page, the second under it, then a
    // table of the columns, headed as on the screen, with the all-day items and a row per time
    // slot (of the slot code's length) from the first to the last minute to print, each item
    // in its column (its day's, when the view shows several days) and in the slot where it
    // starts (an item that starts earlier, in the first slot).
    QString PrintHeading1;
    QString PrintHeading2;
    int PrintFirstMinute = 0;
    int PrintLastMinute = 1440;
    int PrintSlotCode = 2;
    void ComposePrint(PageDocument& doc) const;
    // Prints through the printer service; false when cancelled or refused.
    bool PrintOut(QWidget* owner);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void AppSelected(int index);
    void AppAdded(int index, int unused);
    void AppTextChanged(int index, int a2, int a3, int a4, int state);
    void AppBeginDrag(int index);
    void AppMoved(int index, int newStart, int newEnd, int targetColumn, int allDay);
    void AppChanged(int index, const QString& key, int newStart, int newEnd, int newColumn);
    void AppEditEnd(int index);
    void AppDblClick(int index);
    void RightClick();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QString key;
        int start = 0;
        int end = 0;
        long date = 0;
        QString text;
        QString location;
        bool locationMark = false;
        QString seriesKey;
        int picture = 0;
        bool reminderMark = false;
        bool allDay = false;
        int column = 0;
    };
    enum class Drag { None, Select, Move, ResizeTop, ResizeBottom };

    bool valid(int i) const { return i >= 1 && i <= int(m_items.size()); }
    const Item& at(int i) const { return m_items[i - 1]; }
    Item& at(int i) { return m_items[i - 1]; }
    void changed();

    // Layout.
    int gutterWidth() const;
    int bandTop() const;
    int bandHeight() const;
    int gridTop() const;
    int slotHeight() const;
    int minColumnWidth() const;
    int fitColumns() const;    // how many columns the width holds
    int leftColumn() const;    // the left-most column shown, counted from 0
    int visibleColumns() const;
    int columnWidth() const;
    int columnLeft(int column) const;   // shown column from 1
    int itemShownColumn(const Item& item) const;
    // The item's text as painted (its start time first) and the lines of it that fit its
    // box, cut with an ellipsis where it does not; whole is false when anything was cut.
    int markCount(const Item& item) const;   // picture, reminder and location marks
    QString itemLabel(const Item& item) const;
    QRect itemTextRect(int i) const;
    QString fittedText(int i, bool* whole) const;
    // Where the in-place editor of an item goes: its box, at least a column wide.
    QRect editorRect(int i) const;
    int minuteAtY(int y) const;
    int yOfMinute(int minute) const;
    void layoutLanes() const;
    void updateScrollBars();

    // Gestures.
    int itemAt(const QPoint& p, Drag* zone = nullptr) const;
    void selectItem(int i);
    void beginEdit(int i, const QString& typed);
    void endEdit(bool keep);
    void closeEditor();
    void addInPlace(const QString& typed);
    void startGesture(int i, Drag kind);
    void finishGesture(int start, int end, int column, bool allDay);
    void moveSelectedBy(int minutes, int columns, bool resize);

    QList<Item> m_items;
    QList<QString> m_columns;
    QDate m_shownDate;
    int m_slotCode = 3;
    int m_lastSlotStart = 1410;
    int m_headerHeight = 18;
    int m_firstColumn = 0;
    bool m_multiDay = false;
    int m_dayCount = 1;
    QString m_titleFormat = QStringLiteral("ddd d MMM");
    int m_columnKind = 0;
    int m_userColumns = 0;
    int m_selectedItem = 0;
    int m_selColumn = 1;
    int m_selStart = -1;
    int m_selEnd = -1;
    bool m_selAllDay = false;
    int m_nextKey = 0;
    quint64 m_generation = 0;

    // The gesture under way.
    Drag m_drag = Drag::None;
    bool m_dragStarted = false;
    int m_dragItem = 0;
    QPoint m_pressPos;
    int m_pressMinute = 0;
    int m_anchorMinute = 0;
    Item m_beforeMove;
    bool m_undone = false;
    int m_ghostStart = 0, m_ghostEnd = 0, m_ghostColumn = 0;
    bool m_ghostAllDay = false;

    // The in-place editor.
    QPointer<QLineEdit> m_editor;
    int m_editItem = 0;
    QString m_editOriginal;
    bool m_ending = false;

    QScrollBar* m_vscroll = nullptr;
    QScrollBar* m_hscroll = nullptr;

    // Lanes of overlapping items, worked out when painting or hit-testing.
    mutable QList<QPair<int, int>> m_lanes;   // per item: lane, lanes in its group
    mutable quint64 m_lanesFor = ~0ull;

    friend class DayViewAccessible;
    friend class DayViewItemAccessible;
};

} // namespace vb
