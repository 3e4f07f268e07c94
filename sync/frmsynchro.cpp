/*
 * Brings the data changed while disconnected back into the main data file. The constructor builds
 * the controls and opens the merge's connections; the first click on Continue runs the merge table
 * by table, and a second click, offered after a complete run, stores the settings, removes the
 * comparison file and accepts the dialog. For a record changed on both sides, Summary describes
 * the two versions and Choose waits in a nested event loop for one of three buttons, whose index
 * is the answer. The bar's value and m_completed tell the two clicks on Continue apart.
 */
#include "frmsynchro.h"

#include "offlinecopy.h"

#include "customise/colourscheme.h"
#include "diary/moddiary.h"
#include "platform/accessible.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"
#include "startup/registerdatabase.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextEdit>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// One hook serves every window of this class. The static inside the function is built at first
// use, so it can be set from any place without depending on the order in which other statics are
// initialised.
frmSynchro::ChoiceHook& choiceHook()
{
    static frmSynchro::ChoiceHook hook;
    return hook;
}

// An answer button whose caption of several words wraps onto more lines, as the design's
// tall buttons show it.
class WrapButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        // The button is drawn first without its caption, which the style would put on one line,
        // and the wrapped text is then laid over it. TextShowMnemonic treats the & as the mark of
        // the shortcut letter instead of printing it.
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
        p.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(), isEnabled(), caption,
                       QPalette::ButtonText);
    }
};

// The window's design places controls in twips.
QRect twips(int left, int top, int width, int height)
{
    // There are 15 twips to a pixel at 96 dots per inch, and the whole-number division drops any
    // remainder: 360, 720, 7530, 900 becomes a rectangle at 24, 48 that is 502 wide and 60 high.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// Returns the pointer it was given, with its own type, so that a control can be created, named,
// placed and stored in a single expression.
template <typename W>
W* place(W* w, const char* name, const QRect& r)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(r);
    return w;
}

QString field(const qv::SyncRow& row, const char* name)
{
    return qv::ValueText(row.value(QLatin1String(name)));
}

// A yes/no kept as a number or a digit; Null or anything else counts as 0.
bool numberNotZero(const QVariant& v)
{
    bool ok = false;
    const double n = v.toString().trimmed().toDouble(&ok);
    return ok && n != 0;
}

} // namespace

void frmSynchro::setChoiceHook(ChoiceHook hook)
{
    // An empty hook brings back the wait for the user. A hook has to answer by clicking one of the
    // accept buttons before it returns, because Choose hands out whatever mintChoice holds at that
    // moment.
    choiceHook() = std::move(hook);
}

