#pragma once
// Mail shots: the current company's mail-shot list, the next mail number, the single
// mail-shot and campaign dialogs, and the deleting of mail shots.

#include "recordframe.h"
#include "platform/vberror.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace adodb {
class Connection;
class Recordset;
}
namespace vb {
class GridList;
}

namespace qv {

void ShowMailingData();

// Raised by FindNextMailingNumber when no number could be read: the caller writes none of
// its rows and, once its transaction has ended, tells the user with ReportMailNumberFailure.
class MailNumberUnavailable : public vb::VbError {
public:
    using vb::VbError::VbError;
};

// The next free MailId: the highest stored plus one, or 0 for an empty table. Call it on
// the connection that writes the rows, inside its transaction: the highest number stays
// locked until the transaction ends, so two users never number rows alike. A failed
// lookup is raised as MailNumberUnavailable; no box is shown while the transaction holds
// its locks.
long FindNextMailingNumber(adodb::Connection& cn);
// Tells the user why no mail number could be read (a record changed or locked by another
// user, after which the company list is read again, or the error itself).
void ReportMailNumberFailure(const MailNumberUnavailable& failure);

// What the recording of an export, a label sheet or an e-mail list as a mailing came to.
enum class MailingRecorded { No, Done, Stopped };

// A company of a mailing: its key, and its reference and name for a box that tells of it.
struct MailedCompany {
    QVariant id;
    QString reference;
    QString company;
};

// Adds a company read from a row to `companies`, unless it is the last one there: rows of
// one company that stand together count once.
void AddMailedCompany(QList<MailedCompany>& companies, const QVariant& id, const QString& reference, const QString& company);

// Asks whether the companies are to be recorded as one mailing, lets the campaign dialog
// make it, and records each company: a MailingDetails row numbered after the highest
// stored, and today's date as its LastMailedDate. On the offline copy it says why it does
// not; the question's title is `questionTitle`, or "Create " and the mail-shot term. The
// companies are those of `rs` (rows with CompanyId, Reference and Company, read
// again from the first; a keyed record set, which holds no lock between its reads; rows of
// one company that stand together count once) or of a list read before.
// The rows are written a window of companies per short transaction, and no box waits for an
// answer while one is open. A company whose row is refused as a duplicate asks whether to go
// on (No stops); a company deleted since is left out; one changed or locked by another user
// is named under `conflictTitle` and the recording goes on. A window that another desktop's lock keeps from
// being written names the first company not recorded and offers Retry or Cancel. A campaign
// for which no company was recorded is removed. When companies were recorded the main
// window's Tag is cleared and its list read again. Any other failure is raised, and what was
// written stays.
MailingRecorded RecordCompaniesAsMailing(adodb::Connection& cn, adodb::Recordset& rs, const QString& question,
                                         const QString& conflictTitle);
MailingRecorded RecordCompaniesAsMailing(adodb::Connection& cn, const QList<MailedCompany>& companies, const QString& question,
                                         const QString& conflictTitle, const QString& questionTitle = QString());

// Test seam: how long one transaction of a recording may write (a negative value restores
// the program's second).
void setMailingWindow(qint64 ms);

// The single mail-shot dialog (frmNewMail) and the campaign dialog (frmMailingCampaign);
// tag is the mail-shot list row's data text, empty for a new one. A new campaign hands its
// key back in the main window's Tag.
void ShowSingleMailShotDialog(const QString& tag = QString());
void ShowCampaignDialog(const QString& tag = QString());

// "Delete Options" and, after its all-companies choice, the list of every mailing.
void ShowDeleteMailShotOptions();
void ShowDeleteMailShots();

// Test seam: the source of new mail-shot keys (GenerateTaskId of the user by default).
using MailKeySource = std::function<QString(const QString& user)>;
void setMailKeySource(MailKeySource source);

namespace dlg {

class frmMailShot : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    // campaign: frmMailingCampaign; else frmNewMail.
    frmMailShot(bool campaign, QWidget* parent = nullptr);

    QString Tag;
    QLabel* lblMailShotInfo;
    QLabel* lblDetails;
    QLineEdit* txtDate;
    QLineEdit* txtSubject;
    QLineEdit* txtCampaignId;
    QLineEdit* txtCompId;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;

    bool Open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdSave_Click();
    void txtSubject_Change();
    void save();
    void chooseFile();
    ShownColumns shownColumns() const;
    // After a save refused for another desktop's change: the boxes the user did not
    // change show the stored values, and what the user typed stays to be saved.
    void showOtherDesktopsSave();

    bool m_campaign;
    QString m_mailId;
    EditedRow m_row;   // the mail shot being edited
};

class frmDeleteMailShotOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmDeleteMailShotOptions(QWidget* parent = nullptr);
    QRadioButton* optSingle;
    QRadioButton* optAll;
    QPushButton* cmdContinue;
    QPushButton* cmdCancel;

private:
    void cmdContinue_Click();
};

class frmDeleteMailShots : public QDialog {
    Q_OBJECT
public:
    explicit frmDeleteMailShots(QWidget* parent = nullptr);
    vb::GridList* ctDeleteMail;
    QPushButton* cmdDelete;
    QPushButton* cmdCancel;

private:
    void cmdDelete_Click();
};

} // namespace dlg

} // namespace qv
