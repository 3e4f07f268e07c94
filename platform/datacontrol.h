#pragma once
// The data control and the boxes bound to it.
//
// A data control is given a connection string and a record source (SQL); Refresh opens
// a connection of its own and reads the record source into a record set. That record set
// holds the keys of its rows in order and reads a row when it becomes current, so a list
// of 100,000 rows opens and moves as fast as one of ten; a bookmark is the row's key, so
// it finds the same row again after a re-query.
//
// Line edits, memo boxes, check boxes and combos are bound to fields by name. When the
// current row changes they show its values (in each box's display format, see
// boundcontrols.h); when a box's text changes, by the user or by code, the value is
// written into the current row's field. The first change of a stored row raises
// WillChangeRecord with adRsnFirstChange before it is written. A line box (and a combo's
// line) bound to a text column takes at most the column's declared width, so typing and
// pasting stop there. A value the field refuses (text in a date field) is held in the box
// as typed, and the next Update, or move that must commit the row, fails with "Operation
// was canceled." and puts the field's value back in that box.
//
// Everything the program does to the rows goes through Recordset(), so that the boxes
// follow and the notifications are raised: moves raise MoveComplete; saving, adding,
// deleting and undoing raise WillChangeRecord, whose handler can cancel (the operation
// then fails with "Operation was canceled."). Failures of calls on the record set are
// raised to the caller, as adodb raises them. The Error notification reports failures
// that no caller receives (a write from a box that the record set refuses) and the
// failures of Refresh; unless its handler sets fCancelDisplay, the control shows the
// description itself.
//
// A pending edit is written (by Update, or by a move, an AddNew or a Requery that must
// commit it first) in one transaction on the control's connection, together with what the
// window's own write (setBeforeWrite: a last-change stamp) puts into it: whole or not at
// all. A write that fails in any way, at its commit too, leaves the data as it was and the
// edit pending, its values in the boxes, for the next save. A write whose commit's answer
// was lost with the server gone may have been stored all the same: the next write first
// takes back what it stored (adodb::SentSave), so that the row is stored once, as the boxes
// hold it then, and is no conflict with itself.

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/vberror.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QWidget;

namespace vb {

class DataControl;

// The reason given with a change of a row or a move.
enum EventReason : int {
    adRsnAddNew = 1,
    adRsnDelete = 2,
    adRsnUpdate = 3,
    adRsnUndoUpdate = 4,
    adRsnUndoAddNew = 5,
    adRsnRequery = 7,
    adRsnMove = 10,
    adRsnFirstChange = 11,
    adRsnMoveFirst = 12,
    adRsnMoveNext = 13,
    adRsnMovePrevious = 14,
    adRsnMoveLast = 15,
};

// A field of the data control's current row; a handle, valid until the next Refresh.
class DataField {
public:
    QString name() const { return m_field.name(); }
    adodb::FieldKind kind() const { return m_field.kind(); }
    int definedSize() const { return m_field.definedSize(); }
    QVariant value() const { return m_field.value(); }
    QVariant originalValue() const { return m_field.originalValue(); }
    // Written as a box writes it: the first change of a stored row is announced, and the
    // boxes bound to the field show the new value.
    void setValue(const QVariant& value);

private:
    friend class DataRecordset;
    DataField(DataControl* control, const adodb::Field& field) : m_control(control), m_field(field) {}
    DataControl* m_control;
    adodb::Field m_field;
};

// The data control's record set: the adodb record set's members, with the control's
// boxes and notifications following each of them.
class DataRecordset {
public:
    bool isOpen() const;
    bool bof() const;
    bool eof() const;
    int recordCount() const;
    int absolutePosition() const;        // 1-based; -1 when undetermined
    void setAbsolutePosition(int position);
    QVariant bookmark() const;           // the current row's key
    void setBookmark(const QVariant& bookmark);   // a row gone raises "Bookmark is invalid."

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(int rows);                 // move(0) commits and reads the current row again
    void requery();

    void addNew();
    void update();
    void cancelUpdate();
    void deleteCurrent();
    // InProgress also while a box holds a value its field refused.
    adodb::EditMode editMode() const;

    DataField fields(const QString& name) const;
    DataField fields(int index) const;
    int fieldCount() const;

