#include "platform/gridlist.h"

#include <QTimer>

#include "platform/vberror.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <functional>

namespace vb {

namespace {

constexpr long InvalidPropertyArrayIndex = 381;
constexpr int MaxTickColumn = 64;   // tick cells are kept as one bit per column

[[noreturn]] void badIndex()
{
    throw VbError(InvalidPropertyArrayIndex, "Invalid property array index");
}

// A detail text as it is laid out: CR LF, a CR alone and LF each end a line (Qt's own text
// layout would read a CR alone as a space).
QString detailLines(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// Letters whose ink reaches highest and lowest in the scripts the lists show: capitals with
// marks above, and the tails of descenders and cedillas.
const QString InkSample = QStringLiteral(u"ÅÉÓÑÜŚŻÇǺ gjpqyçţ");

// The ink of the sample in a font, against its line: how far it reaches above the line's
// top and below its bottom (0 when it stays within), antialiased edges counted.
struct InkOverhang {
    int above = 0;
    int below = 0;
};

InkOverhang inkOverhang(const QFontMetrics& fm)
{
    const QRect ink = fm.tightBoundingRect(InkSample).adjusted(0, -1, 0, 1);
    return {std::max(0, -ink.top() - fm.ascent()), std::max(0, ink.bottom() + 1 - fm.descent())};
}

// The air left above and below a row's ink: a little more as the font grows.
int rowAir(const QFontMetrics& fm)
{
    return std::max(2, fm.height() / 7);
}

struct GridRow {
    QStringList cells;
    QString data;
    QString detail;
    int detailHeight = 0;
    bool expanded = false;
    quint64 tickCells = 0;   // bit c-1: column c shows a tick box
    quint64 ticked = 0;      // bit c-1: column c is ticked

    bool shows() const { return expanded && detailHeight > 0 && !detail.isEmpty(); }
};

} // namespace

// The rows of one list. Columns here count from 0; the list's members count from 1.
class GridListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    QList<GridRow> rows;
    QStringList headings;
    bool columnsDesigned = false;
    std::function<void(int row, int column, int state)> userTicked;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headings.size());
    }

    static bool isTick(const GridRow& r, int column)
    {
        return column < MaxTickColumn && (r.tickCells >> column) & 1u;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const GridRow& r = rows[index.row()];
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            return c < r.cells.size() && !r.cells[c].isEmpty() ? QVariant(r.cells[c]) : QVariant();
        case Qt::CheckStateRole:
            if (!isTick(r, c))
                return {};
            return ((r.ticked >> c) & 1u) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < headings.size())
            return headings[section];
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (isTick(rows[index.row()], index.column()))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // Reached only from the view: the user clicked a tick box (or pressed Space on it).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid()
            || !isTick(rows[index.row()], index.column()))
            return false;
        const int state = value.toInt() == Qt::Checked ? 1 : 0;
        setTick(index.row(), index.column(), state);
        if (userTicked)
            userTicked(index.row(), index.column() + 1, state);
        return true;
    }

    void setTick(int row, int column, int state)
    {
        GridRow& r = rows[row];
        const quint64 bit = quint64(1) << column;
        r.tickCells |= bit;
        r.ticked = state ? (r.ticked | bit) : (r.ticked & ~bit);
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }

    void setCell(int row, int column, const QString& text)
    {
        QStringList& cells = rows[row].cells;
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = text;
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }

    void setColumns(int n)
    {
        const int old = int(headings.size());
        if (n > old) {
            beginInsertColumns({}, old, n - 1);
            while (headings.size() < n)
                headings.append(QString());
            endInsertColumns();
        } else if (n < old) {
            beginRemoveColumns({}, n, old - 1);
            headings.resize(n);
            endRemoveColumns();
        }
    }

    int append(GridRow row, int at = -1)
    {
        if (!columnsDesigned && row.cells.size() > headings.size())
            setColumns(int(row.cells.size()));
        const int n = at < 0 ? int(rows.size()) : at;
        beginInsertRows({}, n, n);
        rows.insert(n, std::move(row));
        endInsertRows();
        return n;
    }

    void appendAll(QList<GridRow> more)
    {
        if (more.isEmpty())
            return;
        if (!columnsDesigned) {
            qsizetype most = 0;
            for (const GridRow& r : more)
                most = std::max(most, r.cells.size());
            if (most > headings.size())
                setColumns(int(most));
        }
        const int n = int(rows.size());
        beginInsertRows({}, n, n + int(more.size()) - 1);
        rows.append(std::move(more));
        endInsertRows();
    }

    template <class Less> void sortRows(Less less)
    {
        beginResetModel();
        std::stable_sort(rows.begin(), rows.end(), less);
        endResetModel();
    }

    void clear()
    {
        beginResetModel();
        rows.clear();
        endResetModel();
    }

    void remove(int row)
    {
        beginRemoveRows({}, row, row);
        rows.removeAt(row);
        endRemoveRows();
    }

    void rowChanged(int row)
    {
        if (headings.isEmpty())
            return;
        emit dataChanged(index(row, 0), index(row, int(headings.size()) - 1));
    }
};

