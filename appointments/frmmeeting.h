#pragma once
// "Create Single Meeting" / "View/Edit Meeting": one appointment that several diary users
// attend, stored as one row per participant under one series key ending "-u". A new
// meeting has an empty Tag; an existing one is opened from the day view with its item's
// index as Tag.

#include <QDate>
#include "diary/diarystore.h"
#include "diary/isformloaded.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QVariant>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
namespace vb {
class DatePicker;
class TimeCombo;
} // namespace vb

class frmMeeting : public QDialog {
    Q_OBJECT
public:
    explicit frmMeeting(QWidget* parent = nullptr);

    QString Tag;
    void Activate();

    void FillTimes(QComboBox& ctlTimeList, int intCount, int& intSelectTime);

    QListWidget* lstUser = nullptr;
    QLabel* lblAllocate = nullptr;
    vb::DatePicker* dtpMeetingDate = nullptr;
    QLabel* lblStart = nullptr;
    vb::TimeCombo* cboStart = nullptr;
    vb::TimeCombo* cboEnd = nullptr;
    QLineEdit* txtLocation = nullptr;
    QPlainTextEdit* txtDetails = nullptr;
    QGroupBox* fraWarn = nullptr;
    QList<QRadioButton*> optWarn;
    QPushButton* cmdCreate = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    qv::FormInstance mInstance{"frmMeeting"};
    void cmdCreate_Click();
    void createMeeting(int start, int end);
    void changeMeeting(int start, int end);
    QStringList participants() const;

    int mintWarnMinutes = 0;
    // The reminder lead the opened meeting showed: a save leaves the participants' own
    // alarms alone (moved with the meeting) unless the user chose another lead.
    int mintOpenedWarn = 0;
    QDate mdatOpenedDate;
    // What the window read as it opened of the rows its save writes (each participant's, by
    // key, with its stamp, and whose it is): the save writes a row only as it was read then.
    qv::diary::RowsRead mOpened;
    QHash<QString, QString> mOpenedWho;
    // The opened row's times, details and location as stored when the window opened: a save
    // writes to the participants' rows only what the user changed from them.
    int mintOpenedStart = 0;
    int mintOpenedEnd = 0;
    QString mstrOpenedDetail;
    QString mstrOpenedLocation;
};