frmSynchro::frmSynchro(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSynchro"));
    setWindowTitle(QStringLiteral("Connecting to the network"));
    // A fixed dialog border without control box, minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(8130 / 15, 5235 / 15);
    // The design's texts are set in an 8-point face.
    QFont design = font();
    design.setPointSizeF(8);
    setFont(design);

    lblTable = place(new QLabel(QStringLiteral(
                         "You are now connecting to the main data file after a period away. You need to synchronise "
                         "your disconnected records and the main records. Before you continue make sure no other "
                         "users are using the program then click on the Continue button, or click on Exit to close "
                         "Quorvia."),
                                this),
                     "lblTable", twips(90, 45, 7980, 645));
    lblTable->setAlignment(Qt::AlignCenter);
    lblTable->setWordWrap(true);
    cmdContinue = place(new QPushButton(QStringLiteral("&Continue"), this), "cmdContinue", twips(3105, 765, 1935, 375));
    cmdContinue->setDefault(true);
    cmdExit = place(new QPushButton(QStringLiteral("E&xit"), this), "cmdExit", twips(3120, 1200, 1935, 375));
    // The situation text may take four lines: it reaches down to the summaries' headings.
    lblComp = place(new QLabel(QStringLiteral(" "), this), "lblComp", twips(360, 720, 7530, 900));
    lblComp->setAlignment(Qt::AlignCenter);
    lblComp->setWordWrap(true);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    lblComp->setFont(bold);
    // The label lies over Continue and Exit: it spans 720 to 1620 twips from the top, the two
    // buttons 765 to 1575. It therefore stays hidden until there is a conflict, when
    // ShowTheControls hides both buttons.
    lblComp->hide();
    lblOffline = place(new QLabel(QStringLiteral("Summary of your disconnected information"), this), "lblOffline",
                       twips(360, 1635, 3615, 285));
    Label1 = place(new QLabel(QStringLiteral("Summary of the main data information"), this), "Label1",
                   twips(4320, 1635, 3345, 285));
    txtOffline = place(new QTextEdit(QStringLiteral("Text1"), this), "txtOffline", twips(315, 1950, 3615, 2130));
    txtOnline = place(new QTextEdit(QStringLiteral("Text1"), this), "txtOnline", twips(4275, 1950, 3615, 2130));
    for (QTextEdit* box : {txtOffline, txtOnline}) {
        box->setAcceptRichText(false);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    vb::nameByLabel(lblOffline, txtOffline);
    vb::nameByLabel(Label1, txtOnline);
    const struct {
        const char* caption;
        QRect r;
    } accept[] = {{"Accept o&ffline entry only", twips(915, 4155, 2265, 705)},
                  {"Accept o&nline entry only", twips(4905, 4155, 2265, 705)},
                  {"&Keep both entries", twips(3195, 4155, 1680, 705)}};
    // The index is the answer Choose returns: 0 for the disconnected entry, 1 for the main entry,
    // 2 for both. The order of the table above must therefore stay as it is. The lambda captures i
    // by value, since the loop variable is gone when a click comes. The captions of 0 and 1 are
    // replaced before each question.
    for (int i = 0; i < 3; ++i) {
        auto* b = new WrapButton(QLatin1String(accept[i].caption), this);
        b->setObjectName(QStringLiteral("cmdAccept(%1)").arg(i));
        b->setGeometry(accept[i].r);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdAccept_Click(i); });
        cmdAccept << b;
    }
    // The summaries and the answer buttons belong to a conflict and are hidden until
    // ShowTheControls shows them. Help and the bar are left visible from the start.
    for (QWidget* w : {static_cast<QWidget*>(lblOffline), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(txtOffline), static_cast<QWidget*>(txtOnline)})
        w->hide();
    for (QPushButton* b : cmdAccept)
        b->hide();
    cmdHelp = place(new QPushButton(QStringLiteral("&Help"), this), "cmdHelp", twips(7230, 4155, 840, 705));
    barProgress = place(new QProgressBar(this), "barProgress", twips(0, 4905, 8115, 330));
    barProgress->setRange(0, 100);
    barProgress->setValue(0);
    barProgress->setTextVisible(false);

    connect(cmdContinue, &QPushButton::clicked, this, &frmSynchro::cmdContinue_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmSynchro::cmdExit_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmSynchro::cmdHelp_Click);
    // Puts the middle of the window on the middle of the usable screen. On an area of 1920 by 1040
    // at 0, 0 the centre is 959, 519; less 270, 174 for this window of 542 by 349 pixels, that
    // gives 689, 345. With no primary screen the position is left to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Has to come last, because the colour scheme is applied to the controls built above.
    Form_Load();
}

frmSynchro::~frmSynchro() = default;

