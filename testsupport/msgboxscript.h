#pragma once
// Scripts the message boxes of the code under test: each box shown is recorded,
// and answered from the queue of answers (or with its default button when the
// queue is empty). Restores the failing hook of the test main when it goes.

#include "platform/msgbox.h"

#include <QList>
#include <QString>

namespace qvtest {

class MsgBoxScript {
public:
    explicit MsgBoxScript(QList<int> answers = {});
    ~MsgBoxScript();
    MsgBoxScript(const MsgBoxScript&) = delete;
    MsgBoxScript& operator=(const MsgBoxScript&) = delete;

    void answer(int a) { m_answers.append(a); }
    const QList<vb::MsgBoxCall>& shown() const { return m_shown; }
    int count() const { return m_shown.size(); }
    const vb::MsgBoxCall& last() const { return m_shown.last(); }

private:
    QList<int> m_answers;
    QList<vb::MsgBoxCall> m_shown;
};

} // namespace qvtest
