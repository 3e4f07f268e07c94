#include "frmoutlookimport.h"

#include "mainlink.h"

#include "customise/colourscheme.h"
#include "diary/moddiary.h"
#include "mainwindow/elastic.h"
#include "mainwindow/hourglass.h"
#include "platform/adodb/connection.h"
#include "platform/ansitext.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/daynumber.h"
#include "platform/dayview.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/dataconnection.h"
#include "startup/modglobals.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace qv {

namespace {

constexpr long InvalidFileFormat = 321;
const QString Title = QStringLiteral("Import Appointments From Outlook");

// One appointment on one calendar date; the first piece of an item carries its reminder.
struct Piece {
    int startMinute;
    int endMinute;
    QDate date;
    bool first;
};

// The day pieces of an item: one per calendar date it covers, the first from its start, the
// last up to its end, the dates between from 00:00 to 24:00.
QList<Piece> PiecesOf(const vb::CalendarItem& item)
{
    const int startMinute = TimeToInteger(item.Start.toString(QStringLiteral("hh:mm")));
    const int endMinute = TimeToInteger(item.End.toString(QStringLiteral("hh:mm")));
    const QDate startDate = item.Start.date();
    const QDate endDate = item.End.date();
    if (startDate == endDate)
        return {{startMinute, endMinute, startDate, true}};
    QList<Piece> pieces{{startMinute, 1440, startDate, true}};
    for (QDate d = startDate.addDays(1); d < endDate; d = d.addDays(1))
        pieces.append({0, 1440, d, false});
    // An item that ends at midnight has nothing on its end's date.
    if (endMinute > 0)
        pieces.append({0, endMinute, endDate, false});
    return pieces;
}

// Takes out of the view the items added after its first `kept` (the pieces of an import that
// was not saved): each is given a key no appointment has and removed by it.
void dropPiecesAfter(vb::DayView& view, int kept)
{
    const QString gone = QStringLiteral("\x1fnot saved");
    while (view.ItemCount() > kept) {
        view.setItemKey(view.ItemCount(), gone);
        view.RemoveItem(gone);
    }
}

// The words of the closing box of an import that added and replaced these numbers of
// pieces: "Import successful!" where nothing stored before was replaced, else the numbers.
QString ImportOutcome(int added, int replaced)
{
    if (replaced == 0)
        return QStringLiteral("Import successful!");
    const QString appointments = added == 1 ? QStringLiteral("1 appointment") : QStringLiteral("%1 appointments").arg(added);
    return QStringLiteral("Import complete: %1 added and %2 replaced.").arg(appointments).arg(replaced)
        + QStringLiteral("\r\n\r\nAn appointment is replaced where an earlier import stored the same calendar "
                         "appointment: it now holds what the calendar file says.");
}

} // namespace

void ShowOutlookImport()
{
    frmOutlookImport window(&exchangelink::MainWindow());
    if (window.UnloadedWhileLoading())
        throw vb::VbError(vb::err::ObjectUnloaded, QStringLiteral("Object was unloaded"));
    vb::ShowModal(window);
}

QString OutlookPieceKey(const QString& entryId, const QString& user, int number)
{
    const QString tail = QLatin1Char('X') + user + QString::number(number);
    const QString key = entryId + tail;
    if (key.size() >= 38 && key.size() <= 100)
        return key;
    return QString::fromLatin1(QCryptographicHash::hash(entryId.toUtf8(), QCryptographicHash::Sha1).toHex()) + tail;
}

} // namespace qv

using namespace qv;

