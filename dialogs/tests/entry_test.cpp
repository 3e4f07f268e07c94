// The call, request and sale dialogs: one table of the three through the common frame,
// then what each has of its own.
#include "dialogsenv.h"

#include "dialogs/modmailing.h"
#include "dialogs/recorddialogs.h"
#include "platform/adodb/currency.h"
#include "platform/adodb/lockwait.h"
#include "platform/datafault.h"
#include "platform/menubar.h"
#include "testsupport/longsave.h"
#include "testsupport/relay.h"
#include "testsupport/roadtrace.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

using namespace qvtest;

namespace {

// One row of the table that lets a single test body drive several dialogs. Table and column names
// are spliced into the SQL text, since a placeholder can bind values but not names, so they must
// match the database exactly.
struct Kind {
    const char* window;
    void (*show)(const QString&);
    const char* table;
    const char* key;
    const char* dateColumn;
    const char* memoColumn;
    const char* noun;
    // True where the dialog has the lstWho list and its table a Who column. Tests that loop over
    // the kinds look for neither when it is false.
    bool who;
};

// The order matters: tests below pick rows by position, kinds[0] for calls, kinds[1] for requests
// and kinds[2] for sales. A new row belongs at the end, or those tests would open the wrong
// dialog.
const Kind kinds[] = {
    {"frmNewCall", &qv::ShowCallDialog, "Calls", "CallId", "CallDate", "Notes", "Call", true},
    {"frmNewRequest", &qv::ShowRequestDialog, "Requests", "RequestId", "Date", "Notes", "Request", false},
    {"frmNewSales", &qv::ShowSaleDialog, "Sales", "SaleKeyId", "SaleDate", "SaleComment", "Sale", true},
};

// Walks the whole table and keeps the key of the last row it meets, or an empty string when there
// are no rows. The query has no ORDER BY, so with several rows the answer is whichever the
// database returns last; most callers have just one row there.
QString lastKey(const DialogsEnv& env, const Kind& k)
{
    adodb::Connection cn = env.connect();
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT %1 FROM %2").arg(k.key, k.table), adodb::LockType::ReadOnly);
    QString key;
    for (; !rs.eof(); rs.moveNext())
        key = rs.fields(0).value().toString();
    return key;
}

// Gives a key the type its column is compared with: a sale's key stays text such as "Bob1A", while
// "12" for a call or request becomes the number 12. Text that is no number would turn into 0.
QVariant keyValue(const Kind& k, const QString& key)
{
    // The conversion to QString makes this a comparison of the characters; two plain char pointers
    // would be compared by address.
    return QString(k.key) == "SaleKeyId" ? QVariant(key) : QVariant(key.toLongLong());
}

using Frame = DialogTest;

// Each dialog is saved twice, first against a colleague's long save, which must fail and leave the
// dialog open, then with the way free. The row is read back only after the dialog has closed, and
// the time in it tells the moment of saving from the moment of opening.
TEST_F(Frame, ANewRowIsStampedAtItsSaveWithTheCurrentUserAndCleanedText)
{
    frmCompanies& w = start();
    for (const Kind& k : kinds) {
        // Delete is switched off before each dialog, because the check at the end of the loop asks
        // whether this dialog switched it on. Without this the state left by the call and request
        // dialogs would still be there for the sale.
        w.barMenu->tool("AStandard", "miBDelete").setEnabled(false);
        ModalScript dialogs;
        // The script is set before the dialog is opened, as show returns only when the modal
        // dialog has closed. The steps in the lambda therefore run inside k.show below.
        dialogs.expect(k.window, [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QString("Add New ") + k.noun);
            EXPECT_EQ(child<QLineEdit>(d, "txtDate")->text(), "15 March 2026");
            if (k.who) {
                EXPECT_EQ(entries(*child<QListWidget>(d, "lstWho")), (QStringList{"Anna", "Bob"}));
                EXPECT_EQ(selected(*child<QListWidget>(d, "lstWho")), "Anna");
            }
            // findChild gives null where the dialog has no such box, and the check is then
            // skipped. The same is done for the subject.
            if (auto* time = d.findChild<QLineEdit*>("txtTime"))
                EXPECT_EQ(time->text(), "10:30");
            // Cleaning turns a semicolon into a comma and drops a vertical bar, so this becomes
            // "Price, list" and the note "a;b|c" becomes "a,bc".
            if (auto* subject = d.findChild<QLineEdit*>("txtSubject"))
                subject->setText("Price; list|");
            child<QPlainTextEdit>(d, "txtNote")->setPlainText("a;b|c");
            // The dialog opened at 10:30, so a stamp of 10:40 can only have been taken at the
            // save.
            vb::setFixedNow(FixedNow.addSecs(600));   // saved ten minutes later
            {
                // A save that leaves the dialog open shows the cleaned text in its boxes,
                // before the box that tells why.
                const std::unique_ptr<LongSave> colleague = longSave();
                QString noteWhenTold;
                MsgBoxScript boxes;
                // The note is read while the message box is still up. Read after the click, it
                // could not show whether the text was cleaned before or after the user was told.
                boxes.whileShown([&](const vb::MsgBoxCall&) { noteWhenTold = child<QPlainTextEdit>(d, "txtNote")->toPlainText(); });
                child<QPushButton>(d, "cmdSave")->click();
                // ASSERT returns from this lambda only, not from the test, so the checks after
                // show still run.
                ASSERT_EQ(boxes.count(), 1);
                EXPECT_EQ(boxes.last().title, "Data File Busy") << k.window;
                EXPECT_EQ(noteWhenTold, "a,bc") << k.window;
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(child<QPlainTextEdit>(d, "txtNote")->toPlainText(), "a,bc");
                if (auto* subject = d.findChild<QLineEdit*>("txtSubject"))
                    EXPECT_EQ(subject->text(), "Price, list");
            }
            // The colleague's save ended with the block above, so the same button now succeeds and
            // closes the dialog.
            child<QPushButton>(d, "cmdSave")->click();
            EXPECT_FALSE(d.isVisible());
        });
        k.show(QString());
        // The clock goes back to its start, since the next dialog is again expected to open at
        // 10:30 and the stamps are measured from FixedNow.
        vb::setFixedNow(FixedNow);
        const QVariant id = keyValue(k, lastKey(*this, k));
        EXPECT_EQ(value(k.table, k.key, id, k.memoColumn).toString(), "a,bc") << k.window;
        EXPECT_EQ(value(k.table, k.key, id, "DTG").toDateTime(), FixedNow.addSecs(600)) << k.window;
        EXPECT_EQ(value(k.table, k.key, id, k.dateColumn).toDate(), FixedNow.date()) << k.window;
        EXPECT_EQ(value(k.table, k.key, id, QString(k.key) == "SaleKeyId" ? "SaleCompanyId" : "CompanyId").toLongLong(), company);
        if (k.who)
            EXPECT_EQ(value(k.table, k.key, id, "Who").toString(), "Anna");
        if (QString(k.table) != "Sales")
            EXPECT_EQ(value(k.table, k.key, id, "Subject").toString(), "Price, list");
        // The edit bar's tools are on the call and request dialogs, and those enable Delete.
        EXPECT_EQ(w.barMenu->tool("AStandard", "miBDelete").isEnabled(), QString(k.table) != "Sales") << k.window;
    }
}

