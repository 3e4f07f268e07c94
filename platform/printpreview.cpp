/*
 * Keeps one page document and shows it through a canvas in a scroll area, under a bar of buttons.
 * StartDoc and EndDoc bracket the composing of the document. Moving between pages, zooming and
 * resizing change m_page or m_zoom and then go through refresh(), which alone brings the bar and
 * the canvas in line with them. The canvas keeps no copy of the page: it reads the document, page
 * and zoom from its owner at each paint. Printing and saving as PDF hand the same document to the
 * current printer and to WritePdf.
 */
#include "printpreview.h"

#include "commondialog.h"
#include "msgbox.h"
#include "printer.h"
#include "vberror.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace vb {

namespace {
// Must stay in rising order: zoomIn takes the first step above the zoom, zoomOut the first below
// it from the other end, and the two ends are the limits of every zoom.
const int ZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
}

// One page, painted at the control's zoom.
class PrintPreview::Canvas : public QWidget {
public:
    explicit Canvas(PrintPreview* owner) : QWidget(nullptr), m_owner(owner)
    {
        // paintEvent fills the whole widget itself, so Qt need not clear it first; a paint that
        // left a part uncovered would show old pixels there.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::OpenHandCursor);
    }

    // Pixels for one twip, of which 1440 make an inch. At 96 dots per inch and zoom 75 it is 0.75
    // * 96 / 1440 = 0.05, so a Letter page 12240 twips wide takes 612 pixels.
    double scale() const { return m_owner->m_zoom / 100.0 * logicalDpiX() / 1440.0; }

    void resizeToPage()
    {
        const QSizeF twips = m_owner->m_document.pageSizeTwips();
        resize(qMax(1, int(twips.width() * scale())), qMax(1, int(twips.height() * scale())));
        // Turning to another page at the same zoom leaves the size unchanged, and resize() alone
        // would then repaint nothing.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale(), scale());
        m_owner->m_document.paintPage(p, m_owner->m_page);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_owner->zoomIn();
        else if (e->button() == Qt::RightButton)
            m_owner->zoomOut();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // Screen coordinates, because the canvas itself moves under the pointer as it scrolls:
        // positions within it would shift with each step and spoil the next difference.
        m_dragFrom = e->globalPosition().toPoint();
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_dragging)
            return;
        const QPoint now = e->globalPosition().toPoint();
        const QPoint delta = now - m_dragFrom;
        m_dragFrom = now;
        QScrollArea* area = m_owner->m_scroll;
        // The bars go against the pointer so that the page follows it: a move of 10 pixels to the
        // right lowers the horizontal value by 10. setValue stops at the ends of the range.
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() - delta.x());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() - delta.y());
    }

    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
    }

private:
    PrintPreview* m_owner;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

