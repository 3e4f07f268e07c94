/*
 * Holds what the record dialogs share: the list of users, typed dates, cleaned text, error boxes,
 * the edit menu and the saving of one edited row. EditedRow reads a row, remembers the text shown
 * for each column, collects the columns whose text or value differs and writes those in one
 * transaction. The calls go in the order open, shown for the filled boxes, set for each column to
 * be saved, then save. When another desktop changed the row, save reads it again and raises, and
 * typed and shown let a dialog keep what the user entered.
 */
#include "recordframe.h"

#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "records/textutil.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QHash>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace qv::dlg {

void FillWhoList(QListWidget& lstWho, bool selectCurrent)
{
    const QListWidget& users = *frmCompanies::instance().lstUser;
    // The names come from the main window's user list, from its second entry on; entry 0 is left
    // out.
    for (int i = 1; i < users.count(); ++i) {
        const QString name = users.item(i)->text();
        lstWho.addItem(name);
        if (selectCurrent && name == gstrCurrentUser)
            lstWho.setCurrentRow(lstWho.count() - 1);
    }
}

void SelectStoredWho(QListWidget& lstWho, const QVariant& who)
{
    const QString name = who.isNull() ? QString() : who.toString();
    if (!name.isEmpty()) {
        for (int i = 0; i < lstWho.count(); ++i) {
            if (lstWho.item(i)->text() == name) {
                lstWho.setCurrentRow(i);
                return;
            }
        }
    }
    // An empty or unlisted name gets an entry of its own on top, so that the record is not shown
    // under another user's name.
    lstWho.insertItem(0, Unknown);
    lstWho.setCurrentRow(0);
}

QString WhoText(const QListWidget& lstWho)
{
    // An item can be current without being selected, and then counts as nobody chosen.
    const QListWidgetItem* item = lstWho.currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

namespace {

QString longPattern()
{
    return gstrDateFormat.isEmpty() ? QStringLiteral("d MMMM yyyy") : gstrDateFormat;
}

// Two-digit years run from 1930 to 2029.
QDate centuryOf(QDate d, const QString& pattern)
{
    // Qt reads a two-digit year into the 1900s: 26/1/07 comes as 1907 and becomes 2007, while
    // 26/1/45 stays 1945. A pattern with yyyy is left alone, so a typed 1907 is kept.
    if (d.isValid() && !pattern.contains(QLatin1String("yyyy")) && d.year() < 1930)
        d = d.addYears(100);
    return d;
}

} // namespace

// Remembers that the window has finished, since the destructor then no longer writes to its boxes.
CleanedText::CleanedText(QDialog& window)
    : m_finished(QObject::connect(&window, &QDialog::finished, [this] { m_closed = true; }))
{
    // Runs only where the save lets the window's events in before it ends.
    m_whileSaving.setSingleShot(true);
    m_whileSaving.setInterval(0);
    QObject::connect(&m_whileSaving, &QTimer::timeout, [this] { show(); });
}

// Both handlers hold this object, so the timer is stopped and the connection cut before it goes. A
// window that has not finished, as after a refused save, gets its cleaned text now.
CleanedText::~CleanedText()
{
    m_whileSaving.stop();
    QObject::disconnect(m_finished);
    if (!m_closed)
        show();
}

void CleanedText::show()
{
    // The list is emptied before the writes run, so that none runs twice should one of them lead
    // back here.
    for (const auto& write : std::exchange(m_show, {}))
        write();
}

QString CleanedText::clean(const QString& typed, std::function<void(const QString&)> write)
{
    QString text = typed;
    if (CheckForIllegalText(text) != typed) {
        // The box is not changed yet: the caller gets the text to store at once, and the write
        // waits for the timer or the destructor, whichever comes first.
        m_show.push_back([write = std::move(write), text] { write(text); });
        m_whileSaving.start();
    }
    return text;
}

QString CleanedText::operator()(QLineEdit& box)
{
    // The guarded pointer turns null if the box is destroyed while its write still waits.
    return clean(box.text(), [box = QPointer<QLineEdit>(&box)](const QString& text) {
        if (box)
            box->setText(text);
    });
}

QString CleanedText::operator()(QPlainTextEdit& box)
{
    return clean(box.toPlainText(), [box = QPointer<QPlainTextEdit>(&box)](const QString& text) {
        if (box)
            box->setPlainText(text);
    });
}

std::optional<QDate> ReadTypedDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The first pattern that fits wins, so the program's own formats stand before the fixed ones,
    // and 1/2/07 is 1 February unless those say otherwise.
    const QStringList patterns{longPattern(),      ShortDateFormat(),  QStringLiteral("d MMMM yyyy"),
                               QStringLiteral("MMMM d, yyyy"), QStringLiteral("MMMM d yyyy"),
                               QStringLiteral("d MMM yyyy"),   QStringLiteral("d MMM yy"),
                               QStringLiteral("MMM d yyyy"),   QStringLiteral("MMM d, yyyy"),
                               QStringLiteral("d/M/yyyy"),     QStringLiteral("d/M/yy"),
                               QStringLiteral("yyyy-MM-dd")};
    // English month names are tried after the regional ones, so 26 January 2007 can be read
    // whatever the region.
    const QList<QLocale> locales{QLocale(), QLocale(QLocale::English, QLocale::UnitedKingdom)};
    for (const QLocale& loc : locales) {
        for (const QString& p : patterns) {
            const QDate d = centuryOf(loc.toDate(t, p), p);
            if (d.isValid())
                return d;
        }
    }
    return std::nullopt;
}

