// The task list, the task store and the task dialog, on the data file and on the server.
#include "sidelistenv.h"

#include "appointments/frmnewtask.h"
#include "platform/vberror.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

using namespace qvtest;

namespace {

class Tasks : public SideListEnv {
protected:
    void SetUp() override
    {
        SideListEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addUsers({"Bob", "O'Neil"});
        addTask("T1", "Anna", "Call bank", "2-Med", QVariant(), "");
        addTask("T2", "Bob", "Order paper", "1-High", "1", "1", QString(129, 'x') + "\r");
        addTask("T3", "O'Neil", "Tidy; file", "3-Low", "0", QVariant());
    }
    // Loads the list for a display option.
    vb::GridList& load(int option)
    {
        window();   // loaded first: its loading takes the stored choice
        qv::gintDisplayOptions = option;
        qv::LoadTasks();
        return tasks();
    }
    int rowOf(const QString& key)
    {
        for (int r = 0; r < tasks().RowCount(); ++r)
            if (tasks().RowData(r) == key)
                return r;
        return -1;
    }
    static QStringList cells(const vb::GridList& list)
    {
        QStringList out;
        for (int r = 0; r < list.RowCount(); ++r)
            out << QStringList{list.CellText(r, 1), list.CellText(r, 2), list.CellText(r, 3),
                               QString::number(list.CheckState(r, 4)), QString::number(list.CheckState(r, 5))}
                       .join('|');
        return out;
    }
    template <class W> static W* child(QDialog& d, const char* name)
    {
        W* w = d.findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    static QString chosenUser(QDialog& d)
    {
        QListWidgetItem* item = child<QListWidget>(d, "lstUser")->currentItem();
        return item ? item->text() : QString();
    }
};

TEST_P(Tasks, TheListShowsTheTasksOfTheUsersShownByPriorityWithTicksAndDetails)
{
    const struct {
        int option;
        const char* current;
        const char* userList;
        QStringList rows;
    } cases[] = {
        {0, "Anna", "", {"Anna|Call bank|2-Med|0|0"}},
        // A name with an apostrophe is a bound value: the current user's tasks load.
        {0, "O'Neil", "", {"O'Neil|Tidy; file|3-Low|0|0"}},
        {1, "Anna", "", {"Bob|Order paper|1-High|1|1", "Anna|Call bank|2-Med|0|0", "O'Neil|Tidy; file|3-Low|0|0"}},
        {2, "Anna", "Bob;O'Neil", {"Bob|Order paper|1-High|1|1", "O'Neil|Tidy; file|3-Low|0|0"}},
    };
    MsgBoxScript boxes;
    for (const auto& c : cases) {
        qv::gstrCurrentUser = c.current;
        setUser("UserList", c.userList);
        EXPECT_EQ(cells(load(c.option)), c.rows) << c.option << " " << c.current;
    }
    EXPECT_EQ(boxes.count(), 0);
    qv::gstrCurrentUser = "Anna";

    // "ShowExtras" missing: written as "0", every detail closed. 130 characters with one
    // carriage return: (2 + 1) × 13 + 15.
    setUser("ShowExtras", "");
    vb::GridList& list = load(1);
    EXPECT_EQ(user("ShowExtras"), "0");
    EXPECT_EQ(list.RowData(0), "T2");
    EXPECT_EQ(list.DetailText(0), QString(129, 'x') + "\r");
    EXPECT_EQ(list.DetailHeight(0), 54);
    EXPECT_FALSE(list.DetailExpanded(0));
    EXPECT_EQ(list.DetailText(1), "");
    EXPECT_EQ(list.ListFont().pointSize(), 9);

    // 59 characters: no whole line.
    exec("UPDATE Tasks SET Extra = ? WHERE KeyId = 'T2'", {QString(59, 'a')});
    setUser("ShowExtras", "1");
    load(1);
    EXPECT_EQ(list.DetailHeight(0), 15);
    EXPECT_TRUE(list.DetailExpanded(0));

    // The details box closes every row, those without details too, and stores the choice.
    qv::SetShowExtras(false);
    EXPECT_EQ(user("ShowExtras"), "0");
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(list.DetailExpanded(r)) << r;
    qv::SetShowExtras(true);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(list.DetailExpanded(r)) << r;
    EXPECT_EQ(user("ShowExtras"), "1");
}

TEST_P(Tasks, ATickIsSavedAtOnceWithTheRowsOtherValues)
{
    vb::GridList& list = load(1);
    // Agreed on a task with neither tick, then Done: both stored, the texts as they were.
    const int t1 = rowOf("T1");
    list.setCheckState(t1, 4, 1);
    emit list.CheckClick(t1, 4, 1);
    EXPECT_EQ(task("T1", "Agreed"), "1");
    EXPECT_EQ(task("T1", "Completed"), "0");
    list.setCheckState(t1, 5, 1);
    emit list.CheckClick(t1, 5, 1);
    EXPECT_EQ(task("T1", "Completed"), "1");
    EXPECT_EQ(task("T1", "Agreed"), "1");
    EXPECT_EQ(stamp("Tasks", "T1"), nowText());

    // A ";" in the text stays in its cell, so the save keeps the text and the priority whole.
    const int t3 = rowOf("T3");
    list.setCheckState(t3, 5, 1);
    emit list.CheckClick(t3, 5, 1);
    EXPECT_EQ(task("T3", "Item"), "Tidy; file");
    EXPECT_EQ(task("T3", "Priority"), "3-Low");
    EXPECT_EQ(task("T3", "Who"), "O'Neil");
    EXPECT_EQ(task("T3", "Completed"), "1");
    EXPECT_EQ(task("T3", "Agreed"), "0");
}

TEST_P(Tasks, TheDialogAddsATaskAtTheEndOfTheListForTheChosenUser)
{
    vb::GridList& list = load(0);
    // A window reaching past the screen's corner: the dialog opens over the task list, yet
    // whole on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window().setGeometry(screen.right() - 500, screen.bottom() - 300, 1200, 800);
    window().show();
    ModalScript modal;
    modal.expect("frmNewTask", [](QDialog& d) {
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(d.frameGeometry()));
        EXPECT_EQ(d.windowTitle(), "Add New Task");
        auto* users = child<QListWidget>(d, "lstUser");
        ASSERT_EQ(users->count(), 3);
        EXPECT_EQ(users->item(2)->text(), "O'Neil");
        EXPECT_EQ(chosenUser(d), "Anna");
        EXPECT_TRUE(child<QRadioButton>(d, "optPriority(0)")->isChecked());
        users->setCurrentRow(1);
        child<QLineEdit>(d, "txtItem")->setText("Ring; supplier");
        child<QPlainTextEdit>(d, "txtExtra")->setPlainText("line one\nline two");
        child<QRadioButton>(d, "optPriority(2)")->click();
        child<QPushButton>(d, "cmdSave")->click();
    });
    qv::CreateTask();
    EXPECT_EQ(window().Tag, "Add New Task");
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(cells(list).value(1), "Bob|Ring; supplier|3-Low|0|0");
    EXPECT_EQ(list.DetailText(1), "line one\r\nline two");
    EXPECT_FALSE(list.DetailExpanded(1));
    const QString key = list.RowData(1);
    // Keyed with the current user's name, stored for the chosen one.
    EXPECT_TRUE(key.startsWith("Anna")) << key.toStdString();
    EXPECT_EQ(task(key, "Who"), "Bob");
    EXPECT_EQ(task(key, "Item"), "Ring; supplier");
    EXPECT_EQ(task(key, "Extra"), "line one\r\nline two");
    EXPECT_EQ(task(key, "Priority"), "3-Low");
    EXPECT_EQ(task(key, "Agreed"), "0");
    EXPECT_EQ(task(key, "Completed"), "0");
    EXPECT_EQ(stamp("Tasks", key), nowText());

