#include "printer.h"

#include "filereplace.h"
#include "ownfiles.h"
#include "pagedocument.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <memory>

namespace vb {

namespace {

// The print dialog's OK checks the file of a print to a file first: one of the program's own
// is refused (the dialog stays for another name) before the dialog's own checks, among them
// its "overwrite it?" question. Where the dialog is not built as expected its OK is left as
// it is (the name is still checked once the dialog has closed).
void refuseOwnFileOnOk(QPrintDialog& dialog)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!buttons || !file || !QObject::disconnect(buttons, SIGNAL(accepted()), &dialog, SLOT(_q_checkFields())))
        return;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, file] {
        if (file->isEnabled() && qv::RefuseOwnFile(file->text(), dialog.windowTitle()))
            return;
        QMetaObject::invokeMethod(&dialog, "_q_checkFields");
    });
}

class DesktopPrinter : public Printer {
public:
    QPageLayout pageLayout() const override { return printer().pageLayout(); }

    bool setup(QWidget* owner) override
    {
        QPageSetupDialog dialog(&printer(), owner);
        return dialog.exec() == QDialog::Accepted;
    }

    bool print(const PageDocument& document, QWidget* owner) override
    {
        QPrinter& p = printer();
        // Every job starts at the printer, never at a file an earlier job was printed to,
        // and is named after its document (the name a print to file is offered under).
        p.setOutputFileName(QString());
        p.setDocName(FileNameFor(document.title()));
        QPrintDialog dialog(&p, owner);
        dialog.setMinMax(1, qMax(1, document.PageCount()));
        refuseOwnFileOnOk(dialog);
        for (;;) {
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // Printed to a file: never over one of the program's own files (the dialog comes
            // again for another name), and written whole or not at all, as a saved PDF is.
            if (p.outputFormat() != QPrinter::PdfFormat || p.outputFileName().isEmpty())
                return document.paintAll(p);
            if (!qv::RefuseOwnFile(p.outputFileName(), dialog.windowTitle()))
                return WritePdf(document, p.outputFileName());
        }
    }

private:
    QPrinter& printer() const
    {
        if (!m_printer) {
            m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            // The document places everything itself, from the paper's corner.
            m_printer->setFullPage(true);
        }
        return *m_printer;
    }
    mutable std::unique_ptr<QPrinter> m_printer;
};

Printer*& override()
{
    static Printer* p = nullptr;
    return p;
}

} // namespace

Printer& CurrentPrinter()
{
    if (override())
        return *override();
    static DesktopPrinter desktop;
    return desktop;
}

void setPrinter(Printer* printer)
{
    override() = printer;
}

bool PrintComposed(const std::function<void(PageDocument&)>& compose, QWidget* owner)
{
    PageDocument doc;
    doc.setPageLayout(CurrentPrinter().pageLayout());
    doc.MarginTop = doc.MarginBottom = doc.MarginLeft = doc.MarginRight = 1440;
    doc.StartDoc();
    compose(doc);
    doc.EndDoc();
    return CurrentPrinter().print(doc, owner);
}

QString FileNameFor(const QString& title)
{
    static const QRegularExpression unfit(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    return QString(title).replace(unfit, QStringLiteral("-")).simplified();
}

bool WritePdf(const PageDocument& document, const QString& path)
{
    // Made in memory and then put in the file's place whole: the PDF writer lets a failed
    // write pass, so on a full disk it would leave a cut file and report success.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    bool ok;
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Quorvia"));
        writer.setTitle(document.title());
        ok = document.paintAll(writer);
    }
    return ok && qv::replaceFileWhole(path, pdf.data()) == 0;
}

} // namespace vb
