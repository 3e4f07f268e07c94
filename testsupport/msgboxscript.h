#pragma once
// Scripts the message boxes of the code under test: each box shown is recorded,
// and answered from the queue of answers (or with its default button when the
// queue is empty). Restores the failing hook of the test main when it goes.

#include "platform/msgbox.h"

#include <QList>
#include <QString>
#include <functional>
#include <ostream>

namespace qvtest {

// The number of boxes shown, as a test compares it with what it expects: an assertion that
// fails prints the boxes themselves (title and prompt), so that it says which came.
class BoxCount {
public:
    explicit BoxCount(QList<vb::MsgBoxCall> shown) : m_shown(std::move(shown)) {}
    operator int() const { return int(m_shown.size()); }
    const QList<vb::MsgBoxCall>& shown() const { return m_shown; }

private:
    QList<vb::MsgBoxCall> m_shown;
};
void PrintTo(const BoxCount& count, std::ostream* os);

class MsgBoxScript {
public:
    explicit MsgBoxScript(QList<int> answers = {});
    ~MsgBoxScript();
    MsgBoxScript(const MsgBoxScript&) = delete;
    MsgBoxScript& operator=(const MsgBoxScript&) = delete;

    void answer(int a) { m_answers.append(a); }
    // Runs while each box is shown, before it is answered (what another desktop does then).
    void whileShown(std::function<void(const vb::MsgBoxCall&)> f) { m_whileShown = std::move(f); }
    const QList<vb::MsgBoxCall>& shown() const { return m_shown; }
    BoxCount count() const { return BoxCount(m_shown); }
    const vb::MsgBoxCall& last() const { return m_shown.last(); }

private:
    QList<int> m_answers;
    std::function<void(const vb::MsgBoxCall&)> m_whileShown;
    QList<vb::MsgBoxCall> m_shown;
};

} // namespace qvtest
