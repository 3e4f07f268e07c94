#pragma once
// Inside the data layer: the state of an open record set.

#include "connection_p.h"
#include "criteria.h"
#include "recordset.h"
#include "sqltext.h"

#include <QBitArray>
#include <QHash>
#include <functional>
#include <optional>
#include <vector>

namespace adodb {

// The keys of the visible rows, in order: whole numbers kept flat (a million keys are
// 8 MB), text keys as QVariant.
class KeyList {
public:
    void reset(bool wholeNumbers);
    bool wholeNumbers() const { return m_whole; }
    int size() const { return m_whole ? int(m_ints.size()) : int(m_vars.size()); }
    QVariant at(int i) const;
    qint64 intAt(int i) const { return m_ints[i]; }
    void append(const QVariant& key);
    void appendInt(qint64 key) { m_ints.push_back(key); }
    // The whole-number keys themselves, for a read that appends them in bulk.
    std::vector<qint64>& ints() { return m_ints; }
    void insert(int i, const QVariant& key);
    void erase(int i);
    void set(int i, const QVariant& key);
    int indexOf(const QVariant& key) const;
    void reserve(int n);

private:
    bool m_whole = true;
    std::vector<qint64> m_ints;
    std::vector<QVariant> m_vars;
};

struct Row {
    QVariantList raw;     // as stored, in field order
    QBitArray unknown;    // fields not read back after an insert
    bool isStale() const { return unknown.count(true) > 0; }
};

// A change held for UpdateBatch.
struct Pending {
    enum State { Modified, Added, Deleted, Dropped } state = Modified;
    QVariant key;          // keyset key, or row number without a key
    int deletedAt = -1;    // visible position when deleted
    Row orig;
    QVariantList values;
    QBitArray changed;
};

class RecordsetImpl {
public:
    enum class Mode { Keyset, Static, Snapshot, Forward };

    ~RecordsetImpl();

    void open(const QString& sql, ConnectionImpl* connection, LockType lock, const QVariantList& params);
    void openForward(const QString& sql, ConnectionImpl* connection, const QVariantList& params);
    bool forwardOnly() const { return mode == Mode::Forward; }
    void close(bool discard);
    void connectionClosing();
    void forgetStatements()
    {
        insertStatements.clear();
        lastInsertSet.clear();
    }
    void ensureOpen() const;
    void checkIndex(int i) const;
    int indexOf(const QString& name) const;
    int indexOf(const char* name) const;
    int placeOf(const QString& name) const;

    // A forward-only cursor counts the rows it has reached.
    int count() const
    {
        if (mode == Mode::Forward)
            return hasCur ? pos + 1 : pos;
        return keys.size() + int(batchAdded.size());
    }
    bool bof() const;
    bool eof() const;
    bool updatable() const { return mode != Mode::Snapshot && lock != LockType::ReadOnly; }
    void commitEdit();
    void goTo(int target);
    void loadCurrent();
    void requireCurrent() const;
    // A current row whose values can be read: one deleted by another user since the keys
    // were read still has its place, but reading it raises "Row handle referred to a
    // deleted row...".
    void requireRow() const;
    bool vanished() const { return edit != EditMode::Add && !hasCur && !curDeleted && pos >= 0 && pos < count(); }

    QVariant value(int i);
    QVariant storedValue(const QVariant& raw, int i) const;
    void appendValues(QVariantList& out);
    void appendRest(QVariantList& out, TextBlocks* letters);
    QVariant original(int i);
    void setValue(int i, const QVariant& v);

    void addNew();
    void update();
    void cancelUpdate();
    void undoLastWrite();
    void deleteCurrent();
    void updateBatch();
    void cancelBatch();
    void refreshCurrent();
    void requery();
    void setFilter(const QString& text);
    void find(const QString& text);
    QVariant bookmark() const;
    void setBookmark(const QVariant& bookmark);

    ConnectionImpl* conn = nullptr;
    bool isOpen = false;
    Mode mode = Mode::Snapshot;
    LockType lock = LockType::Optimistic;
    UpdateCriteria criteria = UpdateCriteria::UpdCols;
    QString sql;
    QVariantList params;           // bound form
    QVector<ColumnInfo> cols;
    std::vector<bool> wholeNumber; // read-only columns whose decimals are whole numbers

