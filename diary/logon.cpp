#include "logon.h"

#include "customise/frmdiaryoptions.h"
#include "diary/diarystore.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/driveandfile.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QRadioButton>

namespace qv {

namespace {

const QString DiaryUserKey = QStringLiteral("DiaryUser");
const QString SortOrderKey = QStringLiteral("SortOrder");

// The first-use explanation, its lines joined by a carriage return alone.
QString firstUseText()
{
    return QStringList{
        QStringLiteral("This is the first time you have used the diary."),
        QStringLiteral("The program needs to identify you for appointments"),
        QStringLiteral("and task items. The following dialog will ask you to"),
        QStringLiteral("enter User's names. If you will be recording"),
        QStringLiteral("appointments for more than one person you may record"),
        QStringLiteral("each person's name.  If you are on a network check"),
        QStringLiteral("the list of names to make sure someone else has not"),
        QStringLiteral("already entered your name for you."),
    }.join(QLatin1Char('\r'));
}

// Shows the options dialog on its diary page, modally, and releases it.
void showDiaryOptions()
{
    frmDiaryOptions dialog;
    dialog.selectPage(1);
    vb::ShowModal(dialog);
}

// Stores the user chosen; a settings file that cannot take it is told once, and the log-on
// goes on as that user (false).
bool storeDiaryUser()
{
    return StoreSetting(HKEY_CURRENT_USER, DiaryUserKey, gstrCurrentUser);
}

} // namespace

void CheckLogon()
{
    // A settings file that cannot be written is told once for the log-on and the loading
    // of the main window within it.
    const SettingsToldOnce oneBox;
    bool keyCreated = false;
    int step = 1;
    for (;;) {
        try {
            for (; step <= 6; ++step) {
                switch (step) {
                case 1:
                    gstrSortOrder = VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, SortOrderKey);
                    break;
                case 2:
                    gstrSortOrder = StripNulls(gstrSortOrder);
                    break;
                case 3:
                    gstrCurrentUser = VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, DiaryUserKey);
                    break;
                case 4:
                    gstrCurrentUser = StripNulls(gstrCurrentUser);
                    break;
                case 5:
                    gstrCurrentUser = CheckValidUser(gstrCurrentUser);
                    break;
                case 6:
                    // The main window's first use: its load runs here.
                    frmCompanies::instance().currentUserOption()->setToolTip(
                        QStringLiteral("Current user is ") + gstrCurrentUser);
                    break;
                }
            }
            return;
        } catch (const vb::VbError& e) {
            // The handler's own work (a failed write of a default) is not trapped here:
            // it passes to the caller, as do a damaged data file, a busy one and a full disk,
            // which the start-up reports.
            if (adodb::isDamagedFile(e) || vb::IsDataFault(e))
                throw;
            // A default, and the user chosen, that the settings file cannot take are told once
            // (StoreSetting) and used as they are: the log-on goes on.
            if (e.number() == vb::err::SettingMissing) {
                if (e.description() == SortOrderKey) {
                    StoreSetting(HKEY_CURRENT_USER, SortOrderKey, QStringLiteral("CompanyId"));
                    step = 1;
                    continue;
                }
                if (e.description() == DiaryUserKey) {
                    vb::MsgBox(firstUseText(), vb::vbOKOnly | vb::vbInformation,
                               QStringLiteral("Set Diary Options"));
                    showDiaryOptions();
                    step = storeDiaryUser() ? 3 : 4;
                    continue;
                }
                return;
            }
            if (e.number() == vb::err::SettingsFileNotWritten) {
                if (!keyCreated) {
                    keyCreated = true;
                    VbRegCreateKey(HKEY_CURRENT_USER, SettingsSubKey);
                    continue;   // the failed step again
                }
                vb::MsgBox(QStringLiteral("There is a problem creating the registry key. Please read "
                                          "the README.TXT file in the ")
                               + AppPath() + QStringLiteral(" folder."),
                           vb::vbOKOnly | vb::vbCritical, QStringLiteral("Program Halted"));
                frmCompanies::unload();
                vb::EndProgram();
            }
            vb::MsgBox(QString::number(e.number()) + e.description(), vb::vbOKOnly,
                       QStringLiteral("Error Check Logon"));
            return;
        }
    }
}

QString CheckValidUser(QString& strUser)
{
    adodb::Connection cn;
    try {
        OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Who FROM DiaryUsers"),
                                               adodb::LockType::Optimistic);
        QString result;
        QStringList users;
        for (; !rs.eof(); rs.moveNext())
            users << rs.fields(QStringLiteral("Who")).value().toString();
        // The name whole as the user has it (a name stored with a blank at its end keeps it).
        const QString name = diary::UserNameIn(strUser, users);
        if (users.contains(name)) {
            result = name;
        } else if (users.isEmpty()) {
            // No diary user at all: the data file has been changed to an empty one.
            vb::MsgBox(QStringLiteral("You appear to have changed to an empty data file.\r") + firstUseText(),
                       vb::vbOKOnly | vb::vbInformation, QStringLiteral("Set Diary Options"));
            gstrCurrentUser = QStringLiteral("UNKNOWN");
            showDiaryOptions();
            storeDiaryUser();
            result = gstrCurrentUser;
        } else {
            const QString first = users.first();
            // A settings file that cannot take the new user is told; the run goes on as them.
            StoreSetting(HKEY_CURRENT_USER, DiaryUserKey, first);
            vb::MsgBox(QStringLiteral("You appear to have changed data file where ") + strUser
                           + QStringLiteral(" is not listed. The current user has been changed and is now ")
                           + first,
                       vb::vbOKOnly | vb::vbInformation, QStringLiteral("User Changed"));
            result = first;
        }
        rs.close();
        cn.close();
        return result;
    } catch (const vb::VbError& e) {
        if (adodb::isDamagedFile(e) || vb::IsDataFault(e))
            throw;   // the start-up reports a damaged, busy or full data file
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure CheckValidUser of Module modDiary"),
                   vb::vbOKOnly);
        return QString();
    }
}

} // namespace qv