// The heading line, with the list's title in a band above the column headings.
class GridListHeader : public QHeaderView {
public:
    explicit GridListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QString title;

    // The title wraps within the list's width, so the whole of it shows.
    int titleHeight() const
    {
        if (title.isEmpty())
            return 0;
        const int width = std::max(40, viewport()->width() - 8);
        return fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, title).height() + 6;
    }
    int headingWidth(int logicalIndex) const { return sectionSizeFromContents(logicalIndex).width(); }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.rheight() += titleHeight();
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect.adjusted(0, titleHeight(), 0, 0), logicalIndex);
    }
    void paintEvent(QPaintEvent* e) override
    {
        QHeaderView::paintEvent(e);
        if (title.isEmpty())
            return;
        QPainter p(viewport());
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = QRect(0, 0, viewport()->width(), titleHeight());
        opt.position = QStyleOptionHeader::OnlyOneSection;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(opt.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
    }
    // The title band is no part of the headings: no resizing or clicking there.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->position().y() >= titleHeight())
            QHeaderView::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() == Qt::NoButton && e->position().y() < titleHeight()) {
            unsetCursor();
            return;
        }
        QHeaderView::mouseMoveEvent(e);
    }
    // A double-click on the title is one beside the rows (the titles invite it).
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->position().y() >= titleHeight()) {
            QHeaderView::mouseDoubleClickEvent(e);
            return;
        }
        if (auto* list = qobject_cast<GridList*>(parentWidget()); list && e->button() == Qt::LeftButton) {
            emit list->ItemDblClick(-1);
            emit list->DblClick();
        }
    }
    void resizeEvent(QResizeEvent* e) override
    {
        const int before = titleHeight();
        QHeaderView::resizeEvent(e);
        if (!title.isEmpty() && titleHeight() != before)
            updateGeometry();
    }
};

// Cells of a row with an open detail keep their usual height at the top of the row;
// the detail text is drawn across the row beneath them (GridList::drawRow).
class GridListDelegate : public QStyledItemDelegate {
public:
    explicit GridListDelegate(GridList* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), m_list->cellsHeight()) + m_list->shownDetailHeight(index.row()));
        return s;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, cellOption(option, index), index);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        return QStyledItemDelegate::editorEvent(event, model, cellOption(option, index), index);
    }
    // A cell cut at its column's edge, or at the list's, shows its whole text as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Cut by its column, or by the list's edge while the list is scrolled.
        const int shown = option.rect.intersected(view->viewport()->rect()).width();
        if (event->type() == QEvent::ToolTip && m_list->cellIsCut(index, shown)) {
            QToolTip::showText(event->globalPos(), m_list->CellText(index.row(), index.column() + 1), view->viewport(),
                               option.rect);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    QStyleOptionViewItem cellOption(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem o(option);
        o.rect.setHeight(o.rect.height() - m_list->shownDetailHeight(index.row()));
        return o;
    }
    GridList* m_list;
};