PrintPreview::PrintPreview(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_navBar = new QFrame(this);
    m_navBar->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(m_navBar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(3);
    auto addButton = [&](const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, m_navBar);
        b->setToolTip(tip);
        // A caption of signs ("|<") is read by what the button does.
        if (std::none_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            b->setAccessibleName(tip);
        // In a dialog, Enter would otherwise press one of these buttons.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        // Narrow buttons, so that the bar fits the preview's width.
        const int width = b->fontMetrics().horizontalAdvance(caption) + 14;
        b->setFixedWidth(width);
        bar->addWidget(b);
        // button() finds a button by its place in this list, so the addButton calls must run in
        // the order of the Button enum; the page box and its label stay out of the list.
        m_buttons << b;
        return b;
    };
    connect(addButton(QStringLiteral("|<"), tr("First page")), &QPushButton::clicked, this,
            [this] { setCurrentPage(1); });
    connect(addButton(QStringLiteral("<"), tr("Previous page")), &QPushButton::clicked, this,
            [this] { setCurrentPage(m_page - 1); });
    m_pageBox = new QSpinBox(m_navBar);
    m_pageBox->setRange(1, 1);
    m_pageBox->setToolTip(tr("Page shown"));
    m_pageBox->setAccessibleName(tr("Page"));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(m_navBar);
    bar->addWidget(m_pageCount);
    connect(addButton(QStringLiteral(">"), tr("Next page")), &QPushButton::clicked, this,
            [this] { setCurrentPage(m_page + 1); });
    connect(addButton(QStringLiteral(">|"), tr("Last page")), &QPushButton::clicked, this,
            [this] { setCurrentPage(m_document.PageCount()); });
    bar->addStretch(1);
    connect(addButton(tr("Print..."), tr("Print the document")), &QPushButton::clicked, this, [this] { PrintDoc(); });
    connect(addButton(tr("Setup..."), tr("Printer set-up: the paper and the printer")), &QPushButton::clicked, this,
            [this] { PrintDialog(0); });
    connect(addButton(tr("PDF..."), tr("Save the pages as a PDF file")), &QPushButton::clicked, this,
            [this] { SaveAsPdf(); });
    // Page numbers entered by the person arrive here; refresh() blocks this signal while it sets
    // the box itself.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { setCurrentPage(page); });
    layout->addWidget(m_navBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new Canvas(this);
    m_scroll->setWidget(m_canvas);
    layout->addWidget(m_scroll, 1);
    // These two calls use the widgets made above, and refresh() reaches the buttons, the page box
    // and the canvas, so they come last.
    setNavBarColor(m_navBarColor);
    refresh();
}

PrintPreview::~PrintPreview() = default;

// Paper codes other than 9 and 1 leave the printer's paper as it is, and the orientation is the
// printer's in every case. The view is not refreshed here: it catches up at EndDoc, or when the
// control is next shown.
void PrintPreview::StartDoc()
{
    QPageLayout layout = CurrentPrinter().pageLayout();
    if (m_paperSize == 9)
        layout.setPageSize(QPageSize(QPageSize::A4));
    else if (m_paperSize == 1)
        layout.setPageSize(QPageSize(QPageSize::Letter));
    m_document.setPageLayout(layout);
    m_document.StartDoc();
    m_page = 1;
}

void PrintPreview::EndDoc()
{
    m_document.EndDoc();
    m_page = 1;
    refresh();
}

void PrintPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();   // also the pages of a document left unfinished
}

void PrintPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Once setZoom has run, m_zoomChosen stays set, and a new size of the window no longer changes
    // the zoom.
    if (!m_zoomChosen)
        refresh();
}

void PrintPreview::PrintDoc()
{
    // The print dialog runs an event loop of its own, in which PrintDoc could be called again;
    // m_busy turns such a call away, and an empty document never reaches the dialog.
    if (m_busy || m_document.PageCount() == 0)
        return;
    m_busy = true;
    try {
        CurrentPrinter().print(m_document, window());
    } catch (...) {
        // Without this an error raised by the print would leave the control busy, and every later
        // PrintDoc would return at once.
        m_busy = false;
        throw;
    }
    m_busy = false;
}

// Kinds other than 0 do nothing. A document already composed keeps its paper: what is chosen here
// counts from the next StartDoc.
void PrintPreview::PrintDialog(int kind)
{
    if (kind == 0)
        CurrentPrinter().setup(window());
}

QString PrintPreview::suggestedFileName() const
{
    QString name = m_document.title();
    if (name.isEmpty())
        name = window()->windowTitle();
    // A title "Sales 1/2" becomes "Sales 1-2.pdf". One of blanks alone is not empty above, so the
    // caption is not tried, but it shrinks to nothing here and gives "Document.pdf".
    name = FileNameFor(name);
    return (name.isEmpty() ? QStringLiteral("Document") : name) + QStringLiteral(".pdf");
}

void PrintPreview::SaveAsPdf()
{
    CommonDialog dialog(window());
    dialog.DialogTitle = tr("Save as PDF");
    dialog.Filter = QStringLiteral("PDF Files (*.pdf)|*.pdf");
    dialog.DefaultExt = QStringLiteral("pdf");
    // The user's documents folder where there is one, else the home folder; the name is
    // the report's own.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.InitDir = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    dialog.FileName = suggestedFileName();
    dialog.Flags = cdlOFNOverwritePrompt | cdlOFNPathMustExist;
    // Cancel leaves the name offered in place: it is told apart by its error.
    dialog.CancelError = true;
    try {
        dialog.ShowSave();
    } catch (const VbError& e) {
        if (e.number() == cdlCancel)
            return;
        throw;
    }
    if (dialog.FileName.isEmpty())
        return;
    if (!WritePdf(m_document, dialog.FileName))
        MsgBox(QStringLiteral("The file ") + dialog.FileName + QStringLiteral(" could not be written."),
               vbOKOnly | vbExclamation, tr("Save as PDF"));
}