void frmSynchro::Form_Load()
{
    try {
        qv::ApplySchemeToForm(*this);
        merge.OpenConnections(qv::GetCommonDataFolder());
    } catch (const vb::VbError& e) {
        // A missing disconnected file is put to the user as a choice: Cancel ends the program so
        // that the file can be looked for, OK closes what the merge had opened and unloads the
        // window without a synchronisation. Other errors are only reported, and the window is
        // kept.
        if (adodb::kindOf(e) == adodb::ErrorKind::FileNotFound) {
            const int answer = vb::MsgBox(
                QStringLiteral("The program cannot find the disconnected data file QVData.ofl") + CrLf + CrLf
                    + QStringLiteral("Click on OK to continue and lose any changes made when disconnected from the "
                                     "network")
                    + CrLf + QStringLiteral("or click on Cancel to close the program so you can find the file") + CrLf
                    + QStringLiteral("and move it to the folder") + CrLf + CrLf + qv::GetCommonDataFolder(),
                vb::vbExclamation | vb::vbOKCancel, QStringLiteral("Synchronisation Cannot Take Place"));
            if (answer == vb::vbCancel)
                vb::EndProgram();
            merge.CloseOnlineAndOffline();
            merge.CloseComparison();
            vb::UnloadWhileLoading(*this);
            return;
        }
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                           + QStringLiteral(" in procedure Form_Load of Form frmSynchro"),
                       vb::vbOKOnly);
    }
}

void frmSynchro::Form_Unload()
{
    // The comparison data is not closed here; cmdContinue_Click does that separately, after the
    // settings have been stored.
    merge.CloseOnlineAndOffline();
}

// QDialog calls this for Esc and for a request to close the window. The base version is not
// called, so neither of them can dismiss the dialog. isVisibleTo asks whether Exit itself has been
// hidden, whatever the state of the window. After a complete run Exit stays hidden, and Continue
// is the only way on.
void frmSynchro::reject()
{
    // Esc is Exit while Exit is offered; during the run the window cannot be left.
    if (cmdExit->isVisibleTo(this))
        cmdExit_Click();
}

void frmSynchro::cmdExit_Click()
{
    vb::EndProgram();
}

void frmSynchro::cmdHelp_Click()
{
    vb::ShowHelp(qv::gstrHelpFile, 0);
}

void frmSynchro::cmdContinue_Click()
{
    // A value of 0 means that the run has not begun. A full run leaves the bar at 100, so the next
    // click passes this block and goes on to the finishing steps, provided m_completed has been
    // set.
    if (barProgress->value() == 0) {
        cmdContinue->hide();
        cmdExit->hide();
        lblTable->hide();
        barProgress->show();
        SynchReconnect();
        return;
    }
    if (!m_completed)
        return;
    try {
        // The order matters. Both data files are closed before the time and the state are stored,
        // and the comparison data is closed and its idle connections released before
        // Comparison.ofl is deleted, since Windows refuses to delete a file that is held open.
        // ForgetCarriedOver comes last, so an error thrown by an earlier step leaves the record of
        // what was carried over in place.
        Form_Unload();
        {
            const qv::SettingsToldOnce toldOnce;
            qv::StoreLastOnline(vb::Now());
            qv::StoreSetting(qv::HKEY_LOCAL_MACHINE, QStringLiteral("LW"), qv::Base64Enc(QStringLiteral("Online")));
        }
        merge.CloseComparison();
        adodb::releaseIdleConnections();
        QFile::remove(qv::GetCommonDataFolder() + QStringLiteral("/Comparison.ofl"));
        merge.ForgetCarriedOver();
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure cmdContinue_Click of Form frmSynchro"),
                   vb::vbOKOnly);
    }
    // Reached after a reported error too, because the merge itself was already complete when these
    // finishing steps began.
    accept();
}

void frmSynchro::stepBar(int from, int to)
{
    for (int v = from; v <= to; ++v)
        barProgress->setValue(v);
}

