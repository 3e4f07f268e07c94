// The diary users: the choice of users shown on the diary page, the selected-users list and
// its stored form, the users' colours and the user list of the appointment dialogs.
#include "diarypage.h"
#include "diarystore.h"
#include "moddiary.h"

#include "appointments/tasksorcalls.h"
#include "customise/frmdiaryoptions.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/adodb/saveroad.h"
#include "platform/datafault.h"
#include "platform/dayview.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/weekcalendar.h"
#include "startup/driveandfile.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"

#include <QListWidget>
#include <QRadioButton>
#include <QLabel>
#include <cmath>

namespace qv {

using namespace diary;

QList<UserColour> gvarUserColours;

namespace {

const QString UserListKey = QStringLiteral("UserList");

// Set while the program itself selects entries of the selected-users list.
bool mblnFillingSelectedList = false;

struct FillingSelectedList {
    bool old = mblnFillingSelectedList;
    FillingSelectedList() { mblnFillingSelectedList = true; }
    ~FillingSelectedList() { mblnFillingSelectedList = old; }
};

// The palette's red, green and blue by position modulo 15.
constexpr int Palette[15][3] = {{0, 0, 255},   {0, 255, 0},   {255, 0, 0},   {255, 0, 255}, {255, 255, 0},
                                {0, 255, 255}, {128, 0, 255}, {128, 255, 0}, {0, 128, 255}, {255, 128, 0},
                                {128, 128, 0}, {128, 0, 128}, {0, 128, 128}, {64, 128, 0},  {64, 0, 128}};

bool windowVisible() { return frmCompanies::instance().isVisible(); }

// A settings file that cannot take the value is told once ("Settings Not Saved"); the
// command goes on with the value in force.
void storeUserSetting(const QString& name, const QString& value)
{
    StoreSetting(HKEY_CURRENT_USER, name, value);
}

QStringList storedUserList()
{
    adodb::Connection cn = Open();
    return SelectedUserNames(cn);
}

} // namespace

QString diary::UserNameIn(const QString& stored, const QStringList& users)
{
    return users.contains(stored) ? stored : stored.trimmed();
}

QStringList diary::UserNamesIn(const QString& stored, const QStringList& users)
{
    QStringList names;
    for (qsizetype at = 0; at <= stored.size();) {
        qsizetype length = -1;
        for (const QString& user : users)
            if (user.size() > length && !user.isEmpty() && QStringView(stored).mid(at).startsWith(user)
                && (at + user.size() == stored.size() || stored.at(at + user.size()) == QLatin1Char(';')))
                length = user.size();
        QString name;
        if (length >= 0) {
            name = stored.mid(at, length);
        } else {
            const qsizetype semicolon = stored.indexOf(QLatin1Char(';'), at);
            length = (semicolon < 0 ? stored.size() : semicolon) - at;
            name = UserNameIn(stored.mid(at, length), users);
        }
        if (!name.isEmpty())
            names << name;
        at += length + 1;
    }
    return names;
}

QStringList diary::SelectedUserNames(adodb::Connection& cn)
{
    QString stored;
    try {
        stored = StripNulls(gstrCurrentUser.isEmpty() ? ReadSetting(UserListKey, QString())
                                                      : ReadSetting(UserListKey, gstrCurrentUser));
    } catch (const vb::VbError& e) {
        // A missing list with no current user yet: nobody to store in it, and nobody selected.
        if (gstrCurrentUser.isEmpty() && e.number() == vb::err::SettingMissing)
            return {};
        throw;
    }
    return UserNamesIn(stored, diaryUsers(cn));
}

QColor ColourFromLong(const QVariant& value)
{
    const qint64 v = std::llround(value.toDouble());
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

long PaletteColour(int position)
{
    const int* c = Palette[position % 15];
    return c[0] + 256L * c[1] + 65536L * c[2];
}

bool FillSelectedList()
{
    frmCompanies& w = frmCompanies::instance();
    QListWidget& list = *w.lstSelectedUsers;
    try {
        {
            FillingSelectedList filling;
            list.clear();
            adodb::Connection cn = Open();
            list.addItems(diaryUsers(cn));
        }
        for (const QString& name : storedUserList()) {
            for (int i = 0; i < list.count(); ++i) {
                if (list.item(i)->text() == name) {
                    FillingSelectedList filling;
                    list.item(i)->setSelected(true);
                }
            }
        }
        if (list.selectedItems().isEmpty()) {
            const auto found = list.findItems(gstrCurrentUser, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (gstrCurrentUser.isEmpty() || found.isEmpty()) {
                vb::MsgBox(QStringLiteral("You need to select a user and then click on the Change User button"), vb::vbExclamation,
                           QStringLiteral("No Users"));
                return false;
            }
            {
                FillingSelectedList filling;
                found.first()->setSelected(true);
            }
            storeUserSetting(UserListKey, gstrCurrentUser);
        }
        return true;
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in FillSelectedList"));
        return false;
    }
}

// A change of the selected users: stores them and reloads the diary for them.
void lstSelectedUsers_Click()
{
    if (mblnFillingSelectedList)
        return;
    frmCompanies& w = frmCompanies::instance();
    QListWidget& list = *w.lstSelectedUsers;
    try {
        QStringList names;
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->isSelected())
                names << list.item(i)->text();
        // The users as they are now: one another desktop removed since the list was read is
        // not written back into the choice; the list then shows the users as they are, with
        // the user's choice among them.
        if (!names.isEmpty()) {
            adodb::Connection cn = Open();
            const QStringList users = diaryUsers(cn);
            QStringList kept;
            for (const QString& name : std::as_const(names))
                if (users.contains(name))
                    kept << name;
            if (kept.size() != names.size()) {
                names = kept;
                FillingSelectedList filling;
                list.clear();
                list.addItems(users);
                for (int i = 0; i < list.count(); ++i)
                    list.item(i)->setSelected(names.contains(list.item(i)->text()));
            }
        }
        if (names.isEmpty()) {
            const auto found = list.findItems(gstrCurrentUser, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (!found.isEmpty()) {
                vb::MsgBox(QStringLiteral("You must have at least one name selected. The current user will be selected."),
                           vb::vbInformation, QStringLiteral("Selected Users"));
                found.first()->setSelected(true);
            } else if (list.count() > 0) {
                vb::MsgBox(QStringLiteral("You must have at least one name selected. The first user will be selected."),
                           vb::vbInformation, QStringLiteral("Selected Users"));
                // Another desktop may have removed the user since the list was read: the
                // list then shows the users as they stand.
                if (!StillDiaryUser(list.item(0)->text())) {
                    FillSelectedList();
                    return;
                }
                list.item(0)->setSelected(true);
                gstrCurrentUser = list.item(0)->text();
                storeUserSetting(QStringLiteral("DiaryUser"), gstrCurrentUser);
                vb::MsgBox(QStringLiteral("The current user has been changed and is now ") + gstrCurrentUser, vb::vbInformation,
                           QStringLiteral("User Changed"));
            }
            return;
        }
        // The diary is read again for the new choice: the changes that wait are saved first,
        // and one that cannot be saved keeps the choice as it was.
        if (!CheckSaveAppt()) {
            FillingSelectedList filling;
            const QStringList stored = storedUserList();
            for (int i = 0; i < list.count(); ++i)
                list.item(i)->setSelected(stored.contains(list.item(i)->text()));
            return;
        }
        if (windowVisible())
            storeUserSetting(UserListKey, names.join(QLatin1Char(';')));
        gblnUserListChanged = true;
        gintUserColumn = 0;   // the current user's column is looked for from the first
        SetColumnNumbers();
        LoadAppointments(DiaryDate());
        LoadCallsInDiary();
        LoadTasks();
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e) + QStringLiteral(" in procedure lstSelectedUsers_Click of Form frmCompanies"));
    }
}

void ReadDisplayOptions()
{
    gintDisplayOptions = ReadSetting(QStringLiteral("DisplayOptions")).trimmed().toInt();
}

// A choice of the users shown: current user, all users or the selected users.
void optUsers_Click(int index)
{
    frmCompanies& w = frmCompanies::instance();
    w.tool(QStringLiteral("ADiary"), QStringLiteral("miB5Day")).setEnabled(index == 0);
    w.lstSelectedUsers->setVisible(index == 2);
    if (QLabel* label = w.findChild<QLabel*>(QStringLiteral("lblSelectedUsers")))
        label->setVisible(index == 2);
    // The loaders check the button of the choice already in force: the views are being
    // filled for it, so only the tools and the list follow.
    if (index == gintDisplayOptions)
        return;
    // The diary is read again for the new choice: the changes that wait are saved first, and
    // one that cannot be saved keeps the choice in force (its button checked again).
    if (!CheckSaveAppt()) {
        if (gintDisplayOptions >= 0 && gintDisplayOptions < w.optUsers.size())
            w.optUsers[gintDisplayOptions]->setChecked(true);
        return;
    }
    const SettingsToldOnce oneBox;
    if (windowVisible()) {
        StoreSetting(HKEY_CURRENT_USER, QStringLiteral("DisplayOptions"), QString::number(index));
        gintDisplayOptions = index;
    }
    gintUserColumn = 0;
    SetColumnNumbers();
    w.ctWeek->setWeekStartDate(37000);
    LoadAppointments(DiaryDate());
    ShowTasksOrCalls();
}

void DetermineUserColor()
{
    try {
        adodb::Connection cn = Open();
        adodb::Recordset rs =
            cn.openRecordset(QStringLiteral("SELECT Who, ColourAllDay, ColourTimed FROM DiaryUsers ORDER BY Who"),
                             adodb::LockType::ReadOnly);
        gvarUserColours.clear();
        for (int p = 0; !rs.eof(); rs.moveNext(), ++p) {
            UserColour entry{rs.fields(0).value().toString(), rs.fields(1).value(), rs.fields(2).value()};
            if (entry.allDay.isNull()) {
                const long colour = PaletteColour(p);
                const double timed = colour * 0.4;
                // The program's own first colours, no user's entry; a colour another desktop
                // gave meanwhile stays.
                const adodb::WriteOffTheSaveRoad firstColours("a diary user's first colours");
                adodb::Connection writer = Open();
                writer.execute(QStringLiteral("UPDATE DiaryUsers SET ColourAllDay = ?, ColourTimed = ? WHERE Who = ? "
                                              "AND ColourAllDay IS NULL"),
                               {qlonglong(colour), qlonglong(std::llround(timed)), entry.who});
                entry.allDay = qlonglong(colour);
                entry.timed = timed;
            }
            gvarUserColours.append(entry);
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in DetermineUserColor"));
    }
}

QString CreateWhoList()
{
    try {
        const adodb::Dialect dialect = CurrentDialect();
        QString text;
        for (const QString& name : storedUserList())
            text += (text.isEmpty() ? QStringLiteral(" Who = ") : QStringLiteral(" OR Who = ")) + dialect.quote(name);
        // Nobody to name (no current user yet): a condition that holds for no row.
        return text.isEmpty() ? QStringLiteral(" 1 = 0") : text;
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e) + QStringLiteral(" in procedure CreateWhoList of Module modDiary"));
        return QString();
    }
}

