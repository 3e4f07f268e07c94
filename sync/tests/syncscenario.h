/*
 * Each row a test creates is kept in one vector with the actions taken on it on either side, and
 * the expected result is worked out from that vector alone. setUpScenario readies the back end,
 * build fills it, calls goOffline and then changes both sides, and answerConflicts installs the
 * hook that clicks for the user. The synchronisation runs between that and check, which reads the
 * back end and compares it with the model. The hook and check share the row tokens and the seed,
 * so both reach the same answer for a row without passing it between them.
 */
#pragma once
// A synchronisation scenario and its model: a seeded random data set and its merge base,
// random edits, deletions and additions on both sides in all seven merged tables (rows
// added on both sides under one key, rows deleted on one side and edited on the other,
// both sides editing one row, values of a user field and typed columns), and answers drawn
// from the seed and the row. The check finds every row where the model says, once:
// nothing lost or doubled, every one-sided change kept, every answer obeyed.
#include "syncenv.h"

#include "sync/frmsynchro.h"
#include "testsupport/msgboxscript.h"

#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextEdit>
#include <map>


namespace qvtest {

// The stamps are ordered Before, LO, OffStamp, OnStamp. Rows of the data set carry Before, and
// edits and additions made after goOffline(LO) carry OffStamp or OnStamp, so the two groups fall
// on opposite sides of LO.
const QDateTime LO(QDate(2024, 3, 1), QTime(9, 0));
const QDateTime Before(QDate(2024, 2, 1), QTime(12, 0));
const QDateTime OffStamp(QDate(2024, 3, 2), QTime(10, 0));
const QDateTime OnStamp(QDate(2024, 3, 3), QTime(11, 0));

// A merged table as the test edits it: its key, the column naming a row, two columns edited.
struct TableSpec {
    const char* table;
    const char* key;
    // Holds a text unique within its table and is never edited, because check finds rows by it
    // rather than by their key.
    const char* token;
    const char* colA;
    const char* colB;
    // The row carries a CompanyId, so its Row needs a valid company index before insert is called.
    bool child;
    // The test supplies the key itself; for the other tables insert reads it back from the
    // database.
    bool textKey;
};
// The order matters: build and check use index 0 for companies, 1 to 3 for the rows of a company
// and 4 to 6 for the tables with text keys. Specs are also compared by address, so a Row must
// point into this array and not at a copy.
const TableSpec Specs[] = {
    {"Company", "CompanyId", "Company", "Sector", "FirstContactDate", false, false},
    {"CompanyContacts", "ContactId", "LastName", "FirstName", "JobTitle", true, false},
    {"Calls", "CallId", "Subject", "Notes", "Who", true, false},
    {"Requests", "RequestId", "Subject", "Notes", "Actioned", true, false},
    {"Diary", "KeyId", "Detail", "Location", "StartTime", false, true},
    {"Tasks", "KeyId", "Item", "Extra", "Priority", false, true},
    {"Reminders", "KeyId", "Who", "Time", "Date", false, true},
};

// build casts rnd.bounded(4) straight to this type, so the values must stay 0 to 3 without gaps.
enum Action { None, EditA, EditB, Delete };

// One row of the data set as the model follows it.
struct Row {
    const TableSpec* spec;
    QString token;
    QVariant key;         // as created (offline key for rows added offline)
    // A position in SyncScenario::rows, not a database key; it stays -1 for companies and for the
    // tables without CompanyId.
    int company = -1;     // index of the company row, for rows of a company
    bool fromBase = true;
    bool addedOffline = false;
    // What each side did to a row of the data set. Rows added later keep None on both sides.
    Action off = None, on = None;
    // An invalid QVariant means that side did not write the column; check relies on this to fall
    // back to the other side or to the base value.
    QVariant offA, offB, onA, onB;   // values written
    QVariant baseA, baseB;
    int answer = -1;   // the answer given to its conflict

