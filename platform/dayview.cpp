/*
 * Shows timed and all-day items in columns, one per day or one per caption, and lets the user
 * select, move, resize, add and retype them. Items are addressed by 1-based index, 0 meaning none.
 * Rectangles are worked out on demand from font, size and scroll position; painting, hit testing
 * and accessibility share them. changed() raises m_generation, which renews the lanes and
 * accessible children and lets code that has just emitted a signal see whether a handler touched
 * the items. Mouse drags and Ctrl+arrow moves both run startGesture, then finishGesture.
 */
#include "dayview.h"

#include "clock.h"
#include "pagedocument.h"
#include "printer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace vb {

namespace {

const QDate DayZero(1899, 12, 30);

// Code 3 has no case of its own: it shares the 30 minutes that any unknown code gets. The results
// all divide 1440, so a day is a whole number of slots.
int minutesOfSlot(int code)
{
    switch (code) {
    case 1: return 10;
    case 2: return 15;
    case 4: return 60;
    default: return 30;
    }
}

QString hhmm(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A colour the colour scheme gave the view ("SchemeColour<n>", a Windows colour value), or
// the fallback.
QColor schemeColour(const QWidget* w, int n, const QColor& fallback)
{
    // The lowest byte is red and the third is blue, so 255 gives pure red. A property that is
    // absent, not a number or negative leaves the fallback.
    const QVariant v = w->property(QStringLiteral("SchemeColour%1").arg(n).toLatin1().constData());
    bool ok = false;
    const qint64 c = v.toLongLong(&ok);
    if (!v.isValid() || !ok || c < 0)
        return fallback;
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

constexpr int MinColumnWidth = 110;

// A day heading's format in the control's letters ("D" the day's short name, "n" its
// number) as a QLocale date format; quoted text stays as it is.
QString dateFormatOf(const QString& format)
{
    // "D n" becomes "ddd d". The quotes themselves are copied too, because QLocale needs them to
    // keep the quoted text literal.
    QString out;
    bool quoted = false;
    for (const QChar ch : format) {
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && ch == QLatin1Char('D'))
            out += QStringLiteral("ddd");
        else if (!quoted && ch == QLatin1Char('n'))
            out += QLatin1Char('d');
        else
            out += ch;
    }
    return out;
}

} // namespace

// An invalid date gives 0, the same number as 30 December 1899 itself, so a caller that must tell
// them apart has to check the date first.
long DayNumber(const QDate& date)
{
    return date.isValid() ? long(DayZero.daysTo(date)) : 0;
}

QDate DateOfDay(long day)
{
    return DayZero.addDays(day);
}

// ---- Accessibility ---------------------------------------------------------------------

// One item or one column header of the view, as accessibility tools see it.
class DayViewItemAccessible : public QAccessibleInterface {
public:
    DayViewItemAccessible(DayView* view, bool header, int number) : m_view(view), m_header(header), m_number(number) {}
    bool isValid() const override
    {
        // The view is held by a QPointer, which turns null when the view is destroyed. An
        // interface that a tool still holds then reports itself invalid instead of reaching into a
        // dead widget.
        return m_view && (m_header ? m_number <= m_view->ColumnCount() : m_view->valid(m_number));
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        if (m_header) {
            if (t != QAccessible::Name)
                return QString();
            return m_view->ColumnTitle(m_number);
        }
        const auto& item = m_view->at(m_number);
        if (t == QAccessible::Name)
            return item.text;
        if (t == QAccessible::Description) {
            const QString when = item.allDay ? QStringLiteral("All day") : hhmm(item.start) + QStringLiteral(" to ") + hhmm(item.end);
            const QString where = m_view->MultiDay()
                ? QLocale().toString(DateOfDay(item.date), dateFormatOf(m_view->ColumnTitleFormat()))
                : m_view->ColumnCaption(item.column);
            return where.isEmpty() ? when : when + QStringLiteral(", ") + where;
        }
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect r = m_header ? m_view->ColumnHeaderRect(m_number) : m_view->ItemRect(m_number);
        // Columns scrolled off sideways and timed items scrolled out of the grid have an empty
        // rectangle. state() relies on that to mark them invisible.
        return r.isEmpty() ? QRect() : QRect(m_view->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return m_header ? QAccessible::ColumnHeader : QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_header) {
            s.selectable = true;
            s.selected = m_view && m_view->SelectedItem() == m_number;
            s.focusable = true;
            s.focused = s.selected && m_view->hasFocus();
        }
        s.invisible = rect().isEmpty();
        return s;
    }

private:
    QPointer<DayView> m_view;
    bool m_header;
    int m_number;
};

// The view: its children are the column headers, then the items in index order.
class DayViewAccessible : public QAccessibleWidget {
public:
    explicit DayViewAccessible(DayView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~DayViewAccessible() override { drop(); }
    DayView* view() const { return static_cast<DayView*>(widget()); }
    int childCount() const override { return view()->ColumnCount() + view()->ItemCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Children stand for positions, not for particular items. After a change the same index
        // may mean another item or even a header, so the whole cache goes when the generation has
        // moved.
        if (m_for != view()->m_generation) {
            drop();
            m_for = view()->m_generation;
        }
        auto it = m_children.constFind(index);
        if (it != m_children.constEnd())
            return QAccessible::accessibleInterface(*it);
        // With three columns, indexes 0 to 2 are headers 1 to 3 and index 3 is item 1. focusChild
        // and selectItem compute child indexes by the same rule, so the three have to change
        // together.
        const int columns = view()->ColumnCount();
        auto* iface = index < columns ? new DayViewItemAccessible(view(), true, index + 1)
                                      : new DayViewItemAccessible(view(), false, index - columns + 1);
        // The registered id is kept rather than the pointer, so lookups go through QAccessible,
        // which owns the interface from here on.
        m_children.insert(index, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it)
            if (QAccessible::accessibleInterface(*it) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int i = view()->SelectedItem();
        return i > 0 ? child(view()->ColumnCount() + i - 1) : nullptr;
    }

private:
    void drop() const
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }
    mutable QHash<int, QAccessible::Id> m_children;
    mutable quint64 m_for = 0;
};

namespace {
QAccessibleInterface* dayViewFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("vb::DayView") && object && object->isWidgetType())
        return new DayViewAccessible(static_cast<DayView*>(object));
    return nullptr;
}
} // namespace

// ---- The view ----------------------------------------------------------------------------

DayView::DayView(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once per process, with the first view made, however many views
    // follow.
    static const bool factory = [] {
        QAccessible::installFactory(dayViewFactory);
        return true;
    }();
    Q_UNUSED(factory);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt no longer clears the background with this attribute, so paintEvent must cover every
    // pixel; its first fillRect does so.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_vscroll = new QScrollBar(Qt::Vertical, this);
    m_hscroll = new QScrollBar(Qt::Horizontal, this);
    m_hscroll->hide();
    connect(m_vscroll, &QScrollBar::valueChanged, this, [this] {
        // The editor is a child widget laid over a painted item. It does not move with the
        // painting and has to be placed again after each vertical scroll.
        if (m_editor && valid(m_editItem))
            m_editor->setGeometry(editorRect(m_editItem));
        update();
    });
    connect(m_hscroll, &QScrollBar::valueChanged, this, [this](int v) {
        m_firstColumn = v;
        update();
    });
    m_shownDate = vb::Date();
    // The range has to be set before the scroll, because a scroll bar limits its value to the
    // range it has at that moment.
    updateScrollBars();
    ScrollToMinute(480);
}

DayView::~DayView() = default;