GridList::GridList(QWidget* parent)
    : QTreeView(parent), m_model(new GridListModel(this)), m_header(new GridListHeader(this))
{
    setHeader(m_header);
    m_header->setStretchLastSection(false);
    m_header->setSectionsClickable(false);
    m_header->setSectionsMovable(false);
    setModel(m_model);
    setItemDelegate(new GridListDelegate(this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    m_model->userTicked = [this](int row, int column, int state) { emit CheckClick(row, column, state); };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridList::SelChange);
    // The columns follow the cells: measured once the rows of a fill are all in.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &GridList::scheduleFit);
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridList::scheduleFit);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &GridList::scheduleFit);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, &GridList::scheduleFit);
}

GridList::~GridList() = default;

// ---- design --------------------------------------------------------------------

int GridList::columnCount() const { return m_model->columnCount(); }

void GridList::setColumnCount(int columns)
{
    if (columns < 0)
        badIndex();
    m_model->columnsDesigned = true;
    m_model->setColumns(columns);
}

QString GridList::ColumnHeading(int column) const
{
    return column >= 1 && column <= columnCount() ? m_model->headings[column - 1] : QString();
}

void GridList::setColumnHeading(int column, const QString& heading)
{
    if (column < 1)
        badIndex();
    m_model->columnsDesigned = true;
    if (column > columnCount())
        m_model->setColumns(column);
    m_model->headings[column - 1] = heading;
    emit m_model->headerDataChanged(Qt::Horizontal, column - 1, column - 1);
}

int GridList::ColumnWidth(int column) const
{
    return column >= 1 && column <= columnCount() ? m_header->sectionSize(column - 1) : 0;
}

// Hides QTreeView's own setColumnWidth on purpose: columns count from 1 here.
void GridList::setColumnWidth(int column, int width)
{
    checkColumn(column);
    m_header->resizeSection(column - 1, std::max(0, width));
    if (column <= m_designWidths.size()) {
        m_designWidths[column - 1] = width;
        scheduleFit();
    }
}

int GridList::HeadingWidth(int column) const
{
    checkColumn(column);
    return ColumnHeading(column).isEmpty() ? 0 : m_header->headingWidth(column - 1);
}

void GridList::setColumnWidths(const QList<int>& widths)
{
    m_designWidths = widths;
    applyWidths(widths);
}

QSize GridList::minimumSizeHint() const
{
    int headings = 0;
    for (int c = 1; c <= columnCount(); ++c)
        if (!m_header->isSectionHidden(c - 1) && (m_designWidths.size() < c || m_designWidths[c - 1] > 0))
            headings += HeadingWidth(c);
    const int frame = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
    return QTreeView::minimumSizeHint().expandedTo(QSize(std::min(headings + frame, 1000), 0));
}

int GridList::cellWidth(int row, int column) const
{
    const GridRow& r = m_model->rows[row];
    const QString& text = column <= r.cells.size() ? r.cells[column - 1] : QString();
    // The text's advance to the fraction of a pixel, rounded up: a column as wide as the
    // rounded-down advance would have the style cut its widest text short.
    int w = 0;
    if (!text.isEmpty()) {
        const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
        w = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + margin;
    }
    if (GridListModel::isTick(r, column - 1))
        w += style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 4;
    return w;
}

int GridList::CellsWidth(int column) const
{
    checkColumn(column);
    // The rows a user meets first decide: a list of many thousands is not measured whole.
    const int rows = std::min(RowCount(), 2000);
    int widest = 0;
    for (int r = 0; r < rows; ++r)
        widest = std::max(widest, cellWidth(r, column));
    if (widest > 0 && column == 1 && rootIsDecorated())
        widest += indentation();
    return widest;
}

bool GridList::cellIsCut(const QModelIndex& index, int shownWidth) const
{
    return index.isValid() && cellWidth(index.row(), index.column() + 1) > shownWidth;
}

