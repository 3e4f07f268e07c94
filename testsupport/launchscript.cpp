/*
 * Answers launches through a hook that records each request, then takes the oldest queued answer
 * or asks vb::canLaunch; the destructor replaces the hook because it captures this object.
 */
#include "launchscript.h"

#include <gtest/gtest.h>

namespace qvtest {

LaunchScript::LaunchScript(QList<bool> answers) : m_answers(std::move(answers))
{
    vb::setLaunchHook([this](const vb::LaunchRequest& r) {
        m_requests.append(r);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return vb::canLaunch(r);
    });
}

LaunchScript::~LaunchScript()
{
    failUnscripted();
}

void LaunchScript::failUnscripted()
{
    vb::setLaunchHook([](const vb::LaunchRequest& r) {
        ADD_FAILURE() << "unexpected launch of \"" << r.target.toStdString() << "\"";
        return false;
    });
}

} // namespace qvtest
