#pragma once
// Stands in for the printer while it lives: documents are composed on the paper set here
// (A4 unless a test sets another), every print job is written to a PDF file in a folder of
// its own instead of reaching a printer, and the set-up dialog answers as scripted. While
// a job runs, `duringPrint` is called (to act while the control is busy). Restores the
// failing printer of the test main when it goes.

#include "platform/printer.h"

#include <QPageLayout>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace qvtest {

class PrintScript : public vb::Printer {
public:
    PrintScript();
    ~PrintScript() override;
    PrintScript(const PrintScript&) = delete;
    PrintScript& operator=(const PrintScript&) = delete;

    void setPaper(QPageSize::PageSizeId paper) { m_layout.setPageSize(QPageSize(paper)); }
    void setSetupAnswer(bool ok) { m_setupAnswer = ok; }
    std::function<void()> duringPrint;

    // The PDF files of the print jobs, in order, and how often set-up was opened.
    const QStringList& jobs() const { return m_jobs; }
    int setups() const { return m_setups; }

    QPageLayout pageLayout() const override { return m_layout; }
    bool setup(QWidget* owner) override;
    bool print(const vb::PageDocument& document, QWidget* owner) override;

    // The printer of the test main: any print or set-up fails the test.
    static void failUnscripted();

private:
    QPageLayout m_layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};
    bool m_setupAnswer = true;
    int m_setups = 0;
    QStringList m_jobs;
    QTemporaryDir m_dir;
};

} // namespace qvtest