void GridList::fitColumnsToCells()
{
    m_fitPending = false;
    if (m_designWidths.isEmpty())
        return;
    applyWidths(m_designWidths);
}

void GridList::scheduleFit()
{
    if (m_fitPending || m_designWidths.isEmpty())
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, &GridList::fitColumnsToCells);
}

void GridList::applyWidths(const QList<int>& widths)
{
    // A column past the widths given starts as wide as its heading.
    const int n = columnCount();
    const int designed = std::min(int(widths.size()), n);
    QList<int> w(widths.begin(), widths.begin() + designed), need(n);
    for (int i = designed; i < n; ++i)
        w.append(HeadingWidth(i + 1));
    long lacking = 0, spare = 0;
    for (int i = 0; i < n; ++i) {
        w[i] = std::max(0, w[i]);
        need[i] = HeadingWidth(i + 1);
        lacking += std::max(0, need[i] - w[i]);
        spare += std::max(0, w[i] - need[i]);
    }
    if (lacking > 0) {
        const long given = std::min(lacking, spare);
        long taken = 0;
        int last = -1;
        for (int i = 0; i < n; ++i) {
            if (w[i] > need[i] && spare > 0) {
                const int share = int((w[i] - need[i]) * given / spare);
                w[i] -= share;
                taken += share;
                last = i;
            }
        }
        if (last >= 0)
            w[last] -= std::min(long(w[last] - need[last]), given - taken);   // what rounding left
        for (int i = 0; i < n; ++i)
            w[i] = std::max(w[i], need[i]);
    }
    // Then the cells, within the same total: each column gets what its widest cell needs,
    // the columns that lack least first, so short texts (dates, times, names) show whole;
    // what is left goes back to the columns in proportion to the room they had to spare.
    // A list not on the screen keeps its total: when it does not reach, the columns that
    // lack most share what remains.
    const int shown = viewport()->width();
    const bool onScreen = shown > 0 && isVisible();
    QList<int> cells(n);
    long total = 0, budget = 0;
    for (int i = 0; i < n; ++i) {
        // A column the design hides stays hidden; no column is wider than the list shows.
        const int text = onScreen ? std::min(CellsWidth(i + 1), std::max(shown, need[i])) : CellsWidth(i + 1);
        cells[i] = w[i] == 0 ? 0 : std::max(need[i], text);
        total += w[i];
    }
    long cellsTotal = 0;
    bool lacks = false;
    for (int i = 0; i < n; ++i) {
        cellsTotal += cells[i];
        lacks = lacks || cells[i] > w[i];
    }
    // Cells wider together than the list on the screen: each column as wide as its widest
    // cell, and the list scrolls sideways.
    if (onScreen && cellsTotal > shown) {
        for (int i = 0; i < n; ++i)
            m_header->resizeSection(i, cells[i]);
        return;
    }
    // Where the cells lack room, or the columns reach past the list's edge, the columns of a
    // list on the screen share the list's width: no column hides beyond the edge.
    if (onScreen && (lacks || total > shown))
        total = shown;
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cells[a] - w[a] < cells[b] - w[b]; });
    QList<int> fitted(n);
    budget = total;
    for (int i = 0; i < n; ++i) {
        fitted[i] = w[i] == 0 ? 0 : need[i];
        budget -= fitted[i];
    }
    for (int i : order) {
        const long give = std::clamp<long>(cells[i] - fitted[i], 0, std::max(0L, budget));
        fitted[i] += int(give);
        budget -= give;
    }
    if (budget > 0) {
        // The room the columns had to spare decides each one's share; where none had any,
        // the columns with text share it by their widths, and a column of empty cells keeps
        // its heading's width.
        QList<long> weight(n);
        long weights = 0;
        for (int i = 0; i < n; ++i)
            weights += weight[i] = std::max(0, w[i] - cells[i]);
        if (weights == 0)
            for (int i = 0; i < n; ++i)
                weights += weight[i] = cells[i] > need[i] ? cells[i] : 0;
        long handed = 0;
        int last = n - 1;
        for (int i = 0; i < n && weights > 0; ++i)
            if (weight[i] > 0) {
                const int share = int(weight[i] * budget / weights);
                fitted[i] += share;
                handed += share;
                last = i;
            }
        if (n > 0)
            fitted[last] += int(budget - handed);
    }
    w = fitted;
    for (int i = 0; i < n; ++i)
        m_header->resizeSection(i, std::max(0, w[i]));
}

