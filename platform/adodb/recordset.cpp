/*
 * Runs a cursor over an SQL statement: it opens the statement, moves through its rows, edits them
 * and writes them back, with Recordset and Field as thin fronts over RecordsetImpl. Opening picks
 * how rows are held: Keyset keeps the keys and fetches rows by key into a cache, Static and
 * Snapshot hold the rows in memory, Forward reads one row at a time. Outside Forward, keys lists
 * the visible rows in order, pos points into it and loadCurrent fills cur. An edit gathers in
 * curVals and changed; update writes it at once, or under a batch lock stashes it until
 * updateBatch writes the batch in one transaction. The connection must be open before a cursor is
 * opened on it, and moving on saves an open edit first.
 */
#include "recordset.h"

#include "currency.h"
#include "recordset_p.h"

#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

#include <algorithm>

namespace adodb {

namespace {

// Rows read at once when a row becomes current, and rows kept read.
constexpr int fetchWindow = 32;
// Checked before a fetch, with room for a full window: once more than 4064 rows are held, the next
// fetch empties the cache whole.
constexpr int cacheLimit = 4096;

[[noreturn]] void fail(ErrorKind kind) { throw makeError(kind); }

// A statement taken apart, kept by its text: the program opens the same few again and again.
std::optional<sqltext::SimpleSelect> parsedSelect(const QString& sql)
{
    // A statement that could not be parsed is kept too, as an empty optional, so it is not parsed
    // again at the next open.
    thread_local QHash<QString, std::optional<sqltext::SimpleSelect>> parsed;
    if (const auto it = parsed.constFind(sql); it != parsed.constEnd())
        return *it;
    // A simple bound: the list is emptied at 512 texts rather than tracking which are still in
    // use. Results leave this function by value, so emptying it cannot pull one from under a
    // caller.
    if (parsed.size() >= 512)
        parsed.clear();
    return *parsed.insert(sql, sqltext::parseSimpleSelect(sql));
}

// The columns and tables a statement names, kept by its text like the parsed statements.
struct SelectShape {
    QVector<sqltext::SelectItem> items;
    QVector<sqltext::FromTable> tables;
};
SelectShape selectShape(const QString& sql)
{
    thread_local QHash<QString, SelectShape> shapes;
    if (const auto it = shapes.constFind(sql); it != shapes.constEnd())
        return *it;
    if (shapes.size() >= 512)
        shapes.clear();
    return *shapes.insert(sql, SelectShape{sqltext::selectItems(sql), sqltext::fromTables(sql)});
}

// Where a field named by a literal was found: by the literal's letters and the columns' identity.
struct LiteralPlace {
    // Compared as an address, not letter by letter. The size is checked as well, since two texts
    // of different length can begin at the same address.
    const QChar* letters = nullptr;
    qsizetype size = 0;
    // An unused slot holds 0, a number nextColumnsId never hands out, so it cannot match an open
    // record set.
    quint64 columnsId = 0;
    int index = -1;
};
// One slot per hash value: a name that lands on a taken slot replaces what was there, and the
// displaced name is looked up in full the next time.
thread_local std::array<LiteralPlace, 256> literalPlaces{};

// Where a field named by narrow text was found: by where the text is kept, checked against a
// copy of its letters (the same place may hold other text later) and the columns' identity.
struct NarrowPlace {
    const char* letters = nullptr;
    QByteArray text;
    quint64 columnsId = 0;
    int index = -1;
};
thread_local std::array<NarrowPlace, 256> narrowPlaces{};

// The place of a text by where it is kept: literals lie side by side, so the address is mixed.
std::size_t narrowSlot(const char* name)
{
    // The multiplication spreads neighbouring addresses over the high bits, and the shift by 56
    // keeps the top 8 of 64. The result is 0 to 255, so it must stay in step with the 256 slots of
    // narrowPlaces.
    return std::size_t((quint64(quintptr(name)) * 0x9E3779B97F4A7C15ull) >> 56);
}

// Gives a column list its identity. Whoever rebuilds cols takes a new number, and with that every
// remembered field place of the old list stops matching without being searched for and removed.
// The count is per thread, like the tables that compare it.
quint64 nextColumnsId()
{
    thread_local quint64 last = 0;
    return ++last;
}

// A forward-only cursor's columns on the data file, kept by its statement's text: each
// column's name and declared type as SQLite gives them, and what they were taken for.
struct FileShape {
    QVector<QByteArray> names;
    // A null entry marks a column for which SQLite gives no declared type, such as an expression.
    // It is kept distinct from an empty type name.
    QVector<QByteArray> declared;
    quint64 designGeneration = 0;
    QVector<ColumnInfo> cols;
    std::vector<bool> wholeNumber;
    // Handed on to later cursors with the same columns, so field places found through an earlier
    // cursor still hold for them.
    quint64 columnsId = 0;

    // Decides whether the kept columns may be used for this statement. The design generation is
    // compared besides names and types, because an aggregate has no declared type of its own: its
    // kind came from the catalogue, which can change while the statement reports the same thing.
    bool fits(sqlite3_stmt* st, quint64 generation) const
    {
        if (generation != designGeneration || sqlite3_column_count(st) != names.size())
            return false;
        for (int i = 0; i < names.size(); ++i) {
            const char* decl = sqlite3_column_decltype(st, i);
            // A declared type must be absent on both sides or equal on both; the null test comes
            // before the comparison of letters.
            if (qstrcmp(sqlite3_column_name(st, i), names[i].constData()) != 0
                || (decl == nullptr) != declared[i].isNull() || (decl && qstrcmp(decl, declared[i].constData()) != 0))
                return false;
        }
        return true;
    }
};

// A value of a row of SQLite's own statement, of the same type as Qt's driver reads it.
QVariant fileValue(sqlite3_stmt* st, int i)
{
    // Switches on the type of this row's value, not on the column's, since SQLite lets each row
    // store a different type in the same column. What is left for the default case is text.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_NULL:
        // NULL becomes a null QVariant that still has a type, QString, so it is valid but null.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    default: {
        // The text is asked for before its length: that call may convert the value to UTF-8, and
        // the byte count must be that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(st, i));
    }
    }
}

// MariaDB's own type numbers, as the driver reports them.
enum MySqlType {
    MyDecimal = 0, MyTiny = 1, MyShort = 2, MyLong = 3, MyFloat = 4, MyDouble = 5, MyTimestamp = 7,
    MyLongLong = 8, MyInt24 = 9, MyDate = 10, MyDateTime = 12, MyVarchar = 15, MyNewDecimal = 246,
    MyTinyBlob = 249, MyMediumBlob = 250, MyLongBlob = 251, MyBlob = 252, MyVarString = 253, MyString = 254,
};

} // namespace

// ---------------------------------------------------------------------------------------
// KeyList

void KeyList::reset(bool wholeNumbers)
{
    // Chooses which of the two lists holds the keys from here on, and empties both. The other
    // methods go by this choice, so it has to be made before the first key is added.
    m_whole = wholeNumbers;
    m_ints.clear();
    m_vars.clear();
}

QVariant KeyList::at(int i) const
{
    // The index is not checked here; callers keep it within 0 and size() - 1.
    return m_whole ? QVariant(qlonglong(m_ints[i])) : m_vars[i];
}

void KeyList::append(const QVariant& key)
{
    if (m_whole)
        m_ints.push_back(key.toLongLong());
    else
        m_vars.push_back(key);
}

// Later keys move up by one. An index equal to the size is allowed and appends.
void KeyList::insert(int i, const QVariant& key)
{
    if (m_whole)
        m_ints.insert(m_ints.begin() + i, key.toLongLong());
    else
        m_vars.insert(m_vars.begin() + i, key);
}

void KeyList::erase(int i)
{
    if (m_whole)
        m_ints.erase(m_ints.begin() + i);
    else
        m_vars.erase(m_vars.begin() + i);
}

void KeyList::set(int i, const QVariant& key)
{
    if (m_whole)
        m_ints[i] = key.toLongLong();
    else
        m_vars[i] = key;
}

// Gives the first place of a key by a linear search, or -1. Among whole numbers, a key that cannot
// be read as a number turns into 0 and would find key 0, which is why setBookmark tests the
// conversion first. Other keys are compared as text, case included.
int KeyList::indexOf(const QVariant& key) const
{
    if (m_whole) {
        const auto it = std::find(m_ints.begin(), m_ints.end(), key.toLongLong());
        return it == m_ints.end() ? -1 : int(it - m_ints.begin());
    }
    const QString k = key.toString();
    for (size_t i = 0; i < m_vars.size(); ++i)
        if (m_vars[i].toString() == k)
            return int(i);
    return -1;
}

void KeyList::reserve(int n)
{
    if (m_whole)
        m_ints.reserve(n);
    else
        m_vars.reserve(n);
}

// ---------------------------------------------------------------------------------------
// Opening and closing

RecordsetImpl::~RecordsetImpl()
{
    // Discards an unfinished edit: close(false) would throw for it, and a destructor must not
    // throw.
    close(true);
}

void RecordsetImpl::ensureOpen() const
{
    if (!isOpen)
        fail(ErrorKind::ObjectClosed);
}

void RecordsetImpl::checkIndex(int i) const
{
    ensureOpen();
    if (i < 0 || i >= cols.size())
        fail(ErrorKind::ItemNotFound);
}

int RecordsetImpl::indexOf(const QString& name) const
{
    ensureOpen();
    // A literal's letters never change, so the same letters with the same columns are the
    // same field: a report asks for the same few in every row of every cursor it opens.
    const bool literal = !name.isEmpty() && !name.data_ptr().isMutable();
    // Text on the heap can be freed and its address used again for another name, so the address
    // proves nothing there and the lookup goes by the letters.
    if (!literal)
        return placeOf(name);
    // The address divided by 8 picks one of the 256 slots. Letters, size and columns must all
    // agree before the slot is believed.
    LiteralPlace& slot = literalPlaces[(quintptr(name.constData()) >> 3) % literalPlaces.size()];
    if (slot.letters == name.constData() && slot.size == name.size() && slot.columnsId == columnsId)
        return slot.index;
    // An unknown name throws here, before the slot is written, so a slot holds a field that was
    // really found.
    const int i = placeOf(name);
    slot = LiteralPlace{name.constData(), name.size(), columnsId, i};
    return i;
}

