/*
 * Runs queued drivers inside the hook that receives each modal window, and returns the window's
 * result from there. A window opened by a driver enters the same hook again and takes the next
 * step. Expectations are therefore queued in the order the windows open, outer before inner.
 */
#include "modalscript.h"

#include <QDialog>
#include <QPointer>
#include <gtest/gtest.h>

namespace qvtest {

namespace {
int refuse(QDialog& dialog, const QString& why)
{
    ADD_FAILURE() << why.toStdString() << " \"" << dialog.objectName().toStdString() << "\" (\""
                  << dialog.windowTitle().toStdString() << "\")";
    dialog.reject();
    return QDialog::Rejected;
}
} // namespace

ModalScript::ModalScript()
{
    vb::setModalHook([this](QDialog& d) { return drive(d); });
}

ModalScript::~ModalScript()
{
    failUnscripted();
    for (const Step& s : m_queue)
        ADD_FAILURE() << "modal window \"" << s.name.toStdString() << "\" was expected but not shown";
}

void ModalScript::expect(const QString& objectName, Driver driver)
{
    m_queue.append({objectName, std::move(driver)});
}

void ModalScript::failUnscripted()
{
    vb::setModalHook([](QDialog& d) { return refuse(d, QStringLiteral("unexpected modal window")); });
}

int ModalScript::drive(QDialog& dialog)
{
    m_shown << dialog.objectName();
    if (m_queue.isEmpty())
        return refuse(dialog, QStringLiteral("unexpected modal window"));
    // Taken off the queue first: the driver may open further modal windows.
    const Step step = m_queue.takeFirst();
    // A step with the wrong name is already used up and is not kept for a later window.
    if (!step.name.isEmpty() && step.name != dialog.objectName())
        return refuse(dialog, QStringLiteral("expected modal window \"%1\", got").arg(step.name));

    // The result is caught as the window closes: it may delete itself on closing.
    int result = QDialog::Rejected;
    // Becomes null if the driver's work destroys the dialog, which must not be touched after that.
    QPointer<QDialog> guard(&dialog);
    const auto conn = QObject::connect(&dialog, &QDialog::finished, [&result](int r) { result = r; });
    step.driver(dialog);
    if (!guard)
        return result;
    // The slot writes to a local variable, so it must not outlive this call on a dialog that
    // survives.
    QObject::disconnect(conn);
    if (dialog.isVisible())
        return refuse(dialog, QStringLiteral("the driver left the modal window open:"));
    // Still Rejected if the window was hidden without emitting finished.
    return result;
}

} // namespace qvtest