void frmSynchro::SynchReconnect()
{
    bool complete = true;
    try {
        qv::SetMousePointer(qv::MousePointer::Hourglass);
        stepBar(0, 10);
        // The call stands to the left of &&, here and in the steps below, so that it runs even
        // when an earlier step has returned false. A false from DeleteEntriesOnline keeps complete
        // false to the end, yet the Company table and the others are still brought up to date.
        complete = merge.DeleteEntriesOnline() && complete;
        stepBar(10, 20);
        complete = merge.UpdateOnlineFile(QStringLiteral("Company"), QStringLiteral("CompanyId")) && complete;
        // The rows of a company that a merge put back follow it at the next round; a round
        // that put no company back is the last, and there are a few rounds at most.
        const struct {
            const char* table;
            const char* key;
            int from, to;
        } children[] = {{"Calls", "CallId", 21, 34}, {"CompanyContacts", "ContactId", 35, 45},
                        {"Requests", "RequestId", 46, 55}};
        for (int round = 0; round < 5; ++round) {
            // The count is compared across one round. If it rises from 0 to 2 in the first round,
            // a second round runs; if it is still 2 after that one, the loop ends. Each further
            // round takes the bar back from 55 to 21.
            const int before = merge.Reinstated();
            for (const auto& c : children) {
                stepBar(c.from, c.to);
                complete = merge.CreateNewRecords(QLatin1String(c.table)) && complete;
                complete = merge.UpdateOnlineFile(QLatin1String(c.table), QLatin1String(c.key)) && complete;
            }
            if (merge.Reinstated() == before)
                break;
        }
        stepBar(56, 65);
        complete = merge.UpdateOnlineFile(QStringLiteral("Diary"), QStringLiteral("KeyId")) && complete;
        stepBar(66, 75);
        complete = merge.UpdateOnlineFile(QStringLiteral("Tasks"), QStringLiteral("KeyId")) && complete;
        stepBar(76, 85);
        complete = merge.UpdateOnlineFile(QStringLiteral("Reminders"), QStringLiteral("KeyId")) && complete;
        // A row kept back for its user leaves the run to be completed at a later start.
        complete = !merge.Held() && complete;
        stepBar(86, 95);
        stepBar(96, 100);
        qv::SynchroMerge::Point("finished");
        qv::SetMousePointer(qv::MousePointer::Default);
    } catch (const vb::VbError& e) {
        // The error skipped the reset above, and the pointer should be back to normal before a
        // message waits for a click.
        qv::SetMousePointer(qv::MousePointer::Default);
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                       QStringLiteral("Error in SynchReconnect"));
        complete = false;
    }
    // cmdContinue_Click hid the label and both buttons, so the button that fits the outcome is
    // shown again: Continue for the finishing steps, or Exit, which also makes Esc work again
    // through reject.
    if (complete) {
        m_completed = true;
        lblTable->setText(CrLf + CrLf + QStringLiteral("Synchronisation now complete"));
        lblTable->show();
        cmdContinue->show();
    } else {
        // What was carried over stays recorded; the next start runs the synchronisation
        // again with the journal and merge base as they are now.
        lblTable->setText(QStringLiteral("Synchronisation could not be completed. Your disconnected changes have "
                                         "been kept and will be synchronised again the next time you start ")
                          + qv::gstrAppTitle + QStringLiteral(". Click on Exit to close the program."));
        lblTable->show();
        cmdExit->show();
    }
    cmdAccept[2]->hide();
}

// ---- Conflict choice ---------------------------------------------------------------------