// A stored name that is no longer in the user list, or no name at all, is shown as a chosen
// "Unknown" at the top of the list. Saving then must not write that word over the row: "Carol"
// stays "Carol" and an empty Who stays empty.
TEST_F(Frame, EditingOffersUnknownForAFormerUserAndKeepsTheStoredName)
{
    frmCompanies& w = start();
    (void)w;
    // A time of day is kept as a date and time on 30 December 1899, day zero of OLE dates. The row
    // gets no DTG, which the check for an untouched stamp below relies on.
    exec("INSERT INTO Calls (CompanyId, CallDate, CallTime, Who, Subject) VALUES (?, ?, ?, ?, ?)",
         {qlonglong(company), QDate(2026, 3, 1), QDateTime(QDate(1899, 12, 30), QTime(9, 5)), "Carol", "Old"});
    exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate, Who) VALUES (?, ?, ?, ?)",
         {"Bob1A", qlonglong(company), QDate(2026, 3, 2), "Bob"});
    exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId, SaleDate) VALUES (?, ?, ?)", {"X9", qlonglong(company), QDate(2026, 3, 2)});
    // The kind is held by reference, which is sound because the table of kinds outlives the test.
    // The call's key is read back from the table, as the database hands it out; the sales bring
    // their own.
    const struct {
        const Kind& kind;
        QString key;
        QStringList listed;
        QString chosen;
        QString stored;
    } cases[] = {
        {kinds[0], lastKey(*this, kinds[0]), {"Unknown", "Anna", "Bob"}, "Unknown", "Carol"},
        {kinds[2], "Bob1A", {"Anna", "Bob"}, "Bob", "Bob"},
        {kinds[2], "X9", {"Unknown", "Anna", "Bob"}, "Unknown", ""},
    };
    for (const auto& c : cases) {
        ModalScript dialogs;
        dialogs.expect(c.kind.window, [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QString("Edit ") + c.kind.noun);
            EXPECT_EQ(entries(*child<QListWidget>(d, "lstWho")), c.listed);
            EXPECT_EQ(selected(*child<QListWidget>(d, "lstWho")), c.chosen);
            child<QPushButton>(d, "cmdSave")->click();
        });
        c.kind.show(c.key);
        // A Who without a value reads as an empty string here, which is what the X9 case expects.
        EXPECT_EQ(value(c.kind.table, c.kind.key, keyValue(c.kind, c.key), "Who").toString(), c.stored) << c.key.toStdString();
        // Nothing was changed: the save writes nothing, not even a stamp.
        EXPECT_TRUE(value(c.kind.table, c.kind.key, keyValue(c.kind, c.key), "DTG").isNull());
    }
    // The stored time survives the save too, still 9:05 in the row.
    EXPECT_EQ(value("Calls", "CallId", keyValue(kinds[0], cases[0].key), "CallTime").toDateTime().time(), QTime(9, 5));
}

