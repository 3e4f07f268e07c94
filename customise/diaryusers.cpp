// The diary users on the Diary page of the options window: the list of DiaryUsers, adding
// a user, deleting one with the user's appointments and tasks (the user's contacts are
// freed), and choosing the current user. Names reach the statements as bound values.
#include "frmdiaryoptions.h"
#include "confirm.h"

#include "mainlink.h"

#include "diary/diarystore.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/registerdatabase.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace qv;

namespace {

QString errorText(const vb::VbError& e)
{
    return QString::number(e.number()) + QLatin1Char(' ') + e.description();
}

// Puts the focus into a control, and what its getting the focus runs runs: by the focus
// event when the focus moves there, and here when the control had it already or the
// window is not the active one (the focus then arrives only when it is).
void giveFocus(QWidget* control, const std::function<void()>& gotFocus)
{
    const bool had = control->hasFocus();
    control->setFocus();
    if (had || !control->hasFocus())
        gotFocus();
}

// Why a name cannot be a diary user's, or nothing. A user's name is kept whole wherever it is
// stored: the settings files, which keep the current user, read a value without the blanks
// at either end.
// The settings keep the current user's name without spaces at its ends.
QString spaceRefusal(const QString& name)
{
    if (name.trimmed() == name)
        return QString();
    return QStringLiteral("A user's name cannot begin or end with a space: the settings keep the current user's name\r\n"
                          "without it, so \"")
        + name + QStringLiteral("\" would be known as \"") + name.trimmed()
        + QStringLiteral("\" after a restart.\r\n\r\nType the name without the space.");
}

// The settings keep the users shown under "Selected Users Only" as names joined by ";".
QString separatorRefusal(const QString& name)
{
    if (!name.contains(QLatin1Char(';')))
        return QString();
    return QStringLiteral("A user's name cannot hold a \";\": the settings keep the users you select for the diary\r\n"
                          "as names joined by \";\", so \"")
        + name + QStringLiteral("\" would be read as ") + QString::number(name.split(QLatin1Char(';')).size())
        + QStringLiteral(" names.\r\n\r\nType the name without the \";\".");
}

// A name the program could not keep whole, refused before anything is written.
QString nameRefusal(const QString& name)
{
    if (const QString refusal = spaceRefusal(name); !refusal.isEmpty())
        return refusal;
    return separatorRefusal(name);
}

bool holdsRows(adodb::Connection& cn, const QString& table, const QString& who)
{
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Who FROM %1 WHERE Who = ?").arg(table),
                                           adodb::LockType::ReadOnly, {who});
    return !rs.eof();
}

} // namespace

// True when name is still a diary user as the data file stands now; otherwise the user is
// told that another desktop removed the name, and the list shows the users as they stand.
bool frmDiaryOptions::stillDiaryUser(const QString& name)
{
    if (diary::StillDiaryUser(name))
        return true;
    LoadUsers();
    return false;
}

bool frmDiaryOptions::offlineCopy()
{
    return gstrDataExt == QLatin1String(".ofl");
}

// A server is named by the first 13 characters of the data source; anything else is the
// data file.
bool frmDiaryOptions::serverBackEnd()
{
    return gstrDataSource.left(13) == QLatin1String("MSSQLDatabase")
           || gstrDataSource.left(13) == QLatin1String("MySQLDatabase");
}

void frmDiaryOptions::LoadUsers()
{
    // The current user is known whether or not the list can be read: a list another
    // desktop's long save keeps out must not keep the window from closing.
    if (!gstrCurrentUser.isEmpty())
        lblCurrentUser->setText(gstrCurrentUser);
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Who FROM DiaryUsers"),
                                               adodb::LockType::BatchOptimistic);
        ctUser->clear();
        cmdEdit->setEnabled(false);
        cmdAdd->setEnabled(false);
        cmdDelete->setEnabled(false);
        for (; !rs.eof(); rs.moveNext())
            ctUser->addItem(rs.fields(QStringLiteral("Who")).value().toString());
        // Users are added and deleted on the back end only, and on a server only by its
        // administrator.
        if (!offlineCopy() && (!serverBackEnd() || gstrDbRole == QLatin1String("qvadmin")))
            for (QWidget* w : std::initializer_list<QWidget*>{cmdAdd, cmdDelete, txtNewFieldName, lblNewUser})
                w->setVisible(true);
        rs.close();
        cn.close();
    } catch (const vb::VbError& e) {
        if (adodb::isDamagedFile(e))
            throw;   // the caller's to report: no list is shown of a file that cannot be read
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e) + QStringLiteral(" in procedure LoadUsers of Form frmDiaryOptions"), vb::vbOKOnly);
    }
}