void PrintPreview::setCurrentPage(int page)
{
    // The buttons pass m_page - 1 and m_page + 1 unchecked and rely on this bound: 0 becomes 1,
    // and 5 of 4 pages becomes 4. With no pages the answer is 1.
    page = qBound(1, page, qMax(1, m_document.PageCount()));
    // The box is compared too, since after StartDoc m_page is 1 while the box may still show the
    // earlier document's page.
    if (page == m_page && m_pageBox->value() == page)
        return;
    m_page = page;
    refresh();
}

// Takes any percentage from 25 to 400, not just the steps: 110 stays 110, and 1000 becomes 400.
void PrintPreview::setZoom(int percent)
{
    m_zoomChosen = true;
    m_zoom = qBound(ZoomSteps[0], percent, ZoomSteps[std::size(ZoomSteps) - 1]);
    refresh();
}

// A fitted zoom may lie between steps: from 83 this goes to 100, and zoomOut goes to 75. At 400 no
// step is larger and nothing changes.
void PrintPreview::zoomIn()
{
    for (int step : ZoomSteps)
        if (step > m_zoom) {
            setZoom(step);
            return;
        }
}

void PrintPreview::zoomOut()
{
    for (auto it = std::rbegin(ZoomSteps); it != std::rend(ZoomSteps); ++it)
        if (*it < m_zoom) {
            setZoom(*it);
            return;
        }
}

QPushButton* PrintPreview::button(Button which) const
{
    return m_buttons.value(int(which));
}

QWidget* PrintPreview::pageView() const
{
    return m_canvas;
}

void PrintPreview::setNavBarColor(qint32 colour)
{
    m_navBarColor = colour;
    QColor c;
    if (quint32(colour) & 0x80000000u)
        c = QWidget::palette().color(QPalette::Button);   // a desktop colour: the button face
    else
        c = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    QPalette pal = m_navBar->palette();
    pal.setColor(QPalette::Window, c);
    m_navBar->setPalette(pal);
}

void PrintPreview::refresh()
{
    // A hidden control's viewport does not have its final width yet, so the fit waits for
    // showEvent.
    if (!m_zoomChosen && isVisible()) {
        // Until the person zooms, the page's width fills the view.
        layout()->activate();
        const double pageWidth = m_document.pageSizeTwips().width() * logicalDpiX() / 1440.0;
        // Room for a vertical scroll bar is taken off. With 600 pixels left and a page of 816 at
        // full size, 600 * 100 / 816 is cut to 73 per cent; rounding up could make the page wider
        // than the view.
        const int view = m_scroll->viewport()->width() - m_scroll->verticalScrollBar()->sizeHint().width() - 4;
        if (pageWidth > 0 && view > 0)
            m_zoom = qBound(ZoomSteps[0], int(view * 100 / pageWidth), ZoomSteps[std::size(ZoomSteps) - 1]);
    }
    const int pages = m_document.PageCount();
    // With signals on, going from page 7 to a new document of 3 pages would make setRange clamp
    // the box to 3, and setCurrentPage would then show page 3 instead of 1.
    m_pageBox->blockSignals(true);
    m_pageBox->setRange(1, qMax(1, pages));
    m_pageBox->setValue(m_page);
    m_pageBox->blockSignals(false);
    m_pageCount->setText(tr("of %1").arg(pages));
    // With no pages m_page is still 1, so all four of these are off. Setup is left enabled, as it
    // needs no pages.
    button(Button::First)->setEnabled(m_page > 1);
    button(Button::Previous)->setEnabled(m_page > 1);
    button(Button::Next)->setEnabled(m_page < pages);
    button(Button::Last)->setEnabled(m_page < pages);
    for (Button b : {Button::Print, Button::SaveAsPdf})
        button(b)->setEnabled(pages > 0);
    m_canvas->resizeToPage();
}

} // namespace vb
