#pragma once
// Drives the modal windows of the code under test: each window that vb::ShowModal
// shows is handed, already shown, to the next queued driver, which works its controls
// by object name and closes it. A window that appears with no driver queued, under
// another name than the driver expects, or that its driver leaves open, fails the
// test and is closed with Rejected. Restores the failing hook of the test main when
// it goes, and fails the test if queued drivers were never used.

#include "platform/modal.h"

#include <QList>
#include <QString>
#include <QStringList>

class QDialog;

namespace qvtest {

class ModalScript {
public:
    using Driver = std::function<void(QDialog&)>;

    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // Queues the driver of the next modal window, which must be named objectName
    // (an empty name takes any window).
    void expect(const QString& objectName, Driver driver);

    // The object names of the windows shown so far, in order.
    const QStringList& shown() const { return m_shown; }
    int pending() const { return int(m_queue.size()); }

    // The hook of the test main: any modal window fails the test and is rejected.
    static void failUnscripted();

private:
    struct Step {
        QString name;
        Driver driver;
    };
    int drive(QDialog& dialog);

    QList<Step> m_queue;
    QStringList m_shown;
};

} // namespace qvtest
