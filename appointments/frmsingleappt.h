#pragma once
// "Create Single Appointment" / "View/Edit Appointment": a timed appointment on one day,
// new (empty Tag), an item of the day view (Tag its index) or a stored row (Tag its
// KeyId). A change of one occurrence of a series may be carried to the rest of it.

#include <QDate>
#include "diary/diarystore.h"
#include "diary/isformloaded.h"

#include <QDialog>
#include <QList>
#include <QHash>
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

namespace adodb {
class Connection;
}

class frmSingleAppt : public QDialog {
    Q_OBJECT
public:
    explicit frmSingleAppt(QWidget* parent = nullptr);

    // Empty, a day-view item's index, or a KeyId; set before Activate.
    QString Tag;
    // Fills the dialog for its Tag. A stored appointment that is gone unloads the dialog
    // (vb::IsUnloaded) after its message.
    void Activate();

    void FillTimes(QComboBox& list, int intCount, int& intSelectTime);

    QLabel* Label1 = nullptr;
    vb::DatePicker* dtpRepeatStart = nullptr;
    QLabel* lblStart = nullptr;
    vb::TimeCombo* cboStart = nullptr;
    vb::TimeCombo* cboEnd = nullptr;
    QLineEdit* txtLocation = nullptr;
    QPlainTextEdit* txtDetails = nullptr;
    QListWidget* lstUser = nullptr;
    QLabel* lblAllocate = nullptr;
    QGroupBox* Frame1 = nullptr;
    QList<QRadioButton*> optWarn;
    QPushButton* cmdCreate = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    qv::FormInstance mInstance{"frmSingleAppt"};
    enum class Mode { New, Item, Stored };
    Mode mode() const;
    void fillFromRow(const QDate& date, int start, int end, const QString& location, const QString& detail,
                     const QString& series);
    void selectLead(int difference);
    void cmdCreate_Click();
    bool saveNew(int start, int end);
    bool saveItem(int start, int end);
    bool saveStored(int start, int end);
    void changeSeries(adodb::Connection& cn, const QString& series, const QString& skipKey, int shift, int start, int end);
    QString user() const;

    int mintWarnMinutes = 0;
    QDate mdatOpenedDate;
    // What the window read as it opened of the rows its save may write (ReadOpenedRows): the
    // opened appointment's (as the day view read it, or as read by key) and the rest of its
    // series.
    qv::diary::RowsRead mOpened;
    // The opened appointment proves gone at its save: the dialog closes and says so.
    void appointmentGone();
    // The opened appointment's row, read in the save's own transaction and held to its end,
    // whichever way the dialog was opened: false where it is gone; another desktop's change
    // since the dialog read it as it opened is raised as a conflict. Read there, after an
    // earlier save of this dialog whose answer was lost has been met, that save's change is no
    // conflict with itself.
    bool openedRowHeld(adodb::Connection& cn, const QString& key) const;
};