frmOutlookImport::frmOutlookImport(QWidget* parent) : QDialog(parent), dlgCalendar(this)
{
    setObjectName(QStringLiteral("frmOutlookImport"));
    setWindowTitle(Title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblImport = new QLabel(QStringLiteral("Import halted."), this);
    lblImport->setObjectName(QStringLiteral("lblImport"));
    // Its lines are broken where the texts break them.
    lblImport->setWordWrap(false);
    lblImport->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblImport->setMinimumSize(Pixels(5325), Pixels(1590));
    cmdImport = new QPushButton(QStringLiteral("Import"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblImport, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // Its design size, or what its texts need where the font is larger.
    resize(Pixels(6120), Pixels(2325));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdImport, &QPushButton::clicked, this, &frmOutlookImport::cmdImport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, &frmOutlookImport::cmdHelp_Click);
    Form_Load();
}

frmOutlookImport::~frmOutlookImport() = default;

void frmOutlookImport::unloadSelf()
{
    m_unloadedWhileLoading = !isVisible();
    done(QDialog::Rejected);
}

void frmOutlookImport::Form_Load()
{
    ApplySchemeToForm(*this);
    try {
        dlgCalendar.DialogTitle = Title;
        dlgCalendar.Filter = QStringLiteral("Calendar Files (*.ics)|*.ics");
        dlgCalendar.DefaultExt = QStringLiteral("ics");
        dlgCalendar.FileName.clear();
        dlgCalendar.Flags = vb::cdlOFNFileMustExist;
        dlgCalendar.ShowOpen();
        const QString path = dlgCalendar.FileName;
        if (path.isEmpty()) {
            unloadSelf();
            return;
        }
        auto items = std::make_unique<vb::CalendarFile>();
        try {
            const QDate today = vb::Date();
            items->Open(path, today, today.addDays(RepeatDaysAhead));
        } catch (const vb::VbError& e) {
            // A file that cannot be read as a calendar: said plainly, and nothing to import.
            if (e.number() != InvalidFileFormat && e.number() != vb::fileerr::FileNotFound
                && e.number() != vb::fileerr::PathFileAccess)
                throw;
            vb::MsgBox(e.number() == InvalidFileFormat
                           ? e.description()
                           : QStringLiteral("The calendar file \"%1\" could not be read: %2")
                                 .arg(QFileInfo(path).fileName(), e.description()),
                       vb::vbInformation, QStringLiteral("Import From Outlook"));
            unloadSelf();
            return;
        }
        if (const QStringList& skipped = items->Skipped(); !skipped.isEmpty()) {
            constexpr int Listed = 10;
            QStringList lines = skipped.mid(0, Listed);
            if (skipped.size() > Listed)
                lines << QStringLiteral("and %1 more").arg(skipped.size() - Listed);
            vb::MsgBox(QStringLiteral("Some appointments of the calendar file \"%1\" cannot be read and will not be imported:")
                               .arg(QFileInfo(path).fileName())
                           + QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n"))
                           + QStringLiteral("\r\n\r\nThe other appointments of the file can be imported."),
                       vb::vbInformation, QStringLiteral("Import From Outlook"));
        }
        mCalendarItems = std::move(items);
        const QString crLf = QStringLiteral("\r\n");
        lblImport->setText(QStringLiteral("This will import appointments from Outlook that occur today or later.") + crLf
                           + QStringLiteral("Appointments before today will not be imported.") + crLf + crLf
                           + QStringLiteral("As ") + gstrAppTitle
                           + QStringLiteral(" limits you to no more than two All Day appointments") + crLf
                           + QStringLiteral("and Outlook does not have the same limitation, any imported All Day ") + crLf
                           + QStringLiteral("appointments will be shown as timed appointments starting at 00:00 ") + crLf
                           + QStringLiteral("and ending at 24:00."));
    } catch (const vb::VbError& e) {
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure Form_Load of Form frmOutlookImport")
                       .arg(e.number())
                       .arg(e.description()),
                   vb::vbOKOnly);
    }
}

void frmOutlookImport::cmdImport_Click()
{
    // The day is read again after the import: the changes that wait are saved first, and one
    // that cannot be saved stops the import (the window stays, to import again).
    if (!CheckSaveAppt())
        return;
    const QString explanation = lblImport->text();
    lblImport->setText(QStringLiteral("Importing from Outlook. Please wait..."));
    std::optional<Hourglass> busy(std::in_place);
    vb::DayView& view = DayView();
    const int shown = view.ItemCount();
    QString outcome;
    try {
        if (!mCalendarItems)
            throw vb::VbError(91, QStringLiteral("Object variable or With block variable not set"));
        const QDateTime todayStart(vb::Date(), QTime(0, 0));
        // Every piece of the import in one transaction: a failed save leaves nothing behind.
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Transaction trans(cn);
        // The running number counts the pieces of each entry id over every item of the
        // calendar, ended or not: an import of the same file on a later day, when some of
        // its items have ended, builds the same keys again and updates those rows.
        QHash<QString, int> numbers;
        int added = 0;
        int replaced = 0;
        const int count = mCalendarItems->Count();
        for (int i = 1; i <= count; ++i) {
            const vb::CalendarItem& item = mCalendarItems->Item(i);
            const QList<Piece> pieces = PiecesOf(item);
            int& number = numbers[item.EntryId];
            if (item.End < todayStart) {
                number += int(pieces.size());
                continue;
            }
            const QString text = item.Subject + QLatin1Char(' ') + item.Body;
            const int reminder = item.ReminderSet && item.ReminderMinutesBeforeStart > 0 ? item.ReminderMinutesBeforeStart : 0;
            for (const Piece& piece : pieces) {
                const int index = view.AddItem(piece.startMinute, piece.endMinute, vb::DayNumber(piece.date), text);
                const QString key = OutlookPieceKey(item.EntryId, gstrCurrentUser, number++);
                view.setItemKey(index, key);
                view.setItemLocation(index, item.Location);
                view.setItemColumn(index, 0);
                int alarmMinute = 0;
                if (piece.first && reminder > 0) {
                    view.setItemReminderMark(index, true);
                    alarmMinute = piece.startMinute - reminder;
                }
                // The view is read again after the commit: what the save wrote needs no
                // hand-over to it.
                if (SaveAppointment(cn, key, index, true, gstrCurrentUser, alarmMinute).inserted) {
                    ++added;
                } else {
                    ++replaced;
                    // The piece stored by an earlier import keeps no alarm the file no
                    // longer gives it.
                    if (alarmMinute <= 0)
                        DeleteAlarm(cn, key);
                }
            }
        }
        trans.commit();
        outcome = ImportOutcome(added, replaced);
    } catch (const vb::VbError& e) {
        busy.reset();
        // Nothing was kept: the view loses the pieces again (without a read, which a lock
        // still held would refuse too), and the window stays, to import the file again.
        dropPiecesAfter(view, shown);
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                           + QStringLiteral(" in procedure cmdImport_Click of Form frmOutlookImport"),
                       vb::vbOKOnly);
        lblImport->setText(explanation);
        return;
    }
    busy.reset();
    ReloadAfterSave();
    vb::MsgBox(outcome, vb::vbExclamation | vb::vbOKOnly, Title);
    done(QDialog::Accepted);
}

void frmOutlookImport::cmdHelp_Click()
{
    vb::ShowHelp(gstrHelpFile, 0);
}
