#pragma once
// Scripts the common dialogs of the code under test: each dialog shown is recorded
// (kind, title, filter, folder...) and answered from the queue: a path, a colour or
// Cancel. A dialog with no answer queued, or whose answer is of the other kind (a
// colour for a file dialog), fails the test and is cancelled. Restores the failing
// hook of the test main when it goes.

#include "platform/commondialog.h"

#include <QList>
#include <QString>

namespace qvtest {

class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // A file dialog answers path; filterIndex 0 leaves the dialog's filter as it was.
    void choose(const QString& path, int filterIndex = 0);
    // A colour dialog answers rgb (red + green * 256 + blue * 65536).
    void chooseColor(long rgb);
    // The next dialog, of either kind, is cancelled.
    void cancel();

    const QList<vb::CommonDialogRequest>& requests() const { return m_requests; }
    int count() const { return int(m_requests.size()); }
    const vb::CommonDialogRequest& last() const { return m_requests.last(); }

    // The hook of the test main: any common dialog fails the test and is cancelled.
    static void failUnscripted();

private:
    enum class Type { File, Color, Cancel };
    struct Step {
        Type type;
        vb::CommonDialogAnswer answer;
    };
    vb::CommonDialogAnswer answer(const vb::CommonDialogRequest& r);

    QList<Step> m_queue;
    QList<vb::CommonDialogRequest> m_requests;
};

} // namespace qvtest
