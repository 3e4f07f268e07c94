#pragma once
// The diary tests' machine: the customisation tests' (settings folders, a data file or a
// server database, the diary user Anna), a fixed clock (Monday 2 March 2026, 10:00),
// helpers that store appointments and alarms and read them back, and helpers that open the
// main window's diary page, type into its day view and import a calendar file as a user does.

#include "customise/tests/customiseenv.h"

#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "platform/clock.h"
#include "platform/dayview.h"
#include "platform/pagecontrol.h"
#include "platform/sentsave.h"
#include "startup/regioninfo.h"
#include "testsupport/dialogscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <unistd.h>

namespace qvtest {

inline const QDate Monday(2026, 3, 2);

class DiaryEnv : public CustomiseEnv {
protected:
    void SetUp() override
    {
        CustomiseEnv::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        setClock(QDateTime(Monday, QTime(10, 0)));
        qv::gintDiaryViewDays = 0;
        qv::gintDisplayOptions = 0;
        qv::gintUserColumn = 0;
        qv::gintSelectedAppt = 0;
        qv::gblnApptChanged = false;
        qv::gstrRepeatIdBase.clear();
        qv::gstrRepeatIdSuffix.clear();
        qv::glngApptContactId = 0;
        qv::ClearPendingAlarms();
        setUser("DisplayOptions", "0");
        setUser("Intervals", "30");
    }
    void TearDown() override
    {
        // What a test left waiting in the day view is forgotten, not saved as the window closes.
        qv::diary::PendingKeys().clear();
        qv::diary::UnsavedKeys().clear();
        qv::diary::ToldWhatIsStored().clear();
        vb::setFixedNow(QDateTime());
        qv::ClearPendingAlarms();
        qv::gintDiaryViewDays = 0;
        CustomiseEnv::TearDown();
    }

    void setClock(const QDateTime& now) { vb::setFixedNow(now); }

    // A write of one of the diary store's functions, made as the program's saves make it: in a
    // save's noting (vb::SaveOnce).
    static void inASave(const std::function<void()>& write)
    {
        adodb::SentSave sent;
        vb::SaveOnce(sent, [&] {
            write();
            return true;
        });
    }

    // The main window's diary, shown on a day.
    vb::DayView& view() { return *frmCompanies::instance().ctAppt; }
    void showDay(const QDate& day)
    {
        frmCompanies::instance().mvwDiary->setSelectedDate(day);
        qv::LoadAppointments(day);
    }