QString GridList::title() const { return m_header->title; }

void GridList::setTitle(const QString& title)
{
    // Assistive tools read the list by its title, unless the program named it otherwise.
    if (accessibleName().isEmpty() || accessibleName() == m_header->title.simplified())
        setAccessibleName(title.simplified());
    m_header->title = title;
    m_header->updateGeometry();
    updateGeometries();
    m_header->viewport()->update();
}

bool GridList::multiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }

void GridList::setMultiSelect(bool multi)
{
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QFont GridList::ListFont() const { return font(); }

void GridList::setListFont(const QFont& font) { setFont(font); }

// ---- rows ----------------------------------------------------------------------

void GridList::ClearRows()
{
    m_model->clear();
    m_detailRows = m_shownRows = 0;
    updateDetailLayout();
}

int GridList::AddRow(const QString& cells)
{
    GridRow row;
    row.cells = cells.split(QLatin1Char(';'));
    if (m_sortColumn < 1)
        return m_model->append(std::move(row));
    // After the rows it does not sort before, so equal rows keep the order they came in.
    const int c = m_sortColumn - 1;
    const QString key = row.cells.value(c);
    const auto& rows = m_model->rows;
    const auto at = std::upper_bound(rows.begin(), rows.end(), key, [this, c](const QString& k, const GridRow& r) {
        return sortsBefore(k, r.cells.value(c));
    });
    return m_model->append(std::move(row), int(at - rows.begin()));
}

void GridList::AddRows(const QList<QStringList>& cells, const QStringList& data)
{
    if (m_sortColumn >= 1) {
        // Each row finds its place among the sorted ones.
        for (qsizetype i = 0; i < cells.size(); ++i)
            setRowData(AddRow(cells[i].join(u';')), data.value(i));
        return;
    }
    QList<GridRow> more;
    more.reserve(cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        GridRow row;
        row.cells = cells[i];
        row.data = data.value(i);
        more.append(std::move(row));
    }
    m_model->appendAll(std::move(more));
}

// ---- sort ----------------------------------------------------------------------

namespace {

double cellValue(const QString& text)
{
    const QLocale locale;
    QString digits;
    for (const QChar ch : text) {
        if (ch.isDigit() || ch == u'-')
            digits += ch;
        else if (ch == locale.decimalPoint().front())
            digits += u'.';
    }
    return digits.toDouble();
}

} // namespace

bool GridList::sortsBefore(const QString& a, const QString& b) const
{
    const bool byValue = m_sortColumn <= MaxTickColumn && (m_valueColumns >> (m_sortColumn - 1)) & 1u;
    const bool less = byValue ? cellValue(a) < cellValue(b) : a.localeAwareCompare(b) < 0;
    const bool greater = byValue ? cellValue(b) < cellValue(a) : b.localeAwareCompare(a) < 0;
    return m_sortDirection == 0 ? less : greater;
}

void GridList::setSortColumn(int column)
{
    if (column < 0)
        badIndex();
    m_sortColumn = column;
}

void GridList::setSortDirection(int direction)
{
    m_sortDirection = direction == 0 ? 0 : 1;
}

void GridList::setColumnSortsByValue(int column, bool byValue)
{
    if (column < 1 || column > MaxTickColumn)
        badIndex();
    const quint64 bit = quint64(1) << (column - 1);
    m_valueColumns = byValue ? (m_valueColumns | bit) : (m_valueColumns & ~bit);
}

void GridList::Sort()
{
    if (m_sortColumn < 1)
        return;
    const int c = m_sortColumn - 1;
    m_model->sortRows([this, c](const GridRow& a, const GridRow& b) {
        return sortsBefore(a.cells.value(c), b.cells.value(c));
    });
    updateDetailLayout();
}

void GridList::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // The columns are fitted again to the list's new width.
    scheduleFit();
}