bool frmDiaryOptions::AddToList()
{
    try {
        const QString name = txtNewFieldName->text();
        adodb::Connection cn;
        OpenDataConnection(cn);
        // An add whose answer was lost is met by the next one of the same user: the user
        // stored then is written again in place, never a second time.
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("DiaryUsers ") + name), [&] {
            adodb::Transaction trans(cn);
            cn.execute(QStringLiteral("INSERT INTO DiaryUsers (Who, DTG) VALUES (?, ?)"), {name, vb::Now()});
            trans.commit();
            return true;
        });
        txtNewFieldName->clear();
        cn.close();
        return true;
    } catch (const vb::VbError& e) {
        // A failure of the data itself is told first; the typed name stays in its box.
        const bool told = vb::TellDataFault(e);
        const adodb::ErrorKind kind = told ? adodb::ErrorKind::Other : adodb::kindOf(e);
        if (kind == adodb::ErrorKind::Duplicate) {
            vb::MsgBox(QStringLiteral("This user cannot be used as the name is in use already.  Try another name."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Duplicate Initials"));
        } else if (kind == adodb::ErrorKind::TableLocked) {
            vb::MsgBox(QStringLiteral("That field cannot be added as the database is being used by someone else.  "
                                      "You can only make the change when you have exclusive access to it."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Database In Use"));
        } else {
            if (kind == adodb::ErrorKind::ReadOnly)
                diary::ShowReadOnlyBox();
            else if (!told)
                vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("Add To List Error"));
            // The diary needs a user: on a first start with none stored, a data file that
            // takes no write ends the start here, once, rather than asking again and again.
            if (ctUser->count() == 0) {
                vb::MsgBox(QStringLiteral("No diary user could be saved to the data file, and ") + gstrAppTitle
                               + QStringLiteral(" cannot start without one.\r\n\r\nStart ") + gstrAppTitle
                               + QStringLiteral(" again once the data file can be written to. The program will now close."),
                           vb::vbOKOnly | vb::vbCritical, QStringLiteral("Diary Users Not Saved"));
                vb::EndProgram();
            }
            return false;
        }
        txtNewFieldName->clear();
        giveFocus(txtNewFieldName, [this] { txtNewFieldName_GotFocus(); });
        return false;
    }
}

void frmDiaryOptions::cmdAdd_Click()
{
    // Spaces alone are no name either.
    if (txtNewFieldName->text().trimmed().isEmpty()) {
        vb::MsgBox(QStringLiteral("You need to type a name in the new user box"), vb::vbOKOnly | vb::vbInformation,
                   QStringLiteral("Nothing Added"));
        return;
    }
    // Refused alike on every back end, before anything is written; the name stays in its box.
    if (const QString refusal = nameRefusal(txtNewFieldName->text()); !refusal.isEmpty()) {
        vb::MsgBox(refusal, vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Name Not Added"));
        giveFocus(txtNewFieldName, [this] { txtNewFieldName_GotFocus(); });
        return;
    }
    try {
        SetMousePointer(MousePointer::Hourglass);
        if (AddToList()) {
            LoadUsers();
            giveFocus(txtNewFieldName, [this] { txtNewFieldName_GotFocus(); });
            cmdDelete->setEnabled(true);
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("frmDiaryOptions.cmdadd"));
    }
    SetMousePointer(MousePointer::Default);
}

void frmDiaryOptions::cmdDelete_Click()
{
    try {
        const QList<QListWidgetItem*> selected = ctUser->selectedItems();
        if (selected.isEmpty()) {
            vb::MsgBox(QStringLiteral("You need to select a name to delete.  Click on the required name in the list "
                                      "of existing users."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Nothing Selected"));
            return;
        }
        const QString name = selected.first()->text();
        if (name == gstrCurrentUser) {
            vb::MsgBox(QStringLiteral("You cannot delete the current user!"), vb::vbOKOnly | vb::vbExclamation,
                       QStringLiteral("Not Allowed"));
            return;
        }
        if (vb::MsgBox(QStringLiteral("This will delete the name ") + name + QStringLiteral(". Are you sure?"),
                       vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Delete"))
            != vb::vbYes)
            return;
        if (!ConfirmIrreversibleDelete())
            return;
        // The deletion renumbers the day's user columns: the changes that wait there are
        // saved first, each for its own column's user, and one that cannot be saved stops
        // the deletion.
        if (!mainlink::CheckSaveAppt())
            return;
        if (!deleteUser(name)) {
            SetMousePointer(MousePointer::Default);
            return;
        }
        LoadUsers();
        SetMousePointer(MousePointer::Default);
        mainlink::SetColumnNumbers();
        giveFocus(ctUser, [this] { ctUser_GotFocus(); });
    } catch (const vb::VbError& e) {
        SetMousePointer(MousePointer::Default);
        if (vb::TellDataFault(e))
            return;
        if (adodb::kindOf(e) == adodb::ErrorKind::TableLocked)
            vb::MsgBox(QStringLiteral("That value cannot be deleted as the database is being used by someone else.  "
                                      "You can only make the change when you have exclusive access to it."),
                       vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Database In Use"));
        else
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("frmDiaryOptions.cmdDelete"));
    }
}

// Asks about the user's appointments and tasks, then deletes them, frees the user's
// contacts (stamped, so that the merge of an offline copy sees them changed) and deletes
// the user, all in one transaction: a Cancel or a failure anywhere leaves everything as it
// was. False when a question was cancelled.
bool frmDiaryOptions::deleteUser(const QString& name)
{
    adodb::Connection cn;
    OpenDataConnection(cn);
    if (holdsRows(cn, QStringLiteral("Diary"), name)
        && vb::MsgBox(QStringList{QStringLiteral("There are appointments allocated to this person."),
                                  QStringLiteral("Either click on OK to delete the appointments and the name,"),
                                  QStringLiteral("or click on Cancel to cancel this operation so you can re-allocate"),
                                  QStringLiteral("the appointments. You will not be able to undo this delete operation.")}
                          .join(QLatin1Char('\r')),
                      vb::vbOKCancel | vb::vbExclamation, QStringLiteral("Confirm Action"))
               == vb::vbCancel)
        return false;
    if (holdsRows(cn, QStringLiteral("Tasks"), name)
        && vb::MsgBox(QStringList{QStringLiteral("There are tasks allocated to this person."),
                                  QStringLiteral("Either click on OK to delete the tasks,"),
                                  QStringLiteral("or click on Cancel to cancel this operation"),
                                  QStringLiteral("so you can re-allocate the appointments."),
                                  QStringLiteral("You will not be able to undo this delete operation.")}
                          .join(QLatin1Char('\r')),
                      vb::vbOKCancel | vb::vbExclamation, QStringLiteral("Confirm Action"))
               == vb::vbCancel)
        return false;

    SetMousePointer(MousePointer::Hourglass);
    // A deletion whose answer was lost is met by the next one of the same user.
    vb::SaveOnce(vb::SentSaveOf(QStringLiteral("DiaryUsers ") + name), [&] {
        adodb::Transaction trans(cn);
        // The user first: a desktop whose save checks the user meanwhile waits for this
        // deletion and is refused, and one that checked before is waited for, so that its
        // rows go too.
        cn.execute(QStringLiteral("DELETE FROM DiaryUsers WHERE Who = ?"), {name});
        cn.execute(QStringLiteral("DELETE FROM Diary WHERE Who = ?"), {name});
        cn.execute(QStringLiteral("DELETE FROM Tasks WHERE Who = ?"), {name});
        cn.execute(QStringLiteral("UPDATE CompanyContacts SET Who = ?, DTG = ? WHERE Who = ?"),
                   {QString(""), vb::Now(), name});
        trans.commit();
        return true;
    });
    cn.close();
    return true;
}

void frmDiaryOptions::cmdEdit_Click()
{
    QListWidgetItem* item = ctUser->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    if (vb::MsgBox(QStringLiteral("Are you sure you want to change current user to ") + name + QLatin1Char('?'),
                   vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Change User"))
        != vb::vbYes)
        return;
    // A change typed in the view of several days is the current user's: what waits is saved
    // first, and one that cannot be saved keeps the current user as it is.
    if (!mainlink::CheckSaveAppt())
        return;
    // Another desktop may have removed the user since the list was read.
    try {
        if (!stillDiaryUser(name))
            return;
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("frmDiaryOptions"));
        return;
    }
    lblCurrentUser->setText(name);
    gstrCurrentUser = name;
    try {
        if (!StoreSetting(HKEY_CURRENT_USER, QStringLiteral("DiaryUser"), name))
            return;
    } catch (const vb::VbError& e) {
        vb::MsgBox(errorText(e), vb::vbOKOnly, QStringLiteral("frmDiaryOptions"));
        return;
    }
    vb::MsgBox(QStringLiteral("The current user is now ") + name, vb::vbOKOnly | vb::vbInformation,
               QStringLiteral("User Changed"));
    giveFocus(ctUser, [this] { ctUser_GotFocus(); });
}

void frmDiaryOptions::ctUser_GotFocus()
{
    if (offlineCopy())
        return;
    cmdEdit->setEnabled(true);
    cmdDelete->setEnabled(true);
}

void frmDiaryOptions::txtNewFieldName_GotFocus()
{
    if (offlineCopy())
        return;
    cmdAdd->setEnabled(true);
    cmdDelete->setEnabled(false);
}

void frmDiaryOptions::ctUser_SelChange()
{
    cmdAdd->setEnabled(false);
    if (serverBackEnd())
        cmdDelete->setEnabled(ctUser->count() > 0);
}

// On the data file a key typed in the list shows the name of the list's current row as
// the current user; Close then adopts it.
void frmDiaryOptions::ctUser_KeyPress()
{
    if (serverBackEnd())
        return;
    if (QListWidgetItem* item = ctUser->currentItem())
        lblCurrentUser->setText(item->text());
}