void frmSynchro::ShowTheControls(QString& strVersion)
{
    // Only direct children are taken, so that the inner parts of the text boxes, such as their
    // scroll bars, stay under the control of the boxes. lblComp is left as it was set before,
    // because cmdAccept_Click goes by whether it is hidden.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w == cmdContinue || w == cmdExit)
            w->hide();
        else if (w != lblComp)
            w->show();
    }
    if (strVersion.isEmpty())
        strVersion = QStringLiteral("version");
    const QString noun = qv::gstrTermRecord.toLower();
    const QString situation = lblComp->text();
    cmdAccept[1]->setText(QStringLiteral("Keep the main information as it is and &delete my ") + strVersion);
    // The choice of buttons hangs on the wording in lblComp. With "Client" as the term, the words
    // looked for are "New client details", which Summary writes for a company added on both sides.
    // A change to that sentence has to be made here as well, or Keep both is no longer offered for
    // it.
    if (situation.contains(QStringLiteral("New ") + noun + QStringLiteral(" details"))) {
        cmdAccept[2]->show();
        cmdAccept[0]->setText(QStringLiteral("&Keep my ") + strVersion + QStringLiteral(" only and delete the main information"));
    } else if (situation.contains(QStringLiteral("Both"))) {
        cmdAccept[2]->hide();
        cmdAccept[0]->setText(QStringLiteral("&Keep my ") + strVersion + QStringLiteral(" instead and update the main information"));
    } else {
        cmdAccept[2]->hide();
        cmdAccept[0]->setText(QStringLiteral("&Keep my ") + strVersion + QStringLiteral(" and update the main information"));
    }
    if (choiceHook()) {
        choiceHook()(*this);
    } else {
        QEventLoop wait;
        m_wait = &wait;
        // A choice already recorded found no running loop to end, so entering the loop now would
        // wait for another click.
        if (!mblnChoiceMade)
            wait.exec();
        // The loop object ends with this block; a null pointer keeps later clicks from calling
        // quit on it.
        m_wait = nullptr;
    }
    // Clears the question away and leaves just the bar for the rest of the run. lblTable goes too,
    // which is why SynchReconnect shows it again for its closing text.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->setVisible(w == barProgress);
    // Reset for the next question: left true, it would skip the wait and return the previous
    // answer.
    mblnChoiceMade = false;
}

void frmSynchro::cmdAccept_Click(int Index)
{
    // While the label is hidden, a click on 2 changes neither mintChoice nor the waiting loop; the
    // next click finds the label shown and counts as the answer. Where Summary has already shown
    // the label, one click is enough.
    if (Index == 2 && lblComp->isHidden()) {
        // The first click on Keep both shows what keeping both means.
        lblComp->show();
        return;
    }
    mintChoice = Index;
    mblnChoiceMade = true;
    lblComp->hide();
    // Null while a hook is answering, since no loop runs then.
    if (m_wait)
        m_wait->quit();
}

int frmSynchro::Choose()
{
    // Left empty, so ShowTheControls fills in the word "version" and a caption reads "Keep my
    // version and update the main information".
    QString version;
    ShowTheControls(version);
    return mintChoice;
}

void frmSynchro::KeptBothWithoutAsking()
{
    // Gives the same answer as a click on Keep both and hides the label that Summary may have
    // shown. mblnChoiceMade is left alone, so the next real question still waits for its click.
    mintChoice = 2;
    lblComp->hide();
}

void frmSynchro::Busy(bool busy)
{
    qv::SetMousePointer(busy ? qv::MousePointer::Hourglass : qv::MousePointer::Default);
}

// ---- Conflict display --------------------------------------------------------------------

void frmSynchro::ClearSummaries()
{
    txtOffline->clear();
    txtOnline->clear();
}

void frmSynchro::ShowKeepBoth(bool visible)
{
    cmdAccept[2]->setVisible(visible);
}

void frmSynchro::Heading(const QString& table)
{
    QString heading;
    if (table == QLatin1String("Calls"))
        heading = qv::gstrTermCall + QStringLiteral(" Details: ") + CrLf;
    else if (table == QLatin1String("Requests"))
        heading = qv::gstrTermRequest + QStringLiteral(" Details: ") + CrLf;
    else if (table == QLatin1String("CompanyContacts"))
        heading = qv::gstrTermContact + QStringLiteral(" Details: ") + CrLf;
    // Replaces what the boxes hold, so the heading has to be written before the column lines of
    // the same record. A table not named above, such as Diary, has an empty heading, which clears
    // both boxes.
    txtOffline->setPlainText(heading);
    txtOnline->setPlainText(heading);
}