// While a save waits for another desktop's and the program draws its windows (the wait
// line), the boxes already show the cleaned text that the row will receive.
TEST_F(Frame, TheCleanedTextIsShownWhileTheSaveWaitsForAnotherDesktop)
{
    start();
    // This sets up the wait line; the guard below takes both observers away again however the test
    // ends, so that later tests do not run with them.
    vb::ShowLockWaits();
    const auto noLine = qScopeGuard([] {
        adodb::setLockWaitObserver(nullptr);
        adodb::setServerWaitObserver(nullptr);
    });
    // The wait line is a window of its own, not a child of the dialog, so it is looked for by name
    // among the top-level widgets.
    const auto waitLineShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmLockWait" && top->isVisible())
                return true;
        return false;
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.window);
        ModalScript dialogs;
        dialogs.expect(k.window, [&](QDialog& d) {
            auto* note = child<QPlainTextEdit>(d, "txtNote");
            note->setPlainText("Łódź; Friday|");
            // What the box shows while the wait line is up (once the program has drawn its
            // windows again); the wait then ends, however long a loaded machine took.
            QString duringWait;
            // Counts the timer's turns with the wait line up. The note is read on the second,
            // because on the first the windows may not have been drawn again yet.
            int shown = 0;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                // The null test comes first and makes the reading happen once: after "Łódź,
                // Friday" has been caught, later turns do nothing. Setting the lock wait to zero
                // then lets the save give up and show its busy box.
                if (duringWait.isNull() && waitLineShown() && ++shown == 2) {
                    duringWait = note->toPlainText();
                    adodb::setLockWait(std::chrono::milliseconds(0));
                }
            });
            // A timer of zero milliseconds fires whenever the event loop has nothing else to do.
            // It can thus look at the dialog in the middle of the click below, provided the
            // waiting save lets events through.
            look.start(0);
            {
                const LongSave colleague(dataFile, Fuse);
                MsgBoxScript boxes;
                child<QPushButton>(d, "cmdSave")->click();
                EXPECT_EQ(boxes.count(), 1);
                EXPECT_EQ(boxes.last().title, "Data File Busy");
            }
            look.stop();
            EXPECT_EQ(duringWait, "Łódź, Friday");
            child<QPushButton>(d, "cmdSave")->click();
            EXPECT_FALSE(d.isVisible());
        });
        k.show(QString());
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(k.table, k.memoColumn), {"Łódź, Friday"}), 1);
        exec(QString("DELETE FROM ") + k.table);
    }
}

