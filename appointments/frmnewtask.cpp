/*
 * Shows a small dialog that adds a task or edits the one selected in the main window's task list,
 * then writes it to the store and mirrors it in that list. The constructor builds the controls and
 * ends with Form_Load, which copies the main window's Tag into the window title; cmdSave_Click
 * reads that title again to choose between adding and editing. The priority travels in
 * mstrPriority, which the option buttons set, and the key of an edited task waits in the hidden
 * txtKeyId. Line breaks are a lone line feed in the box but a pair of characters in the store, so
 * text is converted both ways.
 */
#include "frmnewtask.h"

#include "sidelistrows.h"
#include "tasksorcalls.h"

#include "customise/colourscheme.h"
#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "mainwindow/frmcompanies.h"
#include "platform/accessible.h"
#include "platform/sentsave.h"
#include "platform/adodb/connection.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace qv;

namespace {

// Indexed by option button number, so the order must match the captions in the constructor: option
// 1, Medium, gives "2-Med". The text itself is what is saved and what Form_Load compares with an
// edited row.
const char* const Priorities[] = {"1-High", "2-Med", "3-Low"};
constexpr int ExtraLength = 255;

template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

vb::GridList& taskList()
{
    return *frmCompanies::instance().ctTasks;
}

// The extra details as stored: lines end in a carriage return and a line feed.
QString storedExtra(const QPlainTextEdit& box)
{
    return box.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

frmNewTask::frmNewTask(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewTask"));
    setWindowTitle(QStringLiteral("Add Task"));
    // A fixed dialog without a control box: it closes by its two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    lstUser = named(new QListWidget(this), QStringLiteral("lstUser"));
    lstUser->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* userLabel = named(new QLabel(QStringLiteral("Allocate task to user"), this), QStringLiteral("lblUser"));
    vb::nameByLabel(userLabel, lstUser);
    left->addWidget(userLabel);
    left->addWidget(lstUser, 1);
    auto* fraPriority = named(new QGroupBox(QStringLiteral("Priority"), this), QStringLiteral("fraPriority"));
    auto* priorityLayout = new QVBoxLayout(fraPriority);
    const char* captions[] = {"High", "Medium", "Low"};
    for (int i = 0; i < 3; ++i) {
        optPriority.append(named(new QRadioButton(QString::fromLatin1(captions[i]), fraPriority),
                                 QStringLiteral("optPriority(%1)").arg(i)));
        priorityLayout->addWidget(optPriority[i]);
        vb::OnClick(optPriority[i], this, [this, i] { optPriority_Click(i); });
    }
    optPriority[0]->setChecked(true);
    left->addWidget(fraPriority);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    txtItem = named(new QLineEdit(this), QStringLiteral("txtItem"));
    txtItem->setMaxLength(255);
    auto* itemLabel = named(new QLabel(QStringLiteral("Description"), this), QStringLiteral("lblItem"));
    itemLabel->setBuddy(txtItem);
    right->addWidget(itemLabel);
    right->addWidget(txtItem);
    txtExtra = named(new QPlainTextEdit(this), QStringLiteral("txtExtra"));
    auto* extraLabel = named(new QLabel(QStringLiteral("Extra Details (These can be seen in the list by clicking on the + "
                                                      "sign at the side of the item)"),
                                        this),
                             QStringLiteral("lblExtra"));
    extraLabel->setWordWrap(true);
    extraLabel->setBuddy(txtExtra);
    right->addWidget(extraLabel);
    right->addWidget(txtExtra, 1);
    connect(txtExtra, &QPlainTextEdit::textChanged, this, &frmNewTask::limitExtra);
    // Never shown: it carries the edited task's key from Form_Load to cmdSave_Click and stays
    // empty for a new task.
    txtKeyId = named(new QLineEdit(this), QStringLiteral("txtKeyId"));
    txtKeyId->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdSave = named(new QPushButton(QStringLiteral("Save"), this), QStringLiteral("cmdSave"));
    // Enter in the description line saves; in the extra details box it still starts a new line.
    cmdSave->setDefault(true);
    cmdSave->setAutoDefault(true);
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    right->addLayout(buttons);
    layout->addLayout(right, 1);
    resize(560, 300);

    connect(cmdSave, &QPushButton::clicked, this, &frmNewTask::cmdSave_Click);
    // Cancel, also by Escape: the list and the store stay as they were.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills and selects in the controls made above.
    Form_Load();
}

void frmNewTask::Form_Load()
{
    try {
        ApplySchemeToForm(*this);
        QStringList users;
        {
            // The inner block closes the connection's scope as soon as the names are read, before
            // the controls are filled.
            adodb::Connection cn = diary::Open();
            users = diary::diaryUsers(cn);
        }
        lstUser->addItems(users);
        // Selects the user of exactly this name, case included, and tells whether there was one;
        // without a match the selection stays as it was.
        const auto select = [this](const QString& name) {
            const auto found = lstUser->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (!found.isEmpty())
                lstUser->setCurrentItem(found.first());
            return !found.isEmpty();
        };
        // A current user who is not among the diary users falls back to the first name, so that a
        // new task has somebody chosen whenever the list has names.
        if (!select(gstrCurrentUser) && lstUser->count() > 0)
            lstUser->setCurrentRow(0);
        mstrPriority = QString::fromLatin1(Priorities[0]);
        // Over the task list, where the user was working (kept whole on the screen when shown).
        frmCompanies& w = frmCompanies::instance();
        move(w.ctTasks->mapToGlobal(QPoint(0, 0)));
        setWindowTitle(w.Tag);
        if (windowTitle() == QLatin1String("Edit Task")) {
            const vb::GridList& list = taskList();
            const int row = list.SelectedRow();
            txtItem->setText(list.CellText(row, 2));
            // The box takes line feeds alone; storedExtra puts the carriage returns back when the
            // task is saved.
            txtExtra->setPlainText(QString(list.DetailText(row)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            select(list.CellText(row, 1));
            txtKeyId->setText(list.RowData(row));
            mstrPriority = list.CellText(row, 3);
        }
        // A row whose text is none of the three leaves the High button checked by the constructor,
        // while mstrPriority keeps the row's own text until an option is clicked.
        for (int i = 0; i < 3; ++i)
            if (mstrPriority == QLatin1String(Priorities[i]))
                optPriority[i]->setChecked(true);
        // Thrown to the handler just below, so an empty user list is reported only after the rest
        // of the dialog has been filled.
        if (lstUser->count() == 0)
            throw vb::VbError(381, QStringLiteral("Invalid property array index"));
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbCritical, QStringLiteral("Error in Loading New task Form"));
    }
}

// Moves the window back onto the screen if it would hang over an edge. This waits for the show
// event because Form_Load placed the window before its frame, which counts in the size, was there
// to measure.
void frmNewTask::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect room = shownOn->availableGeometry();
    const QRect frame = frameGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. With room from 0 to 1919 and a frame
    // 560 wide at 1500, the limit is 1920 - 560 = 1360 and the window moves there. The outer max
    // wins when the window is larger than the room, so its left and top edges stay visible.
    const int x = std::max(room.left(), std::min(frame.x(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.y(), room.bottom() + 1 - frame.height()));
    if (x != frame.x() || y != frame.y())
        move(x, y);
}

void frmNewTask::optPriority_Click(int index)
{
    mstrPriority = QString::fromLatin1(Priorities[index]);
}

void frmNewTask::limitExtra()
{
    // At most 255 characters as stored, a line break counting two.
    if (storedExtra(*txtExtra).size() <= ExtraLength)
        return;
    QString text = txtExtra->toPlainText();
    // Cuts from the end one character at a time and measures the stored form again: 254 letters
    // and a line break make 256, so the break goes and 254 remain. Text inserted in the middle
    // therefore pushes out the tail.
    while (!text.isEmpty() && QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).size() > ExtraLength)
        text.chop(1);
    // setPlainText emits textChanged, which would call this method again from within itself.
    const QSignalBlocker quiet(txtExtra);
    txtExtra->setPlainText(text);
    // setPlainText leaves the cursor at the start, where further typing would land in front of the
    // text.
    txtExtra->moveCursor(QTextCursor::End);
}

void frmNewTask::cmdSave_Click()
{
    try {
        vb::GridList& list = taskList();
        const QString item = txtItem->text();
        const QString extra = storedExtra(*txtExtra);
        QListWidgetItem* chosen = lstUser->currentItem();
        // With nobody selected the name is empty rather than a null item being read.
        const QString who = chosen ? chosen->text() : QString();
        // The task is written first: a save that fails leaves the list as stored and this
        // window open with what was typed.
        if (windowTitle() == QLatin1String("Add New Task")) {
            // A key that another task held already is drawn anew. An earlier save whose
            // outcome was not known is taken back first where it was stored.
            QString key;
            vb::SaveOnce(*this, [&] {
                // The two zeros are the states of check columns 4 and 5, the same that the new row
                // is given below.
                key = SaveTask(item, extra, who, mstrPriority, 0, 0, GenerateTaskId(gstrCurrentUser),
                               QStringLiteral("new"));
                return true;
            });
            // Without a key there is nothing to tie a new row to, so the list is loaded afresh
            // instead of being appended to.
            if (key.isEmpty()) {
                LoadTasks();
                accept();
                return;
            }
            const int row = sidelists::AddCells(list, {who, item, mstrPriority});
            list.setRowData(row, key);
            list.setCheckState(row, 4, 0);
            list.setCheckState(row, 5, 0);
            // A task without extra details gets no detail text or height at all; one with them
            // starts collapsed.
            if (!extra.isEmpty()) {
                list.setDetailText(row, extra);
                list.setDetailHeight(row, list.FittedDetailHeight(row));
                sidelists::NinePointPlain(list);
                list.setDetailExpanded(row, false);
            }
        } else {
            const int row = list.SelectedRow();
            // The window's save, as a new task's: an earlier save whose outcome was not known
            // is met first, so that its change is no conflict with itself. Nothing written
            // (changed elsewhere and the list read again): the list shows what is stored. A
            // task gone meanwhile is raised: the window stays with what was typed.
            QString key;
            vb::SaveOnce(*this, [&] {
                // The two check states come from the row as it stands, since the dialog has no
                // controls for them and the save must not reset them.
                key = SaveTask(item, extra, who, mstrPriority, list.CheckState(row, 4), list.CheckState(row, 5),
                               txtKeyId->text(), QString());
                return true;
            });
            if (!key.isEmpty()) {
                list.setCellText(row, 2, item);
                list.setDetailText(row, extra);
                list.setCellText(row, 1, who);
                list.setRowData(row, txtKeyId->text());
                list.setCellText(row, 3, mstrPriority);
                list.setDetailHeight(row, list.FittedDetailHeight(row));
                list.setDetailExpanded(row, true);
            }
        }
        accept();
    } catch (const vb::VbError& e) {
        ReportTaskSaveError(e);
    }
}
