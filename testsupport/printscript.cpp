/*
 * Swaps the program's printer for a test double that hands each document to vb::WritePdf and keeps
 * the path. Since the destructor installs the failing printer and not the one before it, two
 * scripts must not overlap.
 */
#include "printscript.h"

#include "platform/pagedocument.h"

#include <gtest/gtest.h>

namespace qvtest {

namespace {

class FailingPrinter : public vb::Printer {
public:
    QPageLayout pageLayout() const override
    {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    }
    bool setup(QWidget*) override
    {
        ADD_FAILURE() << "unexpected printer set-up";
        return false;
    }
    bool print(const vb::PageDocument&, QWidget*) override
    {
        ADD_FAILURE() << "unexpected print job";
        return false;
    }
};

} // namespace

PrintScript::PrintScript()
{
    vb::setPrinter(this);
}

PrintScript::~PrintScript()
{
    failUnscripted();
}

bool PrintScript::setup(QWidget*)
{
    ++m_setups;
    return m_setupAnswer;
}

bool PrintScript::print(const vb::PageDocument& document, QWidget*)
{
    // Called before the job is written, so jobs() does not list it yet.
    if (duringPrint)
        duringPrint();
    const QString path = m_dir.filePath(QStringLiteral("job%1.pdf").arg(m_jobs.size() + 1));
    const bool ok = vb::WritePdf(document, path);
    EXPECT_TRUE(ok) << "the print job could not be written";
    // Listed even when writing failed, which keeps the file numbers moving on.
    m_jobs << path;
    return ok;
}

void PrintScript::failUnscripted()
{
    // Static, because the printer is installed by address and must outlive this call.
    static FailingPrinter failing;
    vb::setPrinter(&failing);
}

} // namespace qvtest
