#pragma once
// The machine of the customisation tests (temporary settings folders, the data file or a
// fresh database on the test server, the diary user Anna) with what the data-exchange
// tests add: three companies of the export's cases, user fields, and the export and backup
// run through the File menu's commands with their boxes, windows and file dialogs scripted.

#include "customise/tests/customiseenv.h"

#include "exchange/filetools.h"
#include "exchange/frmexportprogress.h"
#include "exchange/frmincludemaincontact.h"
#include "platform/datacontrol.h"
#include "testsupport/dialogscript.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include "diary/isformloaded.h"
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <zip.h>

namespace qvtest {

// An entry of a zip archive (a workbook, a backup), as bytes.
inline QByteArray zipEntry(const QString& path, const char* name)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!za)
        return QByteArray();
    QByteArray out;
    if (zip_file_t* f = zip_fopen(za, name, 0)) {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
            out.append(buffer, qsizetype(n));
        zip_fclose(f);
    }
    zip_close(za);
    return out;
}

// Runs a program of the system's Python, the one Debian's readers (python3-openpyxl) serve,
// with its arguments; its standard output.
inline QByteArray runPython(const QString& program, const QStringList& args)
{
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    QProcess p;
    p.start(python, QStringList{"-c", program} + args);
    const bool done = p.waitForFinished(-1);
    EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

class ExchangeEnv : public CustomiseEnv {
protected:
    // A user field as the editor makes it: its column and its catalogue entry.
    void addUserField(const QString& name, bool date, int order) const
    {
        exec("ALTER TABLE Company ADD " + name + qvdm::userFieldType(qv::gBackend, date));
        exec("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES (?, ?, ?)", {name, date ? -1 : 0, order});
    }

    long addContact(long companyId, const QVariantMap& values) const
    {
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM CompanyContacts", adodb::LockType::Optimistic);
        rs.addNew();
        rs.fields("CompanyId").setValue(qlonglong(companyId));
        for (auto it = values.begin(); it != values.end(); ++it)
            rs.fields(it.key()).setValue(it.value());
        rs.update();
        return rs.fields("ContactId").value().toLongLong();
    }

    // The export's companies: Alpha (Leeds; a main contact Ann and another, Bob), Beta
    // (Leeds; no contacts) and Gamma (York; one contact, Cy, not main).
    void addExportCompanies(bool withUserFields)
    {
        QVariantMap alpha{{"Reference", "A1"}, {"Town", "Leeds"}, {"Notes", "one\r\ntwo"}, {"NeverMail", -1},
                          {"LastMailedDate", QDate(2024, 3, 1)}, {"NumberOfEmployees", "12"}, {"Address1", "1 Rue €"}};
        if (withUserFields) {
            alpha.insert("Region", "North\r\nEast");
            alpha.insert("Renewal", QDate(2025, 1, 31));
        }
        alphaId = addCompany(QString::fromUtf8("Alpha é"), alpha);
        addContact(alphaId, {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"MainContact", -1},
                             {"NextCallDate", QDateTime(QDate(2024, 5, 6), QTime(14, 30))}});
        addContact(alphaId, {{"FirstName", "Bob"}, {"MainContact", 0}});
        betaId = addCompany("Beta", {{"Reference", "B2"}, {"Town", "Leeds"}, {"IndiNoComp", -1}});
        gammaId = addCompany("Gamma", {{"Reference", "C3"}, {"Town", "York"}});
        addContact(gammaId, {{"FirstName", "Cy"}, {"MainContact", 0}});
    }

    // Puts the main window's company list on the companies that meet `where`.
    static void search(const QString& where)
    {
        frmCompanies& w = frmCompanies::instance();
        w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource(where));
        w.datPrimaryRS->Refresh();
        w.SetSearchPressed(true);
    }

    // Runs the export command to `path`: Yes to the question, main contacts only or every
    // contact, the file chosen (Cancel for an empty path); the end notice, when `finishes`,
    // is closed, and further boxes take `answers`.
    void runExport(const QString& path, bool mainOnly, QList<int> answers = {vb::vbNo}, bool finishes = true)
    {
        answers.prepend(vb::vbYes);
        // The scripts go before new ones are made: each restores the failing hooks as it goes.
        boxes.reset();
        modals.reset();
        dialogs.reset();
        boxes = std::make_unique<MsgBoxScript>(answers);
        modals = std::make_unique<ModalScript>();
        dialogs = std::make_unique<DialogScript>();
        modals->expect("frmIncludeMainContact", [mainOnly](QDialog& d) {
            d.findChild<QRadioButton*>(mainOnly ? "optMain" : "optEvery")->click();
            d.findChild<QPushButton*>("cmdContinue")->click();
        });
        if (finishes)
            modals->expect("frmExportProgress", [this](QDialog& d) {
            endLabel = d.findChild<QLabel*>("lblExport")->text();
            progress = d.findChild<QProgressBar*>("progExport")->value();
            progressMax = d.findChild<QProgressBar*>("progExport")->maximum();
            d.findChild<QPushButton*>("cmdClose")->click();
        });
        if (path.isEmpty())
            dialogs->cancel();
        else
            dialogs->choose(path);
        qv::mnuFileExport();
    }

    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    long alphaId = 0, betaId = 0, gammaId = 0;
    std::unique_ptr<MsgBoxScript> boxes;
    std::unique_ptr<ModalScript> modals;
    std::unique_ptr<DialogScript> dialogs;
    QString endLabel;
    int progress = -1;
    int progressMax = -1;
};

} // namespace qvtest