void frmSynchro::ColumnLine(const QString& table, const QString& column, const QVariant& offline,
                            const QVariant& online)
{
    // Summary writes the whole text for these tables from chosen fields, so column lines would
    // only be overwritten.
    if (table == QLatin1String("Calls") || table == QLatin1String("Requests") || table == QLatin1String("Tasks"))
        return;
    // setPlainText replaces everything, so the present text is read back and put in front. A
    // column Town holding Leeds adds the line "Town: Leeds" at the end.
    txtOffline->setPlainText(txtOffline->toPlainText() + column + QStringLiteral(": ") + qv::ValueText(offline) + CrLf);
    txtOnline->setPlainText(txtOnline->toPlainText() + column + QStringLiteral(": ") + qv::ValueText(online) + CrLf);
}

// Returns true when the two rows are taken for different records that received the same key, so
// that both can be kept. baseRow is false when the record was added on both sides and has no
// common earlier state. The texts are written to the boxes either way.
bool frmSynchro::Summary(const QString& table, const qv::SyncRow& offline, const qv::SyncRow& online, bool baseRow,
                         const std::optional<QVariant>& parent)
{
    const QString noun = qv::gstrTermRecord.toLower();
    lblTable->setText(QStringLiteral("Both your disconnected data and the main data have changes for this record ")
                      + QStringLiteral("under ") + table.toLower()
                      + QStringLiteral(" since the last synchronisation was done. Which version will you accept?"));
    bool keepBoth = false;
    // The function is given the box as well as the row, because the texts for Company and
    // CompanyContacts build on the lines already in it. The old text is read before setPlainText
    // replaces it, so Heading and ColumnLine have to run before Summary.
    const auto both = [&](const std::function<QString(const qv::SyncRow&, QTextEdit*)>& text) {
        txtOffline->setPlainText(text(offline, txtOffline));
        txtOnline->setPlainText(text(online, txtOnline));
    };
    if (table == QLatin1String("Company")) {
        if (!baseRow) {
            const QString a = field(offline, "Company"), b = field(online, "Company");
            // North and South count as two companies. North and NORTH do not, and neither does a
            // pair with a name missing on one side; those get the explanation below, which leaves
            // the decision to the user.
            if (!a.isEmpty() && !b.isEmpty() && a.toLower() != b.toLower())
                keepBoth = true;   // two different companies received the same key
            else
                lblComp->setText(QStringLiteral("New ") + noun
                                 + QStringLiteral(" details have been added to your disconnected data and to the main "
                                                  "data. ")
                                 + QStringLiteral("Only accept both versions if the ") + noun
                                 + QStringLiteral(" name is different otherwise ")
                                 + QStringLiteral("you may inadvertantly create 2 separate entries for the same ") + noun
                                 + QLatin1Char('.'));
        } else {
            lblComp->setText(QStringLiteral("Changes have been made to your disconnected information and to the main "
                                            "information.")
                             + QStringLiteral("Please examine the changes and choose which to accept."));
        }
        lblComp->show();
        both([](const qv::SyncRow& r, QTextEdit* box) {
            return qv::gstrTermRecord + QStringLiteral(" Name: ") + field(r, "Company") + CrLf + box->toPlainText()
                + CrLf + field(r, "Address1") + QLatin1Char(' ') + field(r, "Address2") + QLatin1Char(' ')
                + field(r, "Address3") + QLatin1Char(' ') + field(r, "Town");
        });
    } else if (table == QLatin1String("Calls") || table == QLatin1String("CompanyContacts")
               || table == QLatin1String("Requests")) {
        keepBoth = !baseRow;   // two different rows received the same key
        // An absent parent leaves the label as it is, while a parent that is present with an empty
        // name is shown as "Not recorded".
        if (parent) {
            const QString name = qv::ValueText(*parent);
            lblComp->setText(name.isEmpty() ? QStringLiteral("Not recorded") : name);
            lblComp->show();
        }
        if (table == QLatin1String("Calls")) {
            both([](const qv::SyncRow& r, QTextEdit*) {
                return QStringLiteral("Date: ") + field(r, "CallDate") + QStringLiteral(", Time: ") + field(r, "CallTime")
                    + CrLf + QStringLiteral("Outbound?: ")
                    + (numberNotZero(r.value(QStringLiteral("Inbound"))) ? QStringLiteral("Yes") : QStringLiteral("No"))
                    + CrLf + QStringLiteral("Taken/Made by: ") + field(r, "Who") + CrLf + QStringLiteral("Subject: ")
                    + field(r, "Subject") + CrLf + QStringLiteral("Notes: ") + field(r, "Notes") + CrLf
                    + QStringLiteral("Actioned: ")
                    + (numberNotZero(r.value(QStringLiteral("Actioned"))) ? QStringLiteral("Yes") : QStringLiteral("No"));
            });
        } else if (table == QLatin1String("CompanyContacts")) {
            // Added to the label's present text, so the parent's name has to be set before this
            // line.
            lblComp->setText(lblComp->text() + QStringLiteral(" - contact details changed"));
            both([](const qv::SyncRow& r, QTextEdit* box) {
                return field(r, "Title") + QLatin1Char(' ') + field(r, "FirstName") + QLatin1Char(' ')
                    + field(r, "LastName") + CrLf + box->toPlainText();
            });
        } else {
            both([](const qv::SyncRow& r, QTextEdit*) {
                return QStringLiteral("Date: ") + field(r, "Date") + QStringLiteral(", Time: ") + field(r, "Time") + CrLf
                    + QStringLiteral("Subject: ") + field(r, "Subject") + CrLf + QStringLiteral("Notes: ")
                    + field(r, "Notes") + CrLf + QStringLiteral("Actioned: ")
                    + (numberNotZero(r.value(QStringLiteral("Actioned"))) ? QStringLiteral("Yes") : QStringLiteral("No"));
            });
        }
    } else if (table == QLatin1String("Diary")) {
        // Just the value 1 counts as all day, whether it is kept as a number or as text.
        const bool allDay = offline.value(QStringLiteral("AllDay")).toString().trimmed() == QLatin1String("1");
        both([allDay](const qv::SyncRow& r, QTextEdit*) {
            if (allDay)
                return QStringLiteral("Date: ") + field(r, "Date") + QStringLiteral(" - All Day") + CrLf
                    + QStringLiteral("Location: ") + field(r, "Location") + CrLf + QStringLiteral("Detail: ")
                    + field(r, "Detail") + CrLf + QStringLiteral("for ") + field(r, "Who");
            // toInt gives 0 for a time that is empty or not a number, so such an entry is shown
            // with the time that stands for 0.
            return QStringLiteral("Date: ") + field(r, "Date") + CrLf + QStringLiteral("Start: ")
                + qv::TimeFromInteger(r.value(QStringLiteral("StartTime")).toInt()) + CrLf + QStringLiteral("End: ")
                + qv::TimeFromInteger(r.value(QStringLiteral("EndTime")).toInt()) + CrLf + QStringLiteral("Location: ")
                + field(r, "Location") + CrLf + QStringLiteral("Detail: ") + field(r, "Detail") + CrLf
                + QStringLiteral("for ") + field(r, "Who");
        });
    } else if (table == QLatin1String("Tasks")) {
        both([](const qv::SyncRow& r, QTextEdit*) {
            return QStringLiteral("Task: ") + field(r, "Item") + CrLf + field(r, "Extra") + CrLf
                + QStringLiteral("Allocated to: ") + field(r, "Who") + CrLf + QStringLiteral("Priority: ")
                + field(r, "Priority") + CrLf
                + (numberNotZero(r.value(QStringLiteral("Agreed"))) ? QStringLiteral("Agreed") : QStringLiteral("Not Agreed"))
                + CrLf
                + (numberNotZero(r.value(QStringLiteral("Completed"))) ? QStringLiteral("Completed")
                                                                       : QStringLiteral("Not completed"));
        });
    }
    // Still false for Diary and Tasks, which have no case for keeping both. A table without a
    // branch above, such as Reminders, keeps in its boxes what Heading and ColumnLine wrote.
    return keepBoth;
}
