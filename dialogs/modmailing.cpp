#include "modmailing.h"

#include "recordframe.h"

#include "customise/colourscheme.h"
#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "platform/datafault.h"
#include "platform/sentsave.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/clock.h"
#include "platform/commondialog.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "startup/links.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qv {

namespace {

const QString Separator = QStringLiteral("#@#@#");
const QString CrLf = QStringLiteral("\r\n");

MailKeySource& keySource()
{
    static MailKeySource source;
    return source;
}

QString newKey()
{
    return keySource() ? keySource()(gstrCurrentUser) : GenerateTaskId(gstrCurrentUser);
}

frmCompanies& main()
{
    return frmCompanies::instance();
}

// A new campaign as its dialog took it: the recording writes its row in the transaction of
// its first companies, so a run ended between the two (killed) leaves no campaign without
// companies.
struct NewCampaign {
    QString id;
    QVariant subject;
    QDate date;
    QDateTime stamp;
};
std::optional<NewCampaign> newCampaign;

QVariant companyKey()
{
    bool ok = false;
    const qlonglong id = main().txtCompanyId->text().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

QDate dateOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

// A key and mail number of a mail-shot list row's data text.
QString campaignOf(const QString& data)
{
    const qsizetype at = data.indexOf(Separator);
    return at < 0 ? data : data.left(at);
}

QString mailIdOf(const QString& data)
{
    const qsizetype at = data.indexOf(Separator);
    return at < 0 ? QString() : data.mid(at + Separator.size());
}

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void setMailKeySource(MailKeySource source)
{
    keySource() = std::move(source);
}

void ShowMailingData()
{
    frmCompanies& w = main();
    vb::GridList& list = *w.ctMailShots;
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT MailCampaign.CampaignId, MailCampaign.Subject, MailCampaign.MailDate, MailingDetails.MailId "
                           "FROM MailCampaign INNER JOIN MailingDetails ON MailCampaign.CampaignId = MailingDetails.CampaignId "
                           "WHERE MailingDetails.CompanyId = ? ORDER BY MailCampaign.MailDate DESC"),
            adodb::LockType::ReadOnly, {companyKey()});
        list.ClearRows();
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant date = rs.fields(2).value();
            const QVariant subject = rs.fields(1).value();
            const int row = list.AddRow((date.isNull() ? QString() : dlg::LongDateText(dateOf(date))) + QLatin1Char(';')
                                        + (subject.isNull() ? QString() : subject.toString()));
            list.setRowData(row, rs.fields(0).value().toString() + Separator + rs.fields(3).value().toString());
        }
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure ShowMailingData of Module dbCode").arg(e.number()).arg(e.description()));
    }
}

long FindNextMailingNumber(adodb::Connection& cn)
{
    try {
        QString sql = QStringLiteral("SELECT MAX(MailId) AS Highest FROM MailingDetails");
        if (cn.backend() == adodb::Backend::MySql)
            sql += QStringLiteral(" FOR UPDATE");
        else if (cn.backend() == adodb::Backend::SqlServer)
            sql = QStringLiteral("SELECT MAX(MailId) AS Highest FROM MailingDetails WITH (UPDLOCK, HOLDLOCK)");
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly);
        const QVariant highest = rs.eof() ? QVariant() : rs.fields(0).value();
        return highest.isNull() ? 0 : long(highest.toLongLong() + 1);
    } catch (const vb::VbError& e) {
        // Numbering from 0 could give rows the numbers of stored ones: nothing is written.
        throw MailNumberUnavailable(e.number(), e.description());
    }
}

