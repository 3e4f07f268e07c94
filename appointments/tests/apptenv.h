#pragma once
// The appointment dialog tests' machine: the diary tests' (settings, a data file or a
// server database, the diary user Anna, Monday 2 March 2026 10:00) with the users Bob and
// Cy (and those a fixture adds), the main window shown on the diary page, and helpers that
// drive the dialogs.

#include "diary/tests/diaryenv.h"

#include "appointments/appointmentdialogs.h"
#include "appointments/frmallday.h"
#include "appointments/frmmeeting.h"
#include "appointments/frmrepeatappt.h"
#include "appointments/frmsingleappt.h"
#include "diary/diarystore.h"
#include "diary/isformloaded.h"
#include "platform/datepicker.h"
#include "platform/gridlist.h"
#include "testsupport/modalscript.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qvtest {

class AppointmentEnv : public DiaryEnv {
protected:
    // moreUsers: the diary users the fixture's tests want besides Anna, Bob and Cy.
    explicit AppointmentEnv(QStringList moreUsers = {}) : moreUsers(std::move(moreUsers)) {}

    void SetUp() override
    {
        DiaryEnv::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        addUsers({"Bob", "Cy"});
        setUser("DiaryView", "1");
        addUsers(moreUsers);
    }
    void TearDown() override
    {
        qv::diary::BeforeBatchSend() = nullptr;
        DiaryEnv::TearDown();
    }

    // The main window on the diary page, every user shown, on the day, the view emptied first.
    vb::DayView& openDiary(const QDate& day = Monday) { return openDiaryPage(1, day, EmptyItems); }

    // Queues a driver of the next modal window, a dialog of that class.
    template <typename D>
    static void expect(ModalScript& script, const QString& name, std::function<void(D&)> drive)
    {
        script.expect(name, [drive](QDialog& d) {
            D* dialog = qobject_cast<D*>(&d);
            ASSERT_NE(dialog, nullptr);
            drive(*dialog);
        });
    }

    static QStringList selectedUsers(const QListWidget& list)
    {
        QStringList out;
        for (int r = 0; r < list.count(); ++r)
            if (list.item(r)->isSelected())
                out << list.item(r)->text();
        return out;
    }
    // Chooses the users as a user clicks them: one in a single-selection list, exactly
    // these in a multiple one.
    static void chooseUsers(QListWidget& list, const QStringList& users)
    {
        for (int r = 0; r < list.count(); ++r) {
            const bool on = users.contains(list.item(r)->text());
            if (list.selectionMode() == QAbstractItemView::SingleSelection) {
                if (on)
                    list.setCurrentRow(r);
            } else {
                list.item(r)->setSelected(on);
            }
        }
    }
    static void setTimes(vb::TimeCombo* start, vb::TimeCombo* end, const QString& from, const QString& to)
    {
        start->setEditText(from);
        end->setEditText(to);
    }
    static QStringList items(const QComboBox& list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.itemText(i);
        return out;
    }
    // The rows of the Diary table as "Who Date Start-End Detail", in date and user order.
    QStringList rows(const QString& where = QStringLiteral("1 = 1"), const QVariantList& params = {}) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT Who, Date, StartTime, EndTime, Detail FROM Diary WHERE " + where
                                                   + " ORDER BY Date, Who, StartTime",
                                               adodb::LockType::ReadOnly, params);
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1 %2 %3-%4 %5")
                       .arg(rs.fields(0).value().toString(), rs.fields(1).value().toDate().toString(Qt::ISODate),
                            rs.fields(2).value().toString(), rs.fields(3).value().toString(),
                            rs.fields(4).value().toString());
        return out;
    }

private:
    QStringList moreUsers;
};

} // namespace qvtest
