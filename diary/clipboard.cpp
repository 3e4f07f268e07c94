// Removing, cutting, copying and pasting the day view's selected appointment.
#include "diarystore.h"
#include "moddiary.h"

#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "startup/modglobals.h"

#include <utility>

namespace qv {

using namespace diary;

namespace diary {
bool mblnPasting = false;
}

namespace {

// The appointment clipboard: one appointment without its key or series link. An end of 0
// means nothing was ever copied.
QString mstrClipText;
QString mstrClipLocation;
int mintClipStart = 0;
int mintClipEnd = 0;
QString mstrClipWho;
QString mstrClipAllDay;
int mintClipReminder = 0;
// Counts the copies taken: a paste of one copy for a user on a day is one item, whose
// record of what its save sent (vb::SentSaveOf) a paste of the same copy there again meets.
int mintClipCopy = 0;

// The pasted item left on the screen by a paste whose outcome was not known, and its paste.
QString mstrUnknownPaste;
QString mstrUnknownItem;

QString pasteItem(const QString& who, const QDate& day)
{
    return QStringLiteral("Paste %1 %2 %3").arg(mintClipCopy).arg(day.toString(Qt::ISODate), who);
}

// The selected appointment when it lies on a shown day; 0 otherwise. The view's own
// selection counts (the one it shows and tells assistive tools): a click beside the items
// or a new load of the day leaves none.
int validSelection()
{
    const vb::DayView& view = DayView();
    const int i = view.SelectedItem();
    if (i <= 0 || view.ItemCount() <= 0 || i > view.ItemCount())
        return 0;
    const long shown = vb::DayNumber(view.ShownDate());
    const long day = view.ItemDate(i);
    if (gintDiaryViewDays == 5)
        return day >= shown && day <= shown + 4 ? i : 0;
    if (gintDiaryViewDays == 0)
        return day == shown ? i : 0;
    return 0;
}

QString seriesText(const QString& series)
{
    static const struct {
        QChar code;
        const char* words;
    } table[] = {{u'd', "every day"},      {u'1', "every week"},        {u'2', "every two weeks"},
                 {u'4', "every four weeks"}, {u'm', "every month"},       {u'b', "every two months"},
                 {u'3', "every three months"}, {u'6', "every six months"}};
    const QChar last = series.back();
    if (last == u'u')
        return QStringLiteral("This appointment is a meeting with other users.\rClick Yes to delete the meeting completely\r"
                              "or click No to just delete this single appointment.");
    QString words = QStringLiteral("every year");
    for (const auto& t : table)
        if (last == t.code)
            words = QString::fromLatin1(t.words);
    return QStringLiteral("This appointment repeats ") + words
        + QStringLiteral(". Click Yes to delete\rall the repeating appointments from this day onwards.\r"
                         "Any earlier appintments will not be affected.\rClick No to just delete this single appointment.");
}

} // namespace

void RemoveAppointment()
{
    frmCompanies& w = frmCompanies::instance();
    vb::DayView& view = *w.ctAppt;
    const QString verb = w.gstrDeleteMessage == QLatin1String("Cut") ? QStringLiteral("Cut") : QStringLiteral("Delete");
    const int i = validSelection();
    if (i == 0) {
        vb::MsgBox(QStringLiteral("There is no appointment selected"), vb::vbInformation, verb + QStringLiteral(" Not Possible"));
        return;
    }
    const QString question = view.ItemAllDay(i)
        ? QStringLiteral("Are you sure you want to ") + verb.toLower() + QStringLiteral(" the all day appointment for ") + view.ItemText(i)
        : QStringLiteral("Are you sure you want to ") + verb.toLower() + QStringLiteral(" the appointment at \r")
            + TimeFromInteger(view.ItemStart(i)) + QStringLiteral(" - ") + view.ItemText(i);
    if (vb::MsgBox(question, vb::vbYesNo | vb::vbQuestion) == vb::vbNo)
        return;
    const QString key = view.ItemKey(i);
    const QString series = view.ItemSeriesKey(i);
    if (!series.isEmpty() && verb == QLatin1String("Delete")
        && vb::MsgBox(seriesText(series), vb::vbYesNo | vb::vbInformation, QStringLiteral("Delete How Many")) == vb::vbYes) {
        // The day is read again after the deletion: the changes that wait are saved first,
        // and one that cannot be saved stops the deletion.
        if (!CheckSaveAppt())
            return;
        // Deleted, the series leaves the day, whether or not the day can be read again.
        if (DeleteAppointment(key, true))
            ReloadAfterSave();
        return;
    }
    DeleteAppointment(key, false);
}

void CopyAppt(const QString& strMode)
{
    mintClipReminder = 0;
    const int i = validSelection();
    if (i == 0) {
        if (strMode.isEmpty())
            vb::MsgBox(QStringLiteral("There is no appointment selected"), vb::vbInformation, QStringLiteral("Copy Not Possible"));
        return;
    }
    const vb::DayView& view = DayView();
    ++mintClipCopy;
    try {
        mstrClipText = view.ItemText(i);
        mstrClipLocation = view.ItemLocation(i);
        mintClipStart = view.ItemStart(i);
        mintClipEnd = view.ItemEnd(i);
        mstrClipWho = OwnerOf(SavedItem::InPlace, i).who;
        mstrClipAllDay = view.ItemAllDay(i) ? QStringLiteral("1") : QStringLiteral("0");
        if (view.ItemReminderMark(i)) {
            adodb::Connection cn = Open();
            adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT Time FROM Reminders WHERE KeyId = ?"),
                                                   adodb::LockType::ReadOnly, {view.ItemKey(i)});
            if (rs.eof())
                throw vb::VbError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                       "Requested operation requires a current record."));
            mintClipReminder = rs.fields(0).value().toString().trimmed().toInt();
        }
        if (!view.ItemSeriesKey(i).isEmpty())
            vb::MsgBox(QStringLiteral("This is a repeat appointment and only the individual details for this day will be ")
                           + (strMode == QLatin1String("Cut") ? QStringLiteral("cut") : QStringLiteral("copied"))
                           + QStringLiteral(". The link with other repeat appointments will be lost. If you are allocating this to another "
                                            "person try double-clicking to edit the appointment to retain the link, or use drag-and-drop "
                                            "to move it"),
                       vb::vbInformation, QStringLiteral("Repeat Appointment Detected"));
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in CopyAppt"));
    }
}

