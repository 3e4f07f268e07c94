#pragma once
// Records the launches of the code under test (URLs, documents, text files) instead
// of starting the desktop's programs, and answers each from the queue of answers;
// with the queue empty it answers as the launcher's own checks would (a well-formed
// URL, an existing file). Restores the failing hook of the test main when it goes.

#include "platform/launcher.h"

#include <QList>

namespace qvtest {

class LaunchScript {
public:
    explicit LaunchScript(QList<bool> answers = {});
    ~LaunchScript();
    LaunchScript(const LaunchScript&) = delete;
    LaunchScript& operator=(const LaunchScript&) = delete;

    void answer(bool ok) { m_answers.append(ok); }
    const QList<vb::LaunchRequest>& requests() const { return m_requests; }
    int count() const { return int(m_requests.size()); }
    const vb::LaunchRequest& last() const { return m_requests.last(); }

    // The hook of the test main: any launch fails the test and reports failure.
    static void failUnscripted();

private:
    QList<bool> m_answers;
    QList<vb::LaunchRequest> m_requests;
};

} // namespace qvtest
