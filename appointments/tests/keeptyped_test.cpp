// Every diary window that saves, opened as the menus and lists open it, when the data cannot
// be written just now: another desktop's long save holding the lock past the wait, a full
// disk, or reads or writes of the data file failing for a moment. The window stays open with what was
// typed, the box of the fault is shown, nothing in the file changes, the day view shows only
// what is stored, and the next Save, once the fault is gone, stores it.
#include "apptenv.h"

#include "appointments/tasksorcalls.h"
#include "platform/adodb/lockwait.h"
#include "testsupport/failingreads.h"
#include "testsupport/longsave.h"
#include "testsupport/smalldisk.h"

#include <QScopeGuard>

using namespace qvtest;

namespace {

enum class Fault { Busy, DiskFull, ReadFailed, WriteFailed };

struct FaultCase {
    Fault fault;
    const char* name;
    const char* box;   // the title of its box
};

const FaultCase Faults[] = {
    {Fault::Busy, "busy", "Data File Busy"},
    {Fault::DiskFull, "disk full", "Disk Full"},
    {Fault::ReadFailed, "read failing", "Data File Not Read"},
    {Fault::WriteFailed, "write failing at the commit", "Data File Not Written"},
};

class KeepTyped : public AppointmentEnv {
protected:
    // Every row of the tables the diary's windows write, each column as text.
    QStringList storedRows() const
    {
        QStringList out;
        adodb::Connection cn = connect();
        for (const QString table : {"Diary", "Reminders", "Tasks"}) {
            adodb::Recordset rs = cn.openRecordset("SELECT * FROM " + table + " ORDER BY KeyId", adodb::LockType::ReadOnly);
            for (; !rs.eof(); rs.moveNext()) {
                QStringList fields;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    fields << rs.fields(i).value().toString();
                out << table + ": " + fields.join('|');
            }
        }
        return out;
    }

    // The data file where a fault case needs it: for the full disk, on a small disk of its own
    // (where one can be mounted). What is returned, at the case's end, puts it back and lets no
    // connection outlive the failing reads' file access.
    auto placeFor(Fault fault, std::optional<SmallDisk>& disk, std::optional<FailingReads>& reads)
    {
        if (fault == Fault::DiskFull) {
            disk.emplace(8192);
            if (disk->mounted())
                moveDataTo(*disk);
        }
        return qScopeGuard([this, fault, &reads] {
            if (fault == Fault::DiskFull)
                moveDataBack();
            adodb::releaseIdleConnections();
            reads.reset();
        });
    }

    // The fault as it comes in use: another desktop's long save, a wait long enough to be shown
    // that ends once it is told (WaitEndedOnceTold); the small disk filled; the data file's reads,
    // or its writes, failing.
    static void arm(Fault fault, std::optional<SmallDisk>& disk, std::optional<FailingReads>& reads,
                    std::optional<LongSave>& lock, std::optional<WaitEndedOnceTold>& told)
    {
        switch (fault) {
        case Fault::Busy:
            lock.emplace(qv::gstrDataSource, Fuse);
            told.emplace();
            break;
        case Fault::DiskFull:
            disk->fill();
            break;
        case Fault::ReadFailed:
            reads.emplace();
            adodb::releaseIdleConnections();
            reads->failFor(std::chrono::milliseconds(700));
            break;
        case Fault::WriteFailed:
            reads.emplace();
            adodb::releaseIdleConnections();
            reads->failWritesFor(std::chrono::minutes(10));
            break;
        }
    }

    // The data file moved onto a small disk of its own, where it stays for the test.
    void moveDataTo(SmallDisk& disk)
    {
        adodb::releaseIdleConnections();
        const QString moved = disk.filePath("QVData.dat");
        ASSERT_TRUE(QFile::copy(dataFile, moved));
        qv::gstrDataSource = moved;
        qv::gstrConnection = qv::JetConnectionString(moved);
    }
    void moveDataBack()
    {
        adodb::releaseIdleConnections();
        qv::gstrDataSource = dataFile;
        qv::gstrConnection = qv::JetConnectionString(dataFile);
    }