QString LongDateText(const QDate& date)
{
    return QLocale().toString(date, longPattern());
}

namespace {
const char* const shownDate = "qvShownDate";
const char* const shownDateText = "qvShownDateText";
} // namespace

void ShowDate(QLineEdit& box, const QDate& date)
{
    const QString text = date.isValid() ? LongDateText(date) : QString();
    box.setText(text);
    // The date is kept beside its text because the text may not hold all of it: under a pattern
    // with a two-digit year, 1907 would read back as 2007. BoxDate returns the kept date as long
    // as the text is unchanged.
    box.setProperty(shownDate, date);
    box.setProperty(shownDateText, text);
}

std::optional<QDate> BoxDate(const QLineEdit& box)
{
    const QString text = box.text();
    const QDate given = box.property(shownDate).toDate();
    if (given.isValid() && text == box.property(shownDateText).toString())
        return given;
    return ReadTypedDate(text);
}

QString ShortTimeText(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString WrongTypeText()
{
    return QStringList{QStringLiteral("An incorrect type of data has been entered. Please "),
                       QStringLiteral("enter the information again in the correct format."),
                       QStringLiteral("If this is a date do not enter 'th', 'nd' or 'st'"),
                       QStringLiteral("after the numbers, and do not use periods or "),
                       QStringLiteral("full stops between numbers."),
                       QString(),
                       QStringLiteral("Times should be in 24 hour format eg 14:30"),
                       QString(),
                       QStringLiteral("Some suggested date formats are:"),
                       QStringLiteral("26 January 2007"),
                       QStringLiteral("26 Jan 07"),
                       QStringLiteral("26/1/07"),
                       QStringLiteral("January 26, 2007"),
                       QStringLiteral("Jan 26 2007"),
                       QStringLiteral("1/26/07")}
        .join(QStringLiteral("\r\n"));
}

QString PermissionsText()
{
    return QStringLiteral("You do not appear to have read and write permissions to access the folder where the ") + gstrAppTitle
        + QStringLiteral(" data is kept.\r\n\r\nCheck you logged on correctly and check you have read/write permissions "
                         "granted.\r\n\r\nAny changes made will not be saved.");
}

vb::VbError TypeMismatch()
{
    return vb::VbError(13, QStringLiteral("Type mismatch"));
}

void ShowWrongType()
{
    vb::MsgBox(WrongTypeText(), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Action Cancelled"));
}

bool IsWrongType(const vb::VbError& e)
{
    return e.number() == TypeMismatch().number() || adodb::kindOf(e) == adodb::ErrorKind::BadValue;
}

// The order matters: a fault that TellDataFault has dealt with ends here, wrong input and a
// read-only database get texts of their own, and the rest show number and description.
void ShowSaveError(const vb::VbError& e, const QString& title)
{
    if (vb::TellDataFault(e))
        return;
    if (IsWrongType(e))
        ShowWrongType();
    else if (adodb::kindOf(e) == adodb::ErrorKind::ReadOnly)
        vb::MsgBox(PermissionsText(), vb::vbOKOnly, QStringLiteral("Error Saving to Data File"));
    else
        vb::MsgBox(SaveErrorText(e), vb::vbOKOnly, title);
}

QString SaveErrorText(const vb::VbError& e)
{
    QString text = QString::number(e.number()) + QLatin1Char(' ') + e.description();
    if (IsRowChanged(e))
        text += QStringLiteral("\r\n\r\nAnother user changed this record after you opened it.\r\n"
                               "What you did not change now shows their values, and what you typed is kept:\r\n"
                               "Save again to store it, or Cancel to keep theirs.");
    return text;
}

void ShowRowDeleted(const QString& term)
{
    vb::MsgBox(QStringLiteral("That ") + term.toLower() + QStringLiteral(" has been deleted by someone else"), vb::vbInformation,
               QStringLiteral("No ") + term);
}

// shown holds the text that stands for the stored value of each column, and changes what the next
// save is to write. The record set is declared after the connection, so it is destroyed first.
struct EditedRow::Impl {
    struct Change {
        QString column;
        QString shown;
        QVariant value;
    };
    adodb::Connection cn;
    adodb::Recordset rs;
    QString table;
    QString keyColumn;
    QVariant key;
    QHash<QString, QString> shown;
    QList<Change> changes;
    // What a save whose commit's answer was lost sent: the next save takes it back first.
    adodb::SentSave sent;
};

EditedRow::EditedRow() : d(std::make_unique<Impl>()) {}
EditedRow::~EditedRow() = default;

bool EditedRow::open(const QString& table, const QString& keyColumn, const QVariant& key)
{
    OpenDataConnection(d->cn);
    d->table = table;
    d->keyColumn = keyColumn;
    d->key = key;
    return read();
}

// Replaces the record set with the row as it is stored now; false means that no row has the key.
// Table and column names go into the statement as text, and the key is bound.
bool EditedRow::read()
{
    d->rs = d->cn.openRecordset(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(d->table, d->keyColumn),
                                adodb::LockType::Optimistic, {d->key});
    return !d->rs.eof();
}

QVariant EditedRow::value(const QString& column) const
{
    return d->rs.fields(column).value();
}

void EditedRow::shown(const QString& column, const QString& text)
{
    d->shown.insert(column, text);
}

void EditedRow::shown(const ShownColumns& shownNow, const QSet<QString>& except)
{
    // Columns in except keep their old text, so typed and set go on seeing what the user entered
    // there as a change.
    for (const auto& [column, text] : shownNow)
        if (!except.contains(column))
            d->shown.insert(column, text);
}

QSet<QString> EditedRow::typed(const ShownColumns& shownNow) const
{
    QSet<QString> columns;
    // A column never shown compares as empty text, so it counts as typed once its box holds
    // something.
    for (const auto& [column, text] : shownNow)
        if (d->shown.value(column) != text)
            columns.insert(column);
    return columns;
}

void EditedRow::set(const QString& column, const QString& shownNow, const QVariant& value)
{
    // Texts are compared, not values: a box that shows a stored value shortened or rounded does
    // not write it back when the user left it alone.
    if (d->shown.value(column) != shownNow)
        d->changes.append({column, shownNow, value});
}

void EditedRow::set(const QString& column, const QVariant& value)
{
    // Compares with the stored value instead of a box's text, so the row must have been read
    // before.
    if (value != this->value(column))
        d->changes.append({column, d->shown.value(column), value});
}

void EditedRow::save(const QVariant& stamp, const std::function<void(adodb::Connection&)>& more)
{
    // The changes are taken out before the attempt, so a failed save leaves none behind and they
    // must be set anew before the next one. With no changes, more is not run either.
    const QList<Impl::Change> changes = std::exchange(d->changes, {});
    // A save of nothing changed writes nothing, not even the stamp.
    if (changes.isEmpty())
        return;
    adodb::Recordset& rs = d->rs;
    bool written = false;   // the row's own write went through, and only the commit failed
    const auto undo = [&] {
        if (rs.editMode() != adodb::EditMode::None)
            rs.cancelUpdate();
        // The record set took the row for stored: it is read as the data holds it again, so
        // that the next save is checked against what is really there. Where the commit may
        // have been done, it is taken as it was before, as the next save takes back what the
        // commit may have stored.
        if (written && d->sent.pending()) {
            rs.undoLastWrite();
        } else if (written) {
            // A failure to read here is swallowed, so that the caller learns of the error that
            // stopped the save.
            try {
                read();
            } catch (const vb::VbError&) {
            }
        }
    };
    try {
        vb::SaveOnce(d->sent, [&] {
            // The stamp, the further statements and the row belong to one transaction. A stamp
            // that reaches 0 rows means that the row is gone: RowChanged is raised, and the
            // handler below, finding no row when it reads, raises RowDeleted in its place.
            adodb::Transaction transaction(d->cn);
            // The stamp and the other statements go first: the row's own write comes last, so
            // that a refusal of any of them leaves the record set's values as they were read.
            if (stamp.isValid()
                && d->cn.execute(QStringLiteral("UPDATE %1 SET DTG = ? WHERE %2 = ?").arg(d->table, d->keyColumn), {stamp, d->key})
                       == 0)
                throw RowChanged();
            if (more)
                more(d->cn);
            for (const Impl::Change& c : changes)
                rs.fields(c.column).setValue(c.value);
            rs.update();
            written = true;
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        // Runs before the row is read again, because it works on the record set that read
        // replaces.
        undo();
        // Another desktop changed the row or deleted it: what is stored now is read, so
        // that the dialog can show it and the next save is checked against it.
        if (IsRowChanged(e) && !read())
            throw RowDeleted();
        throw;
    } catch (...) {
        undo();
        throw;
    }
    // Reached just when the save went through: the saved texts become the new baseline, so saving
    // again with the boxes unchanged writes none of them.
    for (const Impl::Change& c : changes)
        d->shown.insert(c.column, c.shown);
}

vb::VbError RowChanged()
{
    return adodb::makeError(adodb::ErrorKind::Conflict);
}

vb::VbError RowDeleted()
{
    return adodb::makeError(adodb::ErrorKind::DeletedRow);
}

bool IsRowChanged(const vb::VbError& e)
{
    return e.number() == adodb::adoerr::RowNotLocated;
}

bool IsRowDeleted(const vb::VbError& e)
{
    return e.number() == adodb::adoerr::DeletedRow;
}

namespace {

// Text as it goes to and comes from the clipboard: plain text whose lines end in line
// breaks, never the paragraph and line separators that a several-line box keeps inside.
QString plainLines(QString text)
{
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
}

void mnuEditCopy(QWidget* active, bool cut)
{
    // The clipboard is emptied first, so a copy with the focus outside a text box leaves it empty.
    QApplication::clipboard()->clear();
    if (auto* line = qobject_cast<QLineEdit*>(active)) {
        QApplication::clipboard()->setText(line->selectedText());
        // Inserting an empty text deletes the selection.
        if (cut)
            line->insert(QString());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(active)) {
        QApplication::clipboard()->setText(plainLines(memo->textCursor().selectedText()));
        if (cut)
            memo->textCursor().insertText(QString());
    }
}

void mnuEditPaste(QWidget* active)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString text = plainLines(data->text());
    if (auto* line = qobject_cast<QLineEdit*>(active))
        line->insert(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(active))
        memo->textCursor().insertText(text);
}

} // namespace

vb::MenuBar* CreateEditBar(QDialog& dialog)
{
    // The dialog owns the bar. It must have its vertical layout before this call, as the bar is
    // placed through it at the end; with another layout or none the bar is returned unplaced.
    auto* bar = new vb::MenuBar(&dialog);
    bar->setObjectName(QStringLiteral("barEditMenu"));
    bar->build({{QStringLiteral("Menu Bar"), QString(), vb::BandKind::MenuBar},
                {QStringLiteral("miEdit"), QStringLiteral("Edit"), vb::BandKind::Menu}},
               {{QStringLiteral("Menu Bar"), QStringLiteral("miEdit"), QStringLiteral("Edit"), QStringLiteral("miEdit")},
                {QStringLiteral("Menu Bar"), QStringLiteral("miHelp"), QStringLiteral("&Help")},
                {QStringLiteral("miEdit"), QStringLiteral("miCut"), QStringLiteral("Cu&t")},
                {QStringLiteral("miEdit"), QStringLiteral("miCopy"), QStringLiteral("&Copy")},
                {QStringLiteral("miEdit"), QStringLiteral("miPaste"), QStringLiteral("&Paste")}});
    const vb::MenuBar* main = frmCompanies::instance().barMenu;
    bar->setBackColor(main->backColor());
    bar->setDisplayStyle(main->displayStyle());
    QObject::connect(bar, &vb::MenuBar::ToolClick, &dialog, [&dialog](const QString& tool) {
        // The dialog's own focus widget is asked for, as the application's focus may be with the
        // menu during the click.
        QWidget* active = dialog.focusWidget();
        const QString form = dialog.objectName();
        // A VbError from an edit step ends in a box here, as an exception must not leave a handler
        // called by Qt.
        const auto guarded = [&](const char* procedure, auto&& step) {
            try {
                step();
            } catch (const vb::VbError& e) {
                vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description() + QStringLiteral(" in procedure ")
                           + QLatin1String(procedure) + QStringLiteral(" of Form ") + form);
            }
        };
        if (tool == QLatin1String("miCut"))
            guarded("mnuEditCut", [&] { mnuEditCopy(active, true); });
        else if (tool == QLatin1String("miCopy"))
            guarded("mnuEditCopy", [&] { mnuEditCopy(active, false); });
        else if (tool == QLatin1String("miPaste"))
            guarded("mnuEditPaste", [&] { mnuEditPaste(active); });
        else if (tool == QLatin1String("miHelp"))
            vb::ShowHelp(gstrHelpFile, 0);
    });
    if (auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout()))
        layout->setMenuBar(bar);
    return bar;
}

} // namespace qv::dlg
