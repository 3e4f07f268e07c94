#pragma once
// What the record dialogs share: the diary users offered as the person, typed dates and
// times read in the regional patterns, the save-error boxes, and the small edit bar of the
// call, request and contact dialogs.

#include "platform/vberror.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QMetaObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace adodb {
class Connection;
}

namespace vb {
class MenuBar;
}

namespace qv::dlg {

inline const QString Unknown = QStringLiteral("Unknown");

// A control given its name as the program knows it.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A stored value as text: Null is the empty text.
inline QString str(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// Adds the diary users (the main window's user list less "All Users") to the list; when
// selectCurrent, the entry equal to the current diary user is selected.
void FillWhoList(QListWidget& lstWho, bool selectCurrent);
// The stored person of an edited row: the equal entry is selected; a Null, empty or unknown
// name puts "Unknown" at the top, selected.
void SelectStoredWho(QListWidget& lstWho, const QVariant& who);
// The text of the selected entry, or the empty text.
QString WhoText(const QListWidget& lstWho);

// The typed free text of one save without the list and table separators
// (CheckForIllegalText): the row receives the cleaned text, and each box whose text cleaning
// changed shows it as soon as the window is drawn again while the save lasts (a wait for
// another desktop's save, a box), at show() (before a box that tells of the save), or once
// the save is over, unless the save closed the window. A window that closes on its save is
// not laid out again for text nobody will see, and a text that needed nothing is never
// written back.
class CleanedText {
public:
    explicit CleanedText(QDialog& window);
    ~CleanedText();
    CleanedText(const CleanedText&) = delete;
    CleanedText& operator=(const CleanedText&) = delete;

    QString operator()(QLineEdit& box);
    QString operator()(QPlainTextEdit& box);
    // The cleaned texts shown in their boxes now (at most once).
    void show();

private:
    // The typed text cleaned; where cleaning changed it, `write` shows it in its box later.
    QString clean(const QString& typed, std::function<void(const QString&)> write);

    bool m_closed = false;
    QMetaObject::Connection m_finished;
    QTimer m_whileSaving;
    std::vector<std::function<void()>> m_show;
};

// A typed date in the long or short regional pattern (or one of the suggested forms);
// nothing when it cannot be read.
std::optional<QDate> ReadTypedDate(const QString& text);
// Today in the long regional pattern; a time as 24-hour hours and minutes.
QString LongDateText(const QDate& date);
// A date box given a date: the date in the long regional pattern (none: empty). BoxDate
// then gives that date while the box's text is still what it was given, without reading it
// again, else the typed text read (ReadTypedDate).
void ShowDate(QLineEdit& box, const QDate& date);
std::optional<QDate> BoxDate(const QLineEdit& box);
QString ShortTimeText(const QTime& time);

// The wrong-type advice and the folder-permissions advice of the save boxes.
QString WrongTypeText();
QString PermissionsText();
// The box for a failed save of the call, request and sale dialogs.
void ShowSaveError(const vb::VbError& e, const QString& title);
// The error's number and description; for a save refused because another desktop changed
// the row, followed by what the dialog now shows and what the next Save does.
QString SaveErrorText(const vb::VbError& e);
// "That <term> has been deleted by someone else", for a row gone when it is opened or saved.
void ShowRowDeleted(const QString& term);
// "Action Cancelled" for a date or amount that cannot be read.
void ShowWrongType();

// The error raised for a typed value that cannot be stored in its column.
vb::VbError TypeMismatch();
// True for a typed value of the wrong type: TypeMismatch, or a value its column refuses.
bool IsWrongType(const vb::VbError& e);

// What a dialog's boxes show, column by column.
using ShownColumns = QList<QPair<QString, QString>>;

// The stored row that an edit dialog opened, held as it was read until the dialog closes.
// A save writes only the columns whose box the user changed, each checked against its
// value as read: a column another desktop changed meanwhile refuses the save with "Row
// cannot be located for updating...", and the columns this user left alone are not
// written, so a value saved elsewhere is never undone without a word. A refused save
// reads the row again: the dialog then shows the stored values in the boxes the user did
// not change, and the next save writes what the user typed, checked against them.
class EditedRow {
public:
    EditedRow();
    ~EditedRow();
    EditedRow(const EditedRow&) = delete;
    EditedRow& operator=(const EditedRow&) = delete;

    // Reads the row of `table` whose `keyColumn` holds `key`; false when there is none.
    bool open(const QString& table, const QString& keyColumn, const QVariant& key);
    // A column's value as read, or as this dialog last wrote it.
    QVariant value(const QString& column) const;
    // What the dialog shows of each column once its boxes are filled from the row.
    void shown(const QString& column, const QString& text);
    // The same for every column of `shownNow` but those in `except`.
    void shown(const ShownColumns& shownNow, const QSet<QString>& except = {});
    // The columns whose boxes no longer show what they showed after opening (or after this
    // dialog's last write or re-read): what the user typed.
    QSet<QString> typed(const ShownColumns& shownNow) const;
    // A column's value for the next write, taken only when its box no longer shows what it
    // showed after opening (or after this dialog's last write).
    void set(const QString& column, const QString& shownNow, const QVariant& value);
    // A value the dialog itself writes, whatever its box shows, taken when it differs from
    // the column's value as read (or as this dialog last wrote it).
    void set(const QString& column, const QVariant& value);
    // Writes the columns taken by set() with the stamp `DTG` (when `stamp` is valid) and
    // then runs `more` on the same connection, all in one transaction; with nothing taken
    // it writes nothing. A refusal writes nothing, forgets what set() took and is raised.
    // When another desktop changed the row, it is read again first (IsRowChanged); when
    // it has been deleted, RowDeleted() is raised.
    void save(const QVariant& stamp, const std::function<void(adodb::Connection&)>& more = {});

private:
    bool read();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The error of a row another desktop deleted or changed since it was read.
vb::VbError RowChanged();
// The error of a row another desktop deleted since it was read.
vb::VbError RowDeleted();
bool IsRowChanged(const vb::VbError& e);
bool IsRowDeleted(const vb::VbError& e);

// The edit bar: "Edit" (Cut, Copy, Paste) and "Help", drawn like the main menu bar.
// Its tools work on the text box that has the focus in the dialog.
vb::MenuBar* CreateEditBar(QDialog& dialog);

} // namespace qv::dlg
