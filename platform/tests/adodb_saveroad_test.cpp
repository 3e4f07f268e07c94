// The save road as the data layer keeps it: a change of rows sent to a server outside a save's
// noting is counted, once for its transaction, and refused while refusal is on; the same
// change made in a save's noting, or in a scope that names it as no save of a user's entry,
// is neither. Reads are no writes, and the data file is not concerned.

#include "adodb_fixture.h"
#include "platform/adodb/saveroad.h"
#include "platform/sentsave.h"

#include <QScopeGuard>

#include <functional>

using adodb::Connection;
using adodb::LockType;
using adodb::Recordset;

namespace {

class SaveRoad : public qvtest::SmallSchemaTest {
protected:
    // Counted only, as in the program, until the test asks for refusal; as the run had it after.
    SaveRoad() : SmallSchemaTest(3), refused(adodb::refuseWritesOffTheSaveRoad(false)) {}
    void SetUp() override
    {
        SmallSchemaTest::SetUp();
        // The road itself is what is tried here.
        layersOwn.reset();
    }
    void TearDown() override
    {
        adodb::refuseWritesOffTheSaveRoad(refused);
        SmallSchemaTest::TearDown();
    }
    const bool refused;
    static long long offRoad() { return adodb::writesOffTheSaveRoad().count; }
    int companies() const
    {
        Connection c = connect();
        Recordset rs = c.openRecordset("SELECT COUNT(*) FROM Company", LockType::ReadOnly);
        return rs.fields(0).value().toInt();
    }
};

} // namespace

TEST_P(SaveRoad, AServerWriteOutsideASaveIsCountedOnceForItsTransactionAndRefusedWhenAsked)
{
    int n = 0;
    const struct {
        const char* name;
        int writes;   // the writes off the road it makes, on a server
        std::function<void(Connection&)> write;
    } cases[] = {
        {"a transaction of two inserts and an update", 1,
         [&](Connection& c) {
             adodb::Transaction t(c);
             c.execute("INSERT INTO Company (Reference, Company) VALUES (?, ?)", {QString("T%1").arg(++n), "Łódź"});
             c.execute("INSERT INTO Company (Reference, Company) VALUES (?, ?)", {QString("T%1").arg(++n), "Zoë"});
             c.execute("UPDATE Company SET Town = ? WHERE Reference = 'R1'", {"Kraków"});
             t.commit();
         }},
        {"an insert alone", 1,
         [&](Connection& c) {
             c.execute("INSERT INTO Company (Reference, Company) VALUES (?, ?)", {QString("T%1").arg(++n), "Bjørn"});
         }},
        {"an update alone, bound", 1, [](Connection& c) { c.execute("UPDATE Company SET Town = ? WHERE Reference = 'R2'", {"Óbuda"}); }},
        {"a delete alone, unbound", 1, [](Connection& c) { c.execute("DELETE FROM Contact WHERE CompanyId = 0"); }},
        {"a record set's update", 1,
         [](Connection& c) {
             Recordset rs = c.openRecordset("SELECT * FROM Company WHERE Reference = 'R3'", LockType::Optimistic);
             rs.fields("Town").setValue("Ångström");
             rs.update();
         }},
        {"a transaction that only reads, holding its rows", 0,
         [](Connection& c) {
             adodb::Transaction t(c);
             c.openRecordset(QString("SELECT * FROM Company") + (c.isServer() ? " FOR UPDATE" : ""), LockType::ReadOnly);
             t.commit();
         }},
    };
    for (const auto& w : cases) {
        SCOPED_TRACE(w.name);
        const long long before = offRoad();
        {
            Connection c = connect();
            w.write(c);
        }
        EXPECT_EQ(offRoad() - before, onFile() ? 0 : w.writes) << adodb::writesOffTheSaveRoad().statements.join("\n").toStdString();
        // In a save's noting, or named as no save of a user's entry: not counted.
        adodb::SentSave sent;
        vb::SaveOnce(sent, [&] {
            Connection c = connect();
            w.write(c);
            return true;
        });
        {
            const adodb::WriteOffTheSaveRoad own("the test's own rows");
            Connection c = connect();
            w.write(c);
        }
        EXPECT_EQ(offRoad() - before, onFile() ? 0 : w.writes);
    }

    // Refused: nothing of the transaction is written, and the statement is named; a save's
    // own writes go on.
    adodb::refuseWritesOffTheSaveRoad(true);
    const int stored = companies();
    Connection c = connect();
    const auto insertTwo = [&] {
        adodb::Transaction t(c);
        c.execute("INSERT INTO Company (Reference, Company) VALUES (?, ?)", {"U1", "Ó Súilleabháin"});
        c.execute("INSERT INTO Company (Reference, Company) VALUES (?, ?)", {"U2", "Ó Súilleabháin"});
        t.commit();
    };
    if (onFile()) {
        insertTwo();
        EXPECT_EQ(companies(), stored + 2);
        return;
    }
    try {
        adodb::Transaction t(c);
        c.execute("UPDATE Company SET Town = ? WHERE Reference = 'R1'", {"Kraków, refused"});
        t.commit();
        ADD_FAILURE() << "not refused";
    } catch (const adodb::AdoError& e) {
        EXPECT_TRUE(e.description().contains("UPDATE Company SET Town")) << e.description().toStdString();
    }
    EXPECT_THROW(insertTwo(), adodb::AdoError);
    EXPECT_EQ(companies(), stored);
    {
        Connection other = connect();
        Recordset rs = other.openRecordset("SELECT COUNT(*) FROM Company WHERE Town = 'Kraków, refused'", LockType::ReadOnly);
        EXPECT_EQ(rs.fields(0).value().toInt(), 0);
    }
    adodb::SentSave sent;
    vb::SaveOnce(sent, [&] {
        insertTwo();
        return true;
    });
    EXPECT_EQ(companies(), stored + 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, SaveRoad, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         qvtest::backendName);
