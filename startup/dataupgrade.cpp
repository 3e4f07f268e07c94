/*
 * Shows the progress of a data file upgrade and explains an upgrade that could not be made. The
 * data layer calls back into one observer object, which opens a single window when an upgrade or a
 * wait begins, changes its text and bar on later calls, and deletes it when either ends. Callbacks
 * arriving off the main thread leave the window alone. Separately, keys that would collide under
 * the new letter order are turned into a message naming each clash and the place to change it. The
 * last function ends the start-up when the data file is refused because of an upgrade.
 */
#include "dataupgrade.h"

#include "frmsplash.h"
#include "modglobals.h"
#include "platform/adodb/errors.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The keys the user knows by name, and where each is changed.
struct KeyKind {
    // Table and column identify the kind and are compared without regard to case; name and where
    // are shown to the user as they stand.
    const char* table;
    const char* column;
    const char* name;
    const char* where;
};

// Each row covers a key of exactly one column. A collision that matches no row still appears in
// the notice, under its table and column names.
const KeyKind keyKinds[] = {
    {"CategoryType", "CatId", "Category",
     "Categories: double-click the Category box on a company's page; in the\r\n"
     "list, double-click a category to rename it, or select it and delete it."},
    {"ProspectType", "ProspectId", "Status",
     "Status values: double-click the Status box on a company's page; in the\r\n"
     "list, double-click a value to rename it, or select it and delete it."},
    {"Company", "Reference", "Reference", "References: give one of the companies another reference on its page."},
    {"DiaryUsers", "Who", "Diary user", "Diary users: Tools > Customize..., on the Diary page."},
    {"FieldList", "FieldName", "User field", "User fields: rename one of them where the user fields are changed."},
};

