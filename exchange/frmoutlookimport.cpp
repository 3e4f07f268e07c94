#include "frmoutlookimport.h"

#include "mainlink.h"

#include "customise/colourscheme.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/elastic.h"
#include "mainwindow/hourglass.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/ansitext.h"
#include "platform/boundcontrols.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/daynumber.h"
#include "platform/dayview.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/textfit.h"
#include "platform/vberror.h"
#include "startup/dataconnection.h"
#include "startup/modglobals.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <tuple>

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

QString Sha1(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// One event of the file: its items (a series' occurrences, copies of the event) in the
// file's order.
struct FileEvent {
    QString id;
    QList<const vb::CalendarItem*> items;
};

QList<FileEvent> EventsOf(const vb::CalendarFile& calendar)
{
    QList<FileEvent> events;
    QHash<QString, qsizetype> at;
    for (int i = 1; i <= calendar.Count(); ++i) {
        const vb::CalendarItem& item = calendar.Item(i);
        auto found = at.constFind(item.SeriesId);
        if (found == at.cend()) {
            found = at.insert(item.SeriesId, events.size());
            events.append({item.SeriesId, {}});
        }
        events[*found].items.append(&item);
    }
    return events;
}

// What follows the event's own id in the entry id of an item: an occurrence's
// RECURRENCE-ID, or nothing.
QString OccurrenceOf(const FileEvent& event, const vb::CalendarItem& item)
{
    return item.EntryId.startsWith(event.id) ? item.EntryId.mid(event.id.size()) : QString();
}

// The text of an item as its rows store it.
QString StoredText(const vb::CalendarItem& item)
{
    return (item.Subject + QLatin1Char(' ') + item.Body).left(250).trimmed();
}

// The name an import stores an event under: its own id, or where the user kept the file's
// event beside another calendar's of the same id, the id and the number of that copy.
QString StoredName(const QString& id, int copy)
{
    return copy == 0 ? id : id + QLatin1Char('#') + QString::number(copy);
}
// How many copies of one id are looked for.
constexpr int CopiesOfOneId = 20;

// A row that an import stored for the user.
struct StoredPiece {
    QString key;
    QDate date;
    int start = 0;
    int end = 0;
    QString text;
};

// The rows earlier imports stored for the user, found by the name of the event in their
// keys: the key without the user's tail, and that without an occurrence's RECURRENCE-ID.
class StoredImports {
public:
    StoredImports(adodb::Connection& cn, const QString& user)
    {
        const QString mark = QLatin1Char('X') + user;
        const QRegularExpression tail(QRegularExpression::escape(mark) + QStringLiteral("\\d+$"));
        static const QRegularExpression occurrence(QStringLiteral("\\d{8}(T\\d{6}Z?)?$"));
        adodb::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT KeyId, Date, StartTime, EndTime, Detail FROM Diary WHERE INSTR(KeyId, ?) > 0"),
            adodb::LockType::ReadOnly, {mark});
        for (; !rs.eof(); rs.moveNext()) {
            StoredPiece row;
            row.key = rs.fields(0).value().toString();
            const QRegularExpressionMatch ending = tail.match(row.key);
            if (!ending.hasMatch())
                continue;
            row.date = rs.fields(1).value().toDate();
            row.start = rs.fields(2).value().toInt();
            row.end = rs.fields(3).value().toInt();
            row.text = rs.fields(4).value().toString().trimmed();
            const QString base = row.key.left(ending.capturedStart());
            m_byName[base].append(m_rows.size());
            const QRegularExpressionMatch occ = occurrence.match(base);
            if (occ.hasMatch() && occ.capturedStart() > 0)
                m_byName[base.left(occ.capturedStart())].append(m_rows.size());
            m_rows.append(row);
        }
    }

    // The rows of the event's copy, by any form its keys take: the name, its SHA-1, and for
    // an occurrence the SHA-1 of the name and the occurrence together (the form of a key
    // still too long, and the one that imports before this gave every occurrence).
    QList<const StoredPiece*> of(const FileEvent& event, int copy) const
    {
        const QString name = StoredName(event.id, copy);
        QStringList names{name, Sha1(name)};
        if (copy == 0)
            for (const vb::CalendarItem* item : event.items)
                if (const QString occ = OccurrenceOf(event, *item); !occ.isEmpty())
                    names << Sha1(name + occ);
        QList<const StoredPiece*> rows;
        QSet<qsizetype> seen;
        for (const QString& n : std::as_const(names))
            for (qsizetype i : m_byName.value(n))
                if (!seen.contains(i)) {
                    seen.insert(i);
                    rows << &m_rows.at(i);
                }
        return rows;
    }

private:
    QList<StoredPiece> m_rows;
    QHash<QString, QList<qsizetype>> m_byName;
};