// The cases run against a clock at 15 March 2026. The 16th is a future date, which the user may
// refuse (nothing written) or accept (written), whereas a missing or unreadable entry is turned
// down without a question. A row is written exactly when the dialog closes by itself.
TEST_F(Frame, MissingFutureAndUnreadableDatesAreRefusedWithNothingWritten)
{
    start();
    // The answers are given to the message boxes in turn, and an empty title means that no box may
    // appear. "16/3/26" is read day first as 16 March 2026, so it too asks about a future date,
    // and "26 Jan 07" is fine by itself but fails through its time, 25:99.
    const struct {
        QString date;
        QString time;
        QList<int> answers;
        QString title;
        bool written;
    } cases[] = {
        {"", "10:00", {}, "Missing Information", false},
        {"16 March 2026", "10:00", {vb::vbNo}, "Future Date", false},
        {"26th January 2007", "10:00", {}, "Action Cancelled", false},
        {"26 Jan 07", "25:99", {}, "Action Cancelled", false},
        {"16/3/26", "14:30", {vb::vbYes}, "Future Date", true},
        {"January 26, 2007", "14:30", {}, "", true},
    };
    // Only the call and the request are tried, as the cases fill the txtTime box.
    for (const Kind& k : {kinds[0], kinds[1]}) {
        for (const auto& c : cases) {
            // The table is emptied before each case, so the count afterwards, 0 or 1, belongs to
            // this case alone.
            exec(QString("DELETE FROM ") + k.table);
            MsgBoxScript boxes(c.answers);
            ModalScript dialogs;
            dialogs.expect(k.window, [&](QDialog& d) {
                child<QLineEdit>(d, "txtDate")->setText(c.date);
                child<QLineEdit>(d, "txtTime")->setText(c.time);
                child<QPushButton>(d, "cmdSave")->click();
                EXPECT_EQ(d.isVisible(), !c.written) << c.date.toStdString();
                // A refused save leaves the dialog open, and it must be closed here or show would
                // not return.
                if (d.isVisible())
                    child<QPushButton>(d, "cmdCancel")->click();
            });
            k.show(QString());
            EXPECT_EQ(count(QString("SELECT * FROM ") + k.table), c.written ? 1 : 0) << k.window << " " << c.date.toStdString();
            if (c.title.isEmpty()) {
                EXPECT_EQ(boxes.count(), 0);
            } else {
                ASSERT_EQ(boxes.count(), 1) << c.date.toStdString();
                EXPECT_EQ(boxes.last().title, c.title);
            }
            if (c.title == "Missing Information")
                EXPECT_EQ(boxes.last().prompt, "You must enter a date and time!");
            if (c.title == "Action Cancelled")
                EXPECT_TRUE(boxes.last().prompt.startsWith("An incorrect type of data has been entered. Please \r\n"));
        }
    }
    // The literal 1 stands in the place of the key column and is compared with 1, which picks the
    // single row left by the last case, "January 26, 2007". The date shows that the month-first
    // form was understood.
    EXPECT_EQ(value("Requests", "1", 1, "Date").toDate(), QDate(2007, 1, 26));
}