    void setFilter(const QString& criteria);
    QString filter() const;
    void find(const QString& criteria);

private:
    friend class DataControl;
    explicit DataRecordset(DataControl* control) : m_control(control) {}
    DataControl* m_control;
};

class DataControl : public QObject {
    Q_OBJECT
public:
    // The error a record source that cannot be run is reported with.
    static constexpr long QueryFailed = 3591;

    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;

    QString ConnectionString() const { return m_connectionString; }
    void setConnectionString(const QString& connectionString) { m_connectionString = connectionString; }
    QString RecordSource() const { return m_recordSource; }
    void setRecordSource(const QString& sql) { m_recordSource = sql; }

    // How the control opens its connection. By default the connection string is opened
    // unchanged; a server's password is never part of the string, so the program hands in
    // the opener that supplies it.
    using Opener = std::function<void(adodb::Connection&, const QString& connectionString)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // What the window writes with each pending edit of a row, in the same transaction on the
    // control's connection, before the row itself: a failure raised there fails the write.
    using BeforeWrite = std::function<void(adodb::Connection&, DataRecordset&)>;
    void setBeforeWrite(BeforeWrite beforeWrite) { m_beforeWrite = std::move(beforeWrite); }

    // Reads the record source again into a new record set, positioned on its first row;
    // pending edits of the current row are dropped. The connection is opened again only
    // when the connection string changed. A failure is reported through Error (a record
    // source the back end cannot run as QueryFailed) and then raised to the caller.
    void Refresh();
    // True for a failure Refresh raised after its Error event had reported it. A failure of
    // the data has been told then (by the control, or by an Error handler that tells it in
    // TellDataFault's words), and TellDataFault tells it no second time.
    static bool WasReported(const VbError& error);

    DataRecordset& Recordset() { return m_recordset; }
    // The connection the record set reads and writes through:
    // statements run on it take part in the transactions begun on it, with the record
    // set's own writes. Open after the first Refresh.
    adodb::Connection& ActiveConnection() { return m_connection; }

    // Binds a QLineEdit, QTextEdit (memo), QCheckBox or QComboBox (a list the program
    // fills) to a field; a box bound again takes the new field. A non-empty display format
    // is set as the box's "displayFormat" property.
    void bind(QWidget* box, const QString& dataField, const QString& displayFormat = QString());
    // A data combo: its list is the listField column of the rowSource's rows, rebuilt
    // each time the row source is refreshed; its text is bound to dataField.
    void bind(QComboBox* box, const QString& dataField, DataControl* rowSource, const QString& listField);
    void unbind(QWidget* box);
    // The field a box is bound to ("" when it is not bound to this control).
    QString boundField(const QWidget* box) const;

signals:
    void MoveComplete(int adReason);
    void WillChangeRecord(int adReason, bool* cancel);
    void Error(long number, const QString& description, bool* fCancelDisplay);

private:
    friend class DataField;
    friend class DataRecordset;
    struct Binding;

    Binding* findBinding(const QObject* box) const;
    Binding& addBinding(QWidget* box, const QString& dataField);
    void showRow();
    void showBox(Binding& b);
    void boxEdited(Binding& b);
    void fillList(Binding& b);
    QStringList listValues(const QString& field);

    bool hasCurrentRow() const;
    bool isFirstChange() const;
    void willChange(int reason);
    void commitEdit();
    void restoreEdit(adodb::EditMode mode, const std::vector<std::pair<int, QVariant>>& typed);
    void dropRefused();
    template <class Op> void moveBy(int reason, Op op);
    void writeField(adodb::Field field, const QVariant& value);
    void reportError(const vb::VbError& error);

    QString m_connectionString;
    QString m_recordSource;
    Opener m_opener;
    BeforeWrite m_beforeWrite;
    QString m_openedWith;     // the connection string m_connection was opened with
    adodb::Connection m_connection;
    // What a write whose commit's answer was lost sent: the next write takes it back first.
    adodb::SentSave m_sent;
    adodb::Recordset m_rs;
    DataRecordset m_recordset{this};
    std::vector<std::unique_ptr<Binding>> m_bindings;
    std::vector<Binding*> m_refused;   // boxes holding a value their field refused
    int m_showing = 0;                 // boxes are being filled from the row
};

} // namespace vb