QSize DayView::sizeHint() const
{
    return QSize(gutterWidth() + 3 * MinColumnWidth + m_vscroll->sizeHint().width(), gridTop() + 16 * slotHeight());
}

QSize DayView::minimumSizeHint() const
{
    // Several days: every day keeps a column in sight.
    const int columns = m_multiDay ? m_dayCount : 1;
    return QSize(gutterWidth() + columns * minColumnWidth() + m_vscroll->sizeHint().width(), gridTop() + 6 * slotHeight());
}

// Call this after any change to items or columns that can affect layout or numbering. The lanes
// are only marked stale here; layoutLanes works them out again when the rectangle of a timed item
// is next needed.
void DayView::changed()
{
    m_lanesFor = ~0ull;
    ++m_generation;
    update();
}

// ---- Properties --------------------------------------------------------------------------

void DayView::setSlotLength(int code)
{
    if (code < 1 || code > 4)
        return;
    // The minute at the top is read while the old slot length still holds and restored once the
    // new range is set. The same pixel offset would mean another time: with slots 20 pixels high,
    // 08:00 lies at 320 for half-hour slots but at 960 for ten-minute ones.
    const int top = minuteAtY(gridTop());
    m_slotCode = code;
    changed();
    updateScrollBars();
    ScrollToMinute(top);
}

int DayView::SlotMinutes() const
{
    return minutesOfSlot(m_slotCode);
}

void DayView::setHeaderHeight(int pixels)
{
    m_headerHeight = qMax(0, pixels);
    updateScrollBars();
    update();
}

void DayView::setFirstColumn(int column)
{
    // This is the number of columns hidden at the left, so it counts from 0 while column numbers
    // count from 1. leftColumn() may lower it further when the remaining columns would not fill
    // the width.
    m_firstColumn = qBound(0, column, qMax(0, ColumnCount() - 1));
    updateScrollBars();
    update();
}

void DayView::setMultiDay(bool on)
{
    m_multiDay = on;
    m_firstColumn = 0;
    changed();
    updateScrollBars();
    // minimumSizeHint depends on the mode and the day count, so the surrounding layout has to be
    // told to ask for it again.
    updateGeometry();
}

void DayView::setDayCount(int days)
{
    m_dayCount = qMax(1, days);
    changed();
    updateScrollBars();
    updateGeometry();
}

void DayView::setColumnTitleFormat(const QString& format)
{
    m_titleFormat = format;
    update();
}

void DayView::setShownDate(const QDate& date)
{
    m_shownDate = date;
    changed();
}

void DayView::SetColumn(int number, const QString& caption)
{
    if (number < 1)
        return;
    // Missing columns before the given one are made with empty captions: setting column 3 on an
    // empty view also creates columns 1 and 2.
    while (m_columns.size() < number)
        m_columns.append(QString());
    m_columns[number - 1] = caption;
    changed();
    updateScrollBars();
}

void DayView::ClearColumns()
{
    m_columns.clear();
    m_firstColumn = 0;
    changed();
    updateScrollBars();
}

QString DayView::ColumnCaption(int column) const
{
    return column >= 1 && column <= m_columns.size() ? m_columns[column - 1] : QString();
}

// Without captions there is still one column, so the view keeps a place for items and the column
// bounds used elsewhere stay in order.
int DayView::ColumnCount() const
{
    return m_multiDay ? m_dayCount : qMax(1, int(m_columns.size()));
}

long DayView::ColumnDate(int column) const
{
    return DayNumber(m_shownDate) + column - 1;
}

QString DayView::ColumnTitle(int column) const
{
    if (!m_multiDay)
        return ColumnCaption(column);
    return QLocale().toString(DateOfDay(ColumnDate(column)), dateFormatOf(m_titleFormat));
}

// ---- Items -------------------------------------------------------------------------------

void DayView::closeEditor()
{
    if (m_editor) {
        // The filter goes before the hiding. Hiding a focused editor sends FocusOut, and
        // eventFilter would answer it by calling endEdit, which writes the text back and emits
        // AppEditEnd. deleteLater allows this to run from within one of the editor's own signals.
        m_editor->removeEventFilter(this);
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    m_editItem = 0;
}

void DayView::ClearItems()
{
    // The editor and every stored index are reset together with the list, since any of them would
    // otherwise point at whatever item is added next.
    closeEditor();
    m_items.clear();
    m_selectedItem = 0;
    m_dragItem = 0;
    m_editItem = 0;
    m_drag = Drag::None;
    changed();
}

int DayView::AddItem(int start, int end, long date, const QString& text)
{
    QString key;
    // Generated keys run "~1", "~2" and so on. The loop passes over a number whose key a caller
    // has already used through AddItemWithKey or setItemKey.
    do
        key = QStringLiteral("~%1").arg(++m_nextKey);
    while (FindItem(key) != 0);
    return AddItemWithKey(start, end, date, text, key);
}

// Returns the new item's index, which is the list size because items are appended. The key should
// be unique, as FindItem stops at the first match.
int DayView::AddItemWithKey(int start, int end, long date, const QString& text, const QString& key)
{
    Item item;
    item.key = key;
    item.start = start;
    item.end = end;
    item.date = date;
    item.text = text;
    m_items.append(item);
    changed();
    return int(m_items.size());
}

void DayView::RemoveItem(const QString& key)
{
    const int i = FindItem(key);
    if (i == 0)
        return;
    if (m_editor && m_editItem == i)
        closeEditor();
    m_items.removeAt(i - 1);
    // Items behind the removed one move down by one, and the selection follows its item: with item
    // 3 selected, removing item 1 leaves 2 selected.
    if (m_selectedItem == i)
        m_selectedItem = 0;
    else if (m_selectedItem > i)
        --m_selectedItem;
    changed();
}

int DayView::FindItem(const QString& key) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].key == key)
            return i + 1;
    return 0;
}

// An item's times are set when it is added and by the user's drags and resizes.
int DayView::ItemStart(int i) const
{
    return valid(i) ? at(i).start : 0;
}

int DayView::ItemEnd(int i) const
{
    return valid(i) ? at(i).end : 0;
}

// An index out of range reads as the type's default value and is ignored on writing. Each write
// calls changed() even when the value stays the same, so a handler that uses one of these setters
// during a gesture's signal is seen as having altered the items.
#define QV_ITEM_MEMBER(Type, Getter, Setter, field)          \
    Type DayView::Getter(int i) const                        \
    {                                                        \
        return valid(i) ? at(i).field : Type();              \
    }                                                        \
    void DayView::Setter(int i, Type value)                  \
    {                                                        \
        if (!valid(i))                                       \
            return;                                          \
        at(i).field = value;                                 \
        changed();                                           \
    }

QV_ITEM_MEMBER(long, ItemDate, setItemDate, date)
QV_ITEM_MEMBER(bool, ItemLocationMark, setItemLocationMark, locationMark)
QV_ITEM_MEMBER(int, ItemPicture, setItemPicture, picture)
QV_ITEM_MEMBER(bool, ItemReminderMark, setItemReminderMark, reminderMark)
QV_ITEM_MEMBER(bool, ItemAllDay, setItemAllDay, allDay)
QV_ITEM_MEMBER(int, ItemColumn, setItemColumn, column)
#undef QV_ITEM_MEMBER

#define QV_ITEM_TEXT(Getter, Setter, field)                      \
    QString DayView::Getter(int i) const                         \
    {                                                            \
        return valid(i) ? at(i).field : QString();               \
    }                                                            \
    void DayView::Setter(int i, const QString& value)            \
    {                                                            \
        if (!valid(i))                                           \
            return;                                              \
        at(i).field = value;                                     \
        changed();                                               \
    }

