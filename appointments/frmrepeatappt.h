#pragma once
// "Add Repeating Appointment": a series of timed or all-day appointments of one user, from
// a start date to a stop date at one of nine intervals, all rows under one series key. A
// series is written whole or not at all: an all-day series meets the limit of two all-day
// appointments a day on every one of its days first.

#include <QDate>
#include "diary/isformloaded.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
namespace adodb {
class Connection;
}
namespace qv::diary {
struct DiaryRow;
}
namespace vb {
class DatePicker;
class TimeCombo;
} // namespace vb

class frmRepeatAppt : public QDialog {
    Q_OBJECT
public:
    explicit frmRepeatAppt(QWidget* parent = nullptr);

    // The interval of an option: its name and series code.
    struct Interval {
        const char* caption;
        const char* name;
        const char* code;
        int days;     // a step of days, or
        int months;   // a step of calendar months
    };
    // By option index 0 to 8.
    static const Interval Intervals[9];

    // Fills the dialog: the diary date, Every Day, 09:00 to 10:00, the users.
    void Load();

    void FillTimes(QComboBox& ctlTimeList, int intCount);
    void AdjustEndDate(int index);
    // The date of those numbers, the day brought back to the month's last where the month
    // is shorter (the caller's day changes with it).
    static QDate SetCorrectDate(int& intDay, int intMonth, int intYear);
    // The occurrences of a series from start at the interval, up to and including stop.
    static QList<QDate> SeriesDates(const QDate& start, const QDate& stop, int intervalIndex);
    bool CheckAllDayAppt(const QDate& date, adodb::Connection& cn);
    void ReportAllDayLimit(const QDate& date);

    QListWidget* lstUser = nullptr;
    vb::DatePicker* dtpRepeatStart = nullptr;
    vb::TimeCombo* cboStart = nullptr;
    vb::TimeCombo* cboEnd = nullptr;
    QCheckBox* chkAllDay = nullptr;
    QLineEdit* txtLocation = nullptr;
    QPlainTextEdit* txtDetails = nullptr;
    QGroupBox* fraAlarm = nullptr;
    QList<QRadioButton*> optWarn;
    QGroupBox* fraInterval = nullptr;
    QList<QRadioButton*> optInterval;
    vb::DatePicker* dtpRepeatEnd = nullptr;
    QPushButton* cmdCreate = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    qv::FormInstance mInstance{"frmRepeatAppt"};
    void chkAllDay_Click();
    void cmdCreate_Click();
    bool generate();
    // Writes one row of the series (on row.date) under a new key, and its alarm.
    void MakeAppt(adodb::Connection& cn, const qv::diary::DiaryRow& row, int intAlarm);
    int intervalIndex() const;
    QString user() const;

    QString mstrInterval = QStringLiteral("day");
    int mintWarnMinutes = 0;
};