// The same shortcut for narrow text, except that the letters are compared with a kept copy after
// the address matches: a caller's buffer may hold a different name by now. A null name counts as a
// field not found.
int RecordsetImpl::indexOf(const char* name) const
{
    ensureOpen();
    if (!name)
        fail(ErrorKind::ItemNotFound);
    NarrowPlace& slot = narrowPlaces[narrowSlot(name)];
    if (slot.letters == name && slot.columnsId == columnsId && qstrcmp(name, slot.text.constData()) == 0)
        return slot.index;
    const int i = placeOf(QString::fromUtf8(name));
    slot = NarrowPlace{name, QByteArray(name), columnsId, i};
    return i;
}

// Finds a field by name without regard to case, or throws ItemNotFound. With no remembered place
// to try, the columns are searched from the left, so the first of two columns with the same name
// is taken.
int RecordsetImpl::placeOf(const QString& name) const
{
    // Fields are looked up by the same few names again and again: the last place of each
    // name is tried first, and checked, since the columns change when the set is opened again.
    if (const auto it = fieldPlaces.constFind(name); it != fieldPlaces.constEnd()) {
        // The remembered place may come from an earlier, wider set of columns, hence the range
        // test before the name is compared.
        const int i = *it;
        // Mostly spelt as the column is: the exact comparison is the quick one.
        if (i < cols.size() && (cols[i].name == name || cols[i].name.compare(name, Qt::CaseInsensitive) == 0))
            return i;
    }
    for (int i = 0; i < cols.size(); ++i) {
        if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            if (fieldPlaces.size() >= 256)
                fieldPlaces.clear();
            fieldPlaces.insert(name, i);
            return i;
        }
    }
    fail(ErrorKind::ItemNotFound);
}

// Chooses the mode from what the catalogue knows. A simple SELECT on a real table with every named
// field found becomes Keyset if the table has a key and Static if not. Anything else, such as a
// view or a statement that does not parse as a simple SELECT, becomes Snapshot, described from its
// own result.
void RecordsetImpl::open(const QString& text, ConnectionImpl* connection, LockType lockType, const QVariantList& p)
{
    if (isOpen)
        fail(ErrorKind::NotAllowed);
    connection->ensureOpen();
    conn = connection;
    sql = text;
    // Pessimistic is taken as Optimistic: no lock is held while a row is edited, and a change by
    // someone else shows up as a conflict when the row is written.
    lock = lockType == LockType::Pessimistic ? LockType::Optimistic : lockType;
    params.clear();
    for (const QVariant& v : p)
        params << bindParameter(v, backend());
    try {
        const auto s = parsedSelect(sql);
        const TableInfo* t = s ? conn->tableAsItIs(s->table) : nullptr;
        bool fieldsKnown = t && !t->isView;
        // An empty column list stands for all fields of the table, so the loop has nothing to
        // check and the table's own answer holds.
        for (int i = 0; fieldsKnown && s && i < s->columns.size(); ++i)
            fieldsKnown = t->columnIndex(s->columns[i]) >= 0;
        if (fieldsKnown && t->hasKey())
            openKeyset(*t, *s);
        else if (fieldsKnown) {
            table = *t;
            select = *s;
            openRows(true);
        } else {
            openRows(false);
        }
    } catch (...) {
        // With conn cleared and isOpen still false, a failed open leaves the object closed and
        // ready to be opened again.
        conn = nullptr;
        throw;
    }
    conn->attach(this);
    isOpen = true;
    pos = 0;
    loadCurrent();
}

// Opens a read-only cursor that is read once from front to back. The order matters: the statement
// starts first, its columns are described next, and only then is the first row read, because
// readStreamRow takes the number of values from cols.
void RecordsetImpl::openForward(const QString& text, ConnectionImpl* connection, const QVariantList& p)
{
    if (isOpen)
        fail(ErrorKind::NotAllowed);
    connection->ensureOpen();
    conn = connection;
    sql = text;
    lock = LockType::ReadOnly;
    mode = Mode::Forward;
    keys.reset(true);
    params.clear();
    for (const QVariant& v : p)
        params << bindParameter(v, backend());
    try {
        startStream();
        if (fileStream)
            describeFileStream();
        else
            describeSnapshot(*stream);
        readStreamRow();
    } catch (...) {
        // The statement goes back while conn is still set; endFileStream does nothing without it.
        endFileStream();
        stream.reset();
        conn = nullptr;
        throw;
    }
    conn->attach(this);
    isOpen = true;
}

// Runs the statement from its beginning, for the first open and also for requery and a move back
// to the first row. The former run is ended first, so its statement is returned before another is
// taken. The first row still has to be read by the caller.
void RecordsetImpl::startStream()
{
    if (stream)
        stream->finish();
    stream.reset();
    endFileStream();
    clearEdit();
    curDeleted = false;
    hasCur = false;
    cur = Row();
    pos = 0;
    // On the data file the rows are read on SQLite's own statement: Qt's copy of every
    // value of every row costs more than the read itself.
    fileStream = conn->takeSqliteCursor(sql, params);
    // No statement from takeSqliteCursor means the rows come through Qt's driver instead. After
    // this, one of fileStream and stream is in use and the other is null.
    if (!fileStream)
        stream = params.isEmpty() ? conn->runDirect(sql) : conn->run(sql, params);
}

// Returns the statement to the connection under its SQL text. It must run before conn is cleared.
// The pointer is nulled, so a second call is harmless.
void RecordsetImpl::endFileStream() noexcept
{
    if (fileStream && conn)
        conn->giveBackSqliteCursor(sql, fileStream);
    fileStream = nullptr;
}

// Moves SQLite's statement on by one row and says whether there is one. At the end of the rows,
// and on an error, the statement is returned at once rather than at close, so a cursor read to its
// end does not hold a statement.
bool RecordsetImpl::stepFileStream()
{
    try {
        hasCur = conn->stepSqliteCursor(fileStream, sql, params);
    } catch (...) {
        hasCur = false;
        cur = Row();
        endFileStream();
        throw;
    }
    if (!hasCur) {
        cur = Row();
        endFileStream();
    }
    return hasCur;
}

// Reads the next row into cur, from whichever source startStream opened. When a file statement has
// run out, both sources are null, so a further call simply finds no row.
void RecordsetImpl::readStreamRow()
{
    if (fileStream) {
        if (!stepFileStream())
            return;
        // The marks of unknown fields belong to rows inserted here; a row just read has a value
        // for each field.
        if (!cur.unknown.isEmpty())
            cur.unknown.clear();
        // The last row's list is filled again, without a new one for every row.
        const int n = cols.size();
        cur.raw.resize(n);
        for (int i = 0; i < n; ++i)
            cur.raw[i] = fileValue(fileStream, i);
        return;
    }
    cur = Row();
    hasCur = stream && stream->next();
    if (!hasCur) {
        if (stream)
            conn->endRead(*stream, sql, params);
        return;
    }
    const int n = cols.size();
    cur.raw.reserve(n);
    for (int i = 0; i < n; ++i)
        cur.raw << stream->value(i);
}

// The columns of a cursor on the data file: named and typed as Qt's driver and the
// catalogue would, and kept by the statement's text while SQLite reports the same columns.
void RecordsetImpl::describeFileStream()
{
    thread_local QHash<QString, std::shared_ptr<const FileShape>> shapes;
    sqlite3_stmt* st = fileStream;
    // The kept description is used only if SQLite still reports the same columns. The shape's
    // columnsId is taken along with its columns, so names looked up in an earlier cursor are found
    // at once in this one.
    if (const auto it = shapes.constFind(sql); it != shapes.constEnd() && (*it)->fits(st, conn->designGeneration)) {
        cols = (*it)->cols;
        wholeNumber = (*it)->wholeNumber;
        columnsId = (*it)->columnsId;
        return;
    }
    auto shape = std::make_shared<FileShape>();
    const int n = sqlite3_column_count(st);
    QStringList names;
    QVector<std::optional<QString>> declared;
    for (int i = 0; i < n; ++i) {
        // Kept exactly as SQLite gives it, quotes included, since fits compares it with the raw
        // name; the name shown to callers has its quotes removed below.
        shape->names << QByteArray(sqlite3_column_name(st, i));
        const char* decl = sqlite3_column_decltype(st, i);
        shape->declared << (decl ? QByteArray(decl) : QByteArray());
        names << QString::fromUtf8(sqlite3_column_name(st, i)).remove(u'"');
        declared << (decl ? std::optional<QString>(QString::fromUtf8(decl)) : std::nullopt);
    }
    // A column without a declared type keeps its default kind here. If it is an aggregate,
    // describeColumns then settles the kind from the column it reads.
    describeColumns(names, [&](int i, ColumnInfo& c) {
        if (declared[i])
            std::tie(c.kind, c.width) = kindFromDeclaredType(*declared[i]);
    });
    shape->designGeneration = conn->designGeneration;
    shape->cols = cols;
    shape->wholeNumber = wholeNumber;
    shape->columnsId = columnsId;
    if (shapes.size() >= 512)
        shapes.clear();
    shapes.insert(sql, std::move(shape));
}

// Sets up a cursor that holds keys: it works out the columns, the key and the statement that
// fetches rows, then reads the keys alone. Rows are fetched later, when one becomes current. The
// table's description is copied, so the cursor keeps its own.
void RecordsetImpl::openKeyset(const TableInfo& t, const sqltext::SimpleSelect& s)
{
    mode = Mode::Keyset;
    table = t;
    select = s;
    cols.clear();
    columnsId = nextColumnsId();
    if (s.columns.isEmpty())
        cols = t.columns;
    else
        for (const QString& c : s.columns)
            cols << t.columns[t.columnIndex(c)];
    wholeNumber.assign(cols.size(), false);
    // The key's place among the selected fields. It stays -1 when the key was not selected or the
    // table is keyed by rowid, and then no field can change the key.
    keyField = -1;
    if (t.keyColumn >= 0) {
        const QString keyName = t.columns[t.keyColumn].name;
        keyExpr = conn->dialect.quoteIdent(keyName);
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name.compare(keyName, Qt::CaseInsensitive) == 0)
                keyField = i;
    } else {
        keyExpr = QStringLiteral("rowid");
    }
    const FieldKind keyKind = t.keyColumn >= 0 ? t.columns[t.keyColumn].kind : FieldKind::Int32;
    // Keys are kept as plain integers when they are a rowid or of an integer kind, and as text
    // otherwise.
    keys.reset(t.rowidKey || keyKind == FieldKind::Int32 || keyKind == FieldKind::Int16);

    // The row read by key is made once per column list and kept with the table's catalogue.
    const QString listKey = s.columns.join(QChar(0));
    // The names are joined with a NUL between them, so the lists "a, bc" and "ab, c" get different
    // entries. A SELECT of all fields has the empty list as its entry.
    if (const auto it = t.fetchTexts.constFind(listKey); it != t.fetchTexts.constEnd()) {
        fetchSql = *it;
    } else {
        // The key comes first and the fields follow, so field i stands at result column i + 1.
        // fetchKeys relies on this.
        QStringList list{keyExpr};
        for (int i = 0; i < cols.size(); ++i)
            list << colSql(i);
        // The number of marks is fixed at the window's 32, so one statement text serves any number
        // of wanted keys; fetchKeys fills the spare ones.
        QStringList marks;
        for (int i = 0; i < fetchWindow; ++i)
            marks << QStringLiteral("?");
        fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                       .arg(list.join(QStringLiteral(", ")), conn->dialect.quoteIdent(t.name), keyExpr,
                            marks.join(QStringLiteral(", ")));
        // Stored on the caller's t, not on the cursor's copy, so that other cursors on the table
        // find it.
        t.fetchTexts.insert(listKey, fetchSql);
    }
    readKeys();
}

