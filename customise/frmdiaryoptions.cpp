// The options window: its design, its load in order, the option handlers and Close. The
// diary users of the Diary page are in diaryusers.cpp.
#include "frmdiaryoptions.h"

#include "colourscheme.h"
#include "mainlink.h"
#include "modappearance.h"

#include "diary/isformloaded.h"
#include "platform/accessible.h"
#include "platform/clock.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/datafault.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"
#include "startup/driveandfile.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

bool qv::gblnUserListChanged = false;
int qv::gintUserColumn = 0;

using namespace qv;

namespace {

const QString NoUserYet = QStringLiteral("None selected yet");
constexpr int LoadSteps = 16;

template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QString indexedName(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QLabel* label(const QString& text, QWidget* parent, const QString& name, bool bold = false)
{
    auto* l = named(new QLabel(text, parent), name);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QGroupBox* frame(const QString& name, const QString& caption = QString())
{
    return named(new QGroupBox(caption), name);
}

// The settings the load creates with their defaults when they are missing.
const QMap<QString, QString>& loadDefaults()
{
    static const QMap<QString, QString> defaults = {
        {"Intervals", "30"}, {"Sound", "1"},     {"Archive", "12"},
        {"DisableBackup", "0"}, {"ShowStart", "0"}, {"ToolbarOptions", "3"},
    };
    return defaults;
}

// A default the window could not store is read all the same (StoreSetting keeps it in force).
QString userSetting(const QString& name)
{
    return StripNulls(VbRegQueryValue(HKEY_CURRENT_USER, SettingsSubKey, name));
}

void storeUser(const QString& name, const QVariant& value)
{
    VbRegSetValue(HKEY_CURRENT_USER, SettingsSubKey, name, REG_SZ, value);
}

// A setting's text as a whole number, rounded to the nearest (a half to the even
// neighbour); a text that is no number raises error 13, "Type mismatch".
int integerOf(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw vb::VbError(13, QStringLiteral("Type mismatch"));
    const double r = std::nearbyint(v);
    if (r > 32767 || r < -32768)
        throw vb::VbError(6, QStringLiteral("Overflow"));
    return int(r);
}

// The element of an option array, as the array answers for an index it does not hold.
QRadioButton* element(QRadioButton* const* array, int size, int index)
{
    if (index < 0 || index >= size || !array[index])
        throw vb::VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
    return array[index];
}

// The handlers of the options run from clicks and from the load alike; a setting that
// cannot be written is reported here, in the one box of a settings file not written, rather
// than left to end the load or the click. A check box the user clicked whose setting was not written
// goes back to the state stored (quietly: nothing is written again); at the load the box
// already shows the stored state.
template <typename F>
void reported(F&& f, QCheckBox* box = nullptr)
{
    try {
        f();
    } catch (const vb::VbError& e) {
        if (box) {
            const QSignalBlocker quiet(box);
            box->setChecked(!box->isChecked());
        }
        if (!TellSettingsNotWritten(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                       QStringLiteral("frmDiaryOptions"));
    }
}

struct Interval {
    int minutes;
    int slotCode;
};
constexpr Interval intervals[] = {{10, 1}, {15, 2}, {30, 3}, {60, 4}};

} // namespace

frmDiaryOptions::frmDiaryOptions(QWidget* parent) : QDialog(parent)
{
    design();
    connectHandlers();
    Form_Load();
    m_loaded = true;
}

void frmDiaryOptions::selectPage(int index)
{
    tabOptions->setCurrentIndex(index);
}

// ---- Design ----------------------------------------------------------------------------------

void frmDiaryOptions::design()
{
    setObjectName(QStringLiteral("frmDiaryOptions"));
    setWindowTitle(QStringLiteral("Customise"));
    // A fixed dialog border without a control box: the window closes through Close only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    tabOptions = named(new QTabWidget(this), QStringLiteral("tabOptions"));
    tabOptions->addTab(designGeneral(), QStringLiteral("&General"));
    tabOptions->addTab(designDiary(), QStringLiteral("&Diary"));
    tabOptions->addTab(designLayout(), QStringLiteral("&Layout"));

    cmdClose = named(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    cmdHelp = named(new QPushButton(QStringLiteral("&Help"), this), QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabOptions);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The tab order follows the pages as they are laid out, each page top to bottom and
    // left column before right.
    QList<QWidget*> order = {tabOptions, chkShowStart, chkUpdate, chkBackupAlertsDisabled, cboArchive, ctUser,
                             opt10, opt15, opt30, opt60, chkSound, txtNewFieldName, cmdDelete, cmdAdd, cmdEdit};
    for (QRadioButton* o : optColour)
        order << o;
    order << optTop[1] << optTop[0] << optOff2000[0] << optOff2000[1] << optOff2000[3] << optOff2000[2] << cmdClose
          << cmdHelp;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QWidget* frmDiaryOptions::designGeneral()
{
    auto* page = named(new QWidget, QStringLiteral("elGeneralOpt"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label(QStringLiteral("The optons below are set or disabled only for the current person logged "
                                           "in on this PC"),
                            page, QStringLiteral("Label6")));

    QGroupBox* frame4 = frame(QStringLiteral("Frame4"));
    chkShowStart = named(new QCheckBox(QStringLiteral("Show Quick Find at startup"), frame4), QStringLiteral("chkShowStart"));
    (new QHBoxLayout(frame4))->addWidget(chkShowStart);
    layout->addWidget(frame4);

    // A check box with its explanation beside it.
    const auto explained = [&](const char* frameName, QCheckBox*& box, const QString& caption, const char* boxName,
                               const char* labelName, const QString& text) {
        QGroupBox* f = frame(QString::fromLatin1(frameName));
        box = named(new QCheckBox(caption, f), QString::fromLatin1(boxName));
        QLabel* l = label(text, f, QString::fromLatin1(labelName));
        l->setBuddy(box);
        auto* row = new QHBoxLayout(f);
        row->addWidget(box);
        row->addWidget(l, 1);
        layout->addWidget(f);
    };
    explained("Frame5", chkUpdate, QStringLiteral("Disable update checking"), "chkUpdate", "Label8",
              QStringLiteral("Check this box if you do not want to automatically check for program updates once a month"));
    explained("Frame3", chkBackupAlertsDisabled, QStringLiteral("Disable backup alerts "), "chkBackupAlertsDisabled",
              "Label9",
              QStringLiteral("Check this box if you have other backup procedures in place for the backend data file and "
                             "do not need the built-in backup"));

    QGroupBox* frame6 = frame(QStringLiteral("Frame6"));
    cboArchive = named(new QComboBox(frame6), QStringLiteral("cboArchive"));
    cboArchive->setToolTip(QStringLiteral("Select the period between appointment archives"));
    cboArchive->installEventFilter(this);
    QLabel* label10 = label(QStringLiteral("Archive appointments"), frame6, QStringLiteral("Label10"));
    label10->setBuddy(cboArchive);
    lblArchive = label(QString(), frame6, QStringLiteral("lblArchive"));
    auto* row = new QHBoxLayout(frame6);
    row->addWidget(cboArchive);
    row->addWidget(label10);
    row->addWidget(lblArchive, 1);
    layout->addWidget(frame6);
    layout->addStretch();
    return page;
}

QWidget* frmDiaryOptions::designDiary()
{
    auto* page = named(new QWidget, QStringLiteral("elDiaryOpt"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(designUsers());
    return page;
}

// The borderless frame of the Diary page: the diary users on the left; the time slots, the
// reminder sound and the adding of a user on the right.
QWidget* frmDiaryOptions::designUsers()
{
    auto* frame1 = named(new QFrame, QStringLiteral("Frame1"));
    frame1->setFrameShape(QFrame::NoFrame);

    auto* left = new QGridLayout;
    left->addWidget(label(QStringLiteral("You can add and delete users here, and change appointment options. To change "
                                         "to another user just select that user in the list and click on the Change "
                                         "User button."),
                          frame1, QStringLiteral("lblUserPrompt")),
                    0, 0, 1, 2);
    left->addWidget(label(QStringLiteral("The current user is:"), frame1, QStringLiteral("Label3"), true), 1, 0);
    lblCurrentUser = label(NoUserYet, frame1, QStringLiteral("lblCurrentUser"), true);
    left->addWidget(lblCurrentUser, 1, 1);
    ctUser = named(new QListWidget(frame1), QStringLiteral("ctUser"));
    ctUser->installEventFilter(this);
    QLabel* heading = label(QStringLiteral("Existing Users"), frame1, QStringLiteral("lblExistingUsers"), true);
    vb::nameByLabel(heading, ctUser);
    left->addWidget(heading, 2, 0, 1, 2);
    left->addWidget(ctUser, 3, 0, 1, 2);
    left->setRowStretch(3, 1);

    QGroupBox* fraIntervals = frame(QStringLiteral("fraIntervals"));
    auto* intervalsLayout = new QVBoxLayout(fraIntervals);
    intervalsLayout->addWidget(label(QStringLiteral("Appointment Intervals"), fraIntervals, QStringLiteral("Label2"), true));
    opt10 = named(new QRadioButton(QStringLiteral("10 Minutes"), fraIntervals), QStringLiteral("opt10"));
    opt15 = named(new QRadioButton(QStringLiteral("15 Minutes"), fraIntervals), QStringLiteral("opt15"));
    opt30 = named(new QRadioButton(QStringLiteral("30 Minutes"), fraIntervals), QStringLiteral("opt30"));
    opt60 = named(new QRadioButton(QStringLiteral("60 Minutes"), fraIntervals), QStringLiteral("opt60"));
    for (QRadioButton* o : {opt10, opt15, opt30, opt60})
        intervalsLayout->addWidget(o);
    opt30->setChecked(true);

    QGroupBox* frame2 = frame(QStringLiteral("Frame2"));
    auto* soundLayout = new QVBoxLayout(frame2);
    QLabel* label1 = label(QStringLiteral("Appointment Reminders"), frame2, QStringLiteral("Label1"), true);
    chkSound = named(new QCheckBox(QStringLiteral("Play Sound"), frame2), QStringLiteral("chkSound"));
    chkSound->setChecked(true);
    label1->setBuddy(chkSound);
    soundLayout->addWidget(label1);
    soundLayout->addWidget(chkSound);

    lblNewUser = label(QStringLiteral("Add new user here"), frame1, QStringLiteral("lblNewUser"), true);
    lblNewUser->setToolTip(QStringLiteral("Maximum 34 characters"));
    txtNewFieldName = named(new QLineEdit(frame1), QStringLiteral("txtNewFieldName"));
    txtNewFieldName->setMaxLength(34);
    txtNewFieldName->setToolTip(QStringLiteral("Type up to 34 characters here and click on Add"));
    txtNewFieldName->installEventFilter(this);
    lblNewUser->setBuddy(txtNewFieldName);
    cmdDelete = named(new QPushButton(QStringLiteral("&Delete"), frame1), QStringLiteral("cmdDelete"));
    cmdAdd = named(new QPushButton(QStringLiteral("&Add"), frame1), QStringLiteral("cmdAdd"));
    cmdEdit = named(new QPushButton(QStringLiteral("&Change User"), frame1), QStringLiteral("cmdEdit"));
    for (QPushButton* b : {cmdDelete, cmdAdd, cmdEdit})
        b->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{lblNewUser, txtNewFieldName, cmdDelete, cmdAdd})
        w->setVisible(false);
    cmdDelete->setEnabled(false);
    cmdAdd->setEnabled(false);

    auto* right = new QVBoxLayout;
    right->addWidget(fraIntervals);
    right->addWidget(frame2);
    right->addStretch();
    right->addWidget(lblNewUser);
    right->addWidget(txtNewFieldName);
    auto* addDelete = new QHBoxLayout;
    addDelete->addWidget(cmdDelete);
    addDelete->addWidget(cmdAdd);
    right->addLayout(addDelete);
    right->addWidget(cmdEdit);

    auto* layout = new QHBoxLayout(frame1);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    return frame1;
}

QWidget* frmDiaryOptions::designLayout()
{
    auto* page = named(new QWidget, QStringLiteral("elLayoutOpt"));

    QGroupBox* schemes = frame(QStringLiteral("fraColScheme"), QStringLiteral("Colour Scheme"));
    auto* schemeLayout = new QVBoxLayout(schemes);
    const char* const schemeCaptions[] = {"Traditional", "White/Blue", "White/Green", "White/Red", "White/Orange",
                                          "Native Windows Theme"};
    for (int i = 0; i < 6; ++i) {
        optColour[i] = named(new QRadioButton(QString::fromLatin1(schemeCaptions[i]), schemes), indexedName("optColour", i));
        schemeLayout->addWidget(optColour[i]);
    }
    optColour[0]->setChecked(true);

    QGroupBox* buttons = frame(QStringLiteral("fraButPos"), QStringLiteral("Navigation Buttons Position"));
    auto* buttonsLayout = new QVBoxLayout(buttons);
    optTop[1] = named(new QRadioButton(QStringLiteral("Top"), buttons), indexedName("optTop", 1));
    optTop[0] = named(new QRadioButton(QStringLiteral("Bottom"), buttons), indexedName("optTop", 0));
    buttonsLayout->addWidget(optTop[1]);
    buttonsLayout->addWidget(optTop[0]);
    optTop[1]->setChecked(true);

    QGroupBox* toolbar = frame(QStringLiteral("fraToolbar"), QStringLiteral("Menu and Toolbar Style"));
    auto* toolbarLayout = new QVBoxLayout(toolbar);
    const struct {
        int index;
        const char* caption;
    } styles[] = {{0, "Flat"}, {1, "Shaded"}, {3, "Gradient"}, {2, "Gradient (XP)"}};
    for (const auto& s : styles) {
        optOff2000[s.index] = named(new QRadioButton(QString::fromLatin1(s.caption), toolbar), indexedName("optOff2000", s.index));
        toolbarLayout->addWidget(optOff2000[s.index]);
    }
    optOff2000[2]->setChecked(true);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(buttons);
    rightColumn->addWidget(toolbar);
    rightColumn->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(schemes);
    layout->addLayout(rightColumn);
    return page;
}

void frmDiaryOptions::connectHandlers()
{
    const QRadioButton* const intervalOptions[] = {opt10, opt15, opt30, opt60};
    for (int i = 0; i < 4; ++i)
        vb::OnClick(const_cast<QRadioButton*>(intervalOptions[i]), this,
                    [this, i] { intervalClick(intervals[i].minutes); });
    for (int i = 0; i < 6; ++i)
        vb::OnClick(optColour[i], this, [this, i] { optColour_Click(i); });
    for (int i = 0; i < 4; ++i)
        vb::OnClick(optOff2000[i], this, [this, i] { optOff2000_Click(i); });
    for (int i = 0; i < 2; ++i)
        vb::OnClick(optTop[i], this, [this, i] { optTop_Click(i); });
    vb::OnClick(chkShowStart, this, [this] { chkShowStart_Click(); });
    vb::OnClick(chkUpdate, this, [this] { chkUpdate_Click(); });
    vb::OnClick(chkBackupAlertsDisabled, this, [this] { chkBackupAlertsDisabled_Click(); });
    vb::OnClick(cmdHelp, this, [this] { cmdHelp_Click(); });
    vb::OnClick(cmdClose, this, [this] { cmdClose_Click(); });
    vb::OnClick(cmdAdd, this, [this] { cmdAdd_Click(); });
    vb::OnClick(cmdDelete, this, [this] { cmdDelete_Click(); });
    vb::OnClick(cmdEdit, this, [this] { cmdEdit_Click(); });
    connect(ctUser, &QListWidget::itemSelectionChanged, this, &frmDiaryOptions::ctUser_SelChange);
}

// ---- Loading ---------------------------------------------------------------------------------

void frmDiaryOptions::Form_Load()
{
    // Opened before the main window, the window is part of the start-up (the diary's first
    // use, or a data file without diary users).
    const bool startingUp = !IsFormLoaded(QStringLiteral("frmCompanies"));
    // The connection proves the back end can be reached; nothing is read through it.
    adodb::Connection cn;
    QString intervalsText;
    QSet<QString> repaired;
    // A settings file that cannot be written is told once for the whole load.
    SettingsToldOnce oneBox;
    int step = 1;
    for (;;) {
        try {
            for (; step <= LoadSteps; ++step) {
                if (step == 1)
                    OpenDataConnection(cn);
                else
                    loadStep(step, intervalsText);
            }
            return;
        } catch (const vb::VbError& e) {
            // At start-up a damaged data file ends the loading without a window to write
            // through: the start-up reports it and ends the program.
            if (startingUp && adodb::isDamagedFile(e))
                throw;
            if (e.number() == adodb::adoerr::NoCurrentRecord)
                return;
            const QString key = e.description();
            if (e.number() == vb::err::SettingMissing && loadDefaults().contains(key) && !repaired.contains(key)) {
                // The setting's default, and the step that failed again. A default that cannot
                // be stored is used for this load all the same.
                repaired.insert(key);
                StoreSetting(HKEY_CURRENT_USER, key, loadDefaults().value(key));
                continue;
            }
            if (!vb::TellDataFault(e))
                vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                           QStringLiteral("Add Diary User Form Load"));
            return;
        }
    }
}

void frmDiaryOptions::loadStep(int step, QString& intervalsText)
{
    switch (step) {
    case 2:
        setWindowTitle(QStringLiteral("Customise ") + gstrAppTitle);
        break;
    case 3:
        LoadUsers();
        break;
    case 4:
        intervalsText = userSetting(QStringLiteral("Intervals"));
        break;
    case 5: {
        const int sound = integerOf(userSetting(QStringLiteral("Sound")));
        mainlink::SetReminderSound(sound);
        chkSound->setChecked(sound != 0);
        break;
    }
    case 6:
        // The load's first use of the main window: on the diary's first use it loads here.
        mainlink::MainWindow();
        break;
    case 7:
        for (const auto& [minutes, option] : {std::pair{60, opt60}, std::pair{30, opt30}, std::pair{15, opt15},
                                              std::pair{10, opt10}})
            if (intervalsText == QString::number(minutes))
                vb::SetValue(*option, true);
        break;
    case 8:
        cboArchive->addItems({QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("12")});
        break;
    case 9:
        lblArchive->setText(QStringLiteral("Select the monthly interval between appointment archiving.\r\n"
                                           "Select 0 to disable archiving."));
        break;
    case 10: {
        // Compared as a number; anything but 0, 3 and 6 (a text that is no number too) is 12.
        bool ok = false;
        const double months = QLocale::c().toDouble(userSetting(QStringLiteral("Archive")).trimmed(), &ok);
        const int index = !ok ? 3 : months == 0 ? 0 : months == 3 ? 1 : months == 6 ? 2 : 3;
        cboArchive->setCurrentIndex(index);
        break;
    }
    case 11:
        vb::SetValue(*chkBackupAlertsDisabled, userSetting(QStringLiteral("DisableBackup")) == QLatin1String("1"));
        break;
    case 12:
        vb::SetValue(*chkShowStart, userSetting(QStringLiteral("ShowStart")) == QLatin1String("0"));
        break;
    case 13:
        vb::SetValue(*chkUpdate, StripNulls(VbRegQueryValue(HKEY_LOCAL_MACHINE, SettingsSubKey,
                                                            QStringLiteral("AutoUpdate")))
                                     == QLatin1String("1"));
        break;
    case 14: {
        const int scheme = integerOf(userSetting(QStringLiteral("Scheme")));
        vb::SetValue(*element(optColour, 6, scheme), true);
        break;
    }
    case 15: {
        const int position = integerOf(userSetting(QStringLiteral("Buttons")));
        vb::SetValue(*element(optTop, 2, position), true);
        break;
    }
    case 16: {
        bool ok = false;
        const int style = userSetting(QStringLiteral("ToolbarOptions")).trimmed().toInt(&ok);
        if (ok && style >= 0 && style <= 3)
            vb::SetValue(*optOff2000[style], true);
        break;
    }
    }
}

// ---- Options ---------------------------------------------------------------------------------

void frmDiaryOptions::intervalClick(int minutes)
{
    reported([minutes] {
        for (const Interval& i : intervals)
            if (i.minutes == minutes)
                mainlink::SetSlotLength(i.slotCode, 1440 - minutes);
        storeUser(QStringLiteral("Intervals"), QString::number(minutes));
    });
}

void frmDiaryOptions::optColour_Click(int index)
{
    reported([this, index] {
        modAppearance::SetScheme(index);
        ApplySchemeToForm(*this);
    });
}

void frmDiaryOptions::optOff2000_Click(int index)
{
    reported([index] {
        auto* bar = mainlink::Control<vb::MenuBar>(QStringLiteral("barMenu"));
        if (bar)
            bar->setDisplayStyle(index);
        storeUser(QStringLiteral("ToolbarOptions"), QString::number(index));
        if (bar)
            bar->refresh();
    });
}

void frmDiaryOptions::optTop_Click(int index)
{
    reported([index] { mainlink::AdjustButtons(index); });
}

void frmDiaryOptions::chkShowStart_Click()
{
    reported([this] {
        const bool ticked = chkShowStart->isChecked();
        storeUser(QStringLiteral("ShowStart"), ticked ? QStringLiteral("0") : QStringLiteral("9"));
        // The main window's own box stores the same value when it changes.
        if (auto* box = mainlink::Control<QCheckBox>(QStringLiteral("chkShowStart")))
            vb::SetValue(*box, ticked);
    }, m_loaded ? chkShowStart : nullptr);
}

void frmDiaryOptions::chkUpdate_Click()
{
    reported([this] {
        VbRegSetValue(HKEY_LOCAL_MACHINE, SettingsSubKey, QStringLiteral("AutoUpdate"), REG_SZ,
                      chkUpdate->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }, m_loaded ? chkUpdate : nullptr);
}

void frmDiaryOptions::chkBackupAlertsDisabled_Click()
{
    reported([this] {
        storeUser(QStringLiteral("DisableBackup"),
                  chkBackupAlertsDisabled->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }, m_loaded ? chkBackupAlertsDisabled : nullptr);
}

void frmDiaryOptions::cboArchive_Validate()
{
    reported([this] { storeUser(QStringLiteral("Archive"), cboArchive->currentText()); });
}

void frmDiaryOptions::cmdHelp_Click()
{
    vb::ShowHelp(gstrHelpFile, 0);
}

// ---- Closing ---------------------------------------------------------------------------------

void frmDiaryOptions::cmdClose_Click()
{
    try {
        closeSteps();
    } catch (const vb::VbError& e) {
        if (e.number() == adodb::adoerr::NoCurrentRecord) {
            accept();
            return;
        }
        if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                       objectName() + QStringLiteral(" Close"));
    }
}

void frmDiaryOptions::closeSteps()
{
    const bool server = serverBackEnd();
    if (lblCurrentUser->text() == NoUserYet) {
        vb::MsgBox(QStringList{
                       QStringLiteral("You need to nominate a user by selecting one of the people in the"),
                       QStringLiteral("list and then clicking on the Change User button. This person becomes the"),
                       QStringLiteral("Current User and it is their diary that is displayed when showing Current"),
                       QStringLiteral("User information only in the diary. You can always change the Current User"),
                       QStringLiteral("setting at a later stage."),
                       QString(),
                       QStringLiteral("Please select a name then close the form again."),
                   }.join(QLatin1Char('\r')),
                   vb::vbOKOnly | vb::vbInformation, QStringLiteral("Current User Not Nominated"));
        return;
    }
    // The diary is read again for the current user: the changes that wait are saved first,
    // and one that cannot be saved keeps this window open.
    if (!mainlink::CheckSaveAppt())
        return;
    // On the data file the name shown becomes the current user; on a server only Change
    // User changes it.
    // A settings file that cannot take them is told once for the close (at a first start,
    // once for the whole start), and the window closes with them in force.
    // The name shown becomes the current user only while it is a diary user: another
    // desktop may have removed it since the list was read.
    if (!server && lblCurrentUser->text() != gstrCurrentUser && !stillDiaryUser(lblCurrentUser->text())) {
        lblCurrentUser->setText(gstrCurrentUser);
        return;
    }
    const SettingsToldOnce oneBox;
    if (!server && lblCurrentUser->text() != gstrCurrentUser) {
        gstrCurrentUser = lblCurrentUser->text();
        gblnUserListChanged = true;
        StoreSetting(HKEY_CURRENT_USER, QStringLiteral("DiaryUser"), gstrCurrentUser);
    }
    const int sound = chkSound->isChecked() ? 1 : 0;
    StoreSetting(HKEY_CURRENT_USER, QStringLiteral("Sound"), sound);
    mainlink::SetReminderSound(sound);

    gintUserColumn = 0;
    if (QWidget* option = mainlink::Control(QStringLiteral("optUsers(0)")))
        option->setToolTip(QStringLiteral("Current user is ") + gstrCurrentUser);
    mainlink::SetColumnNumbers();
    mainlink::LoadAppointments(mainlink::DiaryDate());
    mainlink::ShowTasksOrCalls();
    if (!mainlink::FillSelectedList())
        return;
    mainlink::FillUserList(false);
    mainlink::DetermineUserColor();
    if (mainlink::CurrentPage() == 0) {
        if (auto* summary = mainlink::Control<QLabel>(QStringLiteral("lblSummary")))
            summary->setText(QStringLiteral("Summary for today for ") + gstrCurrentUser);
        mainlink::FillAppointmentSummary(vb::Date());
        mainlink::LoadCallsInSummary();
    }
    accept();
}

// ---- Events ------------------------------------------------------------------------------------

void frmDiaryOptions::keyPressEvent(QKeyEvent* event)
{
    // There is no Cancel: Esc closes nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmDiaryOptions::closeEvent(QCloseEvent* event)
{
    // Without a control box the person closes the window with Close only.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool frmDiaryOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cboArchive && event->type() == QEvent::FocusOut)
        cboArchive_Validate();
    else if (watched == ctUser && event->type() == QEvent::FocusIn)
        ctUser_GotFocus();
    else if (watched == txtNewFieldName && event->type() == QEvent::FocusIn)
        txtNewFieldName_GotFocus();
    else if (watched == ctUser && event->type() == QEvent::KeyPress) {
        // A typed character, as the list's KeyPress reports; Tab moves on.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            ctUser_KeyPress();
    }
    return QDialog::eventFilter(watched, event);
}
