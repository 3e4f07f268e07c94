#include "apptcontrols.h"

#include "diary/diarystore.h"
#include "diary/moddiary.h"
#include "platform/datafault.h"
#include "platform/accessible.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/dayview.h"
#include "platform/msgbox.h"
#include "platform/sentsave.h"
#include "platform/datepicker.h"
#include "platform/vbcontrols.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv::appt {

int WarnOption(int intDifference)
{
    for (int i = 1; i < int(std::size(WarnLeads)); ++i)
        if (WarnLeads[i] == intDifference)
            return i;
    return 0;
}

int SlotMinutes(int intSlotCode)
{
    switch (intSlotCode) {
    case 1: return 10;
    case 2: return 15;
    case 4: return 60;
    default: return 30;
    }
}

void FillTimes(QComboBox& list, int intCount, int& intSelectTime)
{
    const int step = SlotMinutes(DayView().SlotLength());
    // Added to the list at once: each item added alone tells the box and its completer anew.
    QStringList times;
    for (int t = 0; t <= 1440 - intCount * step; t += step) {
        times << TimeFromInteger(t);
        if (intSelectTime > 0 && t < intSelectTime && intSelectTime < t + step) {
            times << TimeFromInteger(intSelectTime);
            intSelectTime = 0;
        }
    }
    list.addItems(times);
}

void FillTimes(QComboBox& list, int intCount)
{
    int none = 0;
    FillTimes(list, intCount, none);
}

bool ReadTimes(vb::TimeCombo& start, vb::TimeCombo& end, int& intStart, int& intEnd)
{
    // A box whose text is no time has been refused in words (TimeToInteger's box): the user
    // is taken to it, the window open with what was typed.
    const auto read = [](vb::TimeCombo& box, int& minutes) {
        minutes = TimeToInteger(box.currentText());
        if (minutes != -1)
            return true;
        box.setFocus();
        if (box.lineEdit())
            box.lineEdit()->selectAll();
        return false;
    };
    if (!read(start, intStart) || !read(end, intEnd))
        return false;
    const int last = DayView().LastSlotStart();
    const auto refuse = [](const QString& text) {
        vb::MsgBox(text, vb::vbExclamation, QStringLiteral("Time Error"));
        return false;
    };
    if (intStart > last)
        return refuse(QStringLiteral("You cannot have an appointment start time greater than ") + TimeFromInteger(last)
                      + QStringLiteral("!"));
    if (intEnd > 1440)
        return refuse(QStringLiteral("You cannot have an appointment end time greater than 24:00!"));
    if (intStart >= intEnd)
        return refuse(QStringLiteral("The start time must occur before the end time!"));
    return true;
}

QHBoxLayout* TimesRow(QWidget* parent, vb::TimeCombo*& start, vb::TimeCombo*& end)
{
    start = named(new vb::TimeCombo(parent), "cboStart");
    end = named(new vb::TimeCombo(parent), "cboEnd");
    auto* row = new QHBoxLayout;
    row->addWidget(Caption(parent, QStringLiteral("Starting at:"), start));
    row->addWidget(start);
    row->addWidget(Caption(parent, QStringLiteral("Ending at:"), end));
    row->addWidget(end);
    return row;
}

QLineEdit* LocationBox(QWidget* parent)
{
    auto* box = named(new QLineEdit(parent), "txtLocation");
    box->setMaxLength(255);
    return box;
}

QHBoxLayout* ButtonsRow(QWidget* parent, const QString& caption, QPushButton*& create, QPushButton*& cancel)
{
    create = named(new QPushButton(caption, parent), "cmdCreate");
    cancel = named(new QPushButton(QStringLiteral("Cancel"), parent), "cmdCancel");
    create->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(create);
    row->addWidget(cancel);
    return row;
}

QPlainTextEdit* DetailsBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = named(new QPlainTextEdit(parent), name);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, maxLength] {
        const QString t = box->toPlainText();
        if (t.size() > maxLength) {
            box->setPlainText(t.left(maxLength));
            box->moveCursor(QTextCursor::End);
        }
    });
    return box;
}