// Reads the whole result into memory. From a table the columns come from the catalogue, and
// otherwise readRows describes them from the result. The keys here are whole numbers: indexes into
// rows.
void RecordsetImpl::openRows(bool fromTable)
{
    mode = fromTable ? Mode::Static : Mode::Snapshot;
    keyField = -1;
    keys.reset(true);
    if (fromTable) {
        cols.clear();
    columnsId = nextColumnsId();
        if (select.columns.isEmpty())
            cols = table.columns;
        else
            for (const QString& c : select.columns)
                cols << table.columns[table.columnIndex(c)];
        wholeNumber.assign(cols.size(), false);
    }
    readRows();
}

// Refuses to close over an edit in progress unless discard is set. Changes already stashed in a
// batch are not an edit in progress: they do not stop the close and are dropped with it.
void RecordsetImpl::close(bool discard)
{
    if (!isOpen)
        return;
    if (!discard && edit != EditMode::None)
        fail(ErrorKind::NotAllowed);
    if (conn)
        conn->detach(this);
    connectionClosing();
}

// Clears the cursor down to its closed state without saving anything. The file statement is given
// back first, while conn is still there to take it. Clearing the columns also takes a new
// columnsId, so remembered field places no longer match.
void RecordsetImpl::connectionClosing()
{
    endFileStream();
    isOpen = false;
    conn = nullptr;
    cols.clear();
    columnsId = nextColumnsId();
    keys.reset(true);
    cache.clear();
    rows.clear();
    stream.reset();
    rowGone.clear();
    batch.clear();
    batchIndex.clear();
    batchAdded.clear();
    insertStatements.clear();
    filterCriteria.reset();
    filterText.clear();
    cur = Row();
    clearEdit();
    hasCur = curDeleted = false;
    pos = lastFetch = -1;
}

// ---------------------------------------------------------------------------------------
// Reading

QString RecordsetImpl::idOf(const QVariant& key) const
{
    // The text under which a key is filed in cache and batchIndex: key 17 becomes "17". The same
    // row must give the same text wherever its key came from, so keys go through normalizeKey
    // before they are stored.
    return keys.wholeNumbers() ? QString::number(key.toLongLong()) : key.toString();
}

QVariant RecordsetImpl::normalizeKey(const QVariant& key) const
{
    // A driver may give the same key as int, qlonglong or text. Bringing it to qlonglong or
    // QString makes keys from a query, from an insert and from an edited field comparable.
    if (keys.wholeNumbers())
        return QVariant(qlonglong(key.toLongLong()));
    return QVariant(key.toString());
}

// Invalid when no row is current, and also on a row added in a pending batch, which lies past the
// end of keys.
QVariant RecordsetImpl::currentKey() const
{
    return pos >= 0 && pos < keys.size() ? keys.at(pos) : QVariant();
}

QVariant RecordsetImpl::readValue(const Row& row, int i) const
{
    // A row with fewer values than columns reads as NULL in the missing ones.
    return i < row.raw.size() ? storedValue(row.raw.at(i), i) : storedValue(QVariant(), i);
}

QVariant RecordsetImpl::storedValue(const QVariant& raw, int i) const
{
    QVariant v = fromStorage(raw, cols[i].kind, backend());
    if (wholeNumber[i] && v.isValid() && !v.isNull()) {
        // A count or sum: a whole number as qlonglong, else as double. The back ends give
        // it as a whole number (SQLite), or as decimal text (the servers).
        switch (v.typeId()) {
        case QMetaType::LongLong:
            return v;
        case QMetaType::Int:
            return qlonglong(*static_cast<const int*>(v.constData()));
        default:
            break;
        }
        // Text "12" becomes the whole number 12 and "12.5" the double 12.5. Text that is no number
        // at all is returned as it is.
        bool ok = false;
        const QString text = v.toString();   // decimal text is shared, not copied
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return n;
        const double d = text.toDouble(&ok);
        if (ok)
            return d;
    }
    return v;
}

// Reads the keys of the rows in view, in order, from the database. The statement's own condition
// and the filter are combined into one WHERE, so filtering happens there and not row by row here.
void RecordsetImpl::readKeys()
{
    const QString q = qualifier();
    const QString key = q + u'.' + (table.rowidKey ? QStringLiteral("rowid") : keyExpr);
    QString text = QStringLiteral("SELECT %1 FROM %2").arg(key, select.tableText);
    if (!select.alias.isEmpty())
        text += u' ' + select.alias;
    // The statement's parameters come first and toSql adds the filter's after them, in the order
    // in which their marks stand in the text.
    QVariantList values = params;
    QStringList conditions;
    // The brackets keep an OR inside the condition together: "(a = 1 OR b = 2) AND c = 3" would
    // otherwise join c = 3 to the second half alone.
    if (!select.where.isEmpty())
        conditions << u'(' + select.where + u')';
    if (filterCriteria)
        conditions << filterCriteria->toSql(backend(), [&](int i) { return q + u'.' + colSql(i); }, values);
    if (!conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // The key breaks ties, so the order is the same every time.
    text += QStringLiteral(" ORDER BY ") + (select.orderBy.isEmpty() ? QString() : select.orderBy + QStringLiteral(", ")) + key;

    // Empties the keys but keeps their kind, which openKeyset settled from the table.
    keys.reset(keys.wholeNumbers());
    if (keys.wholeNumbers()
        && conn->readWholeNumbers(text, values, keys.ints())) {
        // read on the data file's own statements
    } else if (keys.wholeNumbers()) {
        QueryPtr r = values.isEmpty() ? conn->runDirect(text) : conn->run(text, values);
        while (r->next())
            keys.appendInt(r->value(0).toLongLong());
        conn->endRead(*r, text, values);
    } else {
        QueryPtr r = values.isEmpty() ? conn->runDirect(text) : conn->run(text, values);
        while (r->next())
            keys.append(QVariant(r->value(0).toString()));
        conn->endRead(*r, text, values);
    }
    // Rows deleted in a pending batch stay out of sight.
    for (const Pending& p : batch) {
        if (p.state != Pending::Deleted)
            continue;
        // A deleted row may already be missing because the filter leaves it out, so not finding it
        // is normal.
        const int i = keys.indexOf(p.key);
        if (i >= 0)
            keys.erase(i);
    }
}

// Reads every row of the statement and then builds the list of visible ones. It also serves
// requery, so the number of columns is checked against the result each time.
void RecordsetImpl::readRows()
{
    QueryPtr q = params.isEmpty() ? conn->runDirect(sql) : conn->run(sql, params);
    if (mode == Mode::Snapshot) {
        describeSnapshot(*q);
    } else if (q->record().count() != cols.size()) {
        // The result no longer has as many columns as the catalogue named, so values cannot be
        // matched to the table's fields by place. The columns are then taken from the result
        // itself.
        mode = Mode::Snapshot;
        describeSnapshot(*q);
    }
    rows.clear();
    const int n = cols.size();
    while (q->next()) {
        Row r;
        r.raw.reserve(n);
        for (int i = 0; i < n; ++i)
            r.raw << q->value(i);
        rows.push_back(std::move(r));
    }
    conn->endRead(*q, sql, params);
    // Runs parallel to rows: entry i says whether row i was deleted. Both lists must grow and
    // shrink together.
    rowGone.assign(rows.size(), false);
    rebuildVisible();
}

// Lists the indexes of the rows on show. Rows themselves never move here, so an index kept in a
// bookmark or a pending change still means the same row. With five rows, row 1 deleted and row 3
// filtered out, keys becomes 0, 2, 4.
void RecordsetImpl::rebuildVisible()
{
    keys.reset(true);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rowGone[i])
            continue;
        if (filterCriteria && !filterCriteria->matches([&](int f) { return readValue(rows[i], f); }))
            continue;
        keys.appendInt(qint64(i));
    }
    for (const Pending& p : batch) {
        if (p.state != Pending::Deleted)
            continue;
        const int i = keys.indexOf(p.key);
        if (i >= 0)
            keys.erase(i);
    }
}