void GridList::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The cells are measured again in the new font.
        scheduleFit();
        emit RestoreFont();
    }
}

int GridList::RowCount() const { return m_model->rowCount(); }

QString GridList::CellText(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 1)
        return QString();
    const QStringList& cells = m_model->rows[row].cells;
    return column <= cells.size() ? cells[column - 1] : QString();
}

void GridList::setCellText(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount() || column < 1 || column > MaxTickColumn)
        badIndex();
    m_model->setCell(row, column - 1, text);
}

QString GridList::RowData(int row) const
{
    return row >= 0 && row < RowCount() ? m_model->rows[row].data : QString();
}

void GridList::setRowData(int row, const QString& data)
{
    if (row < 0 || row >= RowCount())
        badIndex();
    m_model->rows[row].data = data;
}

int GridList::CheckState(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 1 || column > MaxTickColumn)
        return 0;
    return (m_model->rows[row].ticked >> (column - 1)) & 1u ? 1 : 0;
}

void GridList::setCheckState(int row, int column, int state)
{
    if (row < 0 || row >= RowCount() || column < 1 || column > MaxTickColumn)
        badIndex();
    if (column > columnCount())
        badIndex();
    m_model->setTick(row, column - 1, state != 0);
}

void GridList::RemoveSelectedRow()
{
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        countDetail(row, -1);
        m_model->remove(row);
    }
    updateDetailLayout();
}

// ---- detail --------------------------------------------------------------------

QString GridList::DetailText(int row) const
{
    return row >= 0 && row < RowCount() ? m_model->rows[row].detail : QString();
}

void GridList::setDetailText(int row, const QString& text)
{
    if (row < 0 || row >= RowCount())
        badIndex();
    countDetail(row, -1);
    m_model->rows[row].detail = text;
    detailShapeChanged(row);
}

int GridList::DetailHeight(int row) const
{
    return row >= 0 && row < RowCount() ? m_model->rows[row].detailHeight : 0;
}

void GridList::setDetailHeight(int row, int height)
{
    if (row < 0 || row >= RowCount())
        badIndex();
    countDetail(row, -1);
    m_model->rows[row].detailHeight = std::max(0, height);
    detailShapeChanged(row);
}

bool GridList::DetailExpanded(int row) const
{
    return row >= 0 && row < RowCount() && m_model->rows[row].expanded;
}

void GridList::setDetailExpanded(int row, bool expanded)
{
    if (row < 0 || row >= RowCount())
        badIndex();
    countDetail(row, -1);
    m_model->rows[row].expanded = expanded;
    detailShapeChanged(row);
}

int GridList::FittedDetailHeight(int row) const
{
    const QString text = DetailText(row);
    if (text.isEmpty())
        return 0;
    const QFontMetrics fm = fontMetrics();
    const QRect r = fm.boundingRect(QRect(0, 0, detailWidth(), 1 << 20), Qt::AlignLeft | Qt::AlignTop,
                                    WrappedDetailLines(text, font(), detailWidth()).join(QLatin1Char('\n')));
    const InkOverhang ink = inkOverhang(fm);
    return r.height() + ink.above + ink.below + 2;
}

int GridList::cellsHeight() const
{
    const QFont f = font();
    if (m_cellsHeight > 0 && f == m_cellsHeightFont)
        return m_cellsHeight;
    // The cells' text is centred on its line; the row reaches as far beyond the line, on
    // both sides, as the ink does on its worse side, and keeps its air beyond that.
    const QFontMetrics fm(f);
    const InkOverhang ink = inkOverhang(fm);
    const int air = rowAir(fm);
    const int pad = std::max({ink.above, ink.below, 0}) + air;
    m_cellsHeightFont = f;
    m_cellsHeight = fm.height() + 2 * pad + 1;
    return m_cellsHeight;
}