    TableInfo table;
    sqltext::SimpleSelect select;
    int keyField = -1;             // the key among the fields, or -1
    QString keyExpr;               // the key in statements on the table
    QString fetchSql;

    KeyList keys;
    QHash<QString, Row> cache;     // keyset rows read, by key
    std::vector<Row> rows;         // every row, without a keyset
    QueryPtr stream;               // the forward-only cursor's statement on a server
    ::sqlite3_stmt* fileStream = nullptr;   // ... on the data file, while it has rows
    std::vector<bool> rowGone;
    int pos = -1;
    int lastFetch = -1;
    bool curDeleted = false;
    bool hasCur = false;
    Row cur;
    // The current row as it was before its last update, and where it stands.
    struct LastWrite {
        int pos = -1;
        QVariant key;
        Row before;
        bool added = false;   // a row added, from the position addedFrom
        int addedFrom = -1;
    };
    std::optional<LastWrite> lastWrite;
    QVariantList curVals;
    QBitArray changed;
    QVariantList nullRow;          // a row of NULLs, for the row being added
    EditMode edit = EditMode::None;
    int posBeforeAdd = -1;

    std::vector<Pending> batch;
    QHash<QString, int> batchIndex;
    std::vector<int> batchAdded;

    QString filterText;
    std::optional<Criteria> filterCriteria;
    QHash<QBitArray, QString> insertStatements;
    QBitArray lastInsertSet;       // the column set of the last insert, and its statement
    QString lastInsertSql;
    mutable QHash<QString, int> fieldPlaces;   // field names looked up, and where they were
    // Names written into the program (literals), by where their letters are kept: a report
    // asks for the same few in every row, found here without hashing or comparing them.
    // The columns' identity: a new one whenever they change, but the same for every cursor
    // over the same statement while its columns stay the same.
    quint64 columnsId = 0;

private:
    Backend backend() const { return conn->info.backend; }
    QString colSql(int i) const { return conn->dialect.quoteIdent(cols[i].name); }
    QString qualifier() const { return select.alias.isEmpty() ? select.tableText : select.alias; }
    QString idOf(const QVariant& key) const;
    QVariant normalizeKey(const QVariant& key) const;
    QVariant currentKey() const;
    bool changedAt(int i) const { return i < changed.size() && changed.testBit(i); }
    void ensureBuffers();
    void clearEdit();
    QVariant readValue(const Row& row, int i) const;

    void openKeyset(const TableInfo& t, const sqltext::SimpleSelect& s);
    void openRows(bool fromTable);
    void describeSnapshot(const QSqlQuery& q);
    // The columns of a statement's result by their names, each given its kind by `kindOf`;
    // an aggregate's kind follows the column it reads.
    void describeColumns(const QStringList& names, const std::function<void(int, ColumnInfo&)>& kindOf);
    void readKeys();
    void readRows();
    // The forward-only cursor: the statement run (again) and its first row read; the next row.
    void startStream();
    void readStreamRow();
    // Steps the data file's cursor on: false at its end; at the end, and on a failure (which
    // is raised), the cursor is let go and there is no current row.
    bool stepFileStream();
    void endFileStream() noexcept;
    void describeFileStream();
    void rebuildVisible();
    void fetchAround(int p);
    void fetchKeys(const QVector<QVariant>& wanted);
    void reloadStale();

    // `checked`: the columns whose stored value must still be the original one; all of
    // them when null. A row without a key is always found by all of its values.
    QString whereOriginal(const Row& orig, const QVariant& key, QVariantList& values,
                          const QBitArray* checked = nullptr) const;
    QString limitOne(const QString& statement, const char* verb) const;
    std::pair<QVariant, Row> insertRow(const QVariantList& vals, const QBitArray& assigned);
    Row writeUpdate(const Row& orig, const QVariantList& vals, const QBitArray& assigned, const QVariant& key);
    // The row holds what an update wrote (its key and the columns it set).
    bool holdsWritten(const Row& written, const QVariant& key, const QBitArray& assigned);
    void writeDelete(const Row& orig, const QVariant& key);
    void appendInserted(const QVariant& key, const Row& row);
    void replaceKey(int position, const QVariant& oldKey, const QVariant& newKey, const Row& row);
    void stash();
    void markDeleted();
};

} // namespace adodb