// The kinds of a snapshot's columns: the declared type where the column comes straight
// from a table, the aggregated column's kind for SUM, MIN, MAX, AVG and COUNT, and
// otherwise the type the back end reports.
void RecordsetImpl::describeSnapshot(const QSqlQuery& q)
{
    const QSqlRecord rec = q.record();
    sqlite3_stmt* stmt = nullptr;
    // Qt hides SQLite's statement behind a QVariant. The type name is checked before the cast,
    // since another driver would put a different handle there.
    if (backend() == Backend::File && q.result()) {
        const QVariant h = q.result()->handle();
        if (qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    }
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    describeColumns(names, [&](int i, ColumnInfo& c) {
        const QSqlField f = rec.field(i);
        if (stmt) {
            if (const char* decl = sqlite3_column_decltype(stmt, i))
                std::tie(c.kind, c.width) = kindFromDeclaredType(QString::fromUtf8(decl));
        } else if (backend() == Backend::MySql) {
            switch (f.typeID()) {
            case MyDecimal: case MyNewDecimal:
                // A decimal without decimal places, as a SUM over integers yields, is read as a
                // whole number. Up to four places it is Money, so two places give Money; with
                // more, as with six, it is Double.
                if (f.precision() == 0)
                    wholeNumber[i] = true;
                else
                    c.kind = f.precision() <= 4 ? FieldKind::Money : FieldKind::Double;
                break;
            case MyTiny: case MyShort: c.kind = FieldKind::Int16; break;
            case MyLong: case MyInt24: c.kind = FieldKind::Int32; break;
            case MyFloat: case MyDouble: c.kind = FieldKind::Double; break;
            case MyTimestamp: case MyDateTime: c.kind = FieldKind::Date; break;
            case MyDate: c.kind = FieldKind::Date; c.dateOnly = true; break;
            case MyVarchar: case MyVarString: case MyString: c.kind = FieldKind::Text; break;
            case MyTinyBlob: case MyMediumBlob: case MyLongBlob: case MyBlob:
                // The server uses the same types for long text and for binary data. Only what the
                // driver reads as a string is Memo; the rest keeps its default kind.
                if (f.metaType().id() == QMetaType::QString)
                    c.kind = FieldKind::Memo;
                break;
            default: break;
            }
        } else {
            switch (f.metaType().id()) {
            case QMetaType::QString: c.kind = FieldKind::Memo; break;
            case QMetaType::Int: c.kind = FieldKind::Int32; break;
            case QMetaType::Short: c.kind = FieldKind::Int16; break;
            case QMetaType::Double: c.kind = FieldKind::Double; break;
            case QMetaType::QDateTime: case QMetaType::QDate: c.kind = FieldKind::Date; break;
            default: break;
            }
        }
    });
}

// Builds cols from the names of a result. kindOf gives each column its kind from what the back end
// reports, and for aggregates that is then replaced, where possible, by one derived from the
// column they read.
void RecordsetImpl::describeColumns(const QStringList& names, const std::function<void(int, ColumnInfo&)>& kindOf)
{
    const int n = int(names.size());
    cols.clear();
    columnsId = nextColumnsId();
    cols.resize(n);
    wholeNumber.assign(n, false);
    const SelectShape shape = selectShape(sql);   // shared, not copied
    const auto& items = shape.items;
    const auto& tables = shape.tables;
    // The parsed items can be matched to result columns by place only if there are equally many
    // and none is a bare star, which stands for an unknown number of columns. COUNT(*) has a
    // function name and does not count as a star.
    bool aligned = items.size() == n;
    for (const auto& item : items)
        if (item.column == QLatin1String("*") && item.function.isEmpty())
            aligned = false;

    // The kind of a column of the FROM tables, looked up by its (perhaps qualified) name.
    const auto columnKind = [&](const sqltext::SelectItem& item) -> std::optional<ColumnInfo> {
        // A qualifier may be the table's name or its alias. Without one, the first table in the
        // FROM list that has such a column supplies it.
        for (const auto& ft : tables) {
            if (!item.qualifier.isEmpty() && item.qualifier.compare(ft.table, Qt::CaseInsensitive) != 0
                && item.qualifier.compare(ft.alias, Qt::CaseInsensitive) != 0)
                continue;
            if (const TableInfo* t = conn->table(ft.table)) {
                const int c = t->columnIndex(item.column);
                if (c >= 0)
                    return t->columns[c];
            }
        }
        return std::nullopt;
    };

    for (int i = 0; i < n; ++i) {
        ColumnInfo& c = cols[i];
        c.name = names[i];
        kindOf(i, c);
        if (!aligned || items[i].function.isEmpty())
            continue;
        // An aggregate: its kind follows the column it reads.
        const QString fn = items[i].function;
        // COUNT(*) reads no column and so has no source; its kind is settled by the function
        // alone.
        const auto source = items[i].column == QLatin1String("*") ? std::nullopt : columnKind(items[i]);
        const FieldKind k = source ? source->kind : FieldKind::Unknown;
        const bool extreme = fn == QLatin1String("MIN") || fn == QLatin1String("MAX");
        const bool whole = k == FieldKind::Int16 || k == FieldKind::Int32 || k == FieldKind::YesNo;
        // The width and the whole-number mark that kindOf may have set are dropped before the
        // branches decide. SUM over Int32 becomes a whole number read as qlonglong, since a sum
        // can outgrow 32 bits. SUM over Money stays Money, MAX over a date stays Date, and AVG
        // over Int32 becomes Double. A case that fits no branch keeps the kind from kindOf.
        c.width = 0;
        wholeNumber[i] = false;
        if (fn == QLatin1String("COUNT")) {
            c.kind = FieldKind::Unknown;
            wholeNumber[i] = true;
        } else if (k == FieldKind::Money && (extreme || fn == QLatin1String("SUM") || fn == QLatin1String("AVG")
                                             || fn == QLatin1String("TOTAL"))) {
            c.kind = FieldKind::Money;
        } else if (extreme && (k == FieldKind::Date || k == FieldKind::Text || k == FieldKind::Memo)) {
            c.kind = k;
        } else if (whole && (extreme || fn == QLatin1String("SUM"))) {
            c.kind = FieldKind::Unknown;
            wholeNumber[i] = true;
        } else if (source && (fn == QLatin1String("AVG") || k == FieldKind::Double)) {
            c.kind = FieldKind::Double;
        }
    }
}

// Fetches the row at p together with its neighbours in the direction of travel. After a fetch at
// 64, a miss at 63 means moving backward, so keys 63, 62 and so on are read. Rows already cached
// or with a pending change are passed over without using up the window.
void RecordsetImpl::fetchAround(int p)
{
    const bool backward = lastFetch >= 0 && p < lastFetch;
    lastFetch = p;
    QVector<QVariant> wanted;
    for (int i = p; i >= 0 && i < keys.size() && wanted.size() < fetchWindow; i += backward ? -1 : 1) {
        const QVariant k = keys.at(i);
        const QString id = idOf(k);
        // The row at p is asked for in any case: it is the one the caller needs.
        if (i == p || (!cache.contains(id) && !batchIndex.contains(id)))
            wanted << k;
    }
    fetchKeys(wanted);
}

// Reads the rows of up to 32 keys into the cache. A key whose row is gone from the table brings no
// row back and gets no entry, and that is how callers notice a deleted row.
void RecordsetImpl::fetchKeys(const QVector<QVariant>& wanted)
{
    if (wanted.isEmpty())
        return;
    // Done before the read, so the rows about to arrive are not lost. The current row does not
    // suffer, because cur is a copy.
    if (cache.size() + fetchWindow > cacheLimit)
        cache.clear();
    QVariantList values;
    values.reserve(fetchWindow);
    // Spare marks repeat the last key: three keys a, b, c are bound as a, b and thirty times c. IN
    // still returns each row once.
    for (int i = 0; i < fetchWindow; ++i)
        values << wanted[std::min<int>(i, wanted.size() - 1)];
    const int n = cols.size();
    // On the data file, on SQLite's own statement, as a forward-only cursor reads.
    if (sqlite3_stmt* st = conn->takeSqliteCursor(fetchSql, values)) {
        try {
            while (conn->stepSqliteCursor(st, fetchSql, values)) {
                Row r;
                r.raw.reserve(n);
                for (int i = 0; i < n; ++i)
                    r.raw << fileValue(st, i + 1);
                cache.insert(idOf(normalizeKey(fileValue(st, 0))), std::move(r));
            }
        } catch (...) {
            // The statement has to go back to the connection on the way out of an error too.
            conn->giveBackSqliteCursor(fetchSql, st);
            throw;
        }
        conn->giveBackSqliteCursor(fetchSql, st);
        return;
    }
    QueryPtr q = conn->run(fetchSql, values);
    while (q->next()) {
        Row r;
        r.raw.reserve(n);
        for (int i = 0; i < n; ++i)
            r.raw << q->value(i + 1);
        cache.insert(idOf(normalizeKey(q->value(0))), std::move(r));
    }
    conn->endRead(*q, fetchSql, values);
}

// Fills cur, and for a pending change curVals and changed, from the place that holds the row at
// pos. Pending changes come before stored rows. It drops any edit in progress, so callers save
// that first if it is wanted.
void RecordsetImpl::loadCurrent()
{
    // A forward-only cursor holds its current row as it read it.
    if (mode == Mode::Forward)
        return;
    hasCur = false;
    clearEdit();
    cur = Row();
    if (pos < 0 || pos >= count())
        return;
    // Rows added in a pending batch follow the keyed ones. With 10 keys, position 11 is
    // batchAdded[1].
    if (pos >= keys.size()) {
        const Pending& p = batch[batchAdded[pos - keys.size()]];
        cur = p.orig;
        curVals = p.values;
        changed = p.changed;
        hasCur = true;
        return;
    }
    const QVariant key = keys.at(pos);
    if (!batch.empty()) {
        const auto it = batchIndex.constFind(idOf(key));
        // The stashed values are shown through curVals and changed while edit stays None, so the
        // row displays its new values without counting as being edited.
        if (it != batchIndex.constEnd() && batch[*it].state == Pending::Modified) {
            const Pending& p = batch[*it];
            cur = p.orig;
            curVals = p.values;
            changed = p.changed;
            hasCur = true;
            return;
        }
    }
    if (mode != Mode::Keyset) {
        cur = rows[keys.intAt(pos)];
        hasCur = true;
        return;
    }
    const QString id = idOf(key);
    auto it = cache.constFind(id);
    if (it == cache.constEnd()) {
        // The answer may bring no row for this key, so the cache is asked again rather than taken
        // to hold it.
        fetchAround(pos);
        it = cache.constFind(id);
    }
    // A row another user deleted leaves the position without a current record.
    if (it == cache.constEnd())
        return;
    cur = *it;
    hasCur = true;
}

// The current row read again from the database after an insert left some fields unknown
// (defaults, values the database filled in).
void RecordsetImpl::reloadStale()
{
    // A Keyset row is read again by its key. A Static row has no key and is looked for by the
    // values that are known, since whereOriginal leaves unknown fields out.
    if (!cur.isStale())
        return;
    if (mode == Mode::Keyset) {
        const QVariant key = currentKey();
        // The old entry goes first; otherwise a row that has since vanished would seem to have
        // been read again.
        cache.remove(idOf(key));
        fetchKeys({key});
        const auto it = cache.constFind(idOf(key));
        if (it != cache.constEnd()) {
            cur = *it;
            return;
        }
    } else if (mode == Mode::Static) {
        QVariantList values;
        QStringList list;
        for (int i = 0; i < cols.size(); ++i)
            list << colSql(i);
        const QString text = limitOne(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                          .arg(list.join(QStringLiteral(", ")), conn->dialect.quoteIdent(table.name),
                                               whereOriginal(cur, QVariant(), values)),
                                      "SELECT");
        QueryPtr q = conn->run(text, values);
        if (q->next()) {
            for (int i = 0; i < cols.size(); ++i)
                cur.raw[i] = q->value(i);
            cur.unknown.clear();
            // The complete row is put back into rows too, so that coming back to it later does not
            // need another read.
            rows[keys.intAt(pos)] = cur;
        }
        conn->endRead(*q, text, values);
        if (!cur.isStale())
            return;
    }
    // Reached when the row was not found. The marks are dropped so that the fields read as NULL
    // and the search is not repeated at each look.
    cur.unknown.clear();
}

// An empty record set is before its first row and after its last at once. Standing on a row just
// deleted is neither, whatever pos says.
bool RecordsetImpl::bof() const
{
    ensureOpen();
    if (count() == 0)
        return true;
    return !curDeleted && pos < 0;
}

bool RecordsetImpl::eof() const
{
    ensureOpen();
    if (count() == 0)
        return true;
    return !curDeleted && pos >= count();
}

void RecordsetImpl::requireCurrent() const
{
    ensureOpen();
    if (!hasCur || curDeleted || pos < 0 || pos >= count())
        fail(ErrorKind::NoCurrentRecord);
}

// Like requireCurrent, but a row that vanished from the database is reported as DeletedRow and not
// as having no current record. That test must come first, or the general one would hide it.
void RecordsetImpl::requireRow() const
{
    ensureOpen();
    if (vanished())
        fail(ErrorKind::DeletedRow);
    requireCurrent();
}

// Saves an open edit before the position changes. Under a batch lock update merely stashes it.
void RecordsetImpl::commitEdit()
{
    ensureOpen();
    if (edit != EditMode::None)
        update();
}

// Moves to a position counted from 0, where -1 is before the first row and count() after the last.
// It does not save an edit; callers use commitEdit first.
void RecordsetImpl::goTo(int target)
{
    if (mode == Mode::Forward) {
        // Back to the first row runs the statement again; any other way back is refused.
        if (target < pos) {
            // startStream sets pos back to 0. A move to the first row while still standing on it
            // does not come here and runs nothing again.
            if (target > 0)
                fail(ErrorKind::NotAllowed);
            startStream();
            readStreamRow();
            return;
        }
        curDeleted = false;
        // Each row in between has to be read. From row 0 of three rows, a target of 10 steps to 1,
        // 2 and 3, finds no row at 3 and stops there, one past the last.
        while (pos < target && hasCur) {
            ++pos;
            readStreamRow();
        }
        return;
    }
    pos = std::clamp(target, -1, count());
    curDeleted = false;
    loadCurrent();
}

// Shows the current row as the database has it now. This reads again only for a Keyset; Static and
// Snapshot rows come back from memory.
void RecordsetImpl::refreshCurrent()
{
    requireCurrent();
    if (mode == Mode::Keyset && pos < keys.size()) {
        const QString id = idOf(keys.at(pos));
        // A row with a pending change keeps the values it was first read with, because the later
        // write compares against them.
        if (!batchIndex.contains(id)) {
            cache.remove(id);
            fetchKeys({keys.at(pos)});
        }
    }
    loadCurrent();
}

// Reads the rows again and stands on the first. It is refused while batch changes are pending:
// they refer to rows by keys or indexes that a new read may no longer have.
void RecordsetImpl::requery()
{
    ensureOpen();
    if (mode == Mode::Forward) {
        startStream();
        readStreamRow();
        return;
    }
    if (!batch.empty())
        fail(ErrorKind::NotAllowed);
    commitEdit();
    cache.clear();
    lastFetch = -1;
    if (mode == Mode::Keyset)
        readKeys();
    else
        readRows();
    goTo(0);
}

// ---------------------------------------------------------------------------------------
// Fields

void RecordsetImpl::ensureBuffers()
{
    const int n = cols.size();
    // Emptied, the buffers keep their room: a loop of AddNew and Update fills the same ones.
    if (curVals.size() != n) {
        curVals.clear();
        curVals.resize(n);
    }
    if (changed.size() != n) {
        // Shrunk to nothing first, so no bit set for the former columns survives the new size.
        changed.resize(0);
        changed.resize(n);
    }
}

void RecordsetImpl::clearEdit()
{
    edit = EditMode::None;
    curVals.clear();
    changed.resize(0);
}

// Looks for the value in layers: a new row has only what was assigned to it, an existing row shows
// an assigned value before its stored one, and a field the database filled in on insert is read
// from there at its first use.
QVariant RecordsetImpl::value(int i)
{
    checkIndex(i);
    if (edit == EditMode::Add)
        return changedAt(i) ? curVals[i] : QVariant();
    requireRow();
    if (changedAt(i))
        return curVals[i];
    if (i < cur.unknown.size() && cur.unknown.testBit(i))
        reloadStale();
    return readValue(cur, i);
}

void RecordsetImpl::appendValues(QVariantList& out)
{
    ensureOpen();
    const int n = cols.size();
    if (n == 0)
        return;
    out.reserve(out.size() + n);
    // Edits, stashed values and unknown fields need the full lookup of value() for each field.
    // Without them one check of the row is enough for all its values.
    if (edit != EditMode::None || !changed.isEmpty() || !cur.unknown.isEmpty()) {
        for (int i = 0; i < n; ++i)
            out.append(value(i));
        return;
    }
    requireRow();
    for (int i = 0; i < n; ++i)
        out.append(readValue(cur, i));
}

// Appends the values from the current row to the last, row after row in one flat list, and leaves
// the cursor after the last row. A plain cursor on the data file is read straight from SQLite's
// statement; others take the ordinary way through appendValues and goTo. If letters is given, some
// of the texts point into its blocks, which must then outlive the values.
void RecordsetImpl::appendRest(QVariantList& out, TextBlocks* letters)
{
    ensureOpen();
    if (mode != Mode::Forward || !fileStream || edit != EditMode::None || !changed.isEmpty()) {
        while (!eof()) {
            appendValues(out);
            goTo(pos + 1);
        }
        return;
    }
    if (!hasCur)
        return;
    appendValues(out);   // the current row, read already
    sqlite3_stmt* st = fileStream;
    const int n = cols.size();
    for (;;) {
        // Advanced before the step, so at the end pos is one past the last row, as goTo would
        // leave it.
        ++pos;
        if (!stepFileStream())
            return;
        // Each value as readValue gives it, the usual ones without the stored form between.
        // The value is looked up once (the statement's lock taken once), then read from it:
        // the connection is only ever used by one thread.
        for (int i = 0; i < n; ++i) {
            sqlite3_value* value = sqlite3_column_value(st, i);
            const int type = sqlite3_value_type(value);
            if (type == SQLITE_NULL) {
                out.append(QVariant());
                continue;
            }
            // Counts and sums skip the shortcuts, because storedValue has to decide between whole
            // number and double.
            if (!wholeNumber[i]) {
                const FieldKind kind = cols[i].kind;
                if (type == SQLITE_TEXT && (kind == FieldKind::Text || kind == FieldKind::Memo)) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
                    const int bytes = sqlite3_value_bytes(value);
                    out.append(QVariant(letters && bytes > 0 ? letters->add(text, bytes) : QString::fromUtf8(text, bytes)));
                    continue;
                }
                if (type == SQLITE_INTEGER && (kind == FieldKind::Int16 || kind == FieldKind::Int32)) {
                    out.append(QVariant(int(sqlite3_value_int64(value))));
                    continue;
                }
                // A yes/no field reads as -1 for yes and 0 for no, whatever nonzero number is
                // stored.
                if (type == SQLITE_INTEGER && kind == FieldKind::YesNo) {
                    out.append(QVariant(sqlite3_value_int64(value) != 0 ? -1 : 0));
                    continue;
                }
                // The length of exactly 10 makes the fixed positions below valid to read. A date
                // stored with a time is longer and takes the general way.
                if (type == SQLITE_TEXT && kind == FieldKind::Date && sqlite3_value_bytes(value) == 10) {
                    // A day as stored, "yyyy-MM-dd".
                    const auto* t = sqlite3_value_text(value);
                    const auto digit = [t](int k) { return t[k] >= '0' && t[k] <= '9'; };
                    if (digit(0) && digit(1) && digit(2) && digit(3) && t[4] == '-' && digit(5) && digit(6)
                        && t[7] == '-' && digit(8) && digit(9)) {
                        const QDate day((t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0'),
                                        (t[5] - '0') * 10 + (t[6] - '0'), (t[8] - '0') * 10 + (t[9] - '0'));
                        // Digits in the right places need not be a day: "2023-02-30" passes the
                        // pattern but not this test, and goes on to the general conversion.
                        if (day.isValid()) {
                            out.append(QVariant(day));
                            continue;
                        }
                    }
                }
            }
            out.append(storedValue(fileValue(st, i), i));
        }
    }
}

QString TextBlocks::add(const char* utf8, qsizetype bytes)
{
    // ASCII, as nearly all stored text is, is widened here; anything else has a text of its own.
    if (m_blocks.empty() || m_size - m_used < bytes) {
        // A text too long for what is left starts a new block, and one longer than BlockSize gets
        // a block of its own size. Full blocks stay where they are, since texts handed out point
        // into them.
        m_size = std::max(BlockSize, bytes);
        m_blocks.push_back(std::unique_ptr<char16_t[]>(new char16_t[size_t(m_size)]));   // not cleared first
        m_used = 0;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(utf8);
    char16_t* out = m_blocks.back().get() + m_used;
    // Collects the bits of all bytes, so one test after the loop tells whether any byte was
    // outside ASCII, with no branch inside it.
    unsigned char any = 0;
    for (qsizetype i = 0; i < bytes; ++i) {
        any |= in[i];
        out[i] = in[i];
    }
    // m_used has not moved yet, so the letters written so far are simply overwritten by the next
    // text.
    if (any & 0x80)
        return QString::fromUtf8(utf8, bytes);
    m_used += bytes;
    // The string refers to the block without copying it, so it is good for as long as this
    // TextBlocks lives. Texts lie directly one after another: "abc" takes three places and the
    // next begins at the fourth, with no terminator between.
    return QString::fromRawData(reinterpret_cast<const QChar*>(out), bytes);
}

// The stored value beneath any edit. A row being added has none yet.
QVariant RecordsetImpl::original(int i)
{
    checkIndex(i);
    if (edit == EditMode::Add)
        return QVariant();
    requireRow();
    if (i < cur.unknown.size() && cur.unknown.testBit(i))
        reloadStale();
    return readValue(cur, i);
}

void RecordsetImpl::setValue(int i, const QVariant& v)
{
    checkIndex(i);
    if (!updatable())
        fail(ErrorKind::NotUpdatable);
    if (edit != EditMode::Add)
        requireRow();
    // The database numbers an autonumber field; nothing else may write it.
    if (cols[i].autoNumber)
        fail(ErrorKind::BadValue);
    // Converted before anything is changed, so a refused value neither starts an edit nor disturbs
    // one under way.
    const auto converted = coerce(v, cols[i]);
    if (!converted)
        fail(ErrorKind::BadValue);
    if (edit == EditMode::None) {
        // Fields still unknown are read before the edit begins, since the row as it stands now is
        // what the write will compare against.
        reloadStale();
        edit = EditMode::InProgress;
    }
    ensureBuffers();
    curVals[i] = *converted;
    // Marks the field as assigned. On a row with stashed changes, curVals and changed still hold
    // those, so a new edit adds to them.
    changed.setBit(i);
}

// ---------------------------------------------------------------------------------------
// Writing

QString RecordsetImpl::limitOne(const QString& statement, const char* verb) const
{
    // Without a key two identical rows match the same condition, so a Static statement is held to
    // one row. For SQL Server "DELETE FROM T" becomes "DELETE TOP (1) FROM T", so the statement
    // must begin with the verb; elsewhere LIMIT 1 goes at the end.
    if (mode != Mode::Static)
        return statement;
    if (backend() == Backend::SqlServer)
        return QString(statement).replace(0, int(qstrlen(verb)), QLatin1String(verb) + QStringLiteral(" TOP (1)"));
    return statement + QStringLiteral(" LIMIT 1");
}

// The condition that finds a row only as it was read: its key and the checked fields'
// values, NULL matching NULL.
QString RecordsetImpl::whereOriginal(const Row& orig, const QVariant& key, QVariantList& values,
                                     const QBitArray* checked) const
{
    // values is appended to in the order of the marks, so a caller with marks earlier in its
    // statement must have added its own values before. A null checked means that every field is
    // compared.
    QStringList parts;
    if (mode == Mode::Keyset) {
        parts << keyExpr + QStringLiteral(" = ?");
        values << key;
    } else {
        // Without a key the values are all there is to tell the row by, so the caller's choice of
        // fields is set aside.
        checked = nullptr;
    }
    for (int i = 0; i < cols.size(); ++i) {
        // The key is in the condition already, and an unknown field has no value read from the
        // database to compare with.
        if ((mode == Mode::Keyset && i == keyField) || (i < orig.unknown.size() && orig.unknown.testBit(i)))
            continue;
        if (checked && (i >= checked->size() || !checked->testBit(i)))
            continue;
        const QVariant& raw = orig.raw[i];
        // A plain "=" never matches NULL. IS and <=> treat two NULLs as equal and can take NULL as
        // a parameter; for SQL Server the condition itself is written differently and binds no
        // value.
        switch (backend()) {
        case Backend::File:
            parts << colSql(i) + QStringLiteral(" IS ?");
            values << raw;
            break;
        case Backend::MySql:
            parts << colSql(i) + (cols[i].kind == FieldKind::Money ? QStringLiteral(" <=> CAST(? AS DECIMAL(65,4))")
                                                                   : QStringLiteral(" <=> ?"));
            values << raw;
            break;
        case Backend::SqlServer:
            if (raw.isNull()) {
                parts << colSql(i) + QStringLiteral(" IS NULL");
            } else {
                parts << colSql(i) + QStringLiteral(" = ?");
                values << raw;
            }
            break;
        }
    }
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

// Inserts the assigned fields and returns the key with the row as far as it is known. With fields
// ID, Name and Note and only Name assigned, the statement is INSERT INTO T (Name) VALUES (?). In a
// Keyset keyed by ID, ID is then taken from the write's result and Note stays marked unknown until
// reloadStale reads it. A row with nothing assigned is refused.
std::pair<QVariant, Row> RecordsetImpl::insertRow(const QVariantList& vals, const QBitArray& assigned)
{
    const int n = cols.size();
    if (assigned.count(true) == 0)
        fail(ErrorKind::EmptyRow);
    // Inserts in a loop assign the same fields each time: the statement is found at once.
    if (assigned != lastInsertSet) {
        auto it = insertStatements.constFind(assigned);
        if (it == insertStatements.constEnd()) {
            QStringList names, marks;
            for (int i = 0; i < n; ++i) {
                if (assigned.testBit(i)) {
                    names << colSql(i);
                    marks << QStringLiteral("?");
                }
            }
            const QString target = conn->dialect.quoteIdent(table.name);
            QString text;
            if (!names.isEmpty())
                text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(target, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            else if (backend() == Backend::MySql)
                text = QStringLiteral("INSERT INTO %1 () VALUES ()").arg(target);
            else
                text = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target);
            it = insertStatements.insert(assigned, text);
        }
        lastInsertSet = assigned;
        lastInsertSql = *it;
    }
    Row row;
    row.raw = QVariantList(n);
    row.unknown = QBitArray(n);
    QVariantList values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (assigned.testBit(i)) {
            row.raw[i] = toStorage(vals[i], cols[i], backend());
            values << row.raw[i];
        } else if (const int t = mode == Mode::Static ? table.columnIndex(cols[i].name) : -1;
                   t >= 0 && t < table.defaults.size() && table.defaults[t]) {
            // A Static row has no key to be found by later, so a default known from the catalogue
            // is filled in at once and helps to identify it.
            row.raw[i] = *table.defaults[t];
        } else {
            row.unknown.setBit(i);
        }
    }
    const WriteResult written = conn->write(lastInsertSql, values);
    QVariant key;
    if (mode == Mode::Keyset) {
        // A key the caller assigned is the row's key; otherwise the database gave it, and it comes
        // back as the last inserted id.
        if (keyField >= 0 && assigned.testBit(keyField))
            key = normalizeKey(vals[keyField]);
        else
            key = normalizeKey(written.lastInsertId);
        if (keyField >= 0) {
            row.raw[keyField] = key;
            row.unknown.clearBit(keyField);
        }
    }
    // With no field left unknown the marks are emptied altogether, which keeps the quick way in
    // appendValues open for this row.
    if (!row.isStale())
        row.unknown.clear();
    return {key, row};
}

// Writes the assigned fields to the row as it was read and returns the row as it now stands. It
// changes nothing in the record set; the caller does that after the write has succeeded.
Row RecordsetImpl::writeUpdate(const Row& orig, const QVariantList& vals, const QBitArray& assigned, const QVariant& key)
{
    Row out = orig;
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < cols.size(); ++i) {
        if (!assigned.testBit(i))
            continue;
        out.raw[i] = toStorage(vals[i], cols[i], backend());
        sets << colSql(i) + QStringLiteral(" = ?");
        values << out.raw[i];
    }
    if (sets.isEmpty())
        return orig;
    const QBitArray none(cols.size());
    // AllCols compares every field, Key none besides the key, and otherwise the fields being
    // changed are compared. In the last case two users may change different fields of one row
    // without a conflict.
    const QBitArray* checked = criteria == UpdateCriteria::AllCols ? nullptr
                               : criteria == UpdateCriteria::Key   ? &none
                                                                   : &assigned;
    const QString where = whereOriginal(orig, key, values, checked);
    const QString text = limitOne(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                      .arg(conn->dialect.quoteIdent(table.name), sets.join(QStringLiteral(", ")), where),
                                  "UPDATE");
    const WriteResult written = conn->write(text, values);
    // No row matched, so it was changed or deleted since it was read. The exception is a repeated
    // write whose first run already did the work, which holdsWritten checks.
    if (written.rowsAffected == 0 && !(written.replayed && holdsWritten(out, key, assigned)))
        fail(ErrorKind::Conflict);
    return out;
}

// An update run again after its first answer was lost finds no row as it was read when the
// first run did it: the row that holds what was written, found by its key, is that write.
bool RecordsetImpl::holdsWritten(const Row& written, const QVariant& key, const QBitArray& assigned)
{
    // Looks for the row with the new values in place of the old, comparing the assigned fields
    // and, in a Keyset, the key.
    QVariantList values;
    const QString where = whereOriginal(written, key, values, &assigned);
    QueryPtr q = conn->run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(conn->dialect.quoteIdent(table.name), where),
                           values);
    const bool found = q->next() && q->value(0).toLongLong() > 0;
    q->finish();
    return found;
}