    // An empty task is saved too; Cancel changes nothing.
    modal.expect("frmNewTask", [](QDialog& d) { child<QPushButton>(d, "cmdSave")->click(); });
    qv::CreateTask();
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.DetailText(2), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tasks WHERE Item = '' AND Who = 'Anna'"), 1);
    modal.expect("frmNewTask", [](QDialog& d) { child<QPushButton>(d, "cmdCancel")->click(); });
    qv::CreateTask();
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tasks"), 5);
}

// A task another desktop deleted while it was open in Edit Task: the save says so, stores
// nothing, and the window stays with what was typed. A tick of such a task says so too, and
// the task leaves the list.
TEST_P(Tasks, AnEditedTaskDeletedMeanwhileIsToldAndTheWindowKeepsWhatWasTyped)
{
    vb::GridList& list = load(1);
    list.setSelectedRow(rowOf("T1"));
    MsgBoxScript boxes;
    ModalScript modal;
    bool open = false;
    modal.expect("frmNewTask", [&](QDialog& d) {
        child<QLineEdit>(d, "txtItem")->setText("Call the bank at 9");
        exec("DELETE FROM Tasks WHERE KeyId = 'T1'");
        child<QPushButton>(d, "cmdSave")->click();
        open = d.isVisible();
        EXPECT_EQ(child<QLineEdit>(d, "txtItem")->text(), "Call the bank at 9");
        d.reject();
    });
    emit list.DblClick();
    EXPECT_TRUE(open);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "No Task");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tasks"), 2);

