#pragma once
// What the record dialogs share: the diary users offered as the person, typed dates and
// times read in the regional patterns, the save-error boxes, and the small edit bar of the
// call, request and contact dialogs.

#include "platform/vberror.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

class QDialog;
class QListWidget;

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

// A typed date in the long or short regional pattern (or one of the suggested forms);
// nothing when it cannot be read.
std::optional<QDate> ReadTypedDate(const QString& text);
std::optional<QTime> ReadTypedTime(const QString& text);
// Today in the long regional pattern; a time as 24-hour hours and minutes.
QString LongDateText(const QDate& date);
QString ShortTimeText(const QTime& time);

// The wrong-type advice and the folder-permissions advice of the save boxes.
QString WrongTypeText();
QString PermissionsText();
// The box for a failed save of the call, request and sale dialogs.
void ShowSaveError(const vb::VbError& e, const QString& title);
// "Action Cancelled" for a date or amount that cannot be read.
void ShowWrongType();

// The error raised for a typed value that cannot be stored in its column.
vb::VbError TypeMismatch();

// The edit bar: "Edit" (Cut, Copy, Paste) and "Help", drawn like the main menu bar.
// Its tools work on the text box that has the focus in the dialog.
vb::MenuBar* CreateEditBar(QDialog& dialog);

} // namespace qv::dlg