void RecordsetImpl::writeDelete(const Row& orig, const QVariant& key)
{
    QVariantList values;
    const QBitArray none(cols.size());
    // A delete changes no fields, so there is just the choice between comparing all of them and
    // going by the key alone. A Static row is compared in full either way.
    const QString where = whereOriginal(orig, key, values, criteria == UpdateCriteria::AllCols ? nullptr : &none);
    const QString text = limitOne(QStringLiteral("DELETE FROM %1 WHERE %2").arg(conn->dialect.quoteIdent(table.name), where),
                                  "DELETE");
    // A delete run again after its first answer was lost and finding no row was done by
    // that first run (or by another desktop meanwhile): the row is gone either way.
    const WriteResult written = conn->write(text, values);
    if (written.rowsAffected == 0 && !written.replayed)
        fail(ErrorKind::Conflict);
}

// Puts a row just inserted at the end, whatever the sort order or filter says; the next requery
// places it. In a Keyset a row with unknown fields is left out of the cache, so that it is read in
// full when it is next visited.
void RecordsetImpl::appendInserted(const QVariant& key, const Row& row)
{
    if (mode == Mode::Keyset) {
        keys.append(key);
        if (!row.isStale())
            cache.insert(idOf(key), row);
    } else {
        rows.push_back(row);
        rowGone.push_back(false);
        keys.appendInt(qint64(rows.size() - 1));
    }
}