// Finds the row for a collision, or null when there is none. A collision on "company" with the
// single column "reference" gives the "Reference" row; one on Company with two columns gives null,
// even if Reference is the first of them.
const KeyKind* kindOf(const adodb::TextKeyCollision& c)
{
    for (const KeyKind& k : keyKinds)
        if (c.table.compare(QLatin1String(k.table), Qt::CaseInsensitive) == 0 && c.columns.size() == 1
            && c.columns.first().compare(QLatin1String(k.column), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// The window of an upgrade: its text and a bar, with no button; the upgrade or the wait
// ends it.
class frmDataUpgrade : public QDialog {
public:
    // The splash window is the parent, so destroying it destroys this window too; the observer's
    // guarded pointer then turns null by itself.
    frmDataUpgrade() : QDialog(frmSplash::current())
    {
        setObjectName(QStringLiteral("frmDataUpgrade"));
        // CustomizeWindowHint with only the title hint leaves the close button out, so the user
        // gets no button to dismiss a running upgrade.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        lblUpgrade = new QLabel(this);
        lblUpgrade->setObjectName(QStringLiteral("lblUpgrade"));
        lblUpgrade->setWordWrap(true);
        prgUpgrade = new QProgressBar(this);
        prgUpgrade->setObjectName(QStringLiteral("prgUpgrade"));
        prgUpgrade->setTextVisible(false);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(lblUpgrade);
        layout->addWidget(prgUpgrade);
        // Room for about 60 average characters a line; the label wraps the rest, and adjustSize in
        // present then fits the height to the text.
        const int width = fontMetrics().averageCharWidth() * 60;
        lblUpgrade->setMinimumWidth(width);
    }

    // Shows the window with its caption and text; `steps` 0 makes the bar a busy one.
    void present(const QString& caption, const QString& text, int steps)
    {
        setWindowTitle(caption);
        lblUpgrade->setText(text);
        prgUpgrade->setRange(0, steps);
        prgUpgrade->setValue(0);
        adjustSize();
        show();
    }

    QLabel* lblUpgrade;
    QProgressBar* prgUpgrade;
};

// The same window serves an upgrade and a wait. Its bar tells the two apart: a maximum of 100
// means measured progress, a maximum of 0 means a wait of unknown length.
class Windows : public adodb::TextUpgradeObserver {
public:
    void upgradeBegins(const QString&, Kind kind) override
    {
        // Qt widgets may be used only on the main thread, so an upgrade begun on another thread
        // runs without a window.
        if (!onMainThread())
            return;
        const QString text = kind == Kind::Convert
            ? gstrAppTitle + QStringLiteral(" is upgrading the data file, once, so that names sort and match without "
                                            "regard to capital letters or accents. Other desktops wait until it is done.")
            : gstrAppTitle + QStringLiteral(" is rebuilding the data file's indexes for the order of letters on this "
                                            "computer. Other desktops wait until it is done.");
        // The range of 100 matches upgradeProgress, which multiplies its fraction by 100: 0.5 puts
        // the bar at 50.
        window().present(QStringLiteral("Upgrading the Data File"), text, 100);
        // Nothing of the file is locked yet: the window is let appear.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    void upgradeProgress(double done) override
    {
        if (!onMainThread() || !m_window)
            return;
        // The file is locked while the upgrade runs: the window is painted, and no other
        // event is let run.
        m_window->prgUpgrade->setValue(int(done * 100));
        // Unlike update(), repaint() draws at once without waiting for the event loop, which does
        // not run here.
        m_window->repaint();
    }

    void upgradeEnds() override { close(); }

    bool waitingForUpgrade(const QString&, int) override
    {
        if (!onMainThread())
            return true;
        // Repeated calls leave a visible window as it is, so its text and busy bar are not
        // restarted at each one.
        if (!m_window || !m_window->isVisible())
            window().present(QStringLiteral("Waiting for the Data File"),
                             QStringLiteral("The data file is being upgraded by another desktop. ") + gstrAppTitle
                                 + QStringLiteral(" goes on as soon as it is done."),
                             0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }

    void waitEnds() override { close(); }

    bool waitingForLock(const QString&, int) override
    {
        // This callback only changes a window that is already open. The first call sets the bar's
        // maximum to 0, so later calls find it 0 and do not present the text again.
        if (!onMainThread() || !m_window)
            return true;
        // The upgrade's window, now saying what it waits for; nothing of the file is
        // locked here yet, so the window is let be painted.
        if (m_window->prgUpgrade->maximum() != 0)
            m_window->present(QStringLiteral("Upgrading the Data File"),
                              QStringLiteral("Another desktop is saving to the data file. ") + gstrAppTitle
                                  + QStringLiteral(" rebuilds the data file's indexes as soon as that save is done, "
                                                   "before it writes anything."),
                              0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }

private:
    static bool onMainThread()
    {
        // Before the application object exists there is no main thread to compare with, and the
        // answer is false.
        return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    frmDataUpgrade& window()
    {
        // Created at first need, and again after close or after the parent has taken it away.
        if (!m_window)
            m_window = new frmDataUpgrade;
        return *m_window;
    }

    void close()
    {
        if (!onMainThread() || !m_window)
            return;
        // Deleting the window sets the guarded pointer to null, so a second close does nothing and
        // the next call of window() makes a new one.
        delete m_window;
    }

    QPointer<frmDataUpgrade> m_window;
};

} // namespace

adodb::TextUpgradeObserver& DataUpgradeWindows()
{
    // Built at the first call and kept until the program exits, so the reference stays valid for
    // as long as the data layer holds it.
    static Windows windows;
    return windows;
}

// Writes one line for each collision, then the instructions. Values "Abc" and "ABC" of
// Company.Reference give: Reference: "Abc", "ABC". A key without a row, say table T with columns A
// and B, is headed T (A, B).
QString DataUpgradeNoticeText(const QVector<adodb::TextKeyCollision>& collisions)
{
    QStringList lines, where;
    for (const adodb::TextKeyCollision& c : collisions) {
        const KeyKind* kind = kindOf(c);
        QStringList values;
        for (const QString& v : c.values)
            values << QLatin1Char('"') + v + QLatin1Char('"');
        const QString name = kind ? QString::fromLatin1(kind->name)
                                  : c.table + QStringLiteral(" (") + c.columns.join(QStringLiteral(", ")) + QLatin1Char(')');
        lines << name + QStringLiteral(": ") + values.join(QStringLiteral(", "));
        const QString hint = kind ? QString::fromLatin1(kind->where)
                                  : name + QStringLiteral(": change all but one of them.");
        // Two clashing categories give two lines above but share one instruction, which is listed
        // once.
        if (!where.contains(hint))
            where << hint;
    }
    // A message box does not wrap its text: the lines are broken where a reader expects.
    return gstrAppTitle + QStringLiteral(" could not upgrade the data file to its new order of names,") + CrLf
        + QStringLiteral("in which capital and small letters and accented and plain letters") + CrLf
        + QStringLiteral("count as one, because these names would then be the same:") + CrLf + CrLf
        + lines.join(CrLf) + CrLf + CrLf
        + QStringLiteral("Until it is upgraded the data file works as before, with accented") + CrLf
        + QStringLiteral("letters apart from plain ones. To upgrade it, change or delete all") + CrLf
        + QStringLiteral("but one name of each line, then start ") + gstrAppTitle + QStringLiteral(" again.") + CrLf + CrLf
        + where.join(CrLf);
}

void ShowDataUpgradeNotice(const QString& dataFile)
{
    const QVector<adodb::TextKeyCollision> collisions = adodb::takeTextUpgradeCollisions(dataFile);
    if (collisions.isEmpty())
        return;
    vb::MsgBox(DataUpgradeNoticeText(collisions), vb::vbOKOnly | vb::vbInformation,
               QStringLiteral("Data File Not Upgraded"));
}

void EndIfDataFileBeingUpgraded(const vb::VbError& error)
{
    // The refusals of an upgrade the start-up cannot wait out say themselves what to do.
    const adodb::ErrorKind kind = adodb::kindOf(error);
    // Any other error returns to the caller, which goes on with its own handling.
    if (kind != adodb::ErrorKind::Upgrading && kind != adodb::ErrorKind::NotRebuilt)
        return;
    vb::MsgBox(error.description(), vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Error Connecting to Data File"));
    vb::EndProgram();
}

} // namespace qv
