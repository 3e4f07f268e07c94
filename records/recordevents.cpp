// The record page's controls connected to their handlers. Besides signals, three events
// are raised here from Qt's events: Validate (the focus leaves a box; a
// handler that cancels keeps the focus in it), DblClick and KeyPress (before the key
// reaches the box).
#include "companyrecord.h"
#include "recordwindow.h"

#include "platform/datacontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace qv;

namespace {

class RecordPageEvents : public QObject {
public:
    using Validate = std::function<void(bool& cancel)>;
    using Action = std::function<void()>;

    explicit RecordPageEvents(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("recordPageEvents")); }

    void onValidate(QWidget* w, Validate handler)
    {
        m_validate.insert(w, std::move(handler));
        w->installEventFilter(this);
    }
    void onDblClick(QWidget* w, Action handler)
    {
        m_dblClick.insert(w, std::move(handler));
        w->installEventFilter(this);
    }
    void onKeyPress(QWidget* w, Action handler)
    {
        m_keyPress.insert(w, std::move(handler));
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::FocusOut: {
            // The focus going to another control of the program validates; a window or a
            // menu taking it for a moment does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || m_validating)
                break;
            const auto it = m_validate.constFind(w);
            if (it == m_validate.constEnd())
                break;
            bool cancel = false;
            m_validating = true;
            (*it)(cancel);
            m_validating = false;
            if (cancel) {
                // The focus comes back once the change of focus under way has finished.
                QPointer<QWidget> box(w);
                QTimer::singleShot(0, box, [box] {
                    if (box)
                        box->setFocus(Qt::OtherFocusReason);
                });
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (const auto it = m_dblClick.constFind(w); it != m_dblClick.constEnd())
                (*it)();
            break;
        case QEvent::KeyPress:
            // Keys that type something, as the runtime's KeyPress has them.
            if (!static_cast<QKeyEvent*>(event)->text().isEmpty())
                if (const auto it = m_keyPress.constFind(w); it != m_keyPress.constEnd())
                    (*it)();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<QWidget*, Validate> m_validate;
    QHash<QWidget*, Action> m_dblClick;
    QHash<QWidget*, Action> m_keyPress;
    bool m_validating = false;
};

// An editable combo takes its clicks in its line box.
QWidget* eventTarget(QWidget* box)
{
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        return combo->lineEdit();
    return box;
}

} // namespace

namespace qv {

void ConnectRecordPage(frmCompanies& w)
{
    auto* events = new RecordPageEvents(&w);

    w.datPrimaryRS->setBeforeWrite(&StampCompanyWrite);
    QObject::connect(w.datPrimaryRS, &vb::DataControl::Error, &w, &datPrimaryRS_Error);

    for (int i = 0; i < w.cmdNavigate.size(); ++i)
        QObject::connect(w.cmdNavigate[i], &QPushButton::clicked, &w, [i] { cmdNavigate_Click(i); });

    for (int i = 0; i < w.txtFields.size(); ++i) {
        QWidget* box = w.txtFields[i];
        events->onValidate(box, [i](bool& cancel) { txtFields_Validate(i, cancel); });
        events->onDblClick(box, [i] { txtFields_DblClick(i); });
        events->onKeyPress(box, [i] { txtFields_KeyPress(i); });
    }
    QObject::connect(w.picGo, &QToolButton::clicked, &w, &picGo_Click);

    events->onValidate(w.cboCategory, &cboCategory_Validate);
    events->onValidate(w.cboStatus, &cboStatus_Validate);
    events->onDblClick(eventTarget(w.cboCategory), &cboCategory_DblClick);
    events->onDblClick(eventTarget(w.cboStatus), &cboStatus_DblClick);

    QObject::connect(w.chkIndiComp, &QCheckBox::stateChanged, &w, [] { chkIndiComp_Click(); });
    QObject::connect(w.chkShowContactExtras, &QCheckBox::stateChanged, &w, [] { chkShowContactExtras_Click(); });

    for (int i = 0; i < w.txtUserDefined.size(); ++i)
        events->onValidate(w.txtUserDefined[i], [i](bool& cancel) { txtUserDefined_Validate(i, cancel); });
    for (int i = 0; i < w.cmdAdjust.size(); ++i)
        QObject::connect(w.cmdAdjust[i], &QPushButton::clicked, &w, [i] { cmdAdjust_Click(i); });

    QObject::connect(w.tmrRefresh, &QTimer::timeout, &w, &tmrRefresh_Timer);
}

} // namespace qv