int GridList::shownDetailHeight(int row) const
{
    if (row < 0 || row >= RowCount())
        return 0;
    const GridRow& r = m_model->rows[row];
    if (!r.shows())
        return 0;
    // The height given is for the old, narrower font: never less than the text needs.
    return std::max(r.detailHeight, FittedDetailHeight(row));
}

int GridList::detailWidth() const
{
    const int indent = rootIsDecorated() ? indentation() : 0;
    return std::max(50, m_header->length() - indent - 8);
}

// Rows of one height are laid out without asking each row; that holds while no detail
// is open. The left edge carries the open/close mark only while some row has a detail.
void GridList::updateDetailLayout()
{
    if (rootIsDecorated() != (m_detailRows > 0))
        setRootIsDecorated(m_detailRows > 0);
    if (uniformRowHeights() != (m_shownRows == 0))
        setUniformRowHeights(m_shownRows == 0);
}

void GridList::countDetail(int row, int sign)
{
    const GridRow& r = m_model->rows[row];
    m_detailRows += r.detail.isEmpty() ? 0 : sign;
    m_shownRows += r.shows() ? sign : 0;
}

void GridList::detailShapeChanged(int row)
{
    countDetail(row, +1);
    updateDetailLayout();
    m_model->rowChanged(row);
}

void GridList::checkColumn(int column) const
{
    if (column < 1 || column > columnCount())
        badIndex();
}

// ---- selection -----------------------------------------------------------------

int GridList::SelectedRow() const
{
    const QItemSelectionModel* sm = selectionModel();
    const QModelIndex current = sm->currentIndex();
    if (current.isValid() && sm->isRowSelected(current.row(), {}))
        return current.row();
    int first = -1;
    for (const QModelIndex& i : sm->selectedRows())
        if (first < 0 || i.row() < first)
            first = i.row();
    return first;
}

void GridList::setSelectedRow(int row)
{
    if (row < 0) {
        selectionModel()->clearSelection();
        selectionModel()->clearCurrentIndex();
        return;
    }
    if (row >= RowCount())
        badIndex();
    const QModelIndex i = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

int GridList::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

bool GridList::ListSelect(int row) const
{
    return row >= 0 && row < RowCount() && selectionModel()->isRowSelected(row, {});
}

void GridList::setListSelect(int row, bool selected)
{
    if (row < 0 || row >= RowCount())
        badIndex();
    if (selected && !multiSelect()) {
        setSelectedRow(row);
        return;
    }
    selectionModel()->select(m_model->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

// ---- drawing and input ---------------------------------------------------------

void GridList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
    const int dh = shownDetailHeight(index.row());
    if (dh <= 0)
        return;
    // The detail lies beneath the cells, across the columns.
    const int indent = rootIsDecorated() ? indentation() : 0;
    const int left = m_header->sectionViewportPosition(0) + indent;
    const QRect area(left, option.rect.bottom() - dh + 1, m_header->length() - indent, dh);
    const bool selected = selectionModel()->isRowSelected(index.row(), {});
    painter->save();
    painter->setClipRect(area);
    painter->fillRect(area, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setFont(font());
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    const int above = inkOverhang(fontMetrics()).above;
    const QRect text = area.adjusted(4, 1 + above, -4, -1);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                      WrappedDetailLines(m_model->rows[index.row()].detail, font(), text.width()).join(QLatin1Char('\n')));
    painter->restore();
}

void GridList::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    QTreeView::drawBranches(painter, rect, index);
    if (DetailText(index.row()).isEmpty())
        return;
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = rect;
    opt.rect.setHeight(rect.height() - shownDetailHeight(index.row()));
    opt.state = QStyle::State_Item | QStyle::State_Children
                | (DetailExpanded(index.row()) ? QStyle::State_Open : QStyle::State_None);
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
}

namespace {
// The row whose open/close mark lies under a point of the viewport, or -1.
int markRowAt(const GridList& list, const QHeaderView& header, const QPoint& pos)
{
    if (!list.rootIsDecorated())
        return -1;
    const int x = pos.x() - header.sectionViewportPosition(0);
    if (x < 0 || x >= list.indentation())
        return -1;
    const QModelIndex i = list.indexAt(pos);
    return i.isValid() && !list.DetailText(i.row()).isEmpty() ? i.row() : -1;
}
} // namespace

void GridList::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const int row = markRowAt(*this, *m_header, pos);
        if (row >= 0) {
            setDetailExpanded(row, !DetailExpanded(row));
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        // The row under the pointer becomes the selected one, as the pop-up acts on it.
        const QModelIndex i = indexAt(pos);
        if (i.isValid() && !selectionModel()->isRowSelected(i.row(), {}))
            setSelectedRow(i.row());
        emit ItemRightClick(i.isValid() ? i.row() : -1);
    }
}