    // Only the rows the windows open: an appointment, an all-day one, a meeting of two and
    // a task.
    void storeEditedRows()
    {
        exec("DELETE FROM Diary");
        exec("DELETE FROM Reminders");
        exec("DELETE FROM Tasks");
        addAppt("K1", "Anna", Monday, 600, 660, "EditMe");
        addAppt("K2", "Anna", Monday, 0, 1440, "EditMe all day", QString(), true);
        addAppt("M1", "Anna", Monday, 720, 780, "EditMe meeting", "Anna1234-u");
        addAppt("M2", "Bob", Monday, 720, 780, "EditMe meeting", "Anna1234-u");
        exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, DTG) VALUES ('T1', 'Anna', 'EditMe task', '2-Med', ?)",
             {QDateTime(Monday, QTime(8, 0))});
    }

    int itemsShowing(const QString& text)
    {
        int n = 0;
        for (int i = 1; i <= view().ItemCount(); ++i)
            n += view().ItemText(i) == text ? 1 : 0;
        return n;
    }
};

// A window of the diary that saves: how the user opens it, what else the user sets before
// Save, and what a Save stores.
struct WindowCase {
    const char* name;
    const char* dialog;
    const char* textBox;   // where the text is typed
    const char* saveButton;
    std::function<void(KeepTyped&)> open;
    std::function<void(QDialog&)> fill;
    const char* storedSql;   // counts the rows holding the typed text
    int rows;                // how many once saved
};

void typeInto(QDialog& d, const char* box, const QString& text)
{
    if (auto* lines = d.findChild<QPlainTextEdit*>(box))
        lines->setPlainText(text);
    else if (auto* line = d.findChild<QLineEdit*>(box))
        line->setText(text);
    else
        ADD_FAILURE() << "no box " << box;
}

QString typedIn(QDialog& d, const char* box)
{
    if (auto* lines = d.findChild<QPlainTextEdit*>(box))
        return lines->toPlainText();
    if (auto* line = d.findChild<QLineEdit*>(box))
        return line->text();
    return QString();
}

int itemIndex(const QString& key)
{
    return frmCompanies::instance().ctAppt->FindItem(key);
}

const char* const DiarySql = "SELECT COUNT(*) FROM Diary WHERE Detail = ?";

std::vector<WindowCase> windows()
{
    const auto none = [](QDialog&) {};
    return {
        {"new single", "frmSingleAppt", "txtDetails", "cmdCreate", [](KeepTyped&) { qv::ShowSingle(); }, none,
         DiarySql, 1},
        {"day view single", "frmSingleAppt", "txtDetails", "cmdCreate",
         [](KeepTyped&) { qv::ShowAppointmentDialog("frmSingleAppt", QString::number(itemIndex("K1"))); }, none,
         DiarySql, 1},
        {"stored single", "frmSingleAppt", "txtDetails", "cmdCreate",
         [](KeepTyped&) { qv::ShowAppointmentByKey("K1", false); }, none, DiarySql, 1},
        {"new all-day", "frmAllDay", "txtDetails", "cmdCreate", [](KeepTyped&) { qv::ShowAllDay(); }, none,
         DiarySql, 1},
        {"day view all-day", "frmAllDay", "txtDetails", "cmdCreate",
         [](KeepTyped&) {
             qv::ShowAppointmentDialog("frmAllDay", QString::number(itemIndex("K2")), "Edit All Day Appointment");
         },
         none, DiarySql, 1},
        {"stored all-day", "frmAllDay", "txtDetails", "cmdCreate",
         [](KeepTyped&) { qv::ShowAppointmentByKey("K2", true); }, none, DiarySql, 1},
        {"new repeating", "frmRepeatAppt", "txtDetails", "cmdCreate", [](KeepTyped&) { qv::ShowRepeating(); },
         [](QDialog& d) { d.findChild<vb::DatePicker*>("dtpRepeatEnd")->setDate(Monday.addDays(14)); }, DiarySql, 15},   // every day to the end date
        {"new meeting", "frmMeeting", "txtDetails", "cmdCreate", [](KeepTyped&) { qv::ShowMeeting(); },
         [](QDialog& d) {
             auto* users = d.findChild<QListWidget*>("lstUser");
             for (int r = 0; r < users->count(); ++r)
                 users->item(r)->setSelected(users->item(r)->text() == "Anna" || users->item(r)->text() == "Bob");
         },
         DiarySql, 2},
        {"day view meeting", "frmMeeting", "txtDetails", "cmdCreate",
         [](KeepTyped&) { qv::ShowAppointmentDialog("frmMeeting", QString::number(itemIndex("M1"))); }, none, DiarySql,
         2},
        {"new task", "frmNewTask", "txtItem", "cmdSave", [](KeepTyped&) { qv::CreateTask(); }, none,
         "SELECT COUNT(*) FROM Tasks WHERE Item = ?", 1},
        {"listed task", "frmNewTask", "txtItem", "cmdSave",
         [](KeepTyped&) {
             vb::GridList& list = *frmCompanies::instance().ctTasks;
             for (int r = 0; r < list.RowCount(); ++r)
                 if (list.RowData(r) == "T1")
                     list.setSelectedRow(r);
             emit list.DblClick();
         },
         none, "SELECT COUNT(*) FROM Tasks WHERE Item = ?", 1},
    };
}

