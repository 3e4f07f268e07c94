#include "datacontrol.h"
#include "sentsave.h"

#include "platform/adodb/errors.h"
#include "platform/boundcontrols.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/textshaping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <optional>
#include <utility>

namespace vb {

namespace {

// A failure of Refresh that its Error event has reported already.
class ReportedFailure : public adodb::AdoError {
public:
    explicit ReportedFailure(const adodb::AdoError& e) : adodb::AdoError(e) {}
};

} // namespace

bool DataControl::WasReported(const VbError& error)
{
    return dynamic_cast<const ReportedFailure*>(&error) != nullptr;
}

using adodb::EditMode;

namespace {

// A memo box's lines are stored ended by CR LF, as the rest of the data (notes brought over
// from earlier versions) has them, and shown ended by LF, as the box keeps them; a lone CR
// stored by another program is shown as a line break too.
QString storedLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString shownLines(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

struct DataControl::Binding {
    enum Kind { Line, Memo, Check, Combo };

    QWidget* box = nullptr;
    Kind kind = Line;
    QString field;
    QPointer<DataControl> rowSource;   // a data combo's list
    QString listField;
    std::vector<QMetaObject::Connection> connections;
    struct ShownDate {
        QVariant value;
        QString format;
        QLocale locale;
        QString text;
    };
    std::optional<ShownDate> lastDate;

    // What the box holds, as it is written into a field of that kind; nothing when the
    // text cannot be that kind's value (a date that is no date).
    std::optional<QVariant> value(adodb::FieldKind fieldKind) const
    {
        QString text;
        switch (kind) {
        case Check: {
            const auto state = static_cast<QCheckBox*>(box)->checkState();
            return state == Qt::PartiallyChecked ? QVariant() : QVariant(state == Qt::Checked ? -1 : 0);
        }
        case Line: text = static_cast<QLineEdit*>(box)->text(); break;
        case Memo: text = storedLines(static_cast<QTextEdit*>(box)->toPlainText()); break;
        case Combo: text = static_cast<QComboBox*>(box)->currentText(); break;
        }
        if (text.isEmpty())
            return QVariant();
        if (fieldKind == adodb::FieldKind::Date)
            return ParseUserDate(text, DisplayFormat(box));
        return QVariant(text);
    }

    // A box takes no more characters than its text column holds, so typing and pasting
    // stop there; a value stored longer than that (a data file does not enforce widths)
    // is still shown whole, and can only be shortened.
    // `text` is the value as the box shows it.
    void limit(int width, const QString& text) const
    {
        QLineEdit* line = kind == Line ? static_cast<QLineEdit*>(box)
                          : kind == Combo ? static_cast<QComboBox*>(box)->lineEdit()
                                          : nullptr;
        if (!line)
            return;
        constexpr int unlimited = 32767;   // a line box's own limit
        const int stored = int(text.size());
        const int most = width > 0 ? std::min(unlimited, std::max(width, stored)) : unlimited;
        // Setting the limit lays the box's text out again, even the same limit.
        if (line->maxLength() != most)
            line->setMaxLength(most);
    }

    // A date as the box's format and the locale show it. The box mostly shows the same date
    // from row to row (a stamp), and writing a date out costs more than the rest of showing a
    // row's value: the last one shown is kept with its text.
    QString dateText(const QVariant& v)
    {
        const QString format = DisplayFormat(box);
        const QLocale locale;
        if (!lastDate || lastDate->value != v || lastDate->value.typeId() != v.typeId()
            || (v.typeId() == QMetaType::QDateTime
                && lastDate->value.toDateTime().timeSpec() != v.toDateTime().timeSpec())
            || lastDate->format != format || lastDate->locale != locale)
            lastDate = ShownDate{v, format, locale, FormatFieldValue(v, format)};
        return lastDate->text;
    }

    void show(const QVariant& v, const QString& text) const
    {
        // A box that already shows the text, untouched, is left alone: laying the text out
        // again is most of the cost of showing a row.
        switch (kind) {
        case Line: {
            auto* line = static_cast<QLineEdit*>(box);
            if (line->isModified() || line->text() != text)
                line->setText(text);
            break;
        }
        case Memo: {
            auto* memo = static_cast<QTextEdit*>(box);
            const QString shown = shownLines(text);
            if (memo->document()->isModified() || memo->toPlainText() != shown)
                memo->setPlainText(shown);
            break;
        }
        case Check:
            // A Null column shows unticked.
            static_cast<QCheckBox*>(box)->setCheckState(!v.isNull() && v.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked);
            break;
        case Combo: {
            auto* c = static_cast<QComboBox*>(box);
            if (c->currentText() == text && (!text.isEmpty() || c->currentIndex() == -1)
                && !(c->lineEdit() && c->lineEdit()->isModified()))
                break;
            c->setCurrentIndex(text.isEmpty() ? -1 : c->findText(text, Qt::MatchFixedString));
            if (c->isEditable())
                c->setEditText(text);
            break;
        }
        }
    }
};

namespace {

// Counts the filling of boxes from the row, so their change signals write nothing.
struct Showing {
    explicit Showing(int& n) : count(n) { ++count; }
    ~Showing() { --count; }
    int& count;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The control

DataControl::DataControl(QObject* parent) : QObject(parent) {}

DataControl::~DataControl()
{
    for (auto& b : m_bindings)
        for (const auto& c : b->connections)
            disconnect(c);
}

void DataControl::Refresh()
{
    m_refused.clear();
    bool opening = false;
    // The rows are read again before the record set shown is let go: one that cannot be read
    // because another desktop's long save holds the data (or its disk is full) leaves the
    // record set shown as it was, its pending edit with it, for the next save or move.
    std::optional<adodb::Connection> connection;
    adodb::Recordset fresh;
    const auto takeConnection = [&] {
        if (!connection)
            return;
        m_connection = std::move(*connection);
        m_openedWith = m_connection.isOpen() ? m_connectionString : QString();
    };
    const auto letGo = [&] {
        if (m_rs.isOpen()) {
            if (m_rs.editMode() != EditMode::None)
                m_rs.cancelUpdate();
            m_rs.close();
        }
        m_rs = adodb::Recordset();
    };
    try {
        if (!m_connection.isOpen() || m_openedWith != m_connectionString) {
            connection.emplace();
            if (m_opener)
                m_opener(*connection, m_connectionString);
            else
                connection->open(m_connectionString);
        }
        opening = true;
        fresh.open(m_recordSource, connection ? *connection : m_connection, adodb::LockType::Optimistic);
    } catch (const adodb::AdoError& e) {
        if (!IsDataFault(e)) {
            letGo();
            takeConnection();
        }
        // The back end's own refusal of the statement, or a column it names that its table
        // does not have: a record source it cannot run.
        const bool cannotRun = e.kind() == adodb::ErrorKind::Other || e.kind() == adodb::ErrorKind::ColumnMissing;
        const adodb::AdoError reported = opening && cannotRun
                                             ? adodb::AdoError(QueryFailed, e.description(), e.kind())
                                             : e;
        showRow();
        reportError(reported);
        throw ReportedFailure(reported);
    }
    letGo();
    m_rs = std::move(fresh);
    takeConnection();
    showRow();
    emit MoveComplete(adRsnRequery);
}

void DataControl::reportError(const vb::VbError& error)
{
    bool cancelDisplay = false;
    emit Error(error.number(), error.description(), &cancelDisplay);
    if (!cancelDisplay && !TellDataFault(error))
        MsgBox(error.description(), vbExclamation);
}

// ---------------------------------------------------------------------------------------
// Bindings

DataControl::Binding* DataControl::findBinding(const QObject* box) const
{
    for (const auto& b : m_bindings)
        if (b->box == box)
            return b.get();
    return nullptr;
}

DataControl::Binding& DataControl::addBinding(QWidget* box, const QString& dataField)
{
    unbind(box);
    auto b = std::make_unique<Binding>();
    b->box = box;
    b->field = dataField;
    if (qobject_cast<QLineEdit*>(box))
        b->kind = Binding::Line;
    else if (qobject_cast<QTextEdit*>(box))
        b->kind = Binding::Memo;
    else if (qobject_cast<QCheckBox*>(box))
        b->kind = Binding::Check;
    else if (qobject_cast<QComboBox*>(box))
        b->kind = Binding::Combo;
    else
        throw vb::VbError(vb::err::InvalidProcedureCall,
                          QStringLiteral("%1 cannot be bound to a field").arg(box->metaObject()->className()));

    Binding* raw = b.get();
    const auto edited = [this, raw] { boxEdited(*raw); };
    switch (raw->kind) {
    case Binding::Line:
        raw->connections.push_back(connect(static_cast<QLineEdit*>(box), &QLineEdit::textChanged, this, edited));
        break;
    case Binding::Memo:
        raw->connections.push_back(connect(static_cast<QTextEdit*>(box), &QTextEdit::textChanged, this, edited));
        break;
    case Binding::Check:
        raw->connections.push_back(connect(static_cast<QCheckBox*>(box), &QCheckBox::stateChanged, this, edited));
        break;
    case Binding::Combo:
        raw->connections.push_back(
            connect(static_cast<QComboBox*>(box), &QComboBox::currentTextChanged, this, edited));
        break;
    }
    // The box's text is laid out without the font's shaping where it needs none.
    FollowTextShaping(*box);
    raw->connections.push_back(connect(box, &QObject::destroyed, this, [this, box] {
        // The widget is going: forget it without touching it.
        const auto it = std::find_if(m_bindings.begin(), m_bindings.end(), [&](const auto& b) { return b->box == box; });
        if (it == m_bindings.end())
            return;
        std::erase(m_refused, it->get());
        for (const auto& c : (*it)->connections)
            disconnect(c);
        m_bindings.erase(it);
    }));
    m_bindings.push_back(std::move(b));
    return *raw;
}

void DataControl::bind(QWidget* box, const QString& dataField, const QString& displayFormat)
{
    Binding& b = addBinding(box, dataField);
    if (!displayFormat.isEmpty())
        setDisplayFormat(box, displayFormat);
    showBox(b);
}

void DataControl::bind(QComboBox* box, const QString& dataField, DataControl* rowSource, const QString& listField)
{
    Binding& b = addBinding(box, dataField);
    b.rowSource = rowSource;
    b.listField = listField;
    if (rowSource) {
        b.connections.push_back(connect(rowSource, &DataControl::MoveComplete, this, [this, box](int reason) {
            if (reason != adRsnRequery)
                return;
            if (Binding* found = findBinding(box))
                fillList(*found);
        }));
    }
    fillList(b);
}

void DataControl::unbind(QWidget* box)
{
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(), [&](const auto& b) { return b->box == box; });
    if (it == m_bindings.end())
        return;
    std::erase(m_refused, it->get());
    for (const auto& c : (*it)->connections)
        disconnect(c);
    m_bindings.erase(it);
}

QString DataControl::boundField(const QWidget* box) const
{
    const Binding* b = findBinding(box);
    return b ? b->field : QString();
}

bool DataControl::hasCurrentRow() const
{
    if (!m_rs.isOpen())
        return false;
    return m_rs.editMode() == EditMode::Add || m_rs.absolutePosition() > 0;
}

void DataControl::showBox(Binding& b)
{
    Showing showing(m_showing);
    QVariant v;
    int width = 0;
    if (m_rs.isOpen()) {
        try {
            const adodb::Field f = m_rs.fields(b.field);
            if (f.kind() == adodb::FieldKind::Text)
                width = f.definedSize();
            if (hasCurrentRow())
                v = f.value();
        } catch (const adodb::AdoError&) {
            // A field the record source does not have, or a row gone: the box stays empty.
        }
    }
    // Only a date is shown by the box's display format; the format is looked up by name
    // among the box's properties, which costs more than the rest of showing most values.
    const bool dated = v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    const QString text = dated ? b.dateText(v) : FormatFieldValue(v, QString());
    b.limit(width, text);
    b.show(v, text);
}

void DataControl::showRow()
{
    for (auto& b : m_bindings)
        showBox(*b);
}

void DataControl::fillList(Binding& b)
{
    QStringList items;
    if (b.rowSource) {
        try {
            items = b.rowSource->listValues(b.listField);
        } catch (const adodb::AdoError& e) {
            b.rowSource->reportError(e);
        }
    }
    {
        Showing showing(m_showing);
        auto* c = static_cast<QComboBox*>(b.box);
        c->clear();
        c->addItems(items);
    }
    showBox(b);
}

// The rows of the record source as they stand, read apart from the control's own
// record set so that its position does not move.
QStringList DataControl::listValues(const QString& field)
{
    QStringList values;
    if (!m_rs.isOpen())
        return values;
    adodb::Recordset rs = m_connection.openRecordset(m_recordSource, adodb::LockType::ReadOnly);
    const adodb::Field f = rs.fields(field);
    for (; !rs.eof(); rs.moveNext())
        values << FormatFieldValue(f.value());
    return values;
}

void DataControl::boxEdited(Binding& b)
{
    if (m_showing || !m_rs.isOpen())
        return;
    try {
        adodb::Field field = m_rs.fields(b.field);
        // A box edited while the list has no current row has nothing to write into.
        if (!hasCurrentRow())
            return;
        const std::optional<QVariant> value = b.value(field.kind());
        if (isFirstChange()) {
            bool cancel = false;
            emit WillChangeRecord(adRsnFirstChange, &cancel);
            if (cancel) {
                showBox(b);
                reportError(adodb::makeError(adodb::ErrorKind::Canceled));
                return;
            }
        }
        if (value) {
            field.setValue(*value);
            std::erase(m_refused, &b);
            return;
        }
    } catch (const adodb::AdoError& e) {
        if (e.number() != adodb::adoerr::MultipleStep) {
            reportError(e);
            return;
        }
    }
    // The field refuses what the box holds: it stays in the box until the row is saved.
    if (std::find(m_refused.begin(), m_refused.end(), &b) == m_refused.end())
        m_refused.push_back(&b);
}

// ---------------------------------------------------------------------------------------
// Changes and moves

bool DataControl::isFirstChange() const
{
    return m_refused.empty() && m_rs.editMode() == EditMode::None && m_rs.absolutePosition() > 0;
}

void DataControl::willChange(int reason)
{
    bool cancel = false;
    emit WillChangeRecord(reason, &cancel);
    if (cancel)
        throw adodb::makeError(adodb::ErrorKind::Canceled);
}

// The entries a field refused are deleted: the field is put back as it was read and its
// box shows it; the other edits of the row stay pending.
void DataControl::dropRefused()
{
    const std::vector<Binding*> refused = std::exchange(m_refused, {});
    for (Binding* b : refused) {
        try {
            adodb::Field f = m_rs.fields(b->field);
            const QVariant original = f.originalValue();
            if (f.value() != original)
                f.setValue(original);
        } catch (const adodb::AdoError&) {
            // Nothing was written into it that could be taken back.
        }
        showBox(*b);
    }
}

// The pending edit of the current row is written. A value a field refused cancels the write
// (and is dropped from its box); otherwise the update is announced, and the window's own
// write and the row's go in one transaction, so that a failure of either, or of the commit,
// leaves the data as it was and the edit pending.
void DataControl::commitEdit()
{
    if (!m_refused.empty()) {
        dropRefused();
        throw adodb::makeError(adodb::ErrorKind::Canceled);
    }
    if (!m_rs.isOpen() || m_rs.editMode() == EditMode::None)
        return;
    willChange(adRsnUpdate);
    const EditMode mode = m_rs.editMode();
    // What the user typed, to be put back should the row's write go through and the
    // transaction still fail.
    std::vector<std::pair<int, QVariant>> typed;
    for (int i = 0; i < m_rs.fieldCount(); ++i) {
        const adodb::Field f = m_rs.fields(i);
        if (f.value() != f.originalValue())
            typed.emplace_back(i, f.value());
    }
    try {
        vb::SaveOnce(m_sent, [&] {
            adodb::Transaction transaction(m_connection);
            if (m_beforeWrite)
                m_beforeWrite(m_connection, m_recordset);
            m_rs.update();
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError&) {
        restoreEdit(mode, typed);
        throw;
    }
}

// After a rolled-back transaction in which the row's own write had gone through, the record
// set takes the row for stored: it is read again as the data holds it (a new row is begun
// again) and what the user typed is put back, pending. The boxes still show it.
void DataControl::restoreEdit(EditMode mode, const std::vector<std::pair<int, QVariant>>& typed)
{
    if (m_rs.editMode() != EditMode::None)
        return;   // the row's write itself failed: its edit is still pending
    const auto putBack = [&] {
        for (const auto& [index, value] : typed)
            m_rs.fields(index).setValue(value);
    };
    try {
        if (mode == EditMode::Add) {
            // The row added leaves the record set, and is begun again.
            m_rs.undoLastWrite();
            m_rs.addNew();
        } else if (m_sent.pending()) {
            // Whether the commit was done is not known: the row is taken as it was before
            // the write, as the next write takes back what the commit may have stored.
            m_rs.undoLastWrite();
        } else {
            m_rs.move(0);
        }
        putBack();
    } catch (const vb::VbError&) {
        // The row cannot be read just now (a disk that fails its writes cannot undo the save
        // on the file before a read, a server gone): it is taken as it was before the write,
        // and what the user typed is put back, pending. The failure already raised is what
        // the user is told.
        if (mode == EditMode::Add)
            return;
        try {
            m_rs.undoLastWrite();
            putBack();
        } catch (const vb::VbError&) {
        }
    }
}

template <class Op>
void DataControl::moveBy(int reason, Op op)
{
    commitEdit();
    op();
    showRow();
    emit MoveComplete(reason);
}

void DataControl::writeField(adodb::Field field, const QVariant& value)
{
    if (isFirstChange())
        willChange(adRsnFirstChange);
    field.setValue(value);
    const QString name = field.name();
    for (auto& b : m_bindings) {
        if (b->field.compare(name, Qt::CaseInsensitive) == 0) {
            std::erase(m_refused, b.get());
            showBox(*b);
        }
    }
}

void DataField::setValue(const QVariant& value)
{
    m_control->writeField(m_field, value);
}

// ---------------------------------------------------------------------------------------
// The record set

bool DataRecordset::isOpen() const { return m_control->m_rs.isOpen(); }
bool DataRecordset::bof() const { return m_control->m_rs.bof(); }
bool DataRecordset::eof() const { return m_control->m_rs.eof(); }
int DataRecordset::recordCount() const { return m_control->m_rs.recordCount(); }
int DataRecordset::absolutePosition() const { return m_control->m_rs.absolutePosition(); }
QVariant DataRecordset::bookmark() const { return m_control->m_rs.bookmark(); }
int DataRecordset::fieldCount() const { return m_control->m_rs.fieldCount(); }
QString DataRecordset::filter() const { return m_control->m_rs.filter(); }

void DataRecordset::setAbsolutePosition(int position)
{
    m_control->moveBy(adRsnMove, [&] { m_control->m_rs.setAbsolutePosition(position); });
}

void DataRecordset::setBookmark(const QVariant& bookmark)
{
    m_control->moveBy(adRsnMove, [&] { m_control->m_rs.setBookmark(bookmark); });
}

void DataRecordset::moveFirst()
{
    m_control->moveBy(adRsnMoveFirst, [&] { m_control->m_rs.moveFirst(); });
}

void DataRecordset::moveLast()
{
    m_control->moveBy(adRsnMoveLast, [&] { m_control->m_rs.moveLast(); });
}

void DataRecordset::moveNext()
{
    m_control->moveBy(adRsnMoveNext, [&] { m_control->m_rs.moveNext(); });
}

void DataRecordset::movePrevious()
{
    m_control->moveBy(adRsnMovePrevious, [&] { m_control->m_rs.movePrevious(); });
}

void DataRecordset::move(int rows)
{
    m_control->moveBy(adRsnMove, [&] { m_control->m_rs.move(rows); });
}

void DataRecordset::requery()
{
    m_control->moveBy(adRsnRequery, [&] { m_control->m_rs.requery(); });
}

void DataRecordset::setFilter(const QString& criteria)
{
    m_control->moveBy(adRsnMove, [&] { m_control->m_rs.setFilter(criteria); });
}

void DataRecordset::find(const QString& criteria)
{
    m_control->moveBy(adRsnMove, [&] { m_control->m_rs.find(criteria); });
}

void DataRecordset::addNew()
{
    DataControl& c = *m_control;
    c.commitEdit();
    c.willChange(adRsnAddNew);
    c.m_rs.addNew();
    c.showRow();
    emit c.MoveComplete(adRsnMove);
}

void DataRecordset::update()
{
    DataControl& c = *m_control;
    if (editMode() == EditMode::None)
        return;
    c.commitEdit();
    // A new row shows the values the database gave it.
    c.showRow();
}

void DataRecordset::cancelUpdate()
{
    DataControl& c = *m_control;
    const EditMode mode = editMode();
    if (mode == EditMode::None)
        return;
    c.willChange(mode == EditMode::Add ? adRsnUndoAddNew : adRsnUndoUpdate);
    c.m_refused.clear();
    c.m_rs.cancelUpdate();
    c.showRow();
    if (mode == EditMode::Add)
        emit c.MoveComplete(adRsnMove);
}

void DataRecordset::deleteCurrent()
{
    DataControl& c = *m_control;
    const EditMode mode = editMode();
    c.willChange(adRsnDelete);
    c.m_refused.clear();
    c.m_rs.deleteCurrent();
    c.showRow();
    if (mode == EditMode::Add)
        emit c.MoveComplete(adRsnMove);
}

EditMode DataRecordset::editMode() const
{
    const EditMode mode = m_control->m_rs.editMode();
    if (mode == EditMode::None && !m_control->m_refused.empty())
        return EditMode::InProgress;
    return mode;
}

DataField DataRecordset::fields(const QString& name) const
{
    return DataField(m_control, m_control->m_rs.fields(name));
}

DataField DataRecordset::fields(int index) const
{
    return DataField(m_control, m_control->m_rs.fields(index));
}

} // namespace vb