void ReportMailNumberFailure(const MailNumberUnavailable& failure)
{
    if (vb::TellDataFault(failure))
        return;
    const QString d = failure.description();
    if (adodb::kindOf(failure) == adodb::ErrorKind::Conflict) {
        vb::MsgBox(QStringLiteral("An error has occurred. It seems another user edited one of these records just ") + CrLf
                       + QStringLiteral("before you did. Unfortunately your details recording this mail shot for some") + CrLf
                       + QStringLiteral("companies may be lost and you should try recording the mail shot again. "),
                   vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Record Conflict"));
        main().RefreshNetwork();
    } else {
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure FindNextMailingNumber").arg(failure.number()).arg(d));
    }
}

namespace {

// Where a column of the rows stands, by its name.
int columnOf(adodb::Recordset& rs, QLatin1String name)
{
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.fields(i).name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Today's date in the current row, checked against the date as the row was read, and the
// row's last-change stamp (the merge of an offline copy finds changed rows by it); a row
// another user deleted since is refused as a changed one.
void dateRow(adodb::Recordset& rs, int dateColumn, int stampColumn, const QDate& today)
{
    try {
        rs.fields(dateColumn).setValue(today);
        if (stampColumn >= 0)
            rs.fields(stampColumn).setValue(vb::Now());
        rs.update();
    } catch (const vb::VbError& e) {
        if (rs.editMode() != adodb::EditMode::None)
            rs.cancelUpdate();
        if (e.number() == adodb::adoerr::DeletedRow || e.number() == adodb::adoerr::NoCurrentRecord)
            throw dlg::RowChanged();
        throw;
    }
}

// Today's date for a company by its key, with its last-change stamp; false when the company
// is gone.
bool dateByKey(adodb::Connection& cn, const QVariant& id, const QDate& today)
{
    return cn.execute(QStringLiteral("UPDATE Company SET LastMailedDate = ?, DTG = ? WHERE CompanyId = ?"), {today, vb::Now(), id})
           != 0;
}

// The rows a recording walks, a window of them per transaction: a keyed record set, whose
// rows are read a window at a time and hold no lock between reads, or a list of companies
// read before. No cursor is open while the recording writes or a box waits.
class MailingRows {
public:
    virtual ~MailingRows() = default;
    virtual void first() = 0;
    virtual bool atEnd() const = 0;
    virtual void next() = 0;
    // The company of the current row; none for a row to pass over (a company deleted since).
    virtual std::optional<MailedCompany> current() = 0;
    // Today's date as the last-mailed date of the current row's company; false when the
    // company is gone (deleted by another user since its row was read).
    virtual bool date(adodb::Connection& cn, const MailedCompany& c, const QDate& today) = 0;
    // Where the walk stands, and the way back to it: a window that could not be written
    // is walked again.
    virtual QVariant position() const = 0;
    virtual void setPosition(const QVariant& at) = 0;
};

class RecordsetRows : public MailingRows {
public:
    explicit RecordsetRows(adodb::Recordset& rs)
        : m_rs(rs), m_writable(rs.lockType() != adodb::LockType::ReadOnly), m_id(columnOf(rs, QLatin1String("CompanyId"))),
          m_reference(columnOf(rs, QLatin1String("Reference"))), m_company(columnOf(rs, QLatin1String("Company"))),
          m_date(m_writable ? columnOf(rs, QLatin1String("LastMailedDate")) : -1),
          m_stamp(m_writable ? columnOf(rs, QLatin1String("DTG")) : -1)
    {
    }
    void first() override
    {
        if (!(m_rs.bof() && m_rs.eof()))
            m_rs.moveFirst();
    }
    bool atEnd() const override { return m_rs.eof(); }
    void next() override { m_rs.moveNext(); }
    std::optional<MailedCompany> current() override
    {
        QVariant id;
        try {
            id = m_rs.fields(m_id).value();
        } catch (const vb::VbError& e) {
            if (e.number() != adodb::adoerr::DeletedRow)   // a company deleted since is left out
                throw;
            return std::nullopt;
        }
        if (!id.isValid() || id.isNull())
            return std::nullopt;
        return MailedCompany{id, dlg::str(m_rs.fields(m_reference).value()), dlg::str(m_rs.fields(m_company).value())};
    }
    // Rows that can be written are dated through their record set, so a date another user
    // changed since they were read is refused; a read-only record set's by their key.
    bool date(adodb::Connection& cn, const MailedCompany& c, const QDate& today) override
    {
        if (!m_writable)
            return dateByKey(cn, c.id, today);
        dateRow(m_rs, m_date, m_stamp, today);
        return true;
    }
    QVariant position() const override { return m_rs.eof() ? QVariant() : m_rs.bookmark(); }
    void setPosition(const QVariant& at) override
    {
        if (at.isValid())
            m_rs.setBookmark(at);
    }

private:
    adodb::Recordset& m_rs;
    bool m_writable;
    int m_id, m_reference, m_company, m_date, m_stamp;
};

class ListRows : public MailingRows {
public:
    explicit ListRows(const QList<MailedCompany>& companies) : m_companies(companies) {}
    void first() override { m_at = 0; }
    bool atEnd() const override { return m_at >= m_companies.size(); }
    void next() override { ++m_at; }
    std::optional<MailedCompany> current() override { return m_companies[m_at]; }
    bool date(adodb::Connection& cn, const MailedCompany& c, const QDate& today) override { return dateByKey(cn, c.id, today); }
    QVariant position() const override { return m_at; }
    void setPosition(const QVariant& at) override { m_at = at.toLongLong(); }

private:
    const QList<MailedCompany>& m_companies;
    qsizetype m_at = 0;
};

// How long one transaction of the recording may hold the write lock: another desktop's save
// waits at most about this long, well inside its lock wait, while the recording of many
// companies commits about once a second rather than once per company.
constexpr qint64 RecordingLockMs = 1000;
qint64 recordingWindowMs = RecordingLockMs;

bool lockedOut(const vb::VbError& e)
{
    return adodb::isBusy(e);
}

QString namedCompany(const MailedCompany& c)
{
    return gstrTermReference + QStringLiteral(": ") + c.reference + QStringLiteral("  ") + c.company;
}

// A campaign for which no company was recorded is not kept. When it cannot be removed (the
// data file still in use) the user is told where to delete it.
void forgetEmptyCampaign(adodb::Connection& cn, const QString& campaign)
{
    try {
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("MailingDetails ") + campaign), [&] {
            cn.execute(QStringLiteral("DELETE FROM MailCampaign WHERE CampaignId = ? AND NOT EXISTS "
                                      "(SELECT * FROM MailingDetails WHERE MailingDetails.CampaignId = ?)"),
                       {campaign, campaign});
            return true;
        });
    } catch (const vb::VbError& e) {
        vb::MsgBox(QStringLiteral("No ") + gstrTermRecord.toLower() + QStringLiteral(" was recorded in this ")
                       + gstrTermMailShot.toLower() + QStringLiteral(", and it could not be removed:") + CrLf + e.description()
                       + CrLf + QStringLiteral("It can be deleted later with Delete on the ") + gstrTermMailShot
                       + QStringLiteral(" page."),
                   vb::vbExclamation | vb::vbOKOnly, QStringLiteral("Error Recording ") + gstrTermMailShot);
    }
}

// The recording of the companies of `rows` under a new campaign, after asking.
MailingRecorded recordRows(adodb::Connection& cn, MailingRows& rows, const QString& question, const QString& conflictTitle,
                           const QString& questionTitle = QString())
{
    frmCompanies& w = main();
    w.Tag.clear();
    if (gstrDataExt != QLatin1String(".ofl")) {
        if (vb::MsgBox(question, vb::vbQuestion | vb::vbYesNo,
                       questionTitle.isEmpty() ? QStringLiteral("Create ") + gstrTermMailShot : questionTitle)
            == vb::vbYes)
            ShowCampaignDialog();
    } else {
        vb::MsgBox(QStringLiteral("As you are disconnected from the network data file, this export will not be recorded as a ")
                       + gstrTermMailShot.toLower() + QStringLiteral(" campaign"),
                   vb::vbInformation, QStringLiteral("Working Disconnected"));
    }
    QString campaign = w.Tag;
    std::optional<NewCampaign> unstored = std::exchange(newCampaign, std::nullopt);
    if (campaign.isEmpty())
        return MailingRecorded::No;
    if (unstored && unstored->id != campaign)
        unstored.reset();

    // The rows are walked once; each new company takes two steps, its detail row and then
    // its date. A failed step is told once the transaction has ended, and the recording goes
    // on with the step after it. A window that cannot be begun or committed, because
    // another desktop holds the data file past the lock wait, writes nothing: the user is
    // told which companies are not recorded yet and may try them again.
    const QDate today = vb::Date();
    adodb::SentSave& sent = vb::SentSaveOf(QStringLiteral("MailingDetails ") + campaign);
    long recorded = 0;   // detail rows committed
    try {
        rows.first();
        QVariant last = 0;
        MailedCompany c;
        bool dateNext = false;   // the current row's company has its detail row; its date comes next
        qlonglong detailRow = -1;   // the number of that detail row, -1 when it was refused
        while (!rows.atEnd()) {
            const QVariant windowStart = rows.position();
            const QVariant lastBefore = last;
            const MailedCompany companyBefore = c;
            const qlonglong detailRowBefore = detailRow;
            const bool dateNextBefore = dateNext;
            std::optional<vb::VbError> failure;
            bool failedOnDate = false;
            // The window's transaction: rolled back on every way out unless committed.
            std::optional<adodb::Transaction> transaction;
            // The refusal of another desktop's long save, told in its back end's words.
            std::optional<vb::VbError> blocked;
            long written = 0;
            // Each window is a save of the recording: a commit of one whose answer was lost is
            // met by the next window's transaction, which finds what it stored.
            vb::SaveOnce(sent, [&] {
                try {
                    transaction.emplace(cn);
                    if (unstored)
                        cn.execute(QStringLiteral("INSERT INTO MailCampaign (CampaignId, Subject, MailDate, DTG) VALUES (?, ?, ?, ?)"),
                                   {unstored->id, unstored->subject, unstored->date, unstored->stamp});
                    long number = FindNextMailingNumber(cn);
                    QElapsedTimer held;
                    held.start();
                    while (!rows.atEnd()) {
                        if (dateNext) {
                            dateNext = false;
                            failedOnDate = true;
                            if (!rows.date(cn, c, today) && detailRow >= 0) {
                                // A company deleted since its row was read is left out.
                                const long gone = cn.execute(
                                    QStringLiteral("DELETE FROM MailingDetails WHERE MailId = ? AND CompanyId = ? AND CampaignId = ?"),
                                    {detailRow, c.id, campaign});
                                written -= gone;
                                if (gone && detailRow == number - 1)
                                    --number;
                            }
                            failedOnDate = false;
                            rows.next();
                            continue;
                        }
                        if (written > 0 && held.elapsed() >= recordingWindowMs)
                            break;
                        const std::optional<MailedCompany> row = rows.current();
                        if (!row || row->id == last) {
                            rows.next();
                            continue;
                        }
                        last = row->id;
                        c = *row;
                        dateNext = true;   // also after a refused row, as the user goes on
                        detailRow = -1;
                        cn.execute(QStringLiteral("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId, DTG) VALUES (?, ?, ?, ?)"),
                                   {qlonglong(number), c.id, campaign, vb::Now()});
                        detailRow = number;
                        ++number;
                        ++written;
                    }
                } catch (const MailNumberUnavailable& e) {
                    transaction.reset();
                    if (!lockedOut(e)) {
                        ReportMailNumberFailure(e);
                        throw;
                    }
                    blocked = e;
                } catch (const vb::VbError& e) {
                    if (transaction)
                        failure = e;
                    else if (lockedOut(e))
                        blocked = e;
                    else
                        throw;
                }
                // What was written before a failure stays.
                if (transaction) {
                    try {
                        transaction->commit();
                        unstored.reset();
                        recorded += written;
                    } catch (const vb::VbError& e) {
                        transaction.reset();
                        if (!lockedOut(e))
                            throw;
                        blocked = e;
                        failure.reset();
                    }
                }
                return true;
            });
            QCoreApplication::processEvents();
            if (blocked) {
                // The window is walked again from its start, or the recording ends here.
                rows.setPosition(windowStart);
                last = lastBefore;
                c = companyBefore;
                detailRow = detailRowBefore;
                dateNext = dateNextBefore;
                MailedCompany pending = c;
                if (!dateNext) {
                    while (!rows.atEnd()) {
                        if (const std::optional<MailedCompany> row = rows.current(); row && row->id != last) {
                            pending = *row;
                            break;
                        }
                        rows.next();
                    }
                    rows.setPosition(windowStart);
                }
                if (vb::MsgBox(vb::BusyWords(*blocked, QStringLiteral(", so this ")) + gstrTermMailShot.toLower()
                                   + QStringLiteral(" has not been recorded for the following ") + gstrTermRecord
                                   + QStringLiteral(" and the ") + gstrTermRecords.toLower() + QStringLiteral(" after it:")
                                   + CrLf + namedCompany(pending) + CrLf
                                   + QStringLiteral("Retry to record them now, or Cancel to leave them out."),
                               vb::vbExclamation | vb::vbRetryCancel, QStringLiteral("Error Recording ") + gstrTermMailShot)
                    == vb::vbRetry)
                    continue;
                break;
            }
            if (!failure)
                continue;
            const adodb::ErrorKind kind = adodb::kindOf(*failure);
            if (kind == adodb::ErrorKind::Duplicate) {
                if (vb::MsgBox(QStringLiteral("An error occurred and the following ") + gstrTermRecord
                                   + QStringLiteral(" was not recorded in this ") + gstrTermMailShot + CrLf + namedCompany(c) + CrLf
                                   + QStringLiteral("Continue recording the export for the remaining ")
                                   + gstrTermRecords.toLower() + QLatin1Char('?'),
                               vb::vbExclamation | vb::vbYesNo, QStringLiteral("Error Recording Exported ") + gstrTermMailShot)
                    == vb::vbNo) {
                    if (recorded == 0)
                        forgetEmptyCampaign(cn, campaign);
                    return MailingRecorded::Stopped;
                }
            } else if (kind == adodb::ErrorKind::Conflict || lockedOut(*failure)) {
                vb::MsgBox(QStringLiteral("An error occurred and the following ") + gstrTermRecord + CrLf
                               + QStringLiteral("did not have the field details amended for ") + gstrTermLastMailed + CrLf
                               + namedCompany(c),
                           vb::vbCritical | vb::vbOKOnly, conflictTitle);
            } else {
                throw *failure;
            }
            if (failedOnDate)
                rows.next();
        }
    } catch (const vb::VbError&) {
        if (recorded == 0)
            forgetEmptyCampaign(cn, campaign);
        throw;
    }
    if (recorded == 0) {
        forgetEmptyCampaign(cn, campaign);
        w.Tag.clear();
        return MailingRecorded::No;
    }
    w.Tag.clear();
    w.RefreshNetwork();
    return MailingRecorded::Done;
}

} // namespace