QGroupBox* WarnFrame(QWidget* parent, const char* name, const QString& title, QList<QRadioButton*>& options,
                     int* minutes)
{
    static const char* const captions[] = {"None", "5 Minutes", "10 Minutes", "15 Minutes", "30 Minutes", "1 Hour"};
    auto* frame = named(new QGroupBox(title, parent), name);
    auto* layout = new QGridLayout(frame);
    for (int i = 0; i < 6; ++i) {
        auto* opt = new QRadioButton(QString::fromLatin1(captions[i]), frame);
        opt->setObjectName(QStringLiteral("optWarn(%1)").arg(i));
        layout->addWidget(opt, i % 3, i / 3);
        vb::OnClick(opt, frame, [minutes, i] { *minutes = WarnLeads[i]; });
        options.append(opt);
    }
    options[0]->setChecked(true);
    return frame;
}

QLabel* Caption(QWidget* parent, const QString& text, QWidget* buddy, const char* name)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    vb::nameByLabel(label, buddy);
    return label;
}

QListWidget* UserList(QWidget* parent, bool multiple)
{
    auto* list = named(new QListWidget(parent), "lstUser");
    list->setSelectionMode(multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    return list;
}

QString ChosenUser(const QListWidget& list)
{
    const QListWidgetItem* item = list.currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void ChooseUser(QListWidget& list, const QString& who)
{
    for (int r = 0; r < list.count(); ++r)
        if (list.item(r)->text() == who) {
            list.setCurrentRow(r);
            list.item(r)->setSelected(true);
        }
}

bool ConfirmRestOfSeries(const QString& series)
{
    return vb::MsgBox(QStringLiteral("This ") + DescribeRepeat(series)
                          + QStringLiteral(". Click Yes to change all\rthese repeating appointments from this day onwards.\r"
                                           "Any earlier appintments will not be affected.\rClick No to change just this "
                                           "appointment."),
                      vb::vbYesNo | vb::vbExclamation, QStringLiteral("Confirm Change"))
        == vb::vbYes;
}

bool AskRestOfSeries(adodb::Connection& cn, const QString& key, QString& series)
{
    {
        adodb::Recordset rs =
            cn.openRecordset(QStringLiteral("SELECT RepeatId FROM Diary WHERE KeyId = ?"), adodb::LockType::ReadOnly, {key});
        series = rs.eof() ? QString() : rs.fields(0).value().toString();
    }
    return !series.isEmpty() && ConfirmRestOfSeries(series);
}

void ReloadDiary()
{
    // The loader empties the view once it has read the rows: a back end it cannot read
    // leaves the view as it was.
    LoadAppointments(DiaryDate());
}

ItemKeeper::ItemKeeper(int index, QString& tag) : m_tag(&tag)
{
    const vb::DayView& view = DayView();
    m_before = Item{view.ItemKey(index),      view.ItemStart(index),       view.ItemEnd(index),
                    view.ItemDate(index),     view.ItemText(index),        view.ItemLocation(index),
                    view.ItemSeriesKey(index), view.ItemColumn(index),     view.ItemReminderMark(index),
                    view.ItemAllDay(index)};
}

void ItemKeeper::added(int index)
{
    m_added = index;
}

ItemKeeper::~ItemKeeper()
{
    if (m_saved)
        return;
    vb::DayView& view = DayView();
    // Found by its place: the save may have given a new item its stored key before it failed.
    if (m_added > 0 && m_added <= view.ItemCount())
        view.RemoveItem(view.ItemKey(m_added));
    if (!m_before)
        return;
    const Item& b = *m_before;
    view.RemoveItem(b.key);
    const int i = view.AddItemWithKey(b.start, b.end, b.date, b.text, b.key);
    view.setItemLocation(i, b.location);
    view.setItemSeriesKey(i, b.series);
    view.setItemColumn(i, b.column);
    view.setItemReminderMark(i, b.reminder);
    view.setItemAllDay(i, b.allDay);
    *m_tag = QString::number(i);
}

void SaveAndClose(QDialog& dialog, const QString& errorTitle, const std::function<bool()>& save)
{
    try {
        // An earlier save whose outcome was not known is taken back first where it was
        // stored, so that what the dialog holds now is stored once.
        if (!vb::SaveOnce(dialog, save))
            return;
    } catch (const vb::VbError& e) {
        if (diary::IsConflict(e)) {
            // Another desktop changed the appointment since it was read: nothing is
            // written, and the day shows the other change.
            diary::ShowEditingConflict();
            ReloadDiary();
            dialog.reject();
            return;
        }
        // Nothing was written, and the dialog stays open with what was typed: a failure of
        // the data itself takes its one road, anything else is told under the dialog's title.
        diary::ReportSaveError(e, errorTitle);
        return;
    }
    // Written: the dialog closes as saved, whether or not the day can be shown again.
    ReloadAfterSave();
    dialog.accept();
}

} // namespace qv::appt