// What the patterns make of a typed time: the reading every time had before hours and
// minutes were read without one, and the reference of the table below.
std::optional<QTime> patternTime(const QString& typed)
{
    // The first pattern that fits decides. "14:30" fits the first, while "2:30 PM" fails those
    // with H and is read by one with AP as 14:30. The C locale keeps the AM and PM names the same
    // on every machine, and trimming lets " 0:00 " through.
    for (const char* p : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm ap", "h:mmAP", "h:mm:ss AP"}) {
        const QTime t = QLocale::c().toTime(typed.trimmed(), QString::fromLatin1(p));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

// A typed time is stored as it reads or refused ("Action Cancelled"), as the patterns read it:
// hours and minutes read without a pattern, everything else (a doubled colon among them) by
// the patterns.
TEST_F(Frame, ATypedTimeIsStoredAsThePatternsReadItOrRefused)
{
    start();
    // An empty time means that the entry must be refused. The refused ones are near misses: a
    // doubled or trailing colon, 24 hours, 60 minutes, a sign, an inner space and, in the last, an
    // Arabic-Indic nine, which Unicode counts as a digit.
    const struct {
        QString typed;
        std::optional<QTime> time;
    } cases[] = {
        {"9:05", QTime(9, 5)},      {"14:30", QTime(14, 30)},  {" 0:00 ", QTime(0, 0)},
        {"23:59", QTime(23, 59)},   {"2:30 PM", QTime(14, 30)}, {"14:30:15", QTime(14, 30, 15)},
        {"9::5", {}},               {"1:3:", {}},               {"14::3", {}},
        {"14:3:", {}},              {"9:5:", {}},               {"::05", {}},
        {"24:00", {}},              {"9:60", {}},               {"+9:05", {}},
        {"9:-5", {}},               {"9: 5", {}},               {"1\u0669:05", {}},
    };
    // The column is listed apart because the two tables name it differently, CallTime and Time.
    const struct {
        const Kind& kind;
        const char* timeColumn;
    } timed[] = {{kinds[0], "CallTime"}, {kinds[1], "Time"}};
    for (const auto& [k, timeColumn] : timed) {
        for (const auto& c : cases) {
            const QString& typed = c.typed;
            SCOPED_TRACE(std::string(k.window) + " \"" + typed.toStdString() + "\"");
            // Each expected time is first checked against the patterns, so a wrong entry in the
            // table stops the test here and is not mistaken for an error of the dialog.
            ASSERT_EQ(patternTime(typed), c.time) << "the table disagrees with the patterns";
            exec(QString("DELETE FROM ") + k.table);
            MsgBoxScript boxes;
            ModalScript dialogs;
            dialogs.expect(k.window, [&](QDialog& d) {
                // A readable date in the past keeps the date's own boxes away, so only the time
                // decides the outcome.
                child<QLineEdit>(d, "txtDate")->setText("26 Jan 07");
                child<QLineEdit>(d, "txtTime")->setText(typed);
                child<QPushButton>(d, "cmdSave")->click();
                // This asks whether there is an expected time, not whether it is zero: midnight
                // from " 0:00 " counts as readable and must close the dialog.
                EXPECT_EQ(d.isVisible(), !c.time);
                if (d.isVisible())
                    child<QPushButton>(d, "cmdCancel")->click();
            });
            k.show(QString());
            if (c.time) {
                EXPECT_EQ(boxes.count(), 0);
                ASSERT_EQ(count(QString("SELECT * FROM ") + k.table), 1);
                EXPECT_EQ(value(k.table, k.key, keyValue(k, lastKey(*this, k)), timeColumn).toDateTime().time(), *c.time);
            } else {
                EXPECT_EQ(count(QString("SELECT * FROM ") + k.table), 0);
                ASSERT_EQ(boxes.count(), 1);
                EXPECT_EQ(boxes.last().title, "Action Cancelled");
                EXPECT_TRUE(boxes.last().prompt.contains("Times should be in 24 hour format eg 14:30"));
            }
        }
    }
}

// The bar acts on whichever box has the focus, so the test moves the focus between steps. Cutting
// "Hello" from "Hello world" leaves " world", and pasting at the end gives " worldHello".
TEST_F(Frame, TheEditBarCutsCopiesAndPastesInTheFocusedTextBox)
{
    start();
    ModalScript dialogs;
    dialogs.expect("frmNewCall", [&](QDialog& d) {
        auto* bar = child<vb::MenuBar>(d, "barEditMenu");
        auto* subject = child<QLineEdit>(d, "txtSubject");
        // A widget gets the keyboard focus only in the active window, so the dialog is activated
        // before the subject is focused.
        d.activateWindow();
        subject->setFocus();
        subject->setText("Hello world");
        subject->setSelection(0, 5);
        // The signal is sent directly, as if the tool had been clicked, which leaves the focus and
        // the selection as they are.
        emit bar->ToolClick("miCut");
        EXPECT_EQ(QApplication::clipboard()->text(), "Hello");
        EXPECT_EQ(subject->text(), " world");
        subject->setCursorPosition(subject->text().size());
        emit bar->ToolClick("miPaste");
        EXPECT_EQ(subject->text(), " worldHello");
        // The list is no text box, so Copy has no text to take; the clipboard then reads empty
        // rather than keeping the "Hello" from before.
        child<QListWidget>(d, "lstWho")->setFocus();
        emit bar->ToolClick("miCopy");
        EXPECT_EQ(QApplication::clipboard()->text(), "");
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowCallDialog();
    EXPECT_EQ(count("SELECT * FROM Calls"), 0);
}

// A note of several lines goes to the clipboard as plain text with line breaks, and what
// is pasted from the clipboard is stored with line breaks, whatever separators it brought.
TEST_F(Frame, TheEditBarCopiesAndPastesLinesAsPlainText)
{
    start();
    const QString lines = "First line\nSecond line\nThird";
    ModalScript dialogs;
    dialogs.expect("frmNewCall", [&](QDialog& d) {
        auto* bar = child<vb::MenuBar>(d, "barEditMenu");
        auto* subject = child<QLineEdit>(d, "txtSubject");
        auto* note = child<QPlainTextEdit>(d, "txtNote");
        d.activateWindow();
        note->setFocus();
        note->setPlainText(lines);
        // Qt hands out a selection of several lines with U+2029 between them. Comparing the
        // clipboard with the text made of line feeds shows that the separators were converted on
        // the way.
        note->selectAll();
        emit bar->ToolClick("miCopy");
        EXPECT_EQ(QApplication::clipboard()->text(), lines);
        emit bar->ToolClick("miCut");
        EXPECT_EQ(QApplication::clipboard()->text(), lines);
        EXPECT_EQ(note->toPlainText(), "");

        // Text another program left with paragraph and line separators.
        QApplication::clipboard()->setText(QString("Call back%1on Monday%2please").arg(QChar(0x2029), QChar(0x2028)));
        emit bar->ToolClick("miPaste");
        // The same text goes into the one-line subject as well, since both boxes must store the
        // line breaks.
        subject->setFocus();
        subject->clear();
        emit bar->ToolClick("miPaste");
        child<QPushButton>(d, "cmdSave")->click();
    });
    qv::ShowCallDialog();
    ASSERT_EQ(count("SELECT * FROM Calls"), 1);
    for (const char* column : {"Subject", "Notes"}) {
        const QString stored = value("Calls", "CallId", lastKey(*this, kinds[0]).toLongLong(), column).toString();
        // The pasted text has three parts joined by two separators, so two line feeds are
        // expected, and neither of the old separators may remain.
        EXPECT_EQ(stored.count('\n'), 2) << column;
        EXPECT_FALSE(stored.contains(QChar(0x2029)) || stored.contains(QChar(0x2028))) << column;
    }
}

using CallDialog = DialogTest;

// First three stored calls are opened to see how the box shows them: "1" is ticked, "0" and no
// value are both unticked. Then new calls are saved after different numbers of clicks to see what
// is written.
TEST_F(CallDialog, TheOutboundBoxWritesInboundOnlyWhenChanged)
{
    start();
    exec("INSERT INTO Calls (CompanyId, CallDate, CallTime, Inbound) VALUES (?, ?, ?, ?)",
         {qlonglong(company), QDate(2026, 3, 1), QDateTime(QDate(1899, 12, 30), QTime(9, 0)), "1"});
    exec("INSERT INTO Calls (CompanyId, CallDate, CallTime, Inbound) VALUES (?, ?, ?, ?)",
         {qlonglong(company), QDate(2026, 3, 1), QDateTime(QDate(1899, 12, 30), QTime(9, 0)), "0"});
    exec("INSERT INTO Calls (CompanyId, CallDate, CallTime) VALUES (?, ?, ?)",
         {qlonglong(company), QDate(2026, 3, 1), QDateTime(QDate(1899, 12, 30), QTime(9, 0))});
    // The keys 1, 2 and 3 are those of the rows above in the order of their inserts, so nothing
    // may be added to Calls before them.
    for (const auto& [key, ticked] : {std::pair{1, true}, {2, false}, {3, false}}) {
        ModalScript dialogs;
        dialogs.expect("frmNewCall", [&](QDialog& d) {
            EXPECT_EQ(child<QCheckBox>(d, "chkOutbound")->isChecked(), ticked) << key;
            child<QPushButton>(d, "cmdCancel")->click();
        });
        qv::ShowCallDialog(QString::number(key));
    }
    exec("DELETE FROM Calls");
    // Two clicks leave the box looking as it did at first, yet "0" is stored; without a click the
    // column keeps no value. A changed box is thus told from one that was never touched.
    for (const auto& [clicks, stored] : {std::pair{0, QVariant()}, {1, QVariant("1")}, {2, QVariant("0")}}) {
        ModalScript dialogs;
        dialogs.expect("frmNewCall", [&](QDialog& d) {
            EXPECT_EQ(child<QCheckBox>(d, "chkOutbound")->text(), "Outbound Call?");
            for (int i = 0; i < clicks; ++i)
                child<QCheckBox>(d, "chkOutbound")->click();
            child<QPushButton>(d, "cmdSave")->click();
        });
        qv::ShowCallDialog();
        // The new calls pile up over the rounds, so here lastKey must meet the newest row last.
        const QVariant id = keyValue(kinds[0], lastKey(*this, kinds[0]));
        // The variants themselves are compared, because as text a missing value could not be told
        // from an empty one.
        EXPECT_EQ(value("Calls", "CallId", id, "Inbound"), stored) << clicks;
    }
}

using SaleDialog = DialogTest;

// A sale's key is the user name, cut to 30 characters, followed by one to six hex digits. The
// forty-letter name shows the cut, and a row put in behind the open dialog shows what happens when
// the key is already taken at the save.
TEST_F(SaleDialog, KeysAreTheUserNameCutAndHexAndAClashingKeyIsReplaced)
{
    frmCompanies& w = start();
    w.lstUser->clear();
    const QString longName = QString(40, 'L');
    w.lstUser->addItems({"All Users", "Office1", longName});
    for (const QString& user : {QString("Office1"), longName}) {
        qv::gstrCurrentUser = user;
        QString key;
        ModalScript dialogs;
        dialogs.expect("frmNewSales", [&](QDialog& d) {
            // The key is read while the dialog is open, as the box goes away with it.
            key = child<QLineEdit>(d, "txtKeyId")->text();
            child<QPushButton>(d, "cmdSave")->click();
        });
        qv::ShowSaleDialog();
        EXPECT_TRUE(QRegularExpression("^" + user.left(30) + "[0-9A-F]{1,6}$").match(key).hasMatch()) << key.toStdString();
        EXPECT_EQ(count("SELECT * FROM Sales WHERE SaleKeyId = ?", {key}), 1);
        EXPECT_TRUE(value("Sales", "SaleKeyId", key, "SaleAmount").isNull());
        EXPECT_TRUE(value("Sales", "SaleKeyId", key, "SaleReference").isNull());
    }
    // A key already stored gives way to a fresh one.
    qv::gstrCurrentUser = "Office1";
    ModalScript dialogs;
    QString fresh;
    dialogs.expect("frmNewSales", [&](QDialog& d) {
        auto* keyBox = child<QLineEdit>(d, "txtKeyId");
        // The dialog has already chosen its key, so this row makes the clash certain when Save is
        // clicked.
        exec("INSERT INTO Sales (SaleKeyId, SaleCompanyId) VALUES (?, ?)", {keyBox->text(), qlonglong(company)});
        child<QLineEdit>(d, "txtAmount")->setText("1,234.56");
        child<QPushButton>(d, "cmdSave")->click();
        fresh = keyBox->text();
    });
    qv::ShowSaleDialog();
    // Two sales from the loop, the row planted above and the sale saved under its fresh key make
    // four.
    EXPECT_EQ(count("SELECT * FROM Sales"), 4);
    // The planted row has no amount, so this would fail if the box still held the old key. The
    // comma in "1,234.56" is read as a thousands separator.
    EXPECT_EQ(value("Sales", "SaleKeyId", fresh, "SaleAmount").value<adodb::Currency>(), *adodb::Currency::fromText(u"1234.56"));
}

TEST_F(SaleDialog, WithoutDiaryUsersNoSaleIsStartedAndEscDoesNotClose)
{
    frmCompanies& w = start();
    w.lstUser->clear();
    // "All Users" is an entry of the list but no diary user, so a list with nothing else counts as
    // empty.
    w.lstUser->addItem("All Users");
    {
        // No dialog is scripted here, as the message must come in place of the sale dialog.
        MsgBoxScript boxes;
        qv::ShowSaleDialog();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().prompt, "You have not created any users yet. Select Tools, Customise, Diary to do so.");
        EXPECT_EQ(boxes.last().title, "Error");
    }
    w.lstUser->addItem("Anna");
    ModalScript dialogs;
    dialogs.expect("frmNewSales", [&](QDialog& d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape closes a QDialog by default, so the key is sent to the dialog itself to show that
        // this one stays open.
        QApplication::sendEvent(&d, &esc);
        EXPECT_TRUE(d.isVisible());
        // "12x" is not an amount; the save is refused and the dialog has to be left through
        // Cancel.
        child<QLineEdit>(d, "txtAmount")->setText("12x");
        MsgBoxScript boxes;
        child<QPushButton>(d, "cmdSave")->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Action Cancelled");
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowSaleDialog();
    EXPECT_EQ(count("SELECT * FROM Sales"), 0);
}

using EntryOnBackends = DialogBackendTest;

TEST_P(EntryOnBackends, ANoteWithAnApostropheIsStoredWholeWithItsRow)
{
    start();
    exec("INSERT INTO Requests (CompanyId, Date, Time, Notes) VALUES (?, ?, ?, ?)",
         {qlonglong(company), QDate(2026, 3, 1), QDateTime(QDate(1899, 12, 30), QTime(9, 0)), "kept"});
    const QString id = lastKey(*this, kinds[1]);
    ModalScript dialogs;
    dialogs.expect("frmNewRequest", [&](QDialog& d) {
        EXPECT_EQ(child<QPlainTextEdit>(d, "txtNote")->toPlainText(), "kept");
        // An apostrophe ends a string in SQL, so a note pasted into the statement's text would be
        // cut short or break it. The test runs on both back ends, whose quoting rules differ.
        child<QPlainTextEdit>(d, "txtNote")->setPlainText("O'Brien's order");
        child<QPushButton>(d, "cmdSave")->click();
    });
    qv::ShowRequestDialog(id);
    EXPECT_EQ(value("Requests", "RequestId", id.toLongLong(), "Notes").toString(), "O'Brien's order");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, EntryOnBackends, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

// A new call, request, sale, contact or mail shot saved on a server link that loses an answer
// after the server acted: the insert's own answer (nothing was committed: a row sent alone is
// sent once more; a save's own transaction is told as "Connection Lost" and saved again), the
// commit's (the row is looked up by the key it was given and found), and the commit's with the
// server gone at once, so that nothing can be looked up until the user saves again (the box
// says the server is not answering, the dialog stays, and Save looks for the row first). Each
// time the dialog closes as saved and the row is stored once, under the key it was first sent
// with.
using EntryOnAServerLink = DialogBackendTest;

TEST_P(EntryOnAServerLink, ANewRowWhoseAnswerWasLostIsLookedUpAndStoredOnce)
{
    // The program works through the relay from its start, its sessions kept in the pool.
    Relay relay(mariaDb->host, mariaDb->port);
    qv::gstrConnection = qv::MySqlConnectionString(database, relay.address(), mariaDb->user);
    start();
    // One way of saving a new row. The functions are wrapped in lambdas because a plain function
    // pointer would lose their default arguments.
    struct Road {
        const char* window;
        std::function<void()> show;
        const char* table;
        const char* noteColumn;
        const char* note;   // the note box (none: the subject)
        bool alone;         // the row is sent alone, not in a save's transaction
    };
    const Road roads[] = {
        {"frmNewCall", [] { qv::ShowCallDialog(); }, "Calls", "Notes", "txtNote", true},
        {"frmNewRequest", [] { qv::ShowRequestDialog(); }, "Requests", "Notes", "txtNote", true},
        {"frmNewSales", [] { qv::ShowSaleDialog(); }, "Sales", "SaleComment", "txtNote", true},
        {"frmNewContact", [] { qv::ShowContactDialog(); }, "CompanyContacts", "Notes", "txtContactNote", true},
        {"frmNewMail", [] { qv::ShowSingleMailShotDialog(); }, "MailCampaign", "Subject", nullptr, false},
    };
    enum class Loss { Insert, Commit, CommitThenAway };
    const struct {
        Loss loss;
        const char* name;
    } losses[] = {{Loss::Insert, "the insert's answer"}, {Loss::Commit, "the commit's answer"},
                  {Loss::CommitThenAway, "the commit's answer, the server gone"}};
    // Every round gets a note of its own, numbered 1 to 15 over five dialogs and three losses. The
    // rows of earlier rounds stay in the tables, so counting by note finds only the rows of this
    // round.
    int n = 0;
    for (const Road& r : roads)
        for (const auto& l : losses) {
            QV_ROAD(std::string(r.window) + ", " + l.name);
            const QString note = QStringLiteral("Ångström & Søn %1").arg(++n);
            ModalScript dialogs;
            bool closed = false;
            QString saleKey;
            dialogs.expect(r.window, [&](QDialog& d) {
                // Only filled where the dialog has such a box.
                if (auto* last = d.findChild<QLineEdit*>("txtLastName"))
                    last->setText("Ó Súilleabháin");
                if (r.note)
                    child<QPlainTextEdit>(d, r.note)->setPlainText(note);
                else
                    child<QLineEdit>(d, "txtSubject")->setText(note);
                if (auto* key = d.findChild<QLineEdit*>("txtKeyId"))
                    saleKey = key->text();
                // The relay picks the answer to lose by bytes in what was sent: the note's UTF-8
                // form is found in the insert, the word COMMIT in the commit.
                relay.loseAnswerTo(l.loss == Loss::Insert ? note.toUtf8() : QByteArray("COMMIT"));
                relay.awayAfterLoss(l.loss == Loss::CommitThenAway);
                MsgBoxScript boxes;
                child<QPushButton>(d, "cmdSave")->click();
                // Makes sure that the loss took place; without it a round in which nothing was
                // lost would pass as well.
                EXPECT_TRUE(relay.answerLost());
                // The server gone before anything could be looked up, or (a save's own
                // transaction) the server undid it: told, the dialog kept, and saved again.
                const char* box = l.loss == Loss::CommitThenAway ? "Server Not Answering"
                                  : l.loss == Loss::Insert && !r.alone ? "Connection Lost"
                                                                       : nullptr;
                // A call whose insert lost its answer shows no box, as it is sent again quietly,
                // while a mail shot in the same case shows "Connection Lost". With the server gone
                // after the commit, each dialog shows "Server Not Answering".
                if (box) {
                    ASSERT_EQ(boxes.count(), 1);
                    EXPECT_EQ(boxes.last().title, box) << boxes.last().prompt.toStdString();
                    EXPECT_TRUE(d.isVisible());
                    if (r.note)
                        EXPECT_EQ(child<QPlainTextEdit>(d, r.note)->toPlainText(), note);
                    // The link is restored before the second save, and the relay must not go away
                    // again, or that save would meet the same end.
                    relay.awayAfterLoss(false);
                    relay.away(false);
                    QCoreApplication::processEvents();
                    child<QPushButton>(d, "cmdSave")->click();
                }
                EXPECT_EQ(boxes.count(), box ? 1 : 0) << boxes.last().prompt.toStdString();
                closed = !d.isVisible();
                // A dialog that is still open after a failed round is closed here, so that show
                // returns and the next round can run. Whether it closed by itself was noted just
                // before.
                if (d.isVisible())
                    d.reject();
            });
            r.show();
            EXPECT_TRUE(closed);
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(r.table, r.noteColumn), {note}), 1);
            // The row must carry the key first shown in the box. A second insert under a
            // replacement key would leave this count right but break the count by note above.
            if (!saleKey.isEmpty())
                EXPECT_EQ(count("SELECT * FROM Sales WHERE SaleKeyId = ? AND SaleComment = ?", {saleKey, note}), 1);
            // A mail shot is two rows, so its detail row is counted as well, through the campaign
            // it belongs to.
            if (QString(r.table) == "MailCampaign")
                EXPECT_EQ(count("SELECT * FROM MailingDetails d JOIN MailCampaign c ON c.CampaignId = d.CampaignId "
                                "WHERE c.Subject = ?",
                                {note}),
                          1);
            QCoreApplication::processEvents();
        }
}

INSTANTIATE_TEST_SUITE_P(Servers, EntryOnAServerLink, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
