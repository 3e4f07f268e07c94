#pragma once
// A record set: the rows of a SELECT over a connection, one current, written back.
//
// A plain single-table SELECT ("SELECT * | columns FROM table [WHERE ...] [ORDER BY ...]")
// over a table with a key is served as a keyset: opening reads only the keys, in order, and
// a row is read when it becomes current (with a few neighbours), so opening and moving cost
// the same at a million rows as at ten. Such a record set can be updated. A single table
// without any key is read whole and updated by its values. Any other SELECT (joins,
// grouping, expressions) is a read-only snapshot.
//
// Updates and deletes are optimistic: the statement names the row's key and the value of
// every field as it was read, so a row another user changed or deleted since is refused
// ("Row cannot be located for updating...") and never overwritten. With BatchOptimistic
// locking, Update and Delete only hold the changes and UpdateBatch writes them all in one
// transaction, all or none.

#include "connection.h"
#include "values.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace adodb {

class RecordsetImpl;

// The letters of text values read in bulk, kept in large blocks that never move: each text
// value read into it refers to its letters there rather than holding a copy of its own, so
// that many rows read at once cost no allocation per value. Such values (and the texts
// taken from them) must not outlive the blocks.
class TextBlocks {
public:
    TextBlocks() = default;
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;
    // The text of `bytes` bytes of UTF-8.
    QString add(const char* utf8, qsizetype bytes);

private:
    static constexpr qsizetype BlockSize = 1 << 15;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    qsizetype m_used = 0, m_size = 0;   // of the last block
};

enum class LockType { ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };
enum class EditMode { None = 0, InProgress = 1, Add = 2, Delete = 4 };
// Which values an optimistic update checks against the row as it is stored now. By default
// it checks the key and the columns being changed, so a
// change another user made to the same columns since the row was read is refused, while
// a stamp written on another connection (the last-change stamp) is not taken for one.
// AllCols also refuses a change to any other column. A delete checks the key only (with
// AllCols every value as read too), and a row that is gone is refused under every criteria.
enum class UpdateCriteria { Key = 0, AllCols = 1, UpdCols = 2 };

// A field of the current row. A handle: valid while its record set is open.
class Field {
public:
    QString name() const;
    FieldKind kind() const;
    int definedSize() const;
    // The value shown: as assigned during an edit, else as read.
    QVariant value() const;
    // The value as read from the database (NULL while adding).
    QVariant originalValue() const;
    // Converts and checks the value for the column; a value that does not fit raises
    // "Multiple-step operation generated errors..." and leaves the field unchanged.
    void setValue(const QVariant& value);

private:
    friend class Recordset;
    Field(RecordsetImpl* rs, int index) : d(rs), i(index) {}
    RecordsetImpl* d;
    int i;
};

class Recordset {
public:
    Recordset();
    ~Recordset();   // discards an unsaved edit
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    // params are bound to the "?" placeholders of the statement, in order.
    void open(const QString& sql, Connection& connection, LockType lock = LockType::Optimistic,
              const QVariantList& params = {});
    // A read-only, forward-only cursor over the rows of any statement: one row is held at a
    // time, so a result of any size takes no more memory than its widest row. Only MoveNext
    // and MoveFirst (which runs the statement again) move it; RecordCount is -1; moving
    // back, to the last row or to a position or bookmark is refused as "not allowed".
    void openForwardOnly(const QString& sql, Connection& connection, const QVariantList& params = {});
    // Refused while an edit is pending (Update or CancelUpdate it first).
    void close();
    bool isOpen() const;
    // Reads the rows again (keeping the filter) and goes to the first.
    void requery();
    LockType lockType() const;
    void setUpdateCriteria(UpdateCriteria criteria);

    // A row being added (AddNew until Update or CancelUpdate) is current after the last
    // row: it counts in RecordCount, its position is RecordCount, and BOF and EOF are false.
    bool bof() const;
    bool eof() const;
    int recordCount() const;
    // 1-based; -1 when unknown (BOF/EOF, the current row deleted). A row another user
    // deleted since the keys were read keeps its place and its bookmark, but reading or
    // writing its fields raises "Row handle referred to a deleted row...".
    int absolutePosition() const;
    void setAbsolutePosition(int position);
    // The current row's key (a row number for a record set without a key).
    QVariant bookmark() const;
    // Goes to the row of a bookmark; a row that is gone raises "Bookmark is invalid."
    void setBookmark(const QVariant& bookmark);

    // Moving saves a pending edit first; when that fails the position stays.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // Relative move; move(0) reads the current row again.
    void move(int rows);

    void addNew();
    void update();
    void cancelUpdate();
    // The last update of the current row was undone with its transaction, and the row cannot
    // be read again just now: the row is taken again as it was before that update (and read
    // anew at the next look at it); a row added leaves the record set, which stands where it
    // stood before the add. Nothing when the current row is another.
    void undoLastWrite();
    void deleteCurrent();
    void updateBatch();
    void cancelBatch();
    EditMode editMode() const;

    Field fields(const QString& name) const;
    // The same for a name written as narrow text ("Company"), found without making a
    // QString of it each time.
    Field fields(const char* name) const;
    Field fields(int index) const;
    int fieldCount() const;
    // The current row's values in the order of its fields, as fields(i).value() gives
    // them, added to `out`: a whole row read without a field at a time.
    void appendValues(QVariantList& out) const;
    // The rows from the current one to the last, read at once: the values of each, as
    // appendValues gives them, added to `out` one row after another; the record set is then
    // at EOF. On the data file each value is converted once, straight from the database,
    // and text values keep their letters in `letters` when it is given.
    void appendRest(QVariantList& out, TextBlocks* letters = nullptr);

    // Criteria as criteria.h reads them ("CompanyId = 5", "Company LIKE 'A*'"); "" clears.
    void setFilter(const QString& criteria);
    QString filter() const;
    // Goes to the first row from the current one on that matches; EOF when none does.
    void find(const QString& criteria);

private:
    std::unique_ptr<RecordsetImpl> d;
};

} // namespace adodb