QV_ITEM_TEXT(ItemKey, setItemKey, key)
QV_ITEM_TEXT(ItemText, setItemText, text)
QV_ITEM_TEXT(ItemLocation, setItemLocation, location)
QV_ITEM_TEXT(ItemSeriesKey, setItemSeriesKey, seriesKey)
#undef QV_ITEM_TEXT

void DayView::setSelectedItem(int i)
{
    // Unlike selectItem, this emits no AppSelected and leaves the time selection alone, so code
    // can set the selection without starting the handlers.
    m_selectedItem = valid(i) ? i : 0;
    update();
}

void DayView::setSelectedColumn(int column)
{
    m_selColumn = qBound(1, column, ColumnCount());
    update();
}

// Meant to be called from a handler while a move is being reported. It puts back the copy that
// startGesture took, and m_undone tells finishGesture not to write the new times after AppMoved
// returns.
void DayView::UndoMove()
{
    if (!valid(m_dragItem))
        return;
    at(m_dragItem) = m_beforeMove;
    m_undone = true;
    changed();
}

// ---- Layout ------------------------------------------------------------------------------

int DayView::gutterWidth() const
{
    return fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 14;
}

int DayView::bandTop() const
{
    return m_headerHeight;
}

int DayView::bandHeight() const
{
    // Two rows are the least; the fullest column decides beyond that. Three all-day items in one
    // column with a font 16 pixels high give 3 * 20 + 4 = 64 pixels. The grid starts below the
    // band, so adding an all-day item can push the whole grid down.
    int rows = 2;
    QHash<int, int> perColumn;
    for (const Item& item : m_items)
        if (item.allDay)
            rows = qMax(rows, ++perColumn[itemShownColumn(item)]);
    return rows * (fontMetrics().height() + 4) + 4;
}

int DayView::gridTop() const
{
    return bandTop() + bandHeight();
}

int DayView::slotHeight() const
{
    return qMax(fontMetrics().height() + 6, 20);
}

int DayView::minColumnWidth() const
{
    // A day column needs room for its heading only: the days of a week's part fit side by side.
    if (m_multiDay)
        return fontMetrics().horizontalAdvance(QStringLiteral("Wed 30")) + 12;
    return MinColumnWidth;
}

int DayView::fitColumns() const
{
    // The vertical bar's size hint is used rather than its present width, so the result does not
    // depend on whether the bar has been laid out yet.
    const int avail = width() - gutterWidth() - m_vscroll->sizeHint().width();
    return qMax(1, avail / minColumnWidth());
}

int DayView::leftColumn() const
{
    // The last columns fill the view instead of leaving a gap at the right: with seven columns of
    // which three fit, an m_firstColumn of 6 is taken as 4, and columns 5 to 7 show.
    return qBound(0, m_firstColumn, qMax(0, ColumnCount() - fitColumns()));
}

int DayView::visibleColumns() const
{
    return qMax(1, qMin(fitColumns(), ColumnCount() - leftColumn()));
}

int DayView::columnWidth() const
{
    const int avail = width() - gutterWidth() - m_vscroll->sizeHint().width();
    // The columns in sight share the whole width, so they are usually wider than the minimum. The
    // pixels left over by the division stay empty at the right.
    return qMax(20, avail / visibleColumns());
}

int DayView::columnLeft(int column) const
{
    return gutterWidth() + (column - 1 - leftColumn()) * columnWidth();
}

int DayView::itemShownColumn(const Item& item) const
{
    // With several days the date decides and the item's column is ignored: an item two days after
    // the shown date stands in column 3. The result 0 means that the item has no column here, and
    // ItemRect then gives an empty rectangle.
    int c = 0;
    if (m_multiDay)
        c = int(item.date - DayNumber(m_shownDate)) + 1;
    else
        c = item.column;
    return c >= 1 && c <= ColumnCount() ? c : 0;
}

int DayView::minuteAtY(int y) const
{
    // The result is the start of a slot, limited to the day's last one. With 20-pixel half-hour
    // slots scrolled by 320, a point 45 pixels into the grid gives slot (45 + 320) / 20 = 18,
    // which is minute 540 or 09:00.
    const int slot = qMax(0, (y - gridTop() + m_vscroll->value()) / slotHeight());
    return qMin(slot * SlotMinutes(), 1440 - SlotMinutes());
}

int DayView::yOfMinute(int minute) const
{
    // Multiplying before dividing keeps times that lie inside a slot: with 20-pixel half-hour
    // slots, minute 495 lands at 330, halfway between 320 and 340. Dividing first would pull it
    // back to the slot's start.
    return gridTop() + minute * slotHeight() / SlotMinutes() - m_vscroll->value();
}

void DayView::ScrollToMinute(int minute)
{
    m_vscroll->setValue(minute * slotHeight() / SlotMinutes());
}

void DayView::updateScrollBars()
{
    const int sw = m_vscroll->sizeHint().width();
    // The horizontal bar is decided first because its height is taken from the grid. With 48 slots
    // of 20 pixels and a grid of 400, the vertical range becomes 0 to 560, so the last slot can
    // just reach the bottom.
    const bool needH = ColumnCount() > fitColumns();
    const int hh = needH ? m_hscroll->sizeHint().height() : 0;
    const int gridH = qMax(0, height() - gridTop() - hh);
    const int total = 1440 / SlotMinutes() * slotHeight();
    m_vscroll->setGeometry(width() - sw, gridTop(), sw, gridH);
    m_vscroll->setRange(0, qMax(0, total - gridH));
    m_vscroll->setPageStep(gridH);
    m_vscroll->setSingleStep(slotHeight());
    m_hscroll->setVisible(needH);
    if (needH) {
        m_hscroll->setGeometry(gutterWidth(), height() - hh, width() - gutterWidth() - sw, hh);
        // Without the blocker, valueChanged would write the limited value back into m_firstColumn.
        // As it is, the column asked for is remembered and returns when a widened view is made
        // narrow again.
        const QSignalBlocker block(m_hscroll);
        m_hscroll->setRange(0, qMax(0, ColumnCount() - fitColumns()));
        m_hscroll->setValue(leftColumn());
    }
}

void DayView::layoutLanes() const
{
    // The lanes are a cache for one generation. This runs from ItemRect, which painting and hit
    // testing call for each item in turn, so the sorting is done once rather than for every item.
    if (m_lanesFor == m_generation)
        return;
    m_lanesFor = m_generation;
    // Every item starts as lane 0 of 1. All-day items keep that, as they are stacked in rows
    // instead, and the lane count is never 0 when ItemRect divides by it.
    m_lanes = QList<QPair<int, int>>(m_items.size(), {0, 1});
    QHash<int, QList<int>> byColumn;
    for (int i = 0; i < m_items.size(); ++i)
        if (!m_items[i].allDay)
            byColumn[itemShownColumn(m_items[i])].append(i);
    for (QList<int>& list : byColumn) {
        // The lane search below needs ascending starts. Equal starts fall back to the index, so
        // items at the same time do not swap places between layouts.
        std::sort(list.begin(), list.end(), [this](int a, int b) {
            return m_items[a].start != m_items[b].start ? m_items[a].start < m_items[b].start : a < b;
        });
        // Groups of items that overlap one another share the column's width in lanes.
        QList<int> group;
        QList<int> laneEnds;
        int groupEnd = -1;
        auto close = [&] {
            for (int g : group)
                m_lanes[g].second = int(laneEnds.size());
            group.clear();
            laneEnds.clear();
        };
        for (int i : list) {
            const Item& it = m_items[i];
            // An item whose end is not after its start counts as one minute long, so it still
            // takes up a lane and a second item at the same start is placed beside it.
            const int end = qMax(it.end, it.start + 1);
            // Nothing in the current group reaches this start, so the group is finished and its
            // items learn how many lanes they share. Touching is not overlapping: an item starting
            // at 600 does not join a group that ends at 600.
            if (it.start >= groupEnd)
                close();
            int lane = 0;
            // Takes the first lane that is free at this start. For 09:00-10:00, 09:30-10:30 and
            // 10:00-11:00 the lanes are 0, 1 and 0 again, since lane 0 ends at 600 as the third
            // begins. All three stay in one group of two lanes, because the second item reaches
            // past 10:00.
            while (lane < laneEnds.size() && laneEnds[lane] > it.start)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds.append(end);
            else
                laneEnds[lane] = end;
            m_lanes[i].first = lane;
            group.append(i);
            groupEnd = qMax(groupEnd, end);
        }
        // The last group has no later item to close it.
        close();
    }
}

