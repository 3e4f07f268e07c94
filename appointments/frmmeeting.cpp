#include "frmmeeting.h"

#include "apptcontrols.h"
#include "apptstore.h"

#include "customise/colourscheme.h"
#include "diary/diarypage.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/hourglass.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/datepicker.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"
#include "sync/recorddelete.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

using namespace qv;
using appt::named;

frmMeeting::frmMeeting(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMeeting"));
    setWindowTitle(QStringLiteral("View/Edit Meeting"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    lstUser = appt::UserList(this, true);
    lblAllocate = appt::Caption(this, QStringLiteral("Select who you want at the meeting"), lstUser, "lblAllocate(1)");
    dtpMeetingDate = named(new vb::DatePicker(this), "dtpMeetingDate");
    lblStart = named(new QLabel(this), "lblStart");
    QHBoxLayout* times = appt::TimesRow(this, cboStart, cboEnd);
    txtLocation = appt::LocationBox(this);
    txtDetails = appt::DetailsBox(this, "txtDetails");
    fraWarn = appt::WarnFrame(this, "Frame1", QStringLiteral("Set a reminder to warn you ahead of the meeting"), optWarn,
                              &mintWarnMinutes);
    QHBoxLayout* buttons = appt::ButtonsRow(this, QStringLiteral("Save Changes"), cmdCreate, cmdCancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(appt::Caption(this, QStringLiteral("This meeting will be on"), dtpMeetingDate), 0, 0);
    grid->addWidget(dtpMeetingDate, 1, 0);
    grid->addWidget(lblStart, 2, 0);
    grid->addLayout(times, 3, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("Location"), txtLocation), 4, 0);
    grid->addWidget(txtLocation, 5, 0);
    grid->addWidget(appt::Caption(this, QStringLiteral("Meeting details"), txtDetails), 6, 0);
    grid->addWidget(txtDetails, 7, 0);
    grid->addWidget(lblAllocate, 0, 1);
    grid->addWidget(lstUser, 1, 1, 5, 1);
    grid->addWidget(fraWarn, 6, 1, 2, 1);
    grid->addLayout(buttons, 8, 0, 1, 2);

    connect(cmdCreate, &QPushButton::clicked, this, &frmMeeting::cmdCreate_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplySchemeToForm(*this);
}

void frmMeeting::FillTimes(QComboBox& ctlTimeList, int intCount, int& intSelectTime)
{
    appt::FillTimes(ctlTimeList, intCount, intSelectTime);
}

QStringList frmMeeting::participants() const
{
    QStringList out;
    for (int r = 0; r < lstUser->count(); ++r)
        if (lstUser->item(r)->isSelected())
            out << lstUser->item(r)->text();
    return out;
}

void frmMeeting::Activate()
{
    try {
        FillDialogUserList(*this, QString());
        if (Tag.isEmpty()) {
            setWindowTitle(QStringLiteral("Create Single Meeting"));
            dtpMeetingDate->setDate(DiaryDate());
            appt::FillTimes(*cboEnd, 0);
            appt::FillTimes(*cboStart, 1);
            cboStart->setEditText(QStringLiteral("09:00"));
            cboEnd->setEditText(QStringLiteral("10:00"));
            lblStart->clear();
            return;
        }
        const vb::DayView& view = DayView();
        const int i = Tag.toInt();
        dtpMeetingDate->setDate(vb::DateOfDay(view.ItemDate(i)));
        mdatOpenedDate = dtpMeetingDate->date();
        int end = view.ItemEnd(i);
        int start = view.ItemStart(i);
        FillTimes(*cboEnd, 0, end);
        FillTimes(*cboStart, 1, start);
        cboStart->setEditText(TimeFromInteger(view.ItemStart(i)));
        cboEnd->setEditText(TimeFromInteger(view.ItemEnd(i)));
        txtLocation->setText(view.ItemLocation(i));
        txtDetails->setPlainText(view.ItemText(i));
        const QString series = view.ItemSeriesKey(i);
        if (!series.isEmpty()) {
            lblStart->setText(QStringLiteral("and ") + DescribeRepeat(series));
            // The rows the window opened with, read before the participants are listed (a
            // participant added after this read is one the window never read): each
            // participant's as it stands now, the opened item's as the day view read it, as
            // the window shows what the view shows.
            {
                mintOpenedStart = view.ItemStart(i);
                mintOpenedEnd = view.ItemEnd(i);
                mstrOpenedDetail = view.ItemText(i);
                mstrOpenedLocation = view.ItemLocation(i);
                adodb::Connection cn = diary::Open();
                adodb::Recordset rs = cn.openRecordset(
                    QStringLiteral("SELECT KeyId, DTG, Who, StartTime, EndTime, Detail, Location, ")
                        + diary::ReadColumns(QStringLiteral("Diary")) + QStringLiteral(" FROM Diary WHERE RepeatId = ?"),
                    adodb::LockType::ReadOnly, {series});
                QVariantList values;
                for (; !rs.eof(); rs.moveNext()) {
                    const QString key = rs.fields(0).value().toString();
                    values.clear();
                    rs.appendValues(values);
                    mOpened.insert(key, diary::ReadOf(QStringLiteral("Diary"), values, 7));
                    mOpenedWho.insert(key, rs.fields(2).value().toString());
                    if (key == view.ItemKey(i)) {
                        mintOpenedStart = rs.fields(3).value().toInt();
                        mintOpenedEnd = rs.fields(4).value().toInt();
                        mstrOpenedDetail = rs.fields(5).value().toString();
                        mstrOpenedLocation = rs.fields(6).value().toString();
                    }
                }
            }
            if (const auto shown = diary::ReadStamps().constFind(view.ItemKey(i)); shown != diary::ReadStamps().cend())
                mOpened.insert(view.ItemKey(i), *shown);
            // The participants are those who have a row of the meeting.
            lstUser->clearSelection();
            FillDialogUserList(*this, series);
        } else {
            lblStart->clear();
        }
        if (view.ItemReminderMark(i)) {
            adodb::Connection cn = diary::Open();
            adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Time FROM Reminders WHERE KeyId = ?"),
                                                   adodb::LockType::ReadOnly, {view.ItemKey(i)});
            if (!rs.eof())
                vb::SetValue(*optWarn[appt::WarnOption(view.ItemStart(i) - rs.fields(0).value().toInt())], true);
        }
        mintOpenedWarn = mintWarnMinutes;
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in Activating Meeting Form"));
    }
}

void frmMeeting::cmdCreate_Click()
{
    int start = 0;
    int end = 0;
    if (!appt::ReadTimes(*cboStart, *cboEnd, start, end))
        return;
    // A lock that outlasted the wait leaves the dialog open with the change, to be saved again.
    appt::SaveAndClose(*this, QStringLiteral("Create Meeting"), [&] {
        if (Tag.isEmpty()) {
            createMeeting(start, end);
            return true;
        }
        // The window showed what waited of the item it was opened on (a text typed into it):
        // stored with the window's values, it waits no more.
        const QString key = DayView().ItemKey(Tag.toInt());
        changeMeeting(start, end);
        diary::NoLongerPending(key);
        return true;
    });
}

void frmMeeting::createMeeting(int start, int end)
{
    const QStringList users = participants();
    if (users.isEmpty())
        return;
    Hourglass busy;
    // Every participant's row and alarm land together or not at all.
    adodb::Connection cn = diary::Open();
    adodb::Transaction transaction(cn);
    const QString series = appt::NewSeriesBase(cn, QStringLiteral("-u")) + QStringLiteral("-u");
    const QDate date = dtpMeetingDate->date();
    const int reminder = mintWarnMinutes >= 1 ? start - mintWarnMinutes : 0;
    for (const QString& who : users)
        SaveAppointmentRecord(cn, GenerateTaskId(who), who, series, start, end, txtDetails->toPlainText(),
                              txtLocation->text(), date, reminder);
    transaction.commit();
}

void frmMeeting::changeMeeting(int start, int end)
{
    const int shift = int(mdatOpenedDate.daysTo(dtpMeetingDate->date()));
    const QString series = DayView().ItemSeriesKey(Tag.toInt());
    vb::MsgBox(QStringLiteral("The meeting will change for all users."), vb::vbExclamation, QStringLiteral("Meeting Change"));
    Hourglass busy;
    const QString detail = txtDetails->toPlainText();
    const QString location = txtLocation->text();
    struct Alarm {
        QString key;
        QDate date;
        QString who;
        int oldStart = 0;
        int start = 0;
    };
    QList<Alarm> changed;
    QList<Alarm> added;
    QStringList removed;

    adodb::Connection cn = diary::Open();
    // The changed, added and removed rows, their alarms and the journal of the removals
    // land together or not at all.
    if (diary::BeforeBatchSend())
        diary::BeforeBatchSend()();
    adodb::Transaction transaction(cn);
    adodb::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM Diary WHERE RepeatId = ? ORDER BY Who, KeyId"), cn, adodb::LockType::BatchOptimistic,
            {series});
    // Each row is written, or removed, only as it was read: a participant's row another
    // desktop changed meanwhile is neither overwritten nor deleted.
    rs.setUpdateCriteria(adodb::UpdateCriteria::AllCols);
    if (rs.eof())
        return;
    // Each row as the window read it when it opened, held until the save ends, in the save's
    // transaction: one another desktop changed or added since is not overwritten (nor
    // removed), whoever's it is and whichever users the day view shows. A save done again finds the
    // rows its earlier save stored as they were before it, so a change of this desktop's
    // whose answer was lost is no other desktop's.
    const QStringList people = participants();
    QSet<QString> stored;
    for (; !rs.eof(); rs.moveNext()) {
        const QString key = rs.fields(QStringLiteral("KeyId")).value().toString();
        if (!diary::CheckUnchanged(cn, QStringLiteral("Diary"), key, mOpened))
            throw adodb::makeError(adodb::ErrorKind::Conflict);
        stored.insert(key);
    }
    // A participant's row that another desktop removed since is not written again for them
    // while they are still chosen here.
    for (auto it = mOpenedWho.cbegin(); it != mOpenedWho.cend(); ++it)
        if (!stored.contains(it.key()) && people.contains(it.value()))
            throw adodb::makeError(adodb::ErrorKind::Conflict);
    rs.moveFirst();
    const QDateTime now = vb::Now();
    // A lead chosen in the dialog is every participant's; an unchanged one leaves each
    // participant's own alarm (or its absence), moved with the meeting.
    const bool leadChosen = mintWarnMinutes != mintOpenedWarn;
    // Each row stays with its own user: a participant kept keeps their row, key and alarm
    // (or none); the row of one no longer chosen goes with its alarm; one newly chosen gets
    // a row of their own. A kept row the change leaves as it is (only others came or went)
    // is not written, nor its alarm: it keeps the stamp it has, which a save of another
    // desktop's still waiting to be done again looks for.
    // Only what the user changed in the window is written to each participant's row: a
    // participant's own value of another column (a place of their own) stays.
    const bool timesChanged = start != mintOpenedStart || end != mintOpenedEnd;
    const bool detailChanged = detail != mstrOpenedDetail;
    const bool locationChanged = location != mstrOpenedLocation;
    QSet<QString> kept;
    for (; !rs.eof(); rs.moveNext()) {
        const QString who = rs.fields(QStringLiteral("Who")).value().toString();
        if (!people.contains(who) || kept.contains(who)) {
            removed << rs.fields(QStringLiteral("KeyId")).value().toString();
            rs.deleteCurrent();
            continue;
        }
        kept.insert(who);
        const QDate date = rs.fields(QStringLiteral("Date")).value().toDate().addDays(shift);
        const int oldStart = rs.fields(QStringLiteral("StartTime")).value().toInt();
        const int oldEnd = rs.fields(QStringLiteral("EndTime")).value().toInt();
        const QString oldDetail = rs.fields(QStringLiteral("Detail")).value().toString();
        const QString oldLocation = rs.fields(QStringLiteral("Location")).value().toString();
        const int rowStart = timesChanged ? start : oldStart;
        const int rowEnd = timesChanged ? end : oldEnd;
        const QString rowDetail = detailChanged ? detail : oldDetail;
        const QString rowLocation = locationChanged ? location : oldLocation;
        const bool rowKept = shift == 0 && rowStart == oldStart && rowEnd == oldEnd && rowDetail == oldDetail
                             && rowLocation == oldLocation;
        if (rowKept) {
            if (leadChosen)
                changed.append({rs.fields(QStringLiteral("KeyId")).value().toString(), date, who, oldStart, rowStart});
            continue;
        }
        if (timesChanged) {
            rs.fields(QStringLiteral("StartTime")).setValue(start);
            rs.fields(QStringLiteral("EndTime")).setValue(end);
        }
        if (detailChanged)
            rs.fields(QStringLiteral("Detail")).setValue(detail);
        if (locationChanged)
            rs.fields(QStringLiteral("Location")).setValue(location);
        rs.fields(QStringLiteral("Date")).setValue(date);
        rs.fields(QStringLiteral("DTG")).setValue(now);
        changed.append({rs.fields(QStringLiteral("KeyId")).value().toString(), date, who, oldStart, rowStart});
    }
    for (const QString& who : people)
        if (!kept.contains(who))
            added.append({QString(), dtpMeetingDate->date(), who});
    rs.updateBatch();
    for (Alarm& a : added) {
        diary::DiaryRow row{QString(), a.who, series, start, end, detail, location, a.date, false};
        a.key = diary::InsertWithNewKey(cn, row, [&] { return GenerateTaskId(a.who); });
    }
    for (const Alarm& a : std::as_const(changed)) {
        if (!leadChosen)
            diary::MoveAlarmRow(cn, a.key, a.start, a.oldStart, a.date, a.who);
        else if (mintWarnMinutes > 0)
            diary::WriteAlarm(cn, a.key, a.start - mintWarnMinutes, a.date, a.who, true);
        else
            diary::DeleteAlarmRows(cn, a.key);
    }
    if (mintWarnMinutes > 0)
        for (const Alarm& a : std::as_const(added))
            diary::WriteAlarm(cn, a.key, start - mintWarnMinutes, a.date, a.who, true);
    for (const QString& key : std::as_const(removed)) {
        diary::DeleteAlarmRows(cn, key);
        RecordDeleteTransaction(cn, QStringLiteral("Diary"), QStringLiteral("KeyId"), key);
    }
    transaction.commit();
}