// Refiles a row after a write that may have changed its key. A position of -1 leaves the key list
// alone, for a caller that knows the key is the same.
void RecordsetImpl::replaceKey(int position, const QVariant& oldKey, const QVariant& newKey, const Row& row)
{
    cache.remove(idOf(oldKey));
    if (position >= 0)
        keys.set(position, newKey);
    cache.insert(idOf(newKey), row);
}

void RecordsetImpl::addNew()
{
    ensureOpen();
    if (!updatable())
        fail(ErrorKind::NotUpdatable);
    commitEdit();
    // After a delete pos already names the row that followed, so the place to come back to is the
    // one before it.
    posBeforeAdd = curDeleted ? pos - 1 : pos;
    curDeleted = false;
    // The new row's stored values: all NULL, one list shared by every row added.
    if (nullRow.size() != cols.size())
        nullRow = QVariantList(cols.size());
    cur = Row();
    cur.raw = nullRow;
    clearEdit();
    ensureBuffers();
    edit = EditMode::Add;
}

// Ends the edit by writing it, or by stashing it under a batch lock. If the write throws, the edit
// is still open with its values, so it can be corrected or cancelled.
void RecordsetImpl::update()
{
    ensureOpen();
    if (edit == EditMode::None)
        return;
    // Forgotten before anything is written, so undoLastWrite cannot reach back past a failed or
    // stashed update to an older write.
    lastWrite.reset();
    if (!updatable())
        fail(ErrorKind::NotUpdatable);
    ensureBuffers();
    if (lock == LockType::BatchOptimistic) {
        stash();
        return;
    }
    if (edit == EditMode::Add) {
        auto [key, row] = insertRow(curVals, changed);
        appendInserted(key, row);
        pos = keys.size() - 1;
        lastWrite = LastWrite{pos, key, Row(), true, posBeforeAdd};
        cur = row;
        hasCur = true;
        curDeleted = false;
        clearEdit();
        return;
    }
    // An edit in which no field was assigned ends without a statement.
    if (changed.count(true) == 0) {
        clearEdit();
        return;
    }
    const QVariant key = mode == Mode::Keyset ? currentKey() : QVariant(keys.intAt(pos));
    const Row row = writeUpdate(cur, curVals, changed, key);
    lastWrite = LastWrite{pos, key, cur};
    if (mode == Mode::Keyset) {
        // If the key field itself was edited, the row is known by its new key from now on.
        const QVariant newKey = keyField >= 0 && changed.testBit(keyField) ? normalizeKey(curVals[keyField]) : key;
        replaceKey(pos, key, newKey, row);
        lastWrite->key = newKey;
    } else {
        rows[keys.intAt(pos)] = row;
    }
    cur = row;
    clearEdit();
}