TEST_P(KeepTyped, EveryDiaryWindowKeepsWhatWasTypedThroughEachFaultAndStoresItAtTheNextSave)
{
    for (const FaultCase& fault : Faults) {
        for (const WindowCase& window : windows()) {
            SCOPED_TRACE(std::string(fault.name) + ", " + window.name);
            storeEditedRows();

            // The full disk holds the data file from the start; the other faults come while
            // the window is open.
            std::optional<SmallDisk> disk;
            std::optional<FailingReads> reads;
            const auto undo = placeFor(fault.fault, disk, reads);
            if (fault.fault == Fault::DiskFull)
                QV_SKIP_WITHOUT_SMALL_DISK(*disk);
            openDiary();
            qv::LoadTasks();
            const QString typed = QStringLiteral("Ångström & Søn's %1").arg(window.name);
            const QStringList before = storedRows();

            MsgBoxScript boxes;
            ModalScript dialogs;
            bool stayed = false;
            bool closed = false;
            QString kept;
            QStringList during;
            int shownWhileOpen = -1;
            bool waitTold = fault.fault != Fault::Busy;
            dialogs.expect(window.dialog, [&](QDialog& d) {
                typeInto(d, window.textBox, typed);
                window.fill(d);
                QPushButton* save = d.findChild<QPushButton*>(window.saveButton);
                ASSERT_NE(save, nullptr);

                std::optional<LongSave> lock;
                std::optional<qvtest::WaitEndedOnceTold> told;
                arm(fault.fault, disk, reads, lock, told);
                save->click();
                stayed = d.isVisible();
                kept = typedIn(d, window.textBox);
                shownWhileOpen = itemsShowing(typed);
                if (told)
                    waitTold = told->calls > 0;
                // The fault goes.
                lock.reset();
                if (disk)
                    disk->release();
                if (reads) {
                    reads->failFor(std::chrono::milliseconds(0));
                    reads->failWritesFor(std::chrono::milliseconds(0));
                }
                during = storedRows();
                if (!stayed)
                    return;
                save->click();
                closed = !d.isVisible();
                if (!closed)
                    d.reject();
            });
            window.open(*this);

            EXPECT_TRUE(stayed) << "the window closed at the failed save";
            EXPECT_TRUE(waitTold) << "the wait for the lock was not told";
            EXPECT_EQ(kept, typed);
            EXPECT_EQ(shownWhileOpen, 0) << "the day view showed what was not stored";
            EXPECT_EQ(during, before) << "the failed save changed the file";
            QStringList titles;
            for (const auto& b : boxes.shown())
                titles << b.title;
            EXPECT_EQ(titles.count(fault.box), 1) << titles.join(", ").toStdString();
            EXPECT_TRUE(closed) << "the next Save did not close the window";
            EXPECT_EQ(count(window.storedSql, {typed}), window.rows);
        }
    }
}