    exec("DELETE FROM Tasks WHERE KeyId = 'T2'");
    emit list.CheckClick(rowOf("T2"), 4, 0);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().title, "No Task");
    EXPECT_EQ(rowOf("T2"), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tasks"), 1);
}

TEST_P(Tasks, ADoubleClickEditsTheSelectedTaskKeepingItsTicksOrAddsWithoutOne)
{
    exec("UPDATE Tasks SET Priority = '9-X' WHERE KeyId = 'T3'");
    vb::GridList& list = load(1);
    ModalScript modal;
    // Nothing selected: the dialog adds.
    list.setSelectedRow(-1);
    modal.expect("frmNewTask", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Add New Task");
        child<QPushButton>(d, "cmdCancel")->click();
    });
    emit list.DblClick();

    // The done task of Bob: its fields fill the dialog; an edit keeps both ticks.
    list.setSelectedRow(rowOf("T2"));
    modal.expect("frmNewTask", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Task");
        EXPECT_EQ(child<QLineEdit>(d, "txtItem")->text(), "Order paper");
        EXPECT_EQ(chosenUser(d), "Bob");
        EXPECT_EQ(child<QLineEdit>(d, "txtKeyId")->text(), "T2");
        EXPECT_TRUE(child<QRadioButton>(d, "optPriority(0)")->isChecked());
        child<QLineEdit>(d, "txtItem")->setText("Order pens");
        child<QPlainTextEdit>(d, "txtExtra")->clear();
        child<QRadioButton>(d, "optPriority(1)")->click();
        child<QPushButton>(d, "cmdSave")->click();
    });
    emit list.DblClick();
    const int t2 = rowOf("T2");
    EXPECT_EQ(cells(list).value(t2), "Bob|Order pens|2-Med|1|1");
    // An edited row's detail is open, even when empty.
    EXPECT_TRUE(list.DetailExpanded(t2));
    EXPECT_EQ(task("T2", "Item"), "Order pens");
    EXPECT_EQ(task("T2", "Extra"), "");
    EXPECT_EQ(task("T2", "Priority"), "2-Med");
    EXPECT_EQ(task("T2", "Completed"), "1");
    EXPECT_EQ(task("T2", "Agreed"), "1");
    EXPECT_EQ(stamp("Tasks", "T2"), nowText());

    // A priority that is none of the three opens on "High" and is stored again as it was.
    list.setSelectedRow(rowOf("T3"));
    modal.expect("frmNewTask", [](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "optPriority(0)")->isChecked());
        EXPECT_EQ(chosenUser(d), "O'Neil");
        child<QPushButton>(d, "cmdSave")->click();
    });
    emit list.DblClick();
    EXPECT_EQ(task("T3", "Priority"), "9-X");
    EXPECT_EQ(task("T3", "Item"), "Tidy; file");
}