// Which copy of its id an event of the file is stored as: the stored copy whose title or
// times the file's event shares (title and times together first); where every stored copy
// differs in both, the event waits for the user's answer.
struct Placement {
    int copy = 0;
    bool ask = false;
    int firstStored = -1;
    int firstFree = 0;
    // The earliest piece of the first stored copy, for the question.
    StoredPiece stored;
};

qint64 TimesOf(const QDate& date, int start, int end)
{
    return (date.toJulianDay() * 1441 + start) * 1441 + end;
}

Placement PlaceEvent(const FileEvent& event, const StoredImports& stored)
{
    QSet<QString> texts;
    QSet<qint64> times;
    for (const vb::CalendarItem* item : event.items) {
        texts.insert(StoredText(*item));
        for (const Piece& p : PiecesOf(*item))
            times.insert(TimesOf(p.date, p.startMinute, p.endMinute));
    }
    Placement place;
    int best = 0;
    place.firstFree = -1;
    for (int copy = 0; copy <= CopiesOfOneId; ++copy) {
        const QList<const StoredPiece*> rows = stored.of(event, copy);
        if (rows.isEmpty()) {
            if (place.firstFree < 0)
                place.firstFree = copy;
            continue;
        }
        if (place.firstStored < 0) {
            place.firstStored = copy;
            place.stored = **std::min_element(rows.cbegin(), rows.cend(), [](const StoredPiece* a, const StoredPiece* b) {
                return std::tie(a->date, a->start) < std::tie(b->date, b->start);
            });
        }
        int score = 0;
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const StoredPiece* r) { return texts.contains(r->text); }))
            ++score;
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const StoredPiece* r) {
                return times.contains(TimesOf(r->date, r->start, r->end));
            }))
            ++score;
        if (score > best) {
            best = score;
            place.copy = copy;
        }
    }
    if (place.firstFree < 0)
        place.firstFree = CopiesOfOneId + 1;
    if (best == 0) {
        place.ask = place.firstStored >= 0;
        place.copy = place.ask ? place.firstStored : 0;
    }
    return place;
}

QString DateAndTime(const QDate& date, int minute)
{
    return QLocale().toString(date, vb::ShortDatePattern()) + QLatin1Char(' ') + TimeFromInteger(minute);
}

// One question for the events whose id an earlier import stored with another title at
// other times: true replaces what was stored, false keeps both.
bool AskReplace(const QList<FileEvent>& events, const QList<Placement>& places)
{
    constexpr int Listed = 10;
    QStringList lines;
    int asked = 0;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (!places[i].ask)
            continue;
        if (++asked > Listed)
            continue;
        const vb::CalendarItem& item = *events[i].items.first();
        const StoredPiece& was = places[i].stored;
        lines << QStringLiteral("\"%1\" %2, where \"%3\" %4 is stored")
                     .arg(item.Subject.trimmed(),
                          DateAndTime(item.Start.date(), item.Start.time().hour() * 60 + item.Start.time().minute()),
                          was.text, DateAndTime(was.date, was.start));
    }
    if (asked > Listed)
        lines << QStringLiteral("and %1 more").arg(asked - Listed);
    const QString crLf = QStringLiteral("\r\n");
    return vb::MsgBox(QStringLiteral("These appointments of the calendar file have the ids of appointments that an earlier "
                                     "import stored, with another title at other times:")
                          + crLf + crLf + lines.join(crLf) + crLf + crLf
                          + QStringLiteral("Replace the stored appointments with those of the file?") + crLf + crLf
                          + QStringLiteral("Yes replaces them. No keeps both: the file's are added as new appointments."),
                      vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2, Title)
        == vb::vbYes;
}

// The words of the closing box of an import that added, replaced and removed these numbers
// of pieces: "Import successful!" where nothing stored before was replaced or removed, else
// the numbers.
QString ImportOutcome(int added, int replaced, int removed)
{
    if (replaced == 0 && removed == 0)
        return QStringLiteral("Import successful!");
    const QString appointments = added == 1 ? QStringLiteral("1 appointment") : QStringLiteral("%1 appointments").arg(added);
    const QString crLf = QStringLiteral("\r\n");
    QString text = removed == 0
        ? QStringLiteral("Import complete: %1 added and %2 replaced.").arg(appointments).arg(replaced)
        : QStringLiteral("Import complete: %1 added, %2 replaced and %3 removed.").arg(appointments).arg(replaced).arg(removed);
    text += crLf + crLf
        + QStringLiteral("An appointment is replaced where an earlier import stored the same calendar "
                         "appointment: it now holds what the calendar file says.");
    if (removed > 0)
        text += crLf + crLf
            + QStringLiteral("An appointment is removed where an earlier import stored a day or a time of a calendar "
                             "appointment that the calendar file no longer gives it.");
    return text;
}

} // namespace

void ShowOutlookImport()
{
    frmOutlookImport window(&exchangelink::MainWindow());
    if (window.UnloadedWhileLoading())
        throw vb::VbError(vb::err::ObjectUnloaded, QStringLiteral("Object was unloaded"));
    vb::ShowModal(window);
}