// Puts the record set back to where it was before the last direct write. It sends nothing to the
// database. It does nothing if the position has changed or an edit is open, and the exchange makes
// it work once for each write.
void RecordsetImpl::undoLastWrite()
{
    ensureOpen();
    if (!lastWrite || lastWrite->pos != pos || edit != EditMode::None)
        return;
    const LastWrite undone = *std::exchange(lastWrite, std::nullopt);
    if (undone.added) {
        // A row added: it leaves the record set, which stands where it stood before the add.
        if (undone.pos >= keys.size())
            return;
        if (mode == Mode::Keyset) {
            cache.remove(idOf(undone.key));
        } else {
            // A row added in memory was appended last to both lists, so taking the last one off
            // each removes it.
            rows.pop_back();
            rowGone.pop_back();
        }
        keys.erase(undone.pos);
        // The row it stood on is read at the next look at it.
        pos = std::clamp(undone.addedFrom, -1, count());
        curDeleted = false;
        hasCur = false;
        cur = Row();
        return;
    }
    if (mode == Mode::Keyset) {
        // The row is read again at the next look at it; until then it is as it was.
        cache.remove(idOf(undone.key));
        if (undone.key != keys.at(pos))
            return;
    } else {
        rows[keys.intAt(pos)] = undone.before;
    }
    cur = undone.before;
    hasCur = true;
}

// Keeps the finished edit in batch in place of writing it. A new row gets an entry behind the
// keyed rows, a row added earlier in the batch has its entry updated, and a stored row is filed
// under its key in batchIndex.
void RecordsetImpl::stash()
{
    if (edit == EditMode::Add) {
        Pending p;
        p.state = Pending::Added;
        p.orig.raw = QVariantList(cols.size());
        p.values = curVals;
        p.changed = changed;
        batch.push_back(p);
        batchAdded.push_back(int(batch.size()) - 1);
        pos = count() - 1;
        cur = p.orig;
        hasCur = true;
        curDeleted = false;
    } else if (pos >= keys.size()) {
        Pending& p = batch[batchAdded[pos - keys.size()]];
        p.values = curVals;
        p.changed = changed;
    } else {
        const QVariant key = mode == Mode::Keyset ? currentKey() : QVariant(keys.intAt(pos));
        const QString id = idOf(key);
        const auto it = batchIndex.constFind(id);
        if (it != batchIndex.constEnd()) {
            // Just the new values are replaced. The entry's original stays the row as first read,
            // which is what the write must compare with.
            batch[*it].values = curVals;
            batch[*it].changed = changed;
        } else {
            batch.push_back({Pending::Modified, key, -1, cur, curVals, changed});
            batchIndex.insert(id, int(batch.size()) - 1);
        }
    }
    // The pending values stay on show; the edit itself is over.
    edit = EditMode::None;
}

// A cancelled new row goes back to where the cursor stood before addNew. A cancelled change loads
// the row again, which brings back its stored values, or its stashed ones if it has some.
void RecordsetImpl::cancelUpdate()
{
    ensureOpen();
    if (edit == EditMode::Add) {
        clearEdit();
        goTo(posBeforeAdd);
    } else if (edit == EditMode::InProgress) {
        loadCurrent();
    }
}

// Deletes the current row from the table, or marks it under a batch lock. While a row is being
// added, there is nothing stored to delete, so this just cancels the addition.
void RecordsetImpl::deleteCurrent()
{
    ensureOpen();
    if (!updatable())
        fail(ErrorKind::NotUpdatable);
    if (edit == EditMode::Add) {
        cancelUpdate();
        return;
    }
    requireCurrent();
    if (edit == EditMode::InProgress)
        loadCurrent();
    reloadStale();
    if (lock == LockType::BatchOptimistic) {
        markDeleted();
        return;
    }
    const QVariant key = mode == Mode::Keyset ? currentKey() : QVariant(keys.intAt(pos));
    writeDelete(cur, key);
    if (mode == Mode::Keyset)
        cache.remove(idOf(key));
    else
        rowGone[keys.intAt(pos)] = true;
    // The following row slides into pos, and curDeleted records that the cursor stands in the gap.
    // After deleting row 2, moveNext goes to position 2, which was row 3, and movePrevious goes to
    // 1.
    keys.erase(pos);
    hasCur = false;
    curDeleted = true;
    clearEdit();
}

void RecordsetImpl::markDeleted()
{
    if (pos >= keys.size()) {
        // A row added in this batch simply goes.
        const int slot = pos - keys.size();
        // The entry stays in batch as Dropped, since batchAdded and batchIndex hold places in that
        // list and removing one would shift them.
        batch[batchAdded[slot]].state = Pending::Dropped;
        batchAdded.erase(batchAdded.begin() + slot);
    } else {
        const QVariant key = mode == Mode::Keyset ? currentKey() : QVariant(keys.intAt(pos));
        const QString id = idOf(key);
        const auto it = batchIndex.constFind(id);
        if (it != batchIndex.constEnd()) {
            // A row changed and then deleted keeps its one entry, with the original values for the
            // comparison and the place for cancelBatch.
            batch[*it].state = Pending::Deleted;
            batch[*it].deletedAt = pos;
        } else {
            batch.push_back({Pending::Deleted, key, pos, cur, {}, {}});
            batchIndex.insert(id, int(batch.size()) - 1);
        }
        keys.erase(pos);
    }
    hasCur = false;
    curDeleted = true;
    clearEdit();
}

// Writes the pending changes in one transaction, in the order they were made. Results are gathered
// in written, and the record set itself is brought up to date only after the commit, so a failure
// leaves keys, rows and batch as they were.
void RecordsetImpl::updateBatch()
{
    ensureOpen();
    commitEdit();
    if (batch.empty())
        return;
    std::vector<std::pair<QVariant, Row>> written(batch.size());
    conn->begin();
    try {
        for (size_t i = 0; i < batch.size(); ++i) {
            const Pending& p = batch[i];
            switch (p.state) {
            case Pending::Modified:
                written[i] = {p.key, writeUpdate(p.orig, p.values, p.changed, p.key)};
                break;
            case Pending::Deleted:
                writeDelete(p.orig, p.key);
                break;
            case Pending::Added:
                written[i] = insertRow(p.values, p.changed);
                break;
            case Pending::Dropped:
                break;
            }
        }
        conn->commit();
    } catch (...) {
        // All or nothing: the changes stay pending for the caller to resolve.
        try {
            // An error from the rollback is swallowed so that the caller sees the one that caused
            // it.
            conn->rollback();
        } catch (...) {
        }
        throw;
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        const Pending& p = batch[i];
        if (p.state == Pending::Modified) {
            if (mode == Mode::Keyset) {
                const QVariant newKey = keyField >= 0 && p.changed.testBit(keyField) ? normalizeKey(p.values[keyField]) : p.key;
                // The key list is searched only if the key really changed; otherwise -1 spares the
                // search.
                replaceKey(newKey == p.key ? -1 : keys.indexOf(p.key), p.key, newKey, written[i].second);
            } else {
                rows[p.key.toInt()] = written[i].second;
            }
        } else if (p.state == Pending::Deleted) {
            if (mode == Mode::Keyset)
                cache.remove(idOf(p.key));
            else
                rowGone[p.key.toInt()] = true;
        }
    }
    // Rows added and then dropped are not in batchAdded. The others join the keys in the order in
    // which they were shown behind them, so pos still names the same row.
    for (int slot : batchAdded)
        appendInserted(written[slot].first, written[slot].second);
    batch.clear();
    batchIndex.clear();
    batchAdded.clear();
    if (!curDeleted)
        loadCurrent();
}

void RecordsetImpl::cancelBatch()
{
    ensureOpen();
    clearEdit();
    // Undone from the last to the first, because each place was noted after the earlier deletes.
    // From A B C D, B is deleted at 1 and then C at 1: putting C back at 1 gives A C D, and B at 1
    // gives A B C D. The clamp keeps the place inside the list.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it)
        if (it->state == Pending::Deleted)
            keys.insert(std::clamp(it->deletedAt, 0, keys.size()), it->key);
    batch.clear();
    batchIndex.clear();
    batchAdded.clear();
    goTo(pos);
}

// ---------------------------------------------------------------------------------------
// Filter, find and bookmarks

void RecordsetImpl::setFilter(const QString& text)
{
    ensureOpen();
    if (mode == Mode::Forward)
        fail(ErrorKind::NotAllowed);
    commitEdit();
    // Parsed before the old filter is touched, so criteria that cannot be read leave the record
    // set as it was. Blank text removes the filter.
    std::optional<Criteria> criteria;
    if (!text.trimmed().isEmpty())
        criteria = Criteria::parse(text, cols);
    filterCriteria = std::move(criteria);
    filterText = text;
    // A Keyset asks the database for the keys again; rows in memory are tested here. Either way
    // the cursor then stands on the first row left.
    if (mode == Mode::Keyset)
        readKeys();
    else
        rebuildVisible();
    goTo(0);
}

