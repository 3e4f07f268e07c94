#pragma once
// The record dialogs' tests: the company record's machine and back ends, a fixed moment,
// the diary users in the main window's user list, and helpers that find a dialog's
// controls by name.

#include "records/tests/recordenv.h"

#include "platform/clock.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qvtest {

// 15 March 2026, 10:30.
inline const QDateTime FixedNow(QDate(2026, 3, 15), QTime(10, 30));

template <typename W>
W* child(QDialog& d, const char* name)
{
    W* w = d.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline QStringList entries(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

inline QString selected(const QListWidget& list)
{
    const QList<QListWidgetItem*> items = list.selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

// A company shown on the main window, with the diary users Anna (current) and Bob.
class DialogsEnv : public RecordEnv {
public:
    frmCompanies& start()
    {
        vb::setFixedNow(FixedNow);
        acme();
        frmCompanies& w = load();
        w.lstUser->clear();
        w.lstUser->addItems({"All Users", "Anna", "Bob"});
        goTo(w, company);
        return w;
    }
    // The company Acme, added at its first use.
    long acme()
    {
        if (!company)
            company = addCompany("Acme", "A1", {{"TelephoneNumber", "0113 496 0000"}, {"FaxNumber", "0113 496 0001"}});
        return company;
    }
    QVariant value(const QString& table, const QString& key, const QVariant& id, const QString& column) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM " + table + " WHERE " + key + " = ?",
                                               adodb::LockType::ReadOnly, {id});
        return rs.eof() ? QVariant() : rs.fields(column).value();
    }
    long company = 0;
};

class DialogTest : public ::testing::Test, public DialogsEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        useDataFile();
    }
    void TearDown() override
    {
        vb::setFixedNow(QDateTime());
        tearDownMachine();
    }
};

class DialogBackendTest : public ::testing::TestWithParam<adodb::Backend>, public DialogsEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        useBackend(GetParam());
    }
    void TearDown() override
    {
        vb::setFixedNow(QDateTime());
        tearDownMachine();
    }
};

} // namespace qvtest