QRect DayView::ColumnHeaderRect(int column) const
{
    if (column <= leftColumn() || column > leftColumn() + visibleColumns())
        return QRect();
    return QRect(columnLeft(column), 0, columnWidth(), m_headerHeight);
}

QRect DayView::AllDayRect(int column) const
{
    if (column <= leftColumn() || column > leftColumn() + visibleColumns())
        return QRect();
    return QRect(columnLeft(column), bandTop(), columnWidth(), bandHeight());
}

// Asking for a slot also scrolls it into sight, which is why this is not const; keyPressEvent
// calls it for that effect alone. Minute 500 with half-hour slots means the slot at 480, and when
// scrolling is needed two slots of context are left above.
QRect DayView::SlotRect(int column, int minute)
{
    if (column <= leftColumn() || column > leftColumn() + visibleColumns())
        return QRect();
    const int slot = qBound(0, minute, 1439) / SlotMinutes() * SlotMinutes();
    if (yOfMinute(slot) < gridTop() || yOfMinute(slot + SlotMinutes()) > m_vscroll->geometry().bottom())
        ScrollToMinute(qMax(0, slot - 2 * SlotMinutes()));
    return QRect(columnLeft(column), yOfMinute(slot), columnWidth(), slotHeight());
}

// An empty result means that the item is not in sight, and callers test for just that. The order
// of the items matters: it decides the row in the all-day band and breaks ties between lanes.
QRect DayView::ItemRect(int i) const
{
    if (!valid(i))
        return QRect();
    const Item& item = at(i);
    const int c = itemShownColumn(item);
    if (c <= leftColumn() || c > leftColumn() + visibleColumns())
        return QRect();
    const int left = columnLeft(c);
    const int w = columnWidth();
    if (item.allDay) {
        // The row is the number of earlier all-day items in the same column, counted in the way
        // bandHeight counts them, so each row has its place in the band.
        int row = 0;
        for (int j = 1; j < i; ++j)
            if (at(j).allDay && itemShownColumn(at(j)) == c)
                ++row;
        const int rowH = fontMetrics().height() + 4;
        return QRect(left + 2, bandTop() + 2 + row * rowH, w - 4, rowH - 2);
    }
    layoutLanes();
    const auto [lane, lanes] = m_lanes[i - 1];
    // The lanes share the column's inside; however many there are, each keeps within it
    // (a pixel wide at the least, beside its neighbours or on them).
    const int inner = qMax(1, w - 8);
    // Both edges are computed from the full inner width, so rounding does not add up: 100 pixels
    // in three lanes split at 0, 33, 66 and 100. One pixel is then taken off the width as a gap
    // between neighbours.
    const int x0 = left + 4 + lane * inner / lanes;
    const int x1 = left + 4 + (lane + 1) * inner / lanes;
    const int top = yOfMinute(qMax(0, item.start));
    // Short items are kept at least half a slot high so that they can be seen and hit. Five
    // minutes in a 20-pixel half-hour slot would be 3 pixels and become 10.
    const int bottom = qMax(yOfMinute(qMin(1440, item.end)), top + slotHeight() / 2);
    const QRect r(x0, top, qMax(1, x1 - x0 - 1), bottom - top);
    // Cutting to the grid keeps a half-scrolled item from covering the headers, and makes the
    // rectangle empty once it has scrolled out altogether.
    const QRect grid(0, gridTop(), width() - m_vscroll->width(), m_vscroll->height());
    return r.intersected(grid);
}

int DayView::markCount(const Item& item) const
{
    return (item.picture == 1 || item.picture == 9 ? 1 : 0) + (item.reminderMark ? 1 : 0) + (item.locationMark ? 1 : 0);
}

QString DayView::itemLabel(const Item& item) const
{
    return item.allDay ? item.text : hhmm(item.start) + QLatin1Char(' ') + item.text;
}

QRect DayView::itemTextRect(int i) const
{
    const QRect r = ItemRect(i);
    const int marks = markCount(at(i));
    // The width test must match the one in paintEvent that decides whether the marks are drawn.
    // Two marks need a box of at least 48 pixels, and the text then gives up 26 at the right; in a
    // narrower box the text has the space to itself.
    return r.adjusted(4, 1, -(r.width() >= 12 * marks + 24 ? 2 + 12 * marks : 2), -1);
}

