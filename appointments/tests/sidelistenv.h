#pragma once
// The side-list and summary tests' machine: the diary tests' (Anna the current user, the
// clock at Monday 2 March 2026, 10:00), with tasks and contacts due for a call stored
// straight into the tables, and the main window at hand.

#include "diary/tests/diaryenv.h"

#include "appointments/tasksorcalls.h"
#include "platform/gridlist.h"
#include "testsupport/modalscript.h"

#include <QCheckBox>
#include <QRadioButton>

namespace qvtest {

class SideListEnv : public DiaryEnv {
protected:
    frmCompanies& window() { return frmCompanies::instance(); }
    vb::GridList& tasks() { return *window().ctTasks; }
    vb::GridList& calls() { return *window().ctCalls; }

    void addTask(const QString& key, const QString& who, const QString& item, const QString& priority,
                 const QVariant& agreed = QVariant(), const QVariant& completed = QVariant(),
                 const QVariant& extra = QVariant()) const
    {
        exec("INSERT INTO Tasks (KeyId, Who, Item, Priority, Agreed, Completed, Extra) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {key, who, item, priority, agreed, completed, extra});
    }
    QString task(const QString& key, const QString& column) const
    {
        return this->column("SELECT " + column + " FROM Tasks WHERE KeyId = ?", {key}).value(0);
    }

    // A contact due for a call on `due` (an invalid date: no call), with its company.
    long addCallContact(const QString& who, const QString& title, const QString& first, const QString& last,
                        const QDate& due, const QStringList& phones = {}, const QString& reason = QString(),
                        const QString& company = QStringLiteral("Acme"))
    {
        long& id = companies[company];
        if (id == 0)
            id = addCompany(company);
        const auto orNull = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
        exec("INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, BusinessPhone, MobilePhone, HomePhone, "
             "NextCallDate, NextCallComment, Who) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {qlonglong(id), orNull(title), orNull(first), orNull(last), orNull(phones.value(0)), orNull(phones.value(1)),
              orNull(phones.value(2)), due.isValid() ? QVariant(due) : QVariant(), orNull(reason), orNull(who)});
        return column("SELECT MAX(ContactId) FROM CompanyContacts").value(0).toLong();
    }

    // The rows of a list: its cells joined by "|".
    static QStringList rows(const vb::GridList& list)
    {
        QStringList out;
        for (int r = 0; r < list.RowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c <= list.columnCount(); ++c)
                cells << list.CellText(r, c);
            out << cells.join('|');
        }
        return out;
    }

    QMap<QString, long> companies;
};

} // namespace qvtest