void setMailingWindow(qint64 ms)
{
    recordingWindowMs = ms < 0 ? RecordingLockMs : ms;
}

void AddMailedCompany(QList<MailedCompany>& companies, const QVariant& id, const QString& reference, const QString& company)
{
    if (!companies.isEmpty() && companies.back().id == id)
        return;
    companies.append({id, reference, company});
}

MailingRecorded RecordCompaniesAsMailing(adodb::Connection& cn, adodb::Recordset& rs, const QString& question,
                                         const QString& conflictTitle)
{
    RecordsetRows rows(rs);
    return recordRows(cn, rows, question, conflictTitle);
}

MailingRecorded RecordCompaniesAsMailing(adodb::Connection& cn, const QList<MailedCompany>& companies, const QString& question,
                                         const QString& conflictTitle, const QString& questionTitle)
{
    ListRows rows(companies);
    return recordRows(cn, rows, question, conflictTitle, questionTitle);
}

namespace dlg {

frmMailShot::frmMailShot(bool campaign, QWidget* parent) : QDialog(parent), m_campaign(campaign)
{
    setObjectName(campaign ? QStringLiteral("frmMailingCampaign") : QStringLiteral("frmNewMail"));
    setWindowTitle(campaign ? QStringLiteral("Record Mail Shot Details") : QStringLiteral("Record Individual Mail Shot Details"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);
    lblMailShotInfo = named(new QLabel(QStringLiteral("Any details here will be shown for every company that was included in the mail shot."), this),
                            "lblMailShotInfo");
    lblMailShotInfo->setFont(bold);
    lblMailShotInfo->setWordWrap(true);
    layout->addWidget(lblMailShotInfo);
    auto* date = named(new QLabel(QStringLiteral("Date"), this), "Label3");
    date->setFont(bold);
    layout->addWidget(date);
    txtDate = named(new QLineEdit(this), "txtDate");
    layout->addWidget(txtDate);
    lblDetails = named(new QLabel(QStringLiteral("Mail Shot Details"), this), "lblDetails");
    lblDetails->setFont(bold);
    layout->addWidget(lblDetails);
    txtSubject = named(new QLineEdit(this), "txtSubject");
    txtSubject->setMaxLength(255);
    if (!campaign) {
        txtSubject->setAlignment(Qt::AlignRight);
        txtSubject->installEventFilter(this);
    } else {
        connect(txtSubject, &QLineEdit::textChanged, this, &frmMailShot::txtSubject_Change);
    }
    layout->addWidget(txtSubject);
    date->setBuddy(txtDate);            // the boxes are named by their labels
    lblDetails->setBuddy(txtSubject);
    txtCampaignId = named(new QLineEdit(this), "txtCampaignId");
    txtCompId = named(new QLineEdit(this), "txtCompId");
    txtCampaignId->hide();
    txtCompId->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdSave = named(new QPushButton(QStringLiteral("&Save"), this), "cmdSave");
    cmdSave->setDefault(campaign);
    cmdSave->setAutoDefault(campaign);
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdSave, &QPushButton::clicked, this, &frmMailShot::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplySchemeToForm(*this);
    resize(460, 0);
}

bool frmMailShot::Open()
{
    const QString term = gstrTermMailShot;
    try {
        if (m_campaign) {
            setWindowTitle(QStringLiteral("Record ") + term + QStringLiteral(" Details"));
            lblMailShotInfo->setText(QStringLiteral("Any details here will be shown for every ") + gstrTermRecord
                                     + QStringLiteral(" that was included in the ") + term);
            lblDetails->setText(term + QStringLiteral(" Details"));
        } else {
            setWindowTitle(QStringLiteral("Record Individual ") + term + QStringLiteral(" Details"));
            lblMailShotInfo->setText(QStringLiteral("This is used for recording an individual ") + gstrTermRecord.toLower()
                                     + QLatin1Char(' ') + term.toLower());
            lblDetails->setText(term + QStringLiteral(" Details. Double-click on this box to add a link to a file name."));
        }
        if (!Tag.isEmpty()) {
            // The row of this company in this mailing, never another company's row of the same number.
            m_mailId = mailIdOf(Tag);
            adodb::Connection cn;
            OpenDataConnection(cn);
            adodb::Recordset rs = cn.openRecordset(
                QStringLiteral("SELECT MailCampaign.Subject, MailCampaign.MailDate, MailingDetails.CompanyId FROM MailCampaign "
                               "INNER JOIN MailingDetails ON MailCampaign.CampaignId = MailingDetails.CampaignId "
                               "WHERE MailingDetails.MailId = ? AND MailingDetails.CampaignId = ? AND MailingDetails.CompanyId = ?"),
                adodb::LockType::ReadOnly, {m_mailId.toLongLong(), campaignOf(Tag), companyKey()});
            if (rs.eof())
                throw vb::VbError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                       "Requested operation requires a current record."));
            txtSubject->blockSignals(true);
            txtSubject->setText(rs.fields(0).value().toString());
            txtSubject->blockSignals(false);
            const QVariant date = rs.fields(1).value();
            ShowDate(*txtDate, date.isNull() ? QDate() : dateOf(date));
            txtCompId->setText(rs.fields(2).value().toString());
            txtCampaignId->setText(campaignOf(Tag));
            if (!m_row.open(QStringLiteral("MailCampaign"), QStringLiteral("CampaignId"), campaignOf(Tag)))
                throw RowChanged();
            m_row.shown(shownColumns());
        } else {
            txtCompId->setText(main().txtCompanyId->text());
            ShowDate(*txtDate, vb::Date());
            txtCampaignId->setText(newKey() + (m_campaign ? QString() : QStringLiteral("-f")));
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure Form_Activate of Form %3").arg(e.number()).arg(e.description(), objectName()));
        return !Tag.isEmpty() ? false : true;
    }
    // Room for the texts set above, the wrapped first line too.
    if (const int h = heightForWidth(width()); h > height())
        resize(width(), h);
    txtSubject->setFocus();
    return true;
}

void frmMailShot::txtSubject_Change()
{
    const QString text = txtSubject->text();
    if (!text.contains(QLatin1Char('\\')))
        return;
    vb::MsgBox(QStringLiteral("The \\ character cannot be used here as it is used recording a link to a file."), vb::vbExclamation,
               QStringLiteral("Illegal character"));
    txtSubject->setText(text.left(text.size() - 1));
    txtSubject->setCursorPosition(txtSubject->text().size());
}

bool frmMailShot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtSubject && event->type() == QEvent::MouseButtonDblClick) {
        chooseFile();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmMailShot::chooseFile()
{
    vb::CommonDialog dlgFileDialog(this);
    dlgFileDialog.DialogTitle = QStringLiteral("Select the file to record a link to");
    if (!txtSubject->text().isEmpty())
        dlgFileDialog.FileName = txtSubject->text();
    dlgFileDialog.ShowOpen();
    txtSubject->setText(dlgFileDialog.FileName);
}

void frmMailShot::cmdSave_Click()
{
    if (!m_campaign && txtSubject->text().isEmpty()) {
        vb::MsgBox(QStringLiteral("You have not entered any ") + gstrTermMailShot + QStringLiteral(" details"), vb::vbExclamation,
                   QStringLiteral("Error"));
        return;
    }
    try {
        save();
    } catch (const MailNumberUnavailable& e) {
        // Nothing was saved and the details stay for another try.
        ReportMailNumberFailure(e);
    } catch (const vb::VbError& e) {
        // Nothing was saved, and the dialog stays open with what was typed.
        if (vb::TellDataFault(e))
            return;
        const adodb::ErrorKind kind = adodb::kindOf(e);
        if (IsRowDeleted(e)) {
            ShowRowDeleted(gstrTermMailShot);
            reject();
            return;
        }
        if (IsRowChanged(e))
            showOtherDesktopsSave();
        if (IsWrongType(e))
            ShowWrongType();
        else if (!m_campaign && kind == adodb::ErrorKind::ReadOnly)
            vb::MsgBox(PermissionsText(), vb::vbOKOnly, QStringLiteral("Error Saving to Data File"));
        else
            vb::MsgBox(SaveErrorText(e), vb::vbOKOnly, m_campaign ? QStringLiteral("Mail Shot Save") : QStringLiteral("frmNewMail Save"));
    }
}

ShownColumns frmMailShot::shownColumns() const
{
    return {{QStringLiteral("Subject"), txtSubject->text()}, {QStringLiteral("MailDate"), txtDate->text()}};
}

void frmMailShot::showOtherDesktopsSave()
{
    const QSet<QString> typed = m_row.typed(shownColumns());
    if (!typed.contains(QStringLiteral("Subject"))) {
        const QSignalBlocker quiet(txtSubject);
        txtSubject->setText(str(m_row.value(QStringLiteral("Subject"))));
    }
    if (!typed.contains(QStringLiteral("MailDate"))) {
        const QVariant date = m_row.value(QStringLiteral("MailDate"));
        ShowDate(*txtDate, date.isNull() ? QDate() : dateOf(date));
    }
    m_row.shown(shownColumns(), typed);
}

void frmMailShot::save()
{
    WaitCursor wait;
    const std::optional<QDate> date = BoxDate(*txtDate);
    if (!date)
        throw TypeMismatch();
    const QVariant subject = txtSubject->text().isEmpty() ? QVariant() : QVariant(txtSubject->text());
    const QDateTime now = vb::Now();
    frmCompanies& w = main();
    adodb::Connection cn;
    OpenDataConnection(cn);
    if (!Tag.isEmpty()) {
        // Only what the user changed is written, refused when another desktop changed the
        // same since the dialog opened; the mail shot and its detail row are stamped.
        m_row.set(QStringLiteral("Subject"), txtSubject->text(), subject);
        m_row.set(QStringLiteral("MailDate"), txtDate->text(), *date);
        m_row.save(now, [&](adodb::Connection& rowConnection) {
            if (rowConnection.execute(QStringLiteral("UPDATE MailingDetails SET DTG = ? WHERE MailId = ? AND CompanyId = ? AND CampaignId = ?"),
                                      {now, m_mailId.toLongLong(), txtCompId->text().toLongLong(), txtCampaignId->text()})
                    == 0
                && !m_campaign)
                throw RowChanged();
        });
    } else if (m_campaign) {
        // The row is written by the recording with its first companies (see NewCampaign). A
        // generated key already stored gives way to a fresh one, up to 3000 attempts.
        for (int clashes = 0;;) {
            {
                adodb::Recordset taken = cn.openRecordset(QStringLiteral("SELECT CampaignId FROM MailCampaign WHERE CampaignId = ?"),
                                                          adodb::LockType::ReadOnly, {txtCampaignId->text()});
                if (taken.eof()) {
                    newCampaign = NewCampaign{txtCampaignId->text(), subject, *date, now};
                    break;
                }
            }
            if (++clashes >= 3000) {
                QApplication::restoreOverrideCursor();
                vb::MsgBox(QStringLiteral("There are too many mailing campaigns. You need to delete some and then try this again."),
                           vb::vbInformation, QStringLiteral("Nothing Saved"));
                QApplication::setOverrideCursor(Qt::WaitCursor);
                reject();
                return;
            }
            txtCampaignId->setText(newKey());
        }
    } else {
        // The mail shot and its one detail row are one write, numbered inside it. An earlier
        // save whose outcome was not known is taken back first where it was stored.
        // A generated key that another desktop's mail shot holds gives way to a fresh one.
        vb::SaveOnce(*this, [&] {
            for (int attempt = 1;; ++attempt) {
                adodb::Transaction transaction(cn);
                try {
                    cn.execute(QStringLiteral("INSERT INTO MailCampaign (CampaignId, Subject, MailDate, DTG) VALUES (?, ?, ?, ?)"),
                               {txtCampaignId->text(), subject, *date, now});
                } catch (const adodb::AdoError& e) {
                    if (e.kind() != adodb::ErrorKind::Duplicate || attempt >= 20)
                        throw;
                    txtCampaignId->setText(newKey() + QStringLiteral("-f"));
                    continue;
                }
                const long n = FindNextMailingNumber(cn);
                cn.execute(QStringLiteral("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId, DTG) VALUES (?, ?, ?, ?)"),
                           {qlonglong(n), txtCompId->text().toLongLong(), txtCampaignId->text(), now});
                transaction.commit();
                return true;
            }
        });
    }
    cn.close();
    w.barMenu->tool(QStringLiteral("AStandard"), m_campaign ? QStringLiteral("miBUndo") : QStringLiteral("miBDelete")).setEnabled(true);
    if (Tag.isEmpty())
        w.Tag = txtCampaignId->text();
    accept();
}

frmDeleteMailShotOptions::frmDeleteMailShotOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDeleteMailShotOptions"));
    setWindowTitle(QStringLiteral("Delete Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* fraMail = named(new QGroupBox(QStringLiteral("What do you want to do?"), this), "fraMail");
    auto* inner = new QVBoxLayout(fraMail);
    optSingle = named(new QRadioButton(fraMail), "optSingle");
    optAll = named(new QRadioButton(fraMail), "optAll");
    optSingle->setChecked(true);
    inner->addWidget(optSingle);
    inner->addWidget(optAll);
    layout->addWidget(fraMail);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdContinue = named(new QPushButton(QStringLiteral("Continue"), this), "cmdContinue");
    cmdContinue->setDefault(true);
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdContinue, &QPushButton::clicked, this, &frmDeleteMailShotOptions::cmdContinue_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplySchemeToForm(*this);

    const vb::GridList& list = *main().ctMailShots;
    const int row = list.SelectedRow();
    const QString subject = row < 0 ? QString() : list.CellText(row, 2);
    const QString campaign = row < 0 ? QString() : campaignOf(list.RowData(row));
    const QString ms = gstrTermMailShot.toLower();
    const QString all = QStringLiteral(" for all ") + gstrTermRecords.toLower() + QStringLiteral(" or delete other ")
        + gstrTermMailShots.toLower() + QStringLiteral(" for all ") + gstrTermRecords.toLower();
    if (IsMailShotFileLink(subject, campaign)) {
        optSingle->setText(QStringLiteral("Delete this link to the listed file. This only deletes the link, not the file"));
        optAll->setText(QStringLiteral("This is a ") + ms + QStringLiteral(". Delete this ") + ms + all);
    } else {
        optSingle->setText(QStringLiteral("Delete this ") + ms + QStringLiteral(" for this ") + gstrTermRecord.toLower()
                           + QStringLiteral(" only"));
        optAll->setText(QStringLiteral("Delete this ") + ms + all);
    }
}

void frmDeleteMailShotOptions::cmdContinue_Click()
{
    frmCompanies& w = main();
    try {
        if (optSingle->isChecked()) {
            const vb::GridList& list = *w.ctMailShots;
            const int row = list.SelectedRow();
            const QString data = row < 0 ? QString() : list.RowData(row);
            if (!data.isEmpty()) {
                // Only this company's row of that mailing. A deletion whose answer was lost is
                // met by the next one of the same row: gone, it was done; changed by another
                // desktop meanwhile, it is named and kept.
                const QVariant company = companyKey();
                vb::SaveOnce(vb::SentSaveOf(QStringLiteral("MailingDetails %1 %2 %3")
                                                .arg(campaignOf(data), mailIdOf(data), company.toString())),
                             [&] {
                                 adodb::Connection cn;
                                 OpenDataConnection(cn);
                                 adodb::Transaction transaction(cn);
                                 cn.execute(QStringLiteral("DELETE FROM MailingDetails WHERE MailId = ? AND CampaignId = ? "
                                                           "AND CompanyId = ?"),
                                            {mailIdOf(data).toLongLong(), campaignOf(data), company});
                                 transaction.commit();
                                 return true;
                             });
            } else {
                vb::MsgBox(QStringLiteral("You have not selected a Mail Shot to delete"), vb::vbExclamation,
                           QStringLiteral("Delete Cancelled"));
            }
            ShowMailingData();
        } else {
            w.Tag = QStringLiteral("AllMail");
        }
        accept();
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure cmdContinue_Click of Form frmDeleteMailShotOptions"));
    }
}

frmDeleteMailShots::frmDeleteMailShots(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDeleteMailShots"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    ctDeleteMail = named(new vb::GridList(this), "ctDeleteMail");
    ctDeleteMail->setColumnCount(2);
    ctDeleteMail->setColumnHeading(1, QStringLiteral("Date"));
    // The date column as wide as a long date, the details the rest of the list.
    ctDeleteMail->setColumnWidths({170, 310});
    layout->addWidget(ctDeleteMail, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdDelete = named(new QPushButton(QStringLiteral("&Delete"), this), "cmdDelete");
    cmdDelete->setDefault(true);
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdDelete, &QPushButton::clicked, this, &frmDeleteMailShots::cmdDelete_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplySchemeToForm(*this);
    resize(520, 360);

    adodb::Connection cn;
    OpenDataConnection(cn);
    adodb::Recordset rs = cn.openRecordset(QStringLiteral("SELECT * FROM MailCampaign ORDER BY MailDate DESC"), adodb::LockType::ReadOnly);
    for (; !rs.eof(); rs.moveNext()) {
        const QString subject = rs.fields(QStringLiteral("Subject")).value().toString();
        if (IsMailShotFileLink(subject, rs.fields(QStringLiteral("CampaignId")).value().toString()))
            continue;
        const QVariant date = rs.fields(QStringLiteral("MailDate")).value();
        const int row = ctDeleteMail->AddRow((date.isNull() ? QString() : LongDateText(dateOf(date))) + QLatin1Char(';') + subject);
        ctDeleteMail->setRowData(row, rs.fields(QStringLiteral("CampaignId")).value().toString());
    }
    setWindowTitle(QStringLiteral("Delete ") + gstrTermMailShot + QStringLiteral(" Details for All ") + gstrTermRecords);
    ctDeleteMail->setTitle(QStringLiteral("Select a ") + gstrTermMailShot.toLower() + QStringLiteral(" to delete"));
    ctDeleteMail->setColumnHeading(2, gstrTermMailShot + QStringLiteral(" Details"));
}

void frmDeleteMailShots::cmdDelete_Click()
{
    const int row = ctDeleteMail->SelectedRow();
    if (row < 0) {
        vb::MsgBox(QStringLiteral("You need to select a mail shot from the list first"), vb::vbExclamation,
                   QStringLiteral("Nothing Selected"));
        return;
    }
    if (vb::MsgBox(QStringLiteral("This will delete the mail shot: ") + ctDeleteMail->CellText(row, 2) + CrLf + CrLf
                       + QStringLiteral("It will be deleted from every ") + gstrTermRecord.toLower()
                       + QStringLiteral(" that was included in the mail shot. Are you sure?"),
                   vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm Delete"))
        == vb::vbNo) {
        vb::MsgBox(QStringLiteral("Cancelled"), vb::vbInformation, QStringLiteral("Delete Mail Shot"));
        return;
    }
    try {
        // The mailing's rows and the mailing itself go together or not at all.
        // A deletion whose answer was lost is met by the next one of the same mail shot: its
        // rows gone, it was done.
        const QString key = ctDeleteMail->RowData(row);
        vb::SaveOnce(vb::SentSaveOf(QStringLiteral("MailCampaign ") + key), [&] {
            adodb::Connection cn;
            OpenDataConnection(cn);
            adodb::Transaction transaction(cn);
            cn.execute(QStringLiteral("DELETE FROM MailingDetails WHERE CampaignId = ?"), {key});
            cn.execute(QStringLiteral("DELETE FROM MailCampaign WHERE CampaignId = ?"), {key});
            transaction.commit();
            return true;
        });
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                   + QStringLiteral(" in procedure cmdDelete_Click of Form frmDeleteMailShots"));
        return;
    }
    ctDeleteMail->setSelectedRow(row);
    ctDeleteMail->RemoveSelectedRow();
    main().ctMailShots->ClearRows();
    cmdCancel->setText(QStringLiteral("&Close"));
    ShowMailingData();
}

} // namespace dlg

void ShowSingleMailShotDialog(const QString& tag)
{
    dlg::frmMailShot d(false, &main());
    d.Tag = tag;
    if (d.Open())
        vb::ShowModal(d);
}

void ShowCampaignDialog(const QString& tag)
{
    dlg::frmMailShot d(true, &main());
    d.Tag = tag;
    if (d.Open())
        vb::ShowModal(d);
}

void ShowDeleteMailShotOptions()
{
    dlg::frmDeleteMailShotOptions d(&main());
    vb::ShowModal(d);
}

void ShowDeleteMailShots()
{
    dlg::frmDeleteMailShots d(&main());
    vb::ShowModal(d);
}

} // namespace qv