void PasteAppt()
{
    // The day is read again after the paste: the changes that wait are saved first, and one
    // that cannot be saved stops the paste.
    if (!CheckSaveAppt())
        return;
    mblnPasting = true;
    struct Done {
        ~Done() { mblnPasting = false; }
    } done;
    vb::DayView& view = DayView();
    if (mintClipEnd != 0) {
        QDate day;
        QString who;
        if (gintDiaryViewDays == 5) {
            if (mstrClipWho != gstrCurrentUser
                && vb::MsgBox(QStringLiteral("This appointment was originally created for ") + mstrClipWho + QStringLiteral(". Are you sure?"),
                              vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Paste Appointment"))
                    == vb::vbNo)
                return;
            day = vb::DateOfDay(view.ColumnDate(view.SelectedColumn()));
            who = gstrCurrentUser;
        } else if (gintDiaryViewDays == 0) {
            who = view.ColumnCaption(view.SelectedColumn());
            if (who != mstrClipWho
                && vb::MsgBox(QStringLiteral("You are pasting an appointment for ") + who + QStringLiteral(". This appointment was created for ")
                                  + mstrClipWho + QStringLiteral(". Are you sure?"),
                              vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Paste Appointment"))
                    == vb::vbNo)
                return;
            day = DiaryDate();
        } else {
            return;
        }
        // The item an earlier paste of it left on the screen gives way to this one.
        const QString item = pasteItem(who, day);
        if (mstrUnknownPaste == item && !mstrUnknownItem.isEmpty())
            view.RemoveItem(std::exchange(mstrUnknownItem, QString()));
        const int n = view.AddItem(mintClipStart, mintClipEnd, vb::DayNumber(day), mstrClipText);
        view.setItemLocation(n, mstrClipLocation);
        view.setItemAllDay(n, mstrClipAllDay == QLatin1String("1"));
        view.setItemColumn(n, 0);
        view.setItemReminderMark(n, mintClipReminder > 0);
        bool blnNew = true;
        const QString added = view.ItemKey(n);
        // A paste of this copy here again, after one whose outcome was not known, meets what
        // that one stored first: the item is stored once, under the key it was stored with.
        adodb::SentSave& sent = vb::SentSaveOf(item);
        try {
            vb::SaveOnce(sent, [&] {
                SaveAppointment(added, n, blnNew, who, mintClipReminder);
                return true;
            });
            vb::DropSentSave(item);
        } catch (const vb::VbError& e) {
            if (sent.pending()) {
                // The server may hold it: the item stays, as the box says, until the day is
                // read again or the paste is done again.
                mstrUnknownPaste = item;
                mstrUnknownItem = added;
            } else {
                // Nothing was written: the pasted item leaves the view again.
                vb::DropSentSave(item);
                view.RemoveItem(added);
            }
            ReportSaveError(e);
            // Another desktop changed what the earlier paste stored: the day shows it now.
            if (vb::DataFaultOf(e) == vb::DataFault::SavedChanged)
                LoadAppointments(DiaryDate());
            return;
        }
        // Stored: the pasted item stays, under its stored key, whether or not the day can be
        // read again.
        ReloadAfterSave();
        return;
    }
    LoadAppointments(DiaryDate());
}

} // namespace qv