    // Leaves the key, company and base values unset. The caller fills in the base values, and the
    // company or text key where the table needs one, before insert.
    static Row of(const TableSpec* spec, const QString& token)
    {
        Row r;
        r.spec = spec;
        r.token = token;
        return r;
    }
};

class SyncScenario : public SyncEnv {
public:
    // The back end with a user field of its companies.
    void setUpScenario(adodb::Backend backend)
    {
        // The machine is set up before a back end is chosen. A skip or fatal failure inside either
        // helper returns only from that helper, so the state is tested here before the connection
        // is opened.
        setUpMachine();
        useBackend(backend);
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        adodb::Connection cn = backEnd();
        // The column has to exist before build, since every company is inserted with a value for
        // it.
        cn.execute("ALTER TABLE Company ADD " + cn.dialect().quoteIdent("Sector") + qvdm::userFieldType(cn.backend(), false));
        cn.execute("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES ('Sector', 0, 1)");
    }
    static quint32 seed()
    {
        // toUInt clears ok for an unset, non-numeric or too large variable, and a random seed is
        // drawn instead. A plain 0 parses, so it counts as a fixed seed.
        bool ok = false;
        const quint32 fixed = qEnvironmentVariable("QV_SYNC_SEED").toUInt(&ok);
        return ok ? fixed : QRandomGenerator::global()->generate();
    }

    // Turns a tag into a value the column's type can hold. Dates fall from 1 January 2024 to 299
    // days later, StartTime from 0 to 1399, and Time is always four digits, 1000 to 9998. Text
    // columns take the tag itself.
    QVariant valueFor(const TableSpec& s, bool a, const QString& tag) const
    {
        const QString col = QLatin1String(a ? s.colA : s.colB);
        if (col == "FirstContactDate" || col == "Date")
            return QDate(2024, 1, 1).addDays(qHash(tag) % 300);
        if (col == "StartTime")
            return int(qHash(tag) % 1400);
        // Both sides write the same value here, so two edits of this column are not a conflict;
        // check allows for that through SameValue.
        if (col == "Actioned")
            return -1;
        if (col == "Time")
            return QString::number(1000 + qHash(tag) % 8999);
        if (col == "Priority")
            return tag.right(7);
        return tag;
    }

    // Writes the row with its base values and returns its key, which the caller must store for
    // numbered tables. Names and values are gathered in two lists that have to grow in step, as
    // the placeholders are bound by position.
    QVariant insert(adodb::Connection& cn, Row& r, const QDateTime& stamp)
    {
        const TableSpec& s = *r.spec;
        QStringList cols{s.token, s.colA, s.colB, "DTG"};
        QVariantList vals{r.token, r.baseA, r.baseB, stamp};
        if (s.textKey) {
            cols << s.key;
            vals << r.key;
        }
        if (s.child) {
            cols << "CompanyId";
            // The parent's key is read from the vector, so the company must already be there with
            // its key set.
            vals << rows[r.company].key;
        }
        if (QLatin1String(s.table) == "Diary" || QLatin1String(s.table) == "Tasks") {
            cols << "Who";
            vals << "Anna";
        }
        if (QLatin1String(s.table) == "Company") {
            cols << "Reference";
            vals << "REF-" + r.token;
        }
        QStringList quoted, marks;
        for (const QString& c : cols) {
            quoted << cn.dialect().quoteIdent(c);
            marks << "?";
        }
        cn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(s.table, quoted.join(", "), marks.join(", ")), vals);
        if (s.textKey)
            return r.key;
        // Relies on the new row having the highest key in the table, and on running over the same
        // connection, which sees its own uncommitted insert.
        return value(cn, QStringLiteral("SELECT MAX(%1) FROM %2").arg(s.key, s.table));
    }

    // Only rows of the data set are edited, and they have the same key on both sides, so r.key
    // fits either connection.
    void edit(adodb::Connection& cn, const Row& r, bool a, const QVariant& v, const QDateTime& stamp)
    {
        const TableSpec& s = *r.spec;
        cn.execute(QStringLiteral("UPDATE %1 SET %2 = ?, DTG = ? WHERE %3 = ?")
                       .arg(s.table, cn.dialect().quoteIdent(a ? s.colA : s.colB), s.key),
                   {v, stamp, r.key});
    }