QString OwnOrNobodysCalls(const QString& userSql)
{
    return QStringLiteral("(Who Is Null OR Who = '' OR Who = ") + userSql + QLatin1Char(')');
}

QString StripWhoList()
{
    try {
        return storedUserList().join(QLatin1Char('/'));
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e) + QStringLiteral(" in procedure StripWhoList of Module modDiary"));
        return QString();
    }
}

void FillDialogUserList(QWidget& frm, const QString& strRepeatId)
{
    auto* list = frm.findChild<QListWidget*>(QStringLiteral("lstUser"));
    if (!list)
        return;
    adodb::Connection cn = Open();
    const auto selectEqual = [list](const QString& name) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == name) {
                if (list->selectionMode() == QAbstractItemView::SingleSelection)
                    list->setCurrentRow(i);
                list->item(i)->setSelected(true);
            }
    };
    if (strRepeatId.isEmpty()) {
        const QStringList users = diaryUsers(cn);
        if (users.isEmpty())
            throw vb::VbError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                   "Requested operation requires a current record."));
        list->addItems(users);
        const int row = users.indexOf(gstrCurrentUser);
        list->setCurrentRow(row < 0 ? 0 : row);
        list->item(row < 0 ? 0 : row)->setSelected(true);
    } else {
        adodb::Recordset rs =
            cn.openRecordset(QStringLiteral("SELECT Who FROM Diary WHERE RepeatId = ?"), adodb::LockType::ReadOnly, {strRepeatId});
        if (rs.eof())
            throw vb::VbError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                   "Requested operation requires a current record."));
        for (; !rs.eof(); rs.moveNext())
            selectEqual(rs.fields(0).value().toString());
    }
    const vb::DayView& view = DayView();
    if (view.SelectedItem() > 0)
        selectEqual(OwnerOf(SavedItem::InPlace, view.SelectedItem()).who);
}

} // namespace qv
