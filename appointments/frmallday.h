#pragma once
// "Single All Day Appointment": an all-day appointment of one user on one day, new (empty
// Tag), an item of the day view (Tag its index) or a stored row (Tag its KeyId); the
// change of one of a series may be carried to the series. A user holds at most two
// all-day appointments a day.

#include <QDate>
#include "diary/diarystore.h"
#include "diary/isformloaded.h"

#include <QDialog>
#include <QHash>
#include <QVariant>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
namespace vb {
class DatePicker;
}

class frmAllDay : public QDialog {
    Q_OBJECT
public:
    explicit frmAllDay(QWidget* parent = nullptr);

    QString Tag;
    void Activate();

    QListWidget* lstUser = nullptr;
    vb::DatePicker* dtpRepeatStart = nullptr;
    QLabel* lblBegin = nullptr;
    QLabel* lblStart = nullptr;
    QLineEdit* txtLocation = nullptr;
    QPlainTextEdit* txtDetails = nullptr;
    QPushButton* cmdCreate = nullptr;
    QPushButton* cmdRepeat = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    qv::FormInstance mInstance{"frmAllDay"};
    void cmdCreate_Click();
    void cmdRepeat_Click();
    bool saveNew();
    void saveItem(int shift);
    void saveStored(int shift);
    QString user() const;

    QDate mdatOpenedDate;
    // What the window read as it opened of the rows its save may write (appt::ReadOpenedRows).
    qv::diary::RowsRead mOpened;
};