QString OutlookPieceKey(const QString& name, const QString& occurrence, const QString& user, int number)
{
    const QString tail = QLatin1Char('X') + user + QString::number(number);
    const QString key = name + occurrence + tail;
    if (key.size() >= 38 && key.size() <= 100)
        return key;
    const QString hashed = Sha1(name) + occurrence + tail;
    if (hashed.size() <= 100)
        return hashed;
    return Sha1(name + occurrence) + tail;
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
            // The file is read under the hourglass while the windows are kept painted and
            // answering; what the user types waits for the reading's end.
            Hourglass busy;
            items->Open(path, today, today.addDays(RepeatDaysAhead),
                        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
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
    // The window keeps the size it was shown at while the busy line stands in the explanation's place.
    vb::SetShownText(*lblImport, QStringLiteral("Importing from Outlook. Please wait..."));
    std::optional<Hourglass> busy(std::in_place);
    vb::DayView& view = DayView();
    const int shown = view.ItemCount();
    QString outcome;
    try {
        if (!mCalendarItems)
            throw vb::VbError(91, QStringLiteral("Object variable or With block variable not set"));
        const QDateTime todayStart(vb::Date(), QTime(0, 0));
        adodb::Connection cn;
        OpenDataConnection(cn);
        // Every piece of the import in one transaction: a failed save leaves nothing behind.
        std::optional<adodb::Transaction> trans(std::in_place, cn);
        // Where an earlier import stored each event of the file.
        const QList<FileEvent> events = EventsOf(*mCalendarItems);
        std::optional<StoredImports> stored(std::in_place, cn, gstrCurrentUser);
        QList<Placement> places;
        for (const FileEvent& event : events)
            places << PlaceEvent(event, *stored);
        // One question, before anything is written, for the events stored with another
        // title at other times; no lock is held while the user answers, and what is stored
        // is read again afterwards.
        if (std::any_of(places.cbegin(), places.cend(), [](const Placement& p) { return p.ask; })) {
            stored.reset();
            trans.reset();
            busy.reset();
            const bool replace = AskReplace(events, places);
            busy.emplace();
            for (Placement& p : places)
                if (p.ask && !replace)
                    p.copy = p.firstFree;
            trans.emplace(cn);
            stored.emplace(cn, gstrCurrentUser);
        }
        // The running number counts the pieces of each entry id over every item of the
        // calendar, ended or not: an import of the same file on a later day, when some of
        // its items have ended, builds the same keys again and updates those rows.
        QHash<QString, int> numbers;
        // The keys of every piece of the file, ended ones too.
        QSet<QString> keys;
        int added = 0;
        int replaced = 0;
        int removed = 0;
        for (qsizetype e = 0; e < events.size(); ++e) {
            const FileEvent& event = events[e];
            const QString name = StoredName(event.id, places[e].copy);
            for (const vb::CalendarItem* itemAt : event.items) {
                const vb::CalendarItem& item = *itemAt;
                const QString occurrence = OccurrenceOf(event, item);
                const QList<Piece> pieces = PiecesOf(item);
                int& number = numbers[name + QLatin1Char('\x1f') + occurrence];
                if (item.End < todayStart) {
                    for (qsizetype p = 0; p < pieces.size(); ++p)
                        keys.insert(OutlookPieceKey(name, occurrence, gstrCurrentUser, number++));
                    continue;
                }
                const QString text = item.Subject + QLatin1Char(' ') + item.Body;
                const int reminder = item.ReminderSet && item.ReminderMinutesBeforeStart > 0 ? item.ReminderMinutesBeforeStart : 0;
                for (const Piece& piece : pieces) {
                    const int index = view.AddItem(piece.startMinute, piece.endMinute, vb::DayNumber(piece.date), text);
                    const QString key = OutlookPieceKey(name, occurrence, gstrCurrentUser, number++);
                    keys.insert(key);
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
        }
        // What an earlier import stored for an event of the file, today or later, and the
        // file no longer gives it goes, with its reminder. The days before today are left:
        // the file's series are read from today on.
        const QDate today = todayStart.date();
        for (qsizetype e = 0; e < events.size(); ++e)
            for (const StoredPiece* row : stored->of(events[e], places[e].copy))
                if (row->date >= today && !keys.contains(row->key) && diary::DeleteAppointmentRow(cn, row->key)) {
                    keys.insert(row->key);
                    ++removed;
                }
        trans->commit();
        outcome = ImportOutcome(added, replaced, removed);
    } catch (const vb::VbError& e) {
        busy.reset();
        // Nothing was kept: the view loses the pieces again (without a read, which a lock
        // still held would refuse too), and the window stays, to import the file again.
        dropPiecesAfter(view, shown);
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                           + QStringLiteral(" in procedure cmdImport_Click of Form frmOutlookImport"),
                       vb::vbOKOnly);
        vb::SetShownText(*lblImport, explanation);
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
