// The list import continued again after the answer to its commit was lost, with the server
// killed and started again in between: the file is stored once, as it reads then, under the
// numbers the first import stored its companies with, in place, so that a call and a contact
// another desktop added to one of them stay; another desktop's company at such a number, or
// one of the file's companies another desktop changed, is never taken for one of the file's
// nor written over: the user is told what is stored, and the next Continue stores the file
// as companies of its own.
#include "exchangeenv.h"

#include "customise/tests/ownserverenv.h"
#include "exchange/frmimportlist.h"
#include "testsupport/roadtrace.h"

#include <QCoreApplication>

using namespace qvtest;

namespace {

class ServerRestarted : public OnOwnServer<ExchangeEnv> {};

TEST_P(ServerRestarted, AListImportedAgainIsStoredOnceAsTheFileReadsThen)
{
    frmCompanies::instance();
    int n = 0;
    for (const SaveAgainCase& c : SaveAgainCases) {
        QV_ROAD(c.name);
        const QString first = QStringLiteral("Łódź Fabryka %1").arg(++n);
        const QString second = QStringLiteral("Ångström & Søn's %1").arg(n);
        const QString again = c.how == SavedAgain::ChangedText ? second + QStringLiteral(" AND the invoice 4711") : second;
        const QString path = tmp.filePath(QStringLiteral("list%1.txt").arg(n));
        const auto write = [&](const QString& last) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QString("Mr\tJan\tKowalski\t\t\t" + first + "\r\n").toUtf8());
            f.write(QString("Ms\tAnn\tÓ Súilleabháin\t\t\t" + last + "\r\n").toUtf8());
        };
        write(second);
        std::unique_ptr<frmImportList> w;
        {
            DialogScript files;
            files.choose(path);
            w = std::make_unique<frmImportList>();
        }
        server.arm(c.how, first);
        MsgBoxScript boxes;
        w->cmdContinue->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
        EXPECT_EQ(w->result(), 0);
        const QVariant firstNumber = server.held("SELECT CompanyId FROM Company WHERE Company = ?", {first});
        server.killAndRestart();
        QCoreApplication::processEvents();
        const QString other = QStringLiteral("Bob's own company %1").arg(n);
        if (c.how == SavedAgain::OtherDesktopsRow)
            server.exec("INSERT INTO Company (CompanyId, Company, Reference) VALUES (?, ?, 'theirs')", {firstNumber, other});
        if (c.how == SavedAgain::OtherDesktopAdds) {
            server.exec("INSERT INTO Calls (CompanyId, Notes) VALUES (?, 'Bob: they want 40 units')", {firstNumber});
            server.exec("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName) VALUES (?, 'Zoë', 'Ó Súilleabháin')",
                        {firstNumber});
        }
        if (c.how == SavedAgain::OtherDesktopChanges)
            server.exec("UPDATE Company SET Company = ?, DTG = '2026-03-15 09:00:00' WHERE CompanyId = ?", {other, firstNumber});
        write(again);
        w->cmdContinue->click();
        if (toldWhatIsStored(c.how)) {
            // Nothing written, what is stored named, the window still open.
            ASSERT_EQ(boxes.count(), 2) << titles(boxes.shown()).join(" | ").toStdString();
            EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
            EXPECT_TRUE(boxes.last().prompt.contains(other)) << boxes.last().prompt.toStdString();
            EXPECT_EQ(w->result(), 0);
            const long storedBefore = c.how == SavedAgain::OtherDesktopChanges ? 1 : 0;
            EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE Company = ?", {again}), storedBefore);
            w->cmdContinue->click();
        }
        const int told = toldWhatIsStored(c.how) ? 1 : 0;
        ASSERT_EQ(boxes.count(), 2 + told) << titles(boxes.shown()).join(" | ").toStdString() << ": "
                                           << boxes.last().prompt.toStdString();
        EXPECT_EQ(boxes.last().title, "Import Data") << boxes.last().prompt.toStdString();
        EXPECT_EQ(w->result(), QDialog::Accepted);
        const QString ofThisCase = QStringLiteral(" IN (?, ?, ?, ?) ");
        const QVariantList texts{first, second, again, other};
        const QStringList companies = column("SELECT Company FROM Company WHERE Company" + ofThisCase + "ORDER BY CompanyId", texts);
        // What the first import stored, where it is told and stays; then the file's companies.
        const QStringList before = c.how == SavedAgain::OtherDesktopsRow      ? QStringList{other}
                                   : c.how == SavedAgain::OtherDesktopChanges ? QStringList{other, second}
                                                                              : QStringList();
        const QStringList expected = before + QStringList{first, again};
        EXPECT_EQ(companies, expected);
        // Each contact with its own company, each company's reference its number.
        EXPECT_EQ(column("SELECT c.Company FROM CompanyContacts k JOIN Company c ON c.CompanyId = k.CompanyId WHERE c.Company"
                             + ofThisCase + "AND k.FirstName IN ('Jan', 'Ann') ORDER BY k.ContactId",
                         texts),
                  c.how == SavedAgain::OtherDesktopChanges ? expected : QStringList({first, again}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE Reference = CAST(CompanyId AS CHAR) AND Company" + ofThisCase, texts),
                  c.how == SavedAgain::OtherDesktopChanges ? 4 : 2);
        if (storedUnderFirstKey(c.how)) {
            EXPECT_EQ(column("SELECT CompanyId FROM Company WHERE Company = ?", {first}), QStringList{firstNumber.toString()});
        }
        if (c.how == SavedAgain::OtherDesktopAdds) {
            // What the other desktop hung on the company stays with it.
            EXPECT_EQ(count("SELECT COUNT(*) FROM Calls WHERE CompanyId = ?", {firstNumber}), 1);
            EXPECT_EQ(count("SELECT COUNT(*) FROM CompanyContacts WHERE CompanyId = ? AND FirstName = 'Zoë'", {firstNumber}), 1);
        }
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(, ServerRestarted, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
