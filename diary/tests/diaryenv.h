#pragma once
// The diary tests' machine: the customisation tests' (settings folders, a data file or a
// server database, the diary user Anna), a fixed clock (Monday 2 March 2026, 10:00), and
// helpers that store appointments and alarms and read them back.

#include "customise/tests/customiseenv.h"

#include "diary/moddiary.h"
#include "platform/clock.h"
#include "platform/dayview.h"
#include "startup/regioninfo.h"
#include "testsupport/msgboxscript.h"

#include <QCalendarWidget>
#include <QListWidget>
#include <QRadioButton>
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
        vb::setFixedNow(QDateTime());
        qv::ClearPendingAlarms();
        qv::gintDiaryViewDays = 0;
        CustomiseEnv::TearDown();
    }

    void setClock(const QDateTime& now) { vb::setFixedNow(now); }

    // The main window's diary, shown on a day.
    vb::DayView& view() { return *frmCompanies::instance().ctAppt; }
    void showDay(const QDate& day)
    {
        frmCompanies::instance().mvwDiary->setSelectedDate(day);
        qv::LoadAppointments(day);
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