TEST_P(Tasks, DeletingAsksNamesTheTaskAndJournalsOnTheOfflineCopy)
{
    vb::GridList& list = load(1);
    MsgBoxScript boxes({vb::vbOK, vb::vbNo, vb::vbYes, vb::vbYes, vb::vbYes});
    list.setSelectedRow(-1);
    qv::RemoveTask();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "You have not selected a task to delete");
    EXPECT_EQ(boxes.last().title, "Select a Task");
    EXPECT_EQ(boxes.last().buttons, vb::vbExclamation);

    list.setSelectedRow(rowOf("T1"));
    qv::RemoveTask();   // No
    EXPECT_EQ(boxes.last().prompt, "Are you sure you want to delete the task for Anna to Call bank?");
    EXPECT_EQ(boxes.last().title, "Confirm Delete");
    EXPECT_EQ(boxes.last().buttons, vb::vbQuestion | vb::vbYesNo);
    EXPECT_EQ(task("T1", "Who"), "Anna");
    EXPECT_EQ(list.RowCount(), 3);
    qv::RemoveTask();   // Yes
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tasks WHERE KeyId = 'T1'"), 0);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.RowData(0), "T2");

    // A task someone else has deleted already: its row goes without a word.
    exec("DELETE FROM Tasks WHERE KeyId = 'T2'");
    list.setSelectedRow(0);
    qv::RemoveTask();
    EXPECT_EQ(boxes.count(), 4);
    EXPECT_EQ(list.RowCount(), 1);

    // On the offline copy the deletion is journalled with it.
    qv::gstrDataExt = ".ofl";
    list.setSelectedRow(0);
    qv::RemoveTask();
    qv::gstrDataExt = ".dat";
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(column("SELECT RecordId FROM OfflineDel WHERE " + qv::CurrentDialect().quoteIdent("Table")
                     + " = 'Tasks' AND Field = 'KeyId'"),
              QStringList{"T3"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM OfflineDel"), 1);
}

TEST_P(Tasks, ANewTaskWhoseKeyIsTakenIsStoredUnderANewOneAndFailuresAreReported)
{
    // The task list has read the stored tasks, as it has before any of them is edited.
    load(1);
    ASSERT_GE(rowOf("T1"), 0);
    MsgBoxScript boxes;
    // The store's save as the windows make it, in a save's noting.
    const auto saveTask = [](const QString& item, const QString& who, const QString& priority, const QString& key,
                             const QString& mode) {
        QString saved;
        inASave([&] { saved = qv::SaveTask(item, "", who, priority, 0, 0, key, mode); });
        return saved;
    };
    const QString key = saveTask("Post", "Bob", "1-High", "T1", "new");
    EXPECT_NE(key, "T1");
    EXPECT_TRUE(key.startsWith("Anna")) << key.toStdString();
    EXPECT_EQ(task(key, "Item"), "Post");
    EXPECT_EQ(task("T1", "Item"), "Call bank");
    EXPECT_EQ(stamp("Tasks", key), nowText());

    // An update of a key that is not stored writes nothing and is raised to the window that
    // saved, which says so.
    EXPECT_THROW(saveTask("x", "Bob", "1-High", "gone", ""), vb::VbError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tasks"), 4);
    EXPECT_EQ(boxes.count(), 0);

    // A value the column cannot hold is refused: the failure goes to the window that saved
    // (which keeps what was typed and says so); the row stays.
    EXPECT_THROW(saveTask("Call bank", "Anna", "2-Medium-ish", "T1", ""), vb::VbError);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(task("T1", "Priority"), "2-Med");
}

TEST_P(Tasks, EveryTaskWriteStampsTheMomentOfTheChange)
{
    vb::GridList& list = load(1);
    ModalScript modal;
    const auto saveInDialog = [&modal](const QString& text) {
        modal.expect("frmNewTask", [text](QDialog& d) {
            child<QLineEdit>(d, "txtItem")->setText(text);
            child<QPushButton>(d, "cmdSave")->click();
        });
    };
    const struct {
        const char* writer;
        std::function<QString()> write;   // the key written
    } writers[] = {
        {"SaveTask new",
         [] {
             QString key;
             inASave([&] { key = qv::SaveTask("a", "", "Anna", "1-High", 0, 0, "AnnaNew", "new"); });
             return key;
         }},
        {"SaveTask update",
         [] {
             QString key;
             inASave([&] { key = qv::SaveTask("b", "", "Anna", "1-High", 0, 0, "T1", ""); });
             return key;
         }},
        {"tick", [&] {
             const int r = rowOf("T3");
             list.setCheckState(r, 4, 1);
             emit list.CheckClick(r, 4, 1);
             return QStringLiteral("T3");
         }},
        {"dialog add", [&] {
             saveInDialog("c");
             qv::CreateTask();
             return list.RowData(list.RowCount() - 1);
         }},
        {"dialog edit", [&] {
             list.setSelectedRow(rowOf("T2"));
             saveInDialog("d");
             emit list.DblClick();
             return QStringLiteral("T2");
         }},
    };
    for (const auto& w : writers) {
        exec("UPDATE Tasks SET DTG = NULL");
        const QString key = w.write();
        EXPECT_EQ(stamp("Tasks", key), nowText()) << w.writer;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Tasks, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
