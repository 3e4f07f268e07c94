/*
 * Each script puts its own hook in place for its lifetime and leaves a failing one behind, so
 * scripts do not nest: when an inner one goes, boxes fail the test even if an outer script still
 * lives.
 */
#include "msgboxscript.h"

#include <gtest/gtest.h>

namespace qvtest {

MsgBoxScript::MsgBoxScript(QList<int> answers) : m_answers(std::move(answers))
{
    vb::setMsgBoxHook([this](const vb::MsgBoxCall& c) {
        m_shown.append(c);
        // Runs before the queue is looked at, so the callback can still call answer() for this
        // very box.
        if (m_whileShown)
            m_whileShown(c);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return vb::defaultAnswer(c.buttons);
    });
}

MsgBoxScript::~MsgBoxScript()
{
    vb::setMsgBoxHook([](const vb::MsgBoxCall& c) {
        ADD_FAILURE() << "unexpected message box \"" << c.title.toStdString() << "\": "
                      << c.prompt.toStdString();
        return vb::defaultAnswer(c.buttons);
    });
}

void PrintTo(const BoxCount& count, std::ostream* os)
{
    *os << int(count) << (int(count) == 1 ? " box" : " boxes");
    for (const vb::MsgBoxCall& box : count.shown())
        *os << "\n    \"" << box.title.toStdString() << "\": "
            << QString(box.prompt).replace(QLatin1String("\r\n"), QLatin1String(" / ")).replace(QLatin1Char('\r'), QLatin1String(" / ")).toStdString();
}

} // namespace qvtest