    // What opening the diary page also does to the day view: FirstColumn takes the user
    // column chosen before back to the first, EmptyItems empties the view before the day is
    // read (so nothing that waits in it is saved first).
    enum DiaryPageReset { KeepView = 0, FirstColumn = 1, EmptyItems = 2 };
    // The diary page of the shown main window on the day, the users shown by display (0 the
    // current user, 1 every user, 2 the selected users), stored and taken, and the day read.
    vb::DayView& openDiaryPage(int display, const QDate& day = Monday, int reset = KeepView)
    {
        setUser("DisplayOptions", QString::number(display));
        qv::gintDisplayOptions = display;
        if (reset & FirstColumn)
            qv::gintUserColumn = 0;
        showDiaryPage(day);
        if (reset & EmptyItems)
            view().ClearItems();
        qv::LoadAppointments(day);
        return view();
    }
    // Selects the slot of the column at minute and types text there (as typeAndEnter).
    void typeInPlace(int column, int minute, const QString& text)
    {
        vb::DayView& v = view();
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, v.SlotRect(column, minute).center());
        typeAndEnter(text);
    }
    // Drags an item from near its top to the middle of a slot (or of the all-day band).
    void drag(int item, const QRect& target)
    {
        vb::DayView& v = view();
        // Pressed near its top, in its first slot: the drop slot is its new start.
        const QPoint from(v.ItemRect(item).center().x(), v.ItemRect(item).top() + 6);
        ASSERT_FALSE(v.ItemRect(item).isEmpty());
        QTest::mousePress(&v, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&v, from + QPoint(0, 12));
        QTest::mouseMove(&v, target.center());
        QTest::mouseRelease(&v, Qt::LeftButton, Qt::NoModifier, target.center());
    }
    // Types text into the view, a key at a time as a keyboard types letters beyond ASCII, and
    // ends the edit with Enter.
    void typeAndEnter(const QString& text)
    {
        vb::DayView& v = view();
        QWidget* into = &v;
        for (const QChar letter : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(into, &key);
            ASSERT_NE(v.Editor(), nullptr);
            into = v.Editor();
        }
        QTest::keyClick(v.Editor(), Qt::Key_Return);
    }
    // How many of the boxes shown had the title.
    static int told(const MsgBoxScript& boxes, const QString& title)
    {
        int n = 0;
        for (const auto& b : boxes.shown())
            n += b.title == title ? 1 : 0;
        return n;
    }
    // A calendar file of one event on Monday afternoon (14:00 to 15:00), with an alarm 15
    // minutes before it where alarm is set.
    QString calendarFile(bool alarm = false)
    {
        const QString path = tmp.filePath("monday.ics");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
                "UID:board-0123456789abcdef0123456789abcdef@test\r\nDTSTART:20260302T140000\r\n"
                "DTEND:20260302T150000\r\nSUMMARY:Board\r\n");
        if (alarm)
            f.write("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Board\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n");
        f.write("END:VEVENT\r\nEND:VCALENDAR\r\n");
        return path;
    }
    // Imports that file through the import window that open() opens, the file chosen in its
    // file dialog and Import pressed.
    void importCalendarFile(const std::function<void()>& open, bool alarm = false)
    {
        DialogScript files;
        files.choose(calendarFile(alarm));
        ModalScript dialogs;
        dialogs.expect("frmOutlookImport", [](QDialog& d) {
            d.findChild<QPushButton*>("cmdImport")->click();
            if (d.isVisible())
                d.reject();
        });
        open();
    }

    void addAppt(const QString& key, const QString& who, const QDate& date, int start, int end,
                 const QString& detail = QStringLiteral("Visit"), const QString& repeatId = QString(), bool allDay = false,
                 const QString& location = QString()) const
    {
        exec("INSERT INTO Diary (KeyId, Who, Date, StartTime, EndTime, Detail, RepeatId, AllDay, Location, DTG) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {key, who, date, start, end, detail, repeatId, allDay ? 1 : 0, location, QDateTime(date, QTime(8, 0))});
    }
    void addAlarm(const QString& key, int minute, const QVariant& date, const QString& who) const
    {
        exec("INSERT INTO Reminders (KeyId, Time, Date, Who) VALUES (?, ?, ?, ?)", {key, QString::number(minute), date, who});
    }
    // A column of the row of a key ("" when there is no row).
    QString diary(const QString& key, const QString& column) const
    {
        return this->column("SELECT " + column + " FROM Diary WHERE KeyId = ?", {key}).value(0);
    }
    QString alarm(const QString& key, const QString& column) const
    {
        return this->column("SELECT " + column + " FROM Reminders WHERE KeyId = ?", {key}).value(0);
    }
    QStringList keys(const QString& where = QStringLiteral("1 = 1"), const QVariantList& params = {}) const
    {
        return column("SELECT KeyId FROM Diary WHERE " + where + " ORDER BY KeyId", params);
    }
    // The moment the fixed clock gives, as the back end hands DTG back.
    static QString nowText() { return QDateTime(Monday, QTime(10, 0)).toString("yyyy-MM-dd HH:mm:ss"); }
    QString stamp(const QString& table, const QString& key) const
    {
        const QStringList v = column("SELECT DTG FROM " + table + " WHERE KeyId = ?", {key});
        return v.isEmpty() ? QString() : QDateTime::fromString(v[0].left(19), Qt::ISODate).toString("yyyy-MM-dd HH:mm:ss");
    }
};

} // namespace qvtest
