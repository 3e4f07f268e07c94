/*
 * Answers common dialogs through a hook that captures the script object, so the destructor has to
 * replace it before the queue and requests go. Steps are taken first in, first out. A request is
 * recorded before its step is looked for, so refused dialogs count in it too.
 */
#include "dialogscript.h"

#include <gtest/gtest.h>

namespace qvtest {

namespace {
vb::CommonDialogAnswer refuse(const vb::CommonDialogRequest& r, const char* why)
{
    ADD_FAILURE() << why << " common dialog \"" << r.title.toStdString() << "\"";
    return vb::CommonDialogAnswer{};
}
} // namespace

DialogScript::DialogScript()
{
    vb::setCommonDialogHook([this](const vb::CommonDialogRequest& r) { return answer(r); });
}

DialogScript::~DialogScript()
{
    failUnscripted();
}

void DialogScript::choose(const QString& path, int filterIndex)
{
    vb::CommonDialogAnswer a;
    a.cancelled = false;
    a.path = path;
    a.filterIndex = filterIndex;
    m_queue.append({Type::File, a});
}

void DialogScript::chooseColor(long rgb)
{
    vb::CommonDialogAnswer a;
    a.cancelled = false;
    a.color = rgb;
    m_queue.append({Type::Color, a});
}

void DialogScript::cancel()
{
    m_queue.append({Type::Cancel, vb::CommonDialogAnswer{}});
}

void DialogScript::failUnscripted()
{
    vb::setCommonDialogHook([](const vb::CommonDialogRequest& r) { return refuse(r, "unexpected"); });
}

vb::CommonDialogAnswer DialogScript::answer(const vb::CommonDialogRequest& r)
{
    m_requests.append(r);
    if (m_queue.isEmpty())
        return refuse(r, "unscripted");
    const Step step = m_queue.takeFirst();
    const bool colour = r.kind == vb::CommonDialogKind::Color;
    // A Cancel step passes both tests and so answers either kind. A mismatched step has already
    // left the queue, so the next dialog gets the one after it.
    if ((step.type == Type::Color && !colour) || (step.type == Type::File && colour))
        return refuse(r, colour ? "a path answered the colour" : "a colour answered the file");
    return step.answer;
}

} // namespace qvtest
