#pragma once
// The print preview control of the report windows (`VSPrinter1`): it holds a page document
// that the window composes while it loads, shows its pages one at a time, and prints them
// or saves them as a PDF file from its navigation bar.
//
// The person zooms in by double-clicking the main mouse button on the page, zooms out by
// double-clicking the secondary one, and scrolls the page by dragging it with the main one.
// The navigation bar moves between pages (first, previous, a page number, next, last) and
// holds Print, Printer Setup and Save as PDF; it takes the scheme's colour through
// "NavBarColor". While a print job runs the control's state is 5 (busy).

#include "pagedocument.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QFrame;

namespace vb {

class PrintPreview : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint32 NavBarColor READ navBarColor WRITE setNavBarColor)

public:
    explicit PrintPreview(QWidget* parent = nullptr);
    ~PrintPreview() override;

    // The document being composed; its paper is the printer's (CurrentPrinter()) when
    // StartDoc begins it.
    PageDocument& document() { return m_document; }
    const PageDocument& document() const { return m_document; }
    void StartDoc();
    // The paper of the documents started after it, by its printer code: 9 A4, 1 Letter;
    // 0 (at first) the printer's.
    void setPaperSize(int code) { m_paperSize = code; }
    // Ends the document and shows its first page.
    void EndDoc();

    // 5 while a print job runs, otherwise 0.
    int PrintState() const { return m_busy ? 5 : 0; }
    // Prints the document through the printer's print dialog.
    void PrintDoc();
    // Kind 0: the printer set-up dialog.
    void PrintDialog(int kind);
    // Asks for a file name (file save dialog) and writes the pages there as PDF.
    void SaveAsPdf();
    // The name offered for the PDF file: the document's title (the left part of its
    // header), else the window's caption, made fit for a file name, with ".pdf".
    QString suggestedFileName() const;

    // The page shown (from 1), and the zoom in per cent of the page's real size.
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    void zoomIn();
    void zoomOut();

    // The navigation bar's buttons, for the windows that drive them.
    enum class Button { First, Previous, Next, Last, Print, PrinterSetup, SaveAsPdf };
    QPushButton* button(Button which) const;
    QWidget* pageView() const;

    qint32 navBarColor() const { return m_navBarColor; }
    void setNavBarColor(qint32 colour);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;
    void refresh();

    PageDocument m_document;
    bool m_busy = false;
    int m_paperSize = 0;
    int m_page = 1;
    int m_zoom = 75;
    bool m_zoomChosen = false;
    qint32 m_navBarColor = qint32(0x8000000F);   // the desktop's button face
    QFrame* m_navBar = nullptr;
    QList<QPushButton*> m_buttons;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QScrollArea* m_scroll = nullptr;
    Canvas* m_canvas = nullptr;
};

} // namespace vb