// Moves to the first match at or after the current row, so the current row itself can be found
// again. After a delete the search starts with the row that followed. Without a match the cursor
// ends after the last row.
void RecordsetImpl::find(const QString& text)
{
    ensureOpen();
    if (mode == Mode::Forward)
        fail(ErrorKind::NotAllowed);
    commitEdit();
    const Criteria criteria = Criteria::parse(text, cols);
    const int start = curDeleted ? pos : std::max(pos, 0);
    if (mode != Mode::Keyset) {
        for (int p = start; p < keys.size(); ++p)
            if (criteria.matches([&](int f) { return readValue(rows[keys.intAt(p)], f); }))
                return goTo(p);
        return goTo(count());
    }
    // Which keys match is for the database to say; the order is the record set's own.
    const QString q = qualifier();
    // The filter is not part of this query. Rows it hides may come back as matches, but they are
    // not in keys and so are never landed on.
    QVariantList values = params;
    QStringList conditions;
    if (!select.where.isEmpty())
        conditions << u'(' + select.where + u')';
    conditions << criteria.toSql(backend(), [&](int i) { return q + u'.' + colSql(i); }, values);
    QString textSql = QStringLiteral("SELECT %1.%2 FROM %3").arg(q, table.rowidKey ? QStringLiteral("rowid") : keyExpr, select.tableText);
    if (!select.alias.isEmpty())
        textSql += u' ' + select.alias;
    textSql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QueryPtr r = conn->run(textSql, values);
    QSet<qint64> wholeKeys;
    QSet<QString> textKeys;
    while (r->next()) {
        if (keys.wholeNumbers())
            wholeKeys.insert(r->value(0).toLongLong());
        else
            textKeys.insert(r->value(0).toString());
    }
    conn->endRead(*r, textSql, values);
    // The set of matching keys has no order; walking keys from the start finds the one that comes
    // first in this record set.
    for (int p = start; p < keys.size(); ++p) {
        const bool hit = keys.wholeNumbers() ? wholeKeys.contains(keys.intAt(p)) : textKeys.contains(keys.at(p).toString());
        if (hit)
            return goTo(p);
    }
    goTo(count());
}

// In a Keyset the bookmark is the row's key; otherwise it is the row's index in rows, which stays
// the same when a filter hides other rows.
QVariant RecordsetImpl::bookmark() const
{
    if (mode == Mode::Forward)
        fail(ErrorKind::NotAllowed);
    if (edit == EditMode::Add)
        fail(ErrorKind::NoCurrentRecord);
    // A row deleted by another user keeps its key: going back to it finds it gone.
    if (!vanished())
        requireCurrent();
    if (pos >= keys.size())
        fail(ErrorKind::NotAllowed);   // a row not yet written has no key
    if (mode != Mode::Keyset)
        return QVariant(int(keys.intAt(pos)));
    const FieldKind k = table.keyColumn >= 0 ? table.columns[table.keyColumn].kind : FieldKind::Unknown;
    // Integer key fields give an int, the type their values have when read; a rowid comes out as
    // qlonglong below.
    if (k == FieldKind::Int32 || k == FieldKind::Int16)
        return QVariant(int(keys.intAt(pos)));
    return keys.at(pos);
}

// Goes to the row of a bookmark. An open edit is saved first. A bookmark that is not readable, not
// in view or whose row is gone throws BadBookmark before the position changes.
void RecordsetImpl::setBookmark(const QVariant& bookmark)
{
    ensureOpen();
    if (mode == Mode::Forward)
        fail(ErrorKind::NotAllowed);
    commitEdit();
    bool ok = true;
    if (keys.wholeNumbers())
        bookmark.toLongLong(&ok);
    if (!ok || !bookmark.isValid())
        fail(ErrorKind::BadBookmark);
    const QVariant key = mode == Mode::Keyset ? normalizeKey(bookmark) : QVariant(bookmark.toLongLong());
    const int p = keys.indexOf(key);
    if (p < 0)
        fail(ErrorKind::BadBookmark);
    // A row with a pending change is shown from the batch, so it is not read again.
    if (mode == Mode::Keyset && !batchIndex.contains(idOf(key))) {
        // The row must still be there: read it afresh.
        cache.remove(idOf(key));
        fetchKeys({key});
        if (!cache.contains(idOf(key)))
            fail(ErrorKind::BadBookmark);
    }
    goTo(p);
}

// ---------------------------------------------------------------------------------------
// Field

QString Field::name() const
{
    // Checked at each call, since the record set may have been closed or opened with fewer columns
    // since this Field was made.
    d->checkIndex(i);
    return d->cols[i].name;
}

FieldKind Field::kind() const
{
    d->checkIndex(i);
    return d->cols[i].kind;
}

int Field::definedSize() const
{
    d->checkIndex(i);
    return definedSizeOf(d->cols[i]);
}

QVariant Field::value() const { return d->value(i); }
QVariant Field::originalValue() const { return d->original(i); }
void Field::setValue(const QVariant& value) { d->setValue(i, value); }

// ---------------------------------------------------------------------------------------
// Recordset

Recordset::Recordset() : d(std::make_unique<RecordsetImpl>()) {}
Recordset::~Recordset() = default;
// A move hands over the RecordsetImpl itself, so Fields made earlier, which point to it, go on
// working.
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

void Recordset::open(const QString& sql, Connection& connection, LockType lock, const QVariantList& params)
{
    d->open(sql, connection.d.get(), lock, params);
}

void Recordset::openForwardOnly(const QString& sql, Connection& connection, const QVariantList& params)
{
    d->openForward(sql, connection.d.get(), params);
}

void Recordset::close() { d->close(false); }
bool Recordset::isOpen() const { return d->isOpen; }
void Recordset::requery() { d->requery(); }
LockType Recordset::lockType() const { return d->lock; }
void Recordset::setUpdateCriteria(UpdateCriteria criteria) { d->criteria = criteria; }
// A row being added is the current row, after the last: it counts in RecordCount and has
// its position, and the record set is neither before its first row nor after its last.
bool Recordset::bof() const { return d->edit != EditMode::Add && d->bof(); }
bool Recordset::eof() const { return d->edit != EditMode::Add && d->eof(); }

// A forward-only cursor does not know how many rows are to come and reports -1.
int Recordset::recordCount() const
{
    d->ensureOpen();
    if (d->forwardOnly())
        return -1;
    return d->count() + (d->edit == EditMode::Add ? 1 : 0);
}

// Counted from 1, so the first row gives 1. A row being added stands one past the count, and -1
// means there is no current row.
int Recordset::absolutePosition() const
{
    d->ensureOpen();
    if (d->edit == EditMode::Add)
        return d->count() + 1;
    // A row deleted by another user since the keys were read keeps its place.
    if ((!d->hasCur && !d->vanished()) || d->curDeleted || d->pos < 0 || d->pos >= d->count())
        return -1;
    return d->pos + 1;
}

void Recordset::setAbsolutePosition(int position)
{
    d->ensureOpen();
    if (d->forwardOnly())
        fail(ErrorKind::NotAllowed);
    // Positions run from 1 to the number of rows. This is checked before the open edit is saved,
    // so a bad position leaves the edit untouched.
    if (position < 1 || position > d->count())
        fail(ErrorKind::BadArguments);
    d->commitEdit();
    d->goTo(position - 1);
}

QVariant Recordset::bookmark() const { return d->bookmark(); }
void Recordset::setBookmark(const QVariant& bookmark) { d->setBookmark(bookmark); }

// Allowed on a forward-only cursor too, where it runs the statement again if the first row has
// been left.
void Recordset::moveFirst()
{
    d->commitEdit();
    d->goTo(0);
}

void Recordset::moveLast()
{
    if (d->forwardOnly())
        fail(ErrorKind::NotAllowed);
    // Saved first, because a row being added is part of count() only after that. On an empty
    // record set the target is -1.
    d->commitEdit();
    d->goTo(d->count() - 1);
}

void Recordset::moveNext()
{
    d->commitEdit();
    // After a delete the eof test is skipped: the cursor stands in a gap, and the step out of it
    // is always allowed.
    if (!d->curDeleted && d->eof())
        fail(ErrorKind::NoCurrentRecord);
    d->goTo(d->curDeleted ? d->pos : d->pos + 1);
}

void Recordset::movePrevious()
{
    if (d->forwardOnly())
        fail(ErrorKind::NotAllowed);
    d->commitEdit();
    if (!d->curDeleted && d->bof())
        fail(ErrorKind::NoCurrentRecord);
    d->goTo(d->pos - 1);
}

// Moves by a number of rows in either direction. Zero means the current row is read afresh.
void Recordset::move(int rows)
{
    d->commitEdit();
    if (rows == 0)
        return d->refreshCurrent();
    if (!d->curDeleted && ((rows > 0 && d->eof()) || (rows < 0 && d->bof())))
        fail(ErrorKind::NoCurrentRecord);
    // In the gap left by a delete, pos already names the next row, so a forward move counts from
    // one before it. With the gap at 2, move(1) lands on 2 and move(-1) on 1.
    const int base = d->curDeleted && rows > 0 ? d->pos - 1 : d->pos;
    d->goTo(base + rows);
}

void Recordset::addNew() { d->addNew(); }
void Recordset::update() { d->update(); }
void Recordset::cancelUpdate() { d->cancelUpdate(); }
void Recordset::undoLastWrite() { d->undoLastWrite(); }
void Recordset::deleteCurrent() { d->deleteCurrent(); }
void Recordset::updateBatch() { d->updateBatch(); }
void Recordset::cancelBatch() { d->cancelBatch(); }

EditMode Recordset::editMode() const
{
    d->ensureOpen();
    // Delete is reported while the cursor still stands on a row deleted in the pending batch; a
    // direct delete reports no edit.
    if (d->curDeleted && d->lock == LockType::BatchOptimistic)
        return EditMode::Delete;
    return d->edit;
}

// The Field gets a plain pointer to this record set's data and a column number, so it must not
// outlive the Recordset. An unknown name throws here and not at the first use of the Field.
Field Recordset::fields(const QString& name) const { return Field(d.get(), d->indexOf(name)); }
Field Recordset::fields(const char* name) const { return Field(d.get(), d->indexOf(name)); }

Field Recordset::fields(int index) const
{
    d->checkIndex(index);
    return Field(d.get(), index);
}

void Recordset::appendValues(QVariantList& out) const
{
    d->appendValues(out);
}

void Recordset::appendRest(QVariantList& out, TextBlocks* letters)
{
    d->appendRest(out, letters);
}

int Recordset::fieldCount() const
{
    d->ensureOpen();
    return d->cols.size();
}

void Recordset::setFilter(const QString& criteria) { d->setFilter(criteria); }

QString Recordset::filter() const
{
    d->ensureOpen();
    return d->filterText;
}

void Recordset::find(const QString& criteria) { d->find(criteria); }

} // namespace adodb