void GridList::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Click();
}

void GridList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || markRowAt(*this, *m_header, pos) >= 0) {
        event->accept();
        return;
    }
    const QModelIndex i = indexAt(pos);
    const int row = i.isValid() ? i.row() : -1;
    QTreeView::mouseDoubleClickEvent(event);
    emit ItemDblClick(row);
    emit DblClick();
}

void GridList::keyPressEvent(QKeyEvent* event)
{
    emit KeyDown(vbKeyCode(event->key()), vbShiftState(event->modifiers()));
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).unicode() != 127)
        emit KeyPress(text.at(0).unicode());
    QTreeView::keyPressEvent(event);
}

// ---- wrapping ------------------------------------------------------------------

QStringList WrappedDetailLines(const QString& text, const QFont& font, int width)
{
    const QFontMetricsF fm(font);
    const auto isHyphen = [](QChar c) { return c == QLatin1Char('-') || c.unicode() == 0x2010; };
    // Blanks that end a line take no room on it.
    const auto endOfLine = [](QString line) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        return line;
    };
    QStringList lines;
    for (const QString& paragraph : detailLines(text).split(QLatin1Char('\n'))) {
        QString line;
        const qsizetype n = paragraph.size();
        qsizetype pos = 0;
        do {
            // The next word with the blanks after it; a hyphen after a letter or digit ends it.
            qsizetype end = pos;
            while (end < n && paragraph[end] != QLatin1Char(' ')) {
                ++end;
                if (end - pos > 1 && isHyphen(paragraph[end - 1]) && paragraph[end - 2].isLetterOrNumber())
                    break;
            }
            QString word = paragraph.mid(pos, end - pos);
            while (end < n && paragraph[end] == QLatin1Char(' '))
                ++end;
            const QString blanks = paragraph.mid(pos + word.size(), end - pos - word.size());
            pos = end;
            if (!line.isEmpty() && fm.horizontalAdvance(line + word) > width) {
                lines.append(endOfLine(line));
                line.clear();
            }
            // Wider than the whole width: the longest beginning that fits, at least a letter.
            while (line.isEmpty() && word.size() > 1 && fm.horizontalAdvance(word) > width) {
                qsizetype fits = 1;
                while (fits + 1 < word.size() && fm.horizontalAdvance(word.left(fits + 1)) <= width)
                    ++fits;
                lines.append(word.left(fits));
                word = word.mid(fits);
            }
            line += word + blanks;
        } while (pos < n);
        lines.append(endOfLine(line));
    }
    return lines;
}

// ---- key codes -----------------------------------------------------------------

int vbKeyCode(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        || qtKey == Qt::Key_Space)
        return qtKey;   // Qt gives these their ASCII capitals' codes, the key codes the handlers test
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    static const struct { int qt, vb; } keys[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9}, {Qt::Key_Backtab, 9}, {Qt::Key_Clear, 12},
        {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Shift, 16}, {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18}, {Qt::Key_Pause, 19}, {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
        {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35}, {Qt::Key_Home, 36},
        {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46}, {Qt::Key_NumLock, 144},
    };
    for (const auto& k : keys)
        if (k.qt == qtKey)
            return k.vb;
    return 0;
}

int vbShiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace vb