// Returns the label broken into lines that fit the item's box. It sets whole to false if anything
// had to be left out, which is how event() decides on a tooltip. whole may be null, and i must be
// a valid index.
QString DayView::fittedText(int i, bool* whole) const
{
    const QRect box = itemTextRect(i);
    const QFontMetrics fm = fontMetrics();
    const int width = qMax(1, box.width());
    QString label = itemLabel(at(i));
    label.remove(QLatin1Char('\r'));
    // QTextLayout lays out a single paragraph and breaks lines at a line separator, so newlines in
    // the text are turned into that.
    label.replace(QLatin1Char('\n'), QChar::LineSeparator);
    bool cut = box.height() < fm.height();

    // Broken at word boundaries; a word longer than the line stands on a line of its own.
    QTextLayout layout(label, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();

    const int room = qMax(1, box.height() / fm.lineSpacing());
    QStringList lines;
    for (int n = 0; n < starts.size() && n < room; ++n) {
        // If five lines are needed and three fit, the third takes the text from its own start to
        // the end of the label. It is then usually too wide and is shortened with an ellipsis, so
        // the reader sees that more follows.
        const bool rest = n == room - 1 && starts.size() > room;   // the last line that fits takes the rest
        const int end = n + 1 < starts.size() && !rest ? starts[n + 1] : int(label.size());
        QString text = label.mid(starts[n], end - starts[n]).trimmed();
        if (rest) {
            cut = true;
            // The remaining text may hold line separators, which simplified() turns into single
            // spaces so that it stays on one line.
            text = text.simplified();
        }
        if (fm.horizontalAdvance(text) > width) {
            cut = true;
            text = fm.elidedText(text, Qt::ElideRight, width);
        }
        lines << text;
    }
    if (whole)
        *whole = !cut;
    return lines.join(QLatin1Char('\n'));
}

// Gives the editor a usable place even when the item has none: an item out of sight is edited at
// the top left of the grid.
QRect DayView::editorRect(int i) const
{
    const QRect r = ItemRect(i);
    if (r.isEmpty())
        return QRect(gutterWidth(), gridTop(), columnWidth(), slotHeight());
    // A box too narrow to type in: the editor takes the column's width.
    if (r.width() >= qMin(columnWidth() - 4, fontMetrics().horizontalAdvance(QStringLiteral("0000000000"))))
        return r;
    return QRect(columnLeft(itemShownColumn(at(i))) + 2, r.top(), columnWidth() - 4, qMax(r.height(), fontMetrics().height() + 4));
}

// Gives 0 for the hours at the left and for the strip at the right that the division in
// columnWidth leaves over, so callers must treat 0 as no column.
int DayView::ColumnAt(const QPoint& p) const
{
    if (p.x() < gutterWidth())
        return 0;
    const int first = leftColumn();
    const int c = first + 1 + (p.x() - gutterWidth()) / columnWidth();
    return c <= first + visibleColumns() ? c : 0;
}

// ---- Painting ----------------------------------------------------------------------------

void DayView::paintEvent(QPaintEvent*)
{
    // The order of painting matters. The grid comes first, then the headers and the band, then the
    // items, and the drag outline and focus frame last, each lying over what was painted before.
    QPainter p(this);
    const QColor back = schemeColour(this, 3, palette().color(QPalette::Base));
    const QColor header = schemeColour(this, 1, QColor(0xD8, 0xE2, 0xF0));
    const QColor working = schemeColour(this, 2, QColor(0xFF, 0xFF, 0xF4));
    const QColor select = schemeColour(this, 4, palette().color(QPalette::Highlight));
    const QColor itemBack = schemeColour(this, 5, QColor(0xE4, 0xEE, 0xFF));
    const QColor line = palette().color(QPalette::Mid);
    const QColor text = palette().color(QPalette::Text);
    p.fillRect(rect(), back);

    const int slotH = slotHeight();
    const int slotMin = SlotMinutes();
    const int gridBottom = m_vscroll->geometry().bottom();
    const int cols = visibleColumns();
    const int colW = columnWidth();
    const int right = gutterWidth() + cols * colW;

    // The slots, working hours lighter, the time selection on top.
    p.save();
    // Rows that are only partly scrolled in would otherwise run into the band above or past the
    // bottom of the grid.
    p.setClipRect(QRect(0, gridTop(), width() - m_vscroll->width(), gridBottom - gridTop() + 1));
    for (int m = 0; m < 1440; m += slotMin) {
        const int y = yOfMinute(m);
        if (y + slotH < gridTop() || y > gridBottom)
            continue;
        // The lighter rows run from 08:00 up to, but not including, 18:00.
        if (m >= 480 && m < 1080)
            p.fillRect(QRect(gutterWidth(), y, right - gutterWidth(), slotH), working);
        p.setPen(m % 60 == 0 ? line : line.lighter(125));
        p.drawLine(gutterWidth(), y, right, y);
        // Slots shorter than half an hour are labelled at the full hours only; with half-hour
        // slots each row has its time.
        if (m % 60 == 0 || slotMin >= 30) {
            p.setPen(text);
            p.drawText(QRect(2, y, gutterWidth() - 6, slotH), Qt::AlignRight | Qt::AlignVCenter, hhmm(m));
        }
    }
    const int first = leftColumn();
    // A negative m_selStart means that no time is selected. An all-day selection is painted with
    // the headers further down, because filling the band would cover it here.
    if (m_selStart >= 0 && !m_selAllDay && m_selColumn > first && m_selColumn <= first + cols) {
        QColor s = select;
        s.setAlpha(90);
        p.fillRect(QRect(columnLeft(m_selColumn), yOfMinute(m_selStart), colW, yOfMinute(m_selEnd) - yOfMinute(m_selStart)), s);
    }
    p.restore();

    // Column lines, headers and the all-day band.
    p.fillRect(QRect(0, 0, width(), m_headerHeight), header);
    p.fillRect(QRect(0, bandTop(), width(), bandHeight()), header.lighter(108));
    const long today = DayNumber(vb::Date());
    for (int c = first + 1; c <= first + cols; ++c) {
        const int x = columnLeft(c);
        p.setPen(line);
        p.drawLine(x, 0, x, gridBottom);
        const QString caption = ColumnTitle(c);
        QFont f = font();
        if (m_multiDay && ColumnDate(c) == today)
            f.setBold(true);
        p.setFont(f);
        p.setPen(text);
        p.drawText(QRect(x + 3, 0, colW - 6, m_headerHeight), Qt::AlignCenter | Qt::TextWordWrap, caption);
        p.setFont(font());
        if (m_selStart >= 0 && m_selAllDay && c == m_selColumn) {
            QColor s = select;
            s.setAlpha(90);
            p.fillRect(AllDayRect(c), s);
        }
    }
    p.setPen(line);
    p.drawLine(right, 0, right, gridBottom);
    p.drawLine(0, m_headerHeight, right, m_headerHeight);
    p.drawLine(0, gridTop(), right, gridTop());

    // The items, each painted inside its own box only.
    for (int i = 1; i <= ItemCount(); ++i) {
        const QRect r = ItemRect(i);
        if (r.isEmpty())
            continue;
        const Item& item = at(i);
        p.save();
        p.setClipRect(r);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(itemBack);
        p.setPen(QPen(i == m_selectedItem ? select.darker(130) : itemBack.darker(160), i == m_selectedItem ? 2 : 1));
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        // The marks at the top right: picture, reminder, location; where the box has room
        // for them beside a little text.
        const bool room = r.width() >= 12 * markCount(item) + 24;
        // mx is the left edge of the next mark. It moves 12 pixels to the left for each mark
        // drawn, so absent marks leave no gap; markCount must count the same marks.
        int mx = r.right() - 12;
        const int my = r.top() + 3;
        p.setPen(QPen(text, 1.2));
        p.setBrush(Qt::NoBrush);
        if (room && item.picture == 1) {   // repeating: a circling arrow
            p.drawArc(QRect(mx, my, 9, 9), 30 * 16, 300 * 16);
            p.drawLine(mx + 8, my + 1, mx + 9, my + 4);
            mx -= 12;
        } else if (room && item.picture == 9) {   // meeting: two people
            p.drawEllipse(QRect(mx, my, 4, 4));
            p.drawEllipse(QRect(mx + 5, my, 4, 4));
            p.drawArc(QRect(mx - 1, my + 5, 6, 6), 0, 180 * 16);
            p.drawArc(QRect(mx + 4, my + 5, 6, 6), 0, 180 * 16);
            mx -= 12;
        }
        if (room && item.reminderMark) {   // a bell
            QPainterPath bell;
            bell.moveTo(mx, my + 8);
            bell.cubicTo(mx + 2, my + 7, mx + 1, my, mx + 4.5, my);
            bell.cubicTo(mx + 8, my, mx + 7, my + 7, mx + 9, my + 8);
            bell.closeSubpath();
            p.drawPath(bell);
            p.drawPoint(mx + 4, my + 9);
            mx -= 12;
        }
        if (room && item.locationMark) {   // a pin
            p.drawEllipse(QRect(mx + 2, my, 5, 5));
            p.drawLine(mx + 4, my + 5, mx + 4, my + 9);
            mx -= 12;
        }
        p.setPen(text);
        p.drawText(itemTextRect(i), Qt::AlignLeft | Qt::AlignTop, fittedText(i, nullptr));
        p.restore();
    }

    // Where a drag would put the item.
    if (m_dragStarted && (m_drag == Drag::Move || m_drag == Drag::ResizeTop || m_drag == Drag::ResizeBottom)
        && m_ghostColumn > 0) {
        // The dashed outline is only a preview: the item itself keeps its old times until
        // finishGesture writes the new ones.
        p.setPen(QPen(select.darker(150), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        const QRect g = m_ghostAllDay ? AllDayRect(m_ghostColumn).adjusted(2, 2, -2, -2)
                                      : QRect(columnLeft(m_ghostColumn) + 2, yOfMinute(m_ghostStart), colW - 4,
                                              yOfMinute(m_ghostEnd) - yOfMinute(m_ghostStart));
        p.drawRect(g);
    }
    if (hasFocus()) {
        p.setPen(QPen(select, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

bool DayView::event(QEvent* event)
{
    // Pointing at an item that shows only part of its text tells the whole of it.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int i = itemAt(help->pos());
        // This stays true when the pointer is over no item, and the event then goes to QWidget as
        // usual.
        bool whole = true;
        if (i > 0)
            fittedText(i, &whole);
        if (!whole) {
            const Item& item = at(i);
            const QString text = item.allDay
                ? item.text
                : hhmm(item.start) + QStringLiteral(" to ") + hhmm(item.end) + QLatin1Char(' ') + item.text;
            QToolTip::showText(help->globalPos(), text, this, ItemRect(i));
            return true;
        }
    }
    return QWidget::event(event);
}

void DayView::resizeEvent(QResizeEvent*)
{
    updateScrollBars();
    if (m_editor && valid(m_editItem))
        m_editor->setGeometry(editorRect(m_editItem));
}

void DayView::wheelEvent(QWheelEvent* event)
{
    // The scroll bar turns the wheel into steps and limits, and its valueChanged then repaints the
    // view and moves an open editor.
    QApplication::sendEvent(m_vscroll, event);
}

// ---- Gestures ----------------------------------------------------------------------------

int DayView::itemAt(const QPoint& pos, Drag* zone) const
{
    // Items are painted in ascending order, so the search runs backwards and finds the one on top
    // where boxes overlap.
    for (int i = ItemCount(); i >= 1; --i) {
        const QRect r = ItemRect(i);
        if (!r.contains(pos))
            continue;
        if (zone) {
            *zone = Drag::Move;
            // Low boxes get no resize zones, since little would be left to grab for moving. At 12
            // pixels, rows 0 to 3 resize the top, 8 to 11 the bottom, and 4 to 7 still move the
            // item.
            if (!at(i).allDay && r.height() >= 12) {
                if (pos.y() <= r.top() + 3)
                    *zone = Drag::ResizeTop;
                else if (pos.y() >= r.bottom() - 3)
                    *zone = Drag::ResizeBottom;
            }
        }
        return i;
    }
    return 0;
}

// An item and a time range are not selected together, so the range is cleared here. AppSelected
// comes last, when the view's own state is settled; its handler may change the items, so a caller
// that goes on using the index must compare m_generation first.
void DayView::selectItem(int i)
{
    m_selectedItem = i;
    m_selStart = -1;
    if (valid(i)) {
        const int c = itemShownColumn(at(i));
        if (c > 0)
            m_selColumn = c;
    }
    update();
    if (QAccessible::isActive() && valid(i)) {
        QAccessibleEvent e(this, QAccessible::Focus);
        e.setChild(ColumnCount() + i - 1);
        QAccessible::updateAccessibility(&e);
    }
    emit AppSelected(i);
}

void DayView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // An edit is finished before the item under the pointer is looked up. AppEditEnd handlers may
    // add or remove items, and an index found earlier could then mean another one.
    if (m_editor)
        endEdit(true);
    const QPoint pos = event->position().toPoint();
    Drag zone = Drag::None;
    const int i = itemAt(pos, &zone);
    if (event->button() == Qt::RightButton) {
        if (i)
            selectItem(i);
        emit RightClick();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_dragStarted = false;
    if (i) {
        // If the AppSelected handler changed the items, i may no longer be the item that was
        // pressed, so no drag is prepared.
        const quint64 gen = m_generation;
        selectItem(i);
        if (gen != m_generation)
            return;
        m_drag = zone;
        m_dragItem = i;
        m_pressPos = pos;
        // The minute under the pointer is remembered so that a later move keeps the item at the
        // point where it was grabbed.
        m_pressMinute = minuteAtY(pos.y());
        return;
    }
    const int c = ColumnAt(pos);
    if (c == 0 || pos.y() < bandTop())
        return;
    // A press on an empty place selects time instead of an item. In the all-day band it takes the
    // whole day at once with no drag to follow; in the grid it takes one slot, which a drag can
    // extend.
    m_selectedItem = 0;
    m_selColumn = c;
    if (pos.y() < gridTop()) {
        m_selAllDay = true;
        m_selStart = 0;
        m_selEnd = 1440;
        m_drag = Drag::None;
    } else {
        m_selAllDay = false;
        m_anchorMinute = minuteAtY(pos.y());
        m_selStart = m_anchorMinute;
        m_selEnd = m_anchorMinute + SlotMinutes();
        m_drag = Drag::Select;
    }
    update();
}

void DayView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None) {
        Drag zone = Drag::None;
        const bool onItem = itemAt(pos, &zone) != 0;
        setCursor(onItem && (zone == Drag::ResizeTop || zone == Drag::ResizeBottom) ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    if (m_drag == Drag::Select) {
        const int m = minuteAtY(pos.y());
        // The anchor slot stays selected in either direction. With half-hour slots and an anchor
        // at 540, dragging down to 630 selects 540 to 660, and dragging up to 480 selects 480 to
        // 570.
        m_selStart = qMin(m_anchorMinute, m);
        m_selEnd = qMax(m_anchorMinute, m) + SlotMinutes();
        update();
        return;
    }
    if (!valid(m_dragItem))
        return;
    if (!m_dragStarted) {
        // Small movements during a click are no drag. startGesture runs only after this distance,
        // so a plain click emits no AppBeginDrag.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        startGesture(m_dragItem, m_drag);
        if (!m_dragStarted)
            return;
    }
    const Item& item = at(m_dragItem);
    const int slotMin = SlotMinutes();
    const int m = minuteAtY(pos.y());
    // In caption mode a resize stays in the item's own column. Otherwise the column follows the
    // pointer, and outside the columns it falls back to the item's own.
    m_ghostColumn = m_multiDay || m_drag == Drag::Move ? ColumnAt(pos) : itemShownColumn(item);
    if (m_ghostColumn == 0)
        m_ghostColumn = itemShownColumn(item);
    m_ghostAllDay = false;
    switch (m_drag) {
    case Drag::Move:
        if (pos.y() < gridTop() && pos.y() >= bandTop()) {
            m_ghostAllDay = true;
            m_ghostStart = 0;
            m_ghostEnd = 1440;
        } else {
            const int length = item.allDay ? 60 : qMax(slotMin, item.end - item.start);
            // The offset keeps the grabbed point under the pointer. An item from 540 to 630
            // pressed at 570 has offset 30; with the pointer at 660 it starts at 630 and ends at
            // 720. The start stops at 1440 minus the length, so the length survives at the end of
            // the day. An all-day item dropped on the grid becomes an hour long.
            const int offset = item.allDay ? 0 : qBound(0, m_pressMinute - item.start, length);
            m_ghostStart = qBound(0, (m - offset) / slotMin * slotMin, qMax(0, 1440 - length));
            m_ghostEnd = m_ghostStart + length;
        }
        break;
    case Drag::ResizeTop:
        // Either resize leaves at least one slot. An item from 540 to 600 with half-hour slots can
        // have its top pulled down to 570 at most, and its bottom pulled up to 570 at the least.
        m_ghostStart = qMin(m, item.end - slotMin);
        m_ghostEnd = item.end;
        break;
    case Drag::ResizeBottom:
        m_ghostStart = item.start;
        m_ghostEnd = qMax(m + slotMin, item.start + slotMin);
        break;
    default:
        break;
    }
    update();
}

void DayView::mouseReleaseEvent(QMouseEvent*)
{
    const Drag drag = m_drag;
    // The drag state is cleared before finishGesture emits anything, so a handler that opens a
    // dialog does not leave the view dragging. A time selection needs nothing more, as
    // mouseMoveEvent has already stored it.
    m_drag = Drag::None;
    if (drag == Drag::Select || drag == Drag::None)
        return;
    if (m_dragStarted) {
        m_dragStarted = false;
        finishGesture(m_ghostStart, m_ghostEnd, m_ghostColumn, m_ghostAllDay);
    }
}

void DayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before the double click may have prepared a drag, which must not go on while the
    // handler of AppDblClick runs.
    m_drag = Drag::None;
    const int i = itemAt(event->position().toPoint());
    if (i)
        emit AppDblClick(i);
}

// Announces the gesture and, if the handler left the items alone, stores what it needs. Any change
// to the items during AppBeginDrag calls the gesture off, which the mouse code sees by
// m_dragStarted staying false. The copy in m_beforeMove is what UndoMove restores.
void DayView::startGesture(int i, Drag kind)
{
    const quint64 gen = m_generation;
    emit AppBeginDrag(i);
    if (gen != m_generation || !valid(i)) {
        m_drag = Drag::None;
        return;
    }
    m_dragItem = i;
    m_beforeMove = at(i);
    m_dragStarted = true;
    m_drag = kind;
}

// Applies a finished move or resize. AppMoved is emitted while the item still has its old times,
// AppChanged once it has the new ones, then AppEditEnd. A drop on the same place emits none of
// them.
void DayView::finishGesture(int start, int end, int column, bool allDay)
{
    const int i = m_dragItem;
    if (!valid(i) || column < 1)
        return;
    const Item before = at(i);
    // In multi-day mode the date stands for the column, so the dates are compared and the item's
    // own column is left out.
    const bool sameColumn = m_multiDay ? ColumnDate(column) == before.date : column == before.column;
    if (start == before.start && end == before.end && sameColumn && allDay == before.allDay) {
        update();
        return;
    }
    quint64 gen = m_generation;
    m_undone = false;
    emit AppMoved(i, start, end, column, allDay ? 1 : 0);
    // The move is dropped if the handler called UndoMove or the item is gone from this index.
    // Other changes by the handler are allowed as long as the key is still found at i.
    if (m_undone || !valid(i) || (m_generation != gen && FindItem(before.key) != i))
        return;
    Item& item = at(i);
    item.start = start;
    item.end = end;
    item.allDay = allDay;
    if (m_multiDay)
        item.date = ColumnDate(column);
    else
        item.column = column;
    changed();
    // The generation is read again because changed() has just raised it; only what AppChanged
    // handlers do should count below.
    gen = m_generation;
    // The key is copied because a handler may alter the list, which would leave the reference to
    // the item dangling while the signal is still being delivered.
    const QString key = item.key;
    emit AppChanged(i, key, start, end, column);
    if (gen != m_generation || !valid(i))
        return;
    emit AppEditEnd(i);
}

void DayView::moveSelectedBy(int minutes, int columns, bool resize)
{
    const int i = m_selectedItem;
    if (!valid(i))
        return;
    startGesture(i, resize ? Drag::ResizeBottom : Drag::Move);
    // The keyboard borrows startGesture for its signal and its copy of the item. No pointer
    // movement follows, so the drag state is cleared at once and no outline is painted.
    m_dragStarted = false;
    m_drag = Drag::None;
    if (!valid(i) || m_dragItem != i)
        return;
    const Item& item = at(i);
    const int slotMin = SlotMinutes();
    int start = item.start;
    int end = item.end;
    if (item.allDay && !resize && minutes != 0) {
        // Out of the all-day band, at the morning.
        start = 540;
        end = 600;
    } else if (resize) {
        // The end moves alone, between one slot after the start and midnight. With half-hour slots
        // an item from 540 to 570 cannot be made shorter.
        end = qBound(start + slotMin, end + minutes, 1440);
    } else {
        const int length = end - start;
        // The length is kept at both ends of the day: an hour moved down from 1380 stays at 1380
        // to 1440.
        start = qBound(0, start + minutes, qMax(0, 1440 - length));
        end = start + length;
    }
    // An item without a shown column counts as standing in column 1. The result is held between
    // the first and the last column, so moving left from column 1 changes nothing.
    const int column = qBound(1, (itemShownColumn(item) > 0 ? itemShownColumn(item) : 1) + columns, ColumnCount());
    const bool allDay = item.allDay && !resize && minutes == 0;
    finishGesture(start, end, column, allDay);
}

// Adds an empty item over the selected time and opens its editor with the typed text. It expects a
// time selection, which its one caller, keyPressEvent, checks through m_selStart.
void DayView::addInPlace(const QString& typed)
{
    const long day = m_multiDay ? ColumnDate(m_selColumn) : DayNumber(m_shownDate);
    const bool allDay = m_selAllDay;
    const int i = AddItem(allDay ? 0 : m_selStart, allDay ? 1440 : m_selEnd, day, QString());
    at(i).allDay = allDay;
    at(i).column = m_multiDay ? 0 : m_selColumn;
    m_selectedItem = i;
    m_selStart = -1;
    changed();
    // This is read after the view's own changes, so a difference below can only come from the
    // AppAdded handler. If the handler changed any item, no editor is opened.
    const quint64 gen = m_generation;
    emit AppAdded(i, 0);
    if (gen != m_generation || !valid(i))
        return;
    beginEdit(i, typed);
}

void DayView::beginEdit(int i, const QString& typed)
{
    if (!valid(i))
        return;
    // The scroll comes before the editor is placed, since editorRect depends on it. One slot is
    // left above the item.
    if (ItemRect(i).isEmpty() && !at(i).allDay)
        ScrollToMinute(qMax(0, at(i).start - SlotMinutes()));
    // The lambda below keeps the key and not the index, because items may be added or removed
    // while the editor is open.
    const QString key = at(i).key;
    m_editOriginal = at(i).text;
    auto* editor = new QLineEdit(this);
    editor->setObjectName(QStringLiteral("ctApptEditor"));
    editor->setFrame(false);
    editor->setText(at(i).text + typed);
    editor->setGeometry(editorRect(i));
    editor->installEventFilter(this);
    m_editor = editor;
    m_editItem = i;
    connect(editor, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        const int n = FindItem(key);
        if (!valid(n))
            return;
        // Text has no effect on lanes or numbering, so the item is written directly and only
        // repainted. changed() would drop the accessible children at each keystroke.
        at(n).text = text;
        update();
        emit AppTextChanged(n, 0, 0, 0, 0);
    });
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    // QLineEdit does not emit textEdited for text set by code, so the first typed character is
    // stored and reported here by hand.
    if (!typed.isEmpty()) {
        at(i).text = editor->text();
        emit AppTextChanged(i, 0, 0, 0, 0);
    }
}

void DayView::endEdit(bool keep)
{
    // Hiding the editor and moving the focus can lead back here through FocusOut. m_ending and the
    // cleared m_editor make sure that an edit ends once.
    if (!m_editor || m_ending)
        return;
    m_ending = true;
    QLineEdit* editor = m_editor;
    m_editor = nullptr;
    const int i = m_editItem;
    m_editItem = 0;
    // The filter is removed before hiding, so the FocusOut this causes does not arrive as another
    // request to end the edit.
    editor->removeEventFilter(this);
    const QString text = editor->text();
    editor->hide();
    editor->deleteLater();
    if (valid(i)) {
        // textEdited has already written each keystroke into the item, so giving up means putting
        // the original text back, not merely ignoring the editor's.
        at(i).text = keep ? text : m_editOriginal;
        changed();
    }
    setFocus(Qt::OtherFocusReason);
    m_ending = false;
    // The index is checked again, since moving the focus may have run other code. The signal comes
    // last, when the view is ready for a handler that removes the item or starts another edit.
    if (valid(i))
        emit AppEditEnd(i);
}

bool DayView::eventFilter(QObject* watched, QEvent* event)
{
    // Enter keeps the text and Escape restores the old one. Both keys are consumed, so a dialog
    // around the view does not take them for its default or cancel button. Losing the focus also
    // keeps the text, but that event goes on to the editor.
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                endEdit(true);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                endEdit(false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            endEdit(true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Tab walks through the items before it leaves the view. With three items it selects 1, 2 and 3
// and then moves on to the next widget. Shift+Tab goes backwards and leaves from item 1, or at
// once when no item is selected.
bool DayView::focusNextPrevChild(bool next)
{
    if (m_editor)
        return QWidget::focusNextPrevChild(next);
    const int i = m_selectedItem + (next ? 1 : -1);
    if (ItemCount() > 0 && (next ? i <= ItemCount() : i >= 1) && (next || m_selectedItem > 0)) {
        selectItem(next ? qMax(1, i) : i);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void DayView::keyPressEvent(QKeyEvent* event)
{
    const int slotMin = SlotMinutes();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // With an item selected, Ctrl and an arrow move the item itself; adding Shift to Up or Down
    // changes its end instead.
    if (ctrl && m_selectedItem > 0) {
        switch (event->key()) {
        case Qt::Key_Up: moveSelectedBy(-slotMin, 0, shift); return;
        case Qt::Key_Down: moveSelectedBy(slotMin, 0, shift); return;
        case Qt::Key_Left: moveSelectedBy(0, -1, false); return;
        case Qt::Key_Right: moveSelectedBy(0, 1, false); return;
        default: break;
        }
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (m_selectedItem > 0)
            beginEdit(m_selectedItem, QString());
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Up ? -slotMin : slotMin;
        // With no time selected, either arrow begins at 540, which is 09:00. Going down from the
        // all-day band begins at midnight, the first slot below it.
        if (m_selStart < 0 || m_selAllDay) {
            m_selStart = m_selAllDay && step > 0 ? 0 : 540;
            m_selEnd = m_selStart + slotMin;
            m_selAllDay = false;
        } else if (shift) {
            // Shift moves only the end, by one slot at a time, and keeps at least one slot
            // selected.
            m_selEnd = qBound(m_selStart + slotMin, m_selEnd + step, 1440);
        } else if (step < 0 && m_selStart == 0) {
            // Up from the first slot of the day goes into the all-day band. m_selStart is already
            // 0, so only the end has to be set.
            m_selAllDay = true;
            m_selEnd = 1440;
        } else {
            m_selStart = qBound(0, m_selStart + step, 1440 - slotMin);
            m_selEnd = m_selStart + slotMin;
        }
        m_selectedItem = 0;
        // Called only to scroll: it brings into sight the slot whose edge moved, the last one when
        // extending and the first one otherwise.
        if (!m_selAllDay)
            SlotRect(m_selColumn, shift ? m_selEnd - slotMin : m_selStart);
        update();
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        m_selColumn = qBound(1, m_selColumn + (event->key() == Qt::Key_Left ? -1 : 1), ColumnCount());
        // Scrolls just far enough. With three columns in sight, going right to column 5 sets the
        // first column to 2, so that 3, 4 and 5 show.
        if (m_selColumn <= leftColumn())
            setFirstColumn(m_selColumn - 1);
        else if (m_selColumn > leftColumn() + visibleColumns())
            setFirstColumn(m_selColumn - visibleColumns());
        if (m_selStart < 0) {
            m_selStart = 540;
            m_selEnd = 540 + slotMin;
        }
        m_selectedItem = 0;
        update();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    // A printable character with neither Ctrl nor Alt begins typing: into a new item if time is
    // selected, otherwise at the end of the selected item's text. With neither selected it is
    // swallowed.
    if (!ctrl && !(mods & Qt::AltModifier) && !typed.isEmpty() && typed.at(0).isPrint()) {
        if (m_selStart >= 0)
            addInPlace(typed);
        else if (m_selectedItem > 0)
            beginEdit(m_selectedItem, typed);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vb

namespace vb {

// Builds the printed table from the items rather than from the screen, so scroll position, lanes
// and hidden columns play no part. The slot length and hours come from the Print members, not from
// those of the view.
void DayView::ComposePrint(PageDocument& doc) const
{
    doc.Header = PrintHeading1 + QStringLiteral("||Page %d");
    doc.FontBold = true;
    doc.Paragraph(PrintHeading2);
    doc.FontBold = false;
    doc.Paragraph(QString());
    const int columns = ColumnCount();
    const int timeWidth = 900;
    // Three columns get (9000 - 900) / 3 = 2700 each. Beyond 27 columns the minimum of 300 takes
    // over and the table grows wider than 9000.
    const int columnWidth = qMax(300, (9000 - timeWidth) / qMax(1, columns));
    QString format = QStringLiteral("+%1").arg(timeWidth);
    TableRow heading{QString()};
    for (int c = 1; c <= columns; ++c) {
        format += QStringLiteral("|+%1").arg(columnWidth);
        heading << Cell::bold(ColumnTitle(c));
    }
    format += QLatin1Char(';');
    auto hhmm = [](int minute) {
        return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
    };
    const int slot = minutesOfSlot(PrintSlotCode);
    const int first = qBound(0, PrintFirstMinute, 1440);
    const int last = qBound(first, PrintLastMinute, 1440);
    // The rows: the all-day band, then one per slot.
    const int slotCount = (last - first + slot - 1) / slot;
    QVector<TableRow> rows(slotCount + 1);
    rows[0] << QStringLiteral("All day");
    for (int r = 1; r <= slotCount; ++r)
        rows[r] << hhmm(first + (r - 1) * slot);
    // Each row is filled to one time cell plus one cell per column, because the loop below reaches
    // cells directly by column number.
    for (TableRow& row : rows)
        while (row.size() <= columns)
            row << Cell();
    for (int i = 1; i <= ItemCount(); ++i) {
        // Days go by the item's date, as on the screen; users by its column.
        const int column = m_multiDay ? itemShownColumn(at(i)) : qBound(1, ItemColumn(i), columns);
        if (column == 0)
            continue;
        int r = 0;
        QString line = ItemText(i);
        if (!ItemAllDay(i)) {
            // Items wholly outside the printed hours are left out; one that only touches the first
            // or last minute counts as outside.
            if (ItemEnd(i) <= first || ItemStart(i) >= last)
                continue;
            // Row 0 is the all-day band, so slots start at 1. With printing from 480 in half-hour
            // slots, a start at 525 goes to 1 + 45 / 30 = 2, the 08:30 row. An item begun before
            // the first hour goes into row 1 and still shows its true times.
            r = 1 + qMax(0, ItemStart(i) - first) / slot;
            line = hhmm(ItemStart(i)) + QLatin1Char('-') + hhmm(ItemEnd(i)) + QLatin1Char(' ') + line;
        }
        Cell& cell = rows[r][column];
        // Items that share a cell stand below one another in index order; only the second and
        // later ones bring a line break.
        cell += Cell(cell.runs.isEmpty() ? line : QStringLiteral("\r\n") + line);
    }
    doc.TableBorder = 1;
    doc.AddTable(format, {heading}, {});
    for (const TableRow& row : rows)
        doc.AppendRow(row);
    // The border is a setting of the document, so it is switched off again for whatever is added
    // after the table.
    doc.TableBorder = 0;
}

bool DayView::PrintOut(QWidget* owner)
{
    return PrintComposed([this](PageDocument& doc) { ComposePrint(doc); }, owner);
}

} // namespace vb