    // With journal set, the deletion is also noted in OfflineDel, with the key as text so that
    // numbered and text keys share one column. build asks for this on the offline side only, hence
    // the fixed OffStamp.
    void remove(adodb::Connection& cn, const Row& r, bool journal)
    {
        const TableSpec& s = *r.spec;
        cn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(s.table, s.key), {r.key});
        if (journal)
            cn.execute("INSERT INTO OfflineDel ([Table], [Field], RecordId, DTG) VALUES (?, ?, ?, ?)",
                       {s.table, s.key, r.key.toString(), OffStamp});
    }

    // The data set at the last connection, the merge base, and the actions of both sides.
    void build(quint32 s)
    {
        m_seed = s;
        QRandomGenerator rnd(s);
        int serial = 0;
        // The running number is shared by all tags of a build, so no two are alike: one row edited
        // on both sides may get off7 and on8. It also keeps the tokens of added rows unique.
        const auto tag = [&](const char* side) { return QStringLiteral("%1%2").arg(side).arg(++serial); };

        // The data set at the last connection.
        {
            adodb::Connection cn = backEnd();
            cn.beginTrans();
            for (int c = 0; c < 6; ++c) {
                // Each company is followed directly by its six rows, two for each of three tables.
                // Company c therefore sits at index 7 * c, which the additions further down count
                // on.
                rows.push_back(Row::of(&Specs[0], QStringLiteral("Co%1").arg(c)));
                Row& co = rows.back();
                co.baseA = "base";
                co.baseB = QDate(2020, 1, 1);
                co.key = insert(cn, co, Before);
                // The index is kept because the push_back calls below may move the vector and
                // leave co dangling; co is not used after this.
                const int ci = int(rows.size()) - 1;
                for (int t = 1; t <= 3; ++t)
                    for (int k = 0; k < 2; ++k) {
                        Row r = Row::of(&Specs[t], QStringLiteral("%1-%2-%3").arg(Specs[t].table).arg(c).arg(k));
                        r.company = ci;
                        r.baseA = QLatin1String(Specs[t].colA) == "Notes" ? QVariant("base") : QVariant("b");
                        r.baseB = QLatin1String(Specs[t].colB) == "Actioned" ? QVariant(0) : QVariant("b");
                        r.key = insert(cn, r, Before);
                        rows.push_back(r);
                    }
            }
            for (int t = 4; t <= 6; ++t)
                for (int k = 0; k < 5; ++k) {
                    Row r = Row::of(&Specs[t], QStringLiteral("%1-%2").arg(Specs[t].table).arg(k));
                    // Keys such as Anna4K0 contain the table index and the row number, so they are
                    // distinct across the three tables.
                    r.key = QStringLiteral("Anna%1K%2").arg(t).arg(k);
                    r.baseA = t == 6 ? QVariant("0900") : QVariant("b");
                    r.baseB = t == 4 ? QVariant(600) : t == 5 ? QVariant("Low") : QVariant(QDate(2024, 2, 1));
                    insert(cn, r, Before);
                    rows.push_back(r);
                }
            // The data set is committed and its connection closed at the end of the block before
            // goOffline runs, so nothing of it is still pending then.
            cn.commitTrans();
        }
        goOffline(LO);

        // Random actions on both sides.
        const int baseRows = int(rows.size());
        for (int i = 0; i < baseRows; ++i) {
            Row& r = rows[i];
            // Both actions are drawn for every row before any is overruled, so the adjustments
            // below do not shift the random sequence for later rows.
            r.off = Action(rnd.bounded(4));
            r.on = Action(rnd.bounded(4));
            // The model has no fate for a company deleted on both sides, so the back end's
            // deletion is dropped.
            if (r.spec == &Specs[0] && r.off == Delete && r.on == Delete)
                r.on = None;
            if (r.spec == &Specs[6] && r.off != None && r.off != Delete && r.on != None && r.on != Delete)
                r.on = None;   // an alarm is only ever changed on one side
        }
        // The rows of a company deleted on a side are gone on that side with it.
        const auto companyGone = [&](const Row& r, bool offlineSide) {
            return r.company >= 0 && (offlineSide ? rows[r.company].off : rows[r.company].on) == Delete;
        };
        {
            adodb::Connection off = offline();
            adodb::Connection on = backEnd();
            off.beginTrans();
            on.beginTrans();
            for (int i = 0; i < baseRows; ++i) {
                Row& r = rows[i];
                // A row that vanished with its company has no action of its own. The company has a
                // lower index, so its deletion has already run by now, and check must not count an
                // edit that never happened.
                if (companyGone(r, true))
                    r.off = None;
                if (companyGone(r, false))
                    r.on = None;
                for (const bool offlineSide : {true, false}) {
                    const Action a = offlineSide ? r.off : r.on;
                    adodb::Connection& cn = offlineSide ? off : on;
                    if (a == EditA || a == EditB) {
                        const QVariant v = valueFor(*r.spec, a == EditA, tag(offlineSide ? "off" : "on"));
                        (a == EditA ? (offlineSide ? r.offA : r.onA) : (offlineSide ? r.offB : r.onB)) = v;
                        edit(cn, r, a == EditA, v, offlineSide ? OffStamp : OnStamp);
                    } else if (a == Delete) {
                        remove(cn, r, offlineSide && (r.company < 0 || true));
                    }
                }
            }
            // Rows added on each side: companies with rows of their own, rows of companies
            // that stand on that side, diary rows; some under keys the other side also gives.
            for (const bool offlineSide : {true, false}) {
                adodb::Connection& cn = offlineSide ? off : on;
                // Two to four new companies for each side, each with one contact, one call and one
                // request.
                const int added = 2 + rnd.bounded(3);
                for (int n = 0; n < added; ++n) {
                    Row co = Row::of(&Specs[0], tag(offlineSide ? "NewOffCo" : "NewOnCo"));
                    co.fromBase = false;
                    co.addedOffline = offlineSide;
                    co.baseA = "new";
                    co.baseB = QDate(2024, 3, 2);
                    // Both sides number on from the same data set, so a new company may get the
                    // same key on each. The token is what tells them apart later.
                    co.key = insert(cn, co, offlineSide ? OffStamp : OnStamp);
                    rows.push_back(co);
                    const int ci = int(rows.size()) - 1;
                    for (int t = 1; t <= 3; ++t) {
                        Row r = Row::of(&Specs[t], tag(offlineSide ? "newoffrow" : "newonrow"));
                        r.fromBase = false;
                        r.addedOffline = offlineSide;
                        r.company = ci;
                        r.baseA = QLatin1String(Specs[t].colA) == "Notes" ? QVariant("new") : QVariant("n");
                        r.baseB = QLatin1String(Specs[t].colB) == "Actioned" ? QVariant(0) : QVariant("n");
                        r.key = insert(cn, r, offlineSide ? OffStamp : OnStamp);
                        rows.push_back(r);
                    }
                }
                for (int n = 0; n < 4; ++n) {
                    // For example, a draw of 3 gives index 21, which is Co3. The factor has to
                    // follow the number of rows created for each company above.
                    const int company = rnd.bounded(6) * 7;   // a company of the data set
                    const Row& co = rows[company];
                    // Nothing is added under a company missing on that side, nor online under one
                    // deleted offline. An offline row under a company deleted online is allowed,
                    // and is one of the things that bring the company back.
                    if ((offlineSide ? co.off : co.on) == Delete || (!offlineSide && co.off == Delete))
                        continue;
                    const int t = 1 + rnd.bounded(3);
                    Row r = Row::of(&Specs[t], tag(offlineSide ? "addoff" : "addon"));
                    r.fromBase = false;
                    r.addedOffline = offlineSide;
                    r.company = company;
                    r.baseA = QLatin1String(Specs[t].colA) == "Notes" ? QVariant("new") : QVariant("n");
                    r.baseB = QLatin1String(Specs[t].colB) == "Actioned" ? QVariant(0) : QVariant("n");
                    r.key = insert(cn, r, offlineSide ? OffStamp : OnStamp);
                    rows.push_back(r);
                }
                for (int t = 4; t <= 6; ++t) {
                    Row r = Row::of(&Specs[t], tag(offlineSide ? "dayoff" : "dayon"));
                    r.fromBase = false;
                    r.addedOffline = offlineSide;
                    // Derived from the unique token, so unlike the numbered keys these never
                    // coincide between the sides.
                    r.key = r.token + "KEY";
                    r.baseA = t == 6 ? QVariant("1000") : QVariant("n");
                    r.baseB = t == 4 ? QVariant(60) : t == 5 ? QVariant("High") : QVariant(QDate(2024, 3, 5));
                    insert(cn, r, offlineSide ? OffStamp : OnStamp);
                    rows.push_back(r);
                }
            }
            off.commitTrans();
            on.commitTrans();
        }
    }

    // The answer to a row's conflict: drawn from the seed and the row, so a run again
    // after a crash gives the same answers.
    static int answerFor(const QString& token, quint32 seed)
    {
        // The same in every process (qHash is seeded per process).
        quint32 h = 2166136261u ^ seed;
        // Unsigned arithmetic wraps at 32 bits, so the result depends on nothing but the token and
        // the seed. One bit of it gives 0 or 1, the index of the button to click.
        for (const QChar c : token)
            h = (h ^ c.unicode()) * 16777619u;
        return int((h >> 7) % 2);
    }

    // The row of the data set that a conflict shows, by the summaries' lines.
    static QString shownToken(const frmSynchro& w, const QStringList& tokens)
    {
        // The added line break ends the last line, so that a token there is matched as well. If
        // several tokens match, the last one wins; a company precedes its own rows in the list, so
        // a row is preferred to the company shown with it.
        const QString shown = w.txtOffline->toPlainText() + w.txtOnline->toPlainText() + "\n";
        QString token;
        for (const QString& t : tokens)
            if (shown.contains(t + "\n"))
                token = t;
        return token;
    }
    QStringList baseTokens() const
    {
        QStringList tokens;
        for (const Row& r : rows)
            if (r.fromBase)
                tokens << r.token;
        return tokens;
    }

    // Answers each conflict, noting it against the row the summaries show.
    void answerConflicts(QStringList* asked)
    {
        // Call this after build, because the tokens are copied now while the seed is read at each
        // conflict. The hook is static and holds this scenario and the asked list by pointer, so
        // it must be cleared before either goes away.
        frmSynchro::setChoiceHook([this, asked, tokens = baseTokens()](frmSynchro& w) {
            const QString token = shownToken(w, tokens);
            if (token.isEmpty()) {
                ADD_FAILURE() << "a conflict shows no known row: " << w.txtOffline->toPlainText().toStdString();
                // The failure is recorded, but a button is still clicked so that the conflict gets
                // an answer.
                w.cmdAccept[1]->click();
                return;
            }
            if (asked)
                *asked << token;
            w.cmdAccept[answerFor(token, m_seed)]->click();
        });
    }

    // The back end against the model; with `asked`, every real conflict was asked once.
    void check(QStringList* asked)
    {
        for (Row& r : rows)
            r.answer = answerFor(r.token, m_seed);
        // The model.
        const auto changed = [](Action a) { return a == EditA || a == EditB; };
        std::map<int, int> expectedCount;   // row index -> rows with its token in the back end
        // A company deleted on one side survives if the other side edited it, or edited or added a
        // row of it; deleting a row does not count. If Co2 is deleted online and Calls-2-1 was
        // edited offline, the fate is 2. With no change offline it is 0.
        const auto companyFate = [&](int ci) {
            // 0 gone, 1 in place, 2 put back under a new key with every offline row of it
            const Row& co = rows[ci];
            if (!co.fromBase)
                return 1;
            if (co.off == Delete) {
                bool kept = changed(co.on);
                for (const Row& r : rows)
                    if (r.company == ci && ((r.fromBase && changed(r.on)) || (!r.fromBase && !r.addedOffline)))
                        kept = true;
                return kept ? 1 : 0;
            }
            if (co.on == Delete) {
                bool back = changed(co.off);
                for (const Row& r : rows)
                    if (r.company == ci && ((r.fromBase && changed(r.off)) || r.addedOffline))
                        back = true;
                return back ? 2 : 0;
            }
            return 1;
        };
        adodb::Connection cn = backEnd();
        QStringList expectedAsked;
        for (int i = 0; i < int(rows.size()); ++i) {
            const Row& r = rows[i];
            const TableSpec& s = *r.spec;
            SCOPED_TRACE(r.token.toStdString());
            int expected = 1;
            QVariant a = r.baseA, b = r.baseB;
            // Companies and rows without a company get -1, so none of the branches on fate apply
            // to them.
            const int fate = r.company >= 0 ? companyFate(r.company) : (s.child ? 1 : -1);
            if (&s == &Specs[0]) {
                const int own = companyFate(i);
                expected = own == 0 ? 0 : 1;
                // A company put back takes its offline values. One whose offline deletion was
                // withdrawn keeps the back end's.
                if (own == 2 || (own == 1 && r.off == Delete)) {
                    a = own == 2 ? (r.offA.isValid() ? r.offA : r.baseA) : (r.onA.isValid() ? r.onA : r.baseA);
                    b = own == 2 ? (r.offB.isValid() ? r.offB : r.baseB) : (r.onB.isValid() ? r.onB : r.baseB);
                }
            } else if (fate == 0) {
                expected = 0;
            } else if (fate == 2) {
                // Put back with its company: the offline row, unless it was deleted offline.
                expected = (r.fromBase && r.off == Delete) || (!r.fromBase && !r.addedOffline) ? 0 : 1;
            } else if (r.company >= 0 && rows[r.company].off == Delete) {
                // The company's deletion was withdrawn: its rows are the back end's.
                expected = r.addedOffline || (r.fromBase && r.on == Delete) ? 0 : 1;
                a = r.onA.isValid() ? r.onA : r.baseA;
                b = r.onB.isValid() ? r.onB : r.baseB;
            } else if (r.fromBase) {
                // An edit beats a deletion on the other side. If both sides deleted the row,
                // changed is false and none is expected.
                if (r.off == Delete)
                    expected = changed(r.on) ? 1 : 0;
                else if (r.on == Delete)
                    expected = changed(r.off) ? 1 : 0;
            }
            // Selects rows of the data set that neither side deleted and whose company was neither
            // put back nor deleted offline. Only these can conflict or be merged.
            if (r.fromBase && expected == 1 && fate != 2 && r.off != Delete && r.on != Delete
                && !(r.company >= 0 && rows[r.company].off == Delete) && !(&s == &Specs[0] && companyFate(i) == 2)) {
                // Diary and Tasks rows conflict as soon as both sides edited them, even in
                // different columns. In the other tables both must have edited the same column to
                // different values: FirstName offline and JobTitle online merge, while two values
                // for FirstName are asked about.
                const bool wholeRow = &s == &Specs[4] || &s == &Specs[5];
                const bool conflict =
                    wholeRow ? changed(r.off) && changed(r.on)
                             : r.off == r.on && changed(r.off)
                                   && !qv::SameValue(r.off == EditA ? r.offA : r.offB, r.off == EditA ? r.onA : r.onB);
                if (conflict) {
                    expectedAsked << r.token;
                    if (r.answer == 0) {
                        // Answer 0 takes the offline side. For a whole row the other side's edit
                        // is lost: with Location edited offline and StartTime set online, the
                        // result is the new Location and the base StartTime of 600.
                        a = r.offA.isValid() ? r.offA : (wholeRow ? r.baseA : (r.onA.isValid() ? r.onA : r.baseA));
                        b = r.offB.isValid() ? r.offB : (wholeRow ? r.baseB : (r.onB.isValid() ? r.onB : r.baseB));
                    } else {
                        // The mirror case: answer 1 takes the back end's row, and a whole row
                        // falls back to base values where only the offline side wrote.
                        a = r.onA.isValid() ? r.onA : (wholeRow ? r.baseA : (r.offA.isValid() ? r.offA : r.baseA));
                        b = r.onB.isValid() ? r.onB : (wholeRow ? r.baseB : (r.offB.isValid() ? r.offB : r.baseB));
                    }
                } else {
                    // Without a conflict, a column written by both sides holds equal values, so
                    // taking the offline one first loses nothing.
                    a = r.offA.isValid() ? r.offA : r.onA.isValid() ? r.onA : r.baseA;
                    b = r.offB.isValid() ? r.offB : r.onB.isValid() ? r.onB : r.baseB;
                }
            } else if (r.fromBase && r.on == Delete && expected == 1) {
                // Deleted online but edited offline, so the offline version has to be back in
                // place.
                a = r.offA.isValid() ? r.offA : r.baseA;
                b = r.offB.isValid() ? r.offB : r.baseB;
            } else if (r.fromBase && r.off == Delete && expected == 1) {
                a = r.onA.isValid() ? r.onA : r.baseA;
                b = r.onB.isValid() ? r.onB : r.baseB;
            } else if (r.fromBase && fate == 2) {
                a = r.offA.isValid() ? r.offA : r.baseA;
                b = r.offB.isValid() ? r.offB : r.baseB;
            }
            // Searched by token, not by key, since a row may have got a new key in the merge. A
            // doubled row shows up as a second hit.
            const QList<QVariantList> found = [&] {
                QList<QVariantList> out;
                adodb::Recordset rs = cn.openRecordset(
                    QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(s.table, cn.dialect().quoteIdent(s.token)),
                    adodb::LockType::ReadOnly, {r.token});
                for (; !rs.eof(); rs.moveNext())
                    out << QVariantList{rs.fields(QLatin1String(s.colA)).value(), rs.fields(QLatin1String(s.colB)).value(),
                                        s.child ? rs.fields("CompanyId").value() : QVariant()};
                return out;
            }();
            EXPECT_EQ(found.size(), expected)
                << "rows with the token in " << s.table << "; offline " << r.off << ", back end " << r.on
                << (r.company >= 0 ? QStringLiteral("; its company offline %1, back end %2, fate %3")
                                         .arg(rows[r.company].off).arg(rows[r.company].on).arg(fate)
                                         .toStdString()
                                   : std::string());
            // Values are compared only when exactly one row was expected and found, which also
            // keeps found[0] valid.
            if (expected == 1 && found.size() == 1) {
                EXPECT_TRUE(qv::SameValue(found[0][0], a)) << s.colA << ": " << qv::ValueText(found[0][0]).toStdString()
                                                          << " expected " << qv::ValueText(a).toStdString();
                EXPECT_TRUE(qv::SameValue(found[0][1], b)) << s.colB << ": " << qv::ValueText(found[0][1]).toStdString()
                                                          << " expected " << qv::ValueText(b).toStdString();
                if (s.child) {
                    // Under its own company, found by the company's name.
                    const QVariant owner = value(cn, "SELECT Company FROM Company WHERE CompanyId = ?", {found[0][2]});
                    // Compares names because the company's key may have changed. A row attached to
                    // a different company that holds the old number is caught here.
                    EXPECT_EQ(owner.toString(), rows[r.company].token);
                }
            }
        }
        if (asked) {
            // Conflicts come up in the order of the run and the model lists them in row order, so
            // both are sorted. Repeats are kept, so a conflict asked twice fails just like one
            // never asked.
            asked->sort();
            expectedAsked.sort();
            EXPECT_EQ(*asked, expectedAsked);
        }
    }

    // Append only: Row::company and the fate lookups use positions in this vector, so removing or
    // reordering rows would break them.
    std::vector<Row> rows;
    // Set by build and read by both the hook and check, which must see the same value to agree on
    // the answers.
    quint32 m_seed = 0;
};


} // namespace qvtest