// A save that was written, and the reads of the data file failing from its commit on: the
// window closes as saved and, where it shows the day again, says once that only the day
// could not be shown. Nothing asks for the change to be entered again.
TEST_P(KeepTyped, EveryDiaryWindowWhoseSaveWasWrittenClosesAsSavedWhenTheDayCannotBeReadAgain)
{
    for (const WindowCase& window : windows()) {
        SCOPED_TRACE(window.name);
        storeEditedRows();
        std::optional<FailingReads> reads;
        const auto readsBack = qScopeGuard([&] {
            adodb::releaseIdleConnections();
            reads.reset();
        });
        openDiary();
        qv::LoadTasks();
        const QString typed = QStringLiteral("Ó Súilleabháin & Søn's %1").arg(window.name);

        MsgBoxScript boxes;
        ModalScript dialogs;
        bool closed = false;
        dialogs.expect(window.dialog, [&](QDialog& d) {
            typeInto(d, window.textBox, typed);
            window.fill(d);
            reads.emplace();
            adodb::releaseIdleConnections();
            reads->failFromNextWrite(std::chrono::minutes(1));
            d.findChild<QPushButton*>(window.saveButton)->click();
            reads->failFor(std::chrono::milliseconds(0));
            closed = !d.isVisible();
            if (!closed)
                d.reject();
        });
        window.open(*this);

        EXPECT_TRUE(closed) << "the window stayed open after a save that was written";
        QStringList titles;
        for (const auto& b : boxes.shown()) {
            // The meeting's word before its save is no failure.
            if (b.title == "Meeting Change")
                continue;
            titles << b.title;
            EXPECT_TRUE(b.prompt.startsWith("Your change has been saved.")) << b.prompt.toStdString();
            EXPECT_FALSE(b.prompt.contains("Nothing has been written")) << b.prompt.toStdString();
        }
        // The task window shows no day: it reads nothing after its save.
        const QStringList told = std::string(window.dialog) == "frmNewTask" ? QStringList() : QStringList{"Saved, Not Shown"};
        EXPECT_EQ(titles, told);
        EXPECT_EQ(count(window.storedSql, {typed}), window.rows);
    }
}

// A tick in the task list whose save meets a fault: the tick goes back to what is stored,
// so that the list never shows as done what is not, and the user's next tick, once the
// fault is gone, is the same save and stores it.
TEST_P(KeepTyped, ATaskTickThatCouldNotBeSavedShowsWhatIsStoredAndTheNextTickStoresIt)
{
    for (const FaultCase& fault : Faults) {
        for (const int tick : {4, 5}) {   // Agreed, Done
            SCOPED_TRACE(std::string(fault.name) + (tick == 4 ? ", agreed" : ", done"));
            storeEditedRows();
            std::optional<SmallDisk> disk;
            std::optional<FailingReads> reads;
            const auto undo = placeFor(fault.fault, disk, reads);
            if (fault.fault == Fault::DiskFull)
                QV_SKIP_WITHOUT_SMALL_DISK(*disk);
            openDiary();
            qv::LoadTasks();
            vb::GridList& list = *frmCompanies::instance().ctTasks;
            int row = -1;
            for (int r = 0; r < list.RowCount(); ++r)
                if (list.RowData(r) == "T1")
                    row = r;
            ASSERT_GE(row, 0);
            const QStringList before = storedRows();

            MsgBoxScript boxes;
            {
                std::optional<LongSave> lock;
                std::optional<qvtest::WaitEndedOnceTold> told;
                arm(fault.fault, disk, reads, lock, told);
                list.setCheckState(row, tick, 1);
                emit list.CheckClick(row, tick, 1);
                EXPECT_EQ(list.CheckState(row, tick), 0) << "the list shows a tick that is not stored";
                if (disk)
                    disk->release();
                if (reads) {
                    reads->failFor(std::chrono::milliseconds(0));
                    reads->failWritesFor(std::chrono::milliseconds(0));
                }
            }
            EXPECT_EQ(storedRows(), before) << "the failed tick changed the file";
            QStringList titles;
            for (const auto& b : boxes.shown())
                titles << b.title;
            EXPECT_EQ(titles, QStringList{fault.box});

            // The fault gone, the user ticks again: the same save, stored.
            list.setCheckState(row, tick, 1);
            emit list.CheckClick(row, tick, 1);
            EXPECT_EQ(list.CheckState(row, tick), 1);
            EXPECT_EQ(column("SELECT " + QString(tick == 4 ? "Agreed" : "Completed") + " FROM Tasks WHERE KeyId = 'T1'").value(0),
                      "1");
            EXPECT_EQ(boxes.count(), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, KeepTyped, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
