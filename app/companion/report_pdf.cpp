/*
 * Lays the report's HTML out on A4 pages at 300 dpi with QTextDocument and draws it into a
 * QPdfWriter that writes into an in-memory buffer. The document is paged to a body height that
 * leaves room for the footer. Each page is drawn by shifting the painter so that page's slice of
 * the one long layout lands at the top, clipped to the body, and drawFooter then adds the rule,
 * the title and the page number below it. The page count is taken before any drawing so every
 * footer can show the total.
 */
#include "app/companion/report_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include "app/companion/report_html.h"

namespace {

// A font that carries Cyrillic (fonts-dejavu-core); the PDF embeds the part of it in use.
const QString kFontFamily = QStringLiteral("DejaVu Sans");
// Device pixels per inch. Every length given to the writer and the layout is in these pixels, so
// millimetres() converts through it.
constexpr int kResolution = 300;
const QMarginsF kMarginsMm(18, 12, 12, 10);  // left, top, right, bottom
constexpr qreal kFooterMm = 9;

// For example, 9 mm becomes 9 × 300 / 25.4 ≈ 106.3 pixels.
qreal millimetres(qreal mm) {
    return mm * kResolution / 25.4;
}

void drawFooter(QPainter& painter, const QRectF& area, const QString& title, int page,
                int pageCount) {
    painter.save();
    QFont font(kFontFamily);
    font.setPointSizeF(7);
    painter.setFont(font);
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), millimetres(0.15)));
    painter.drawLine(area.topLeft(), area.topRight());
    const QRectF text = area.adjusted(0, millimetres(1.5), 0, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, title);
    painter.drawText(text, Qt::AlignRight | Qt::AlignTop, PageNumberText(page, pageCount));
    painter.restore();
}

}  // namespace

QByteArray ReportPdf(const QString& html, const QString& footerTitle) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kMarginsMm,
                                     QPageLayout::Millimeter));
    writer.setTitle(footerTitle);
    writer.setCreator(QStringLiteral("zkv-tokenctl"));

    QTextDocument document;
    // Lets the layout measure fonts on the writer's 300-dpi device rather than the screen, so line
    // breaks and page breaks match the PDF.
    document.documentLayout()->setPaintDevice(&writer);
    QFont font(kFontFamily);
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setMetaInformation(QTextDocument::CssMedia, QString::fromLatin1(kRichTextMedium));
    document.setHtml(html);
    const QRect paintArea = writer.pageLayout().paintRectPixels(kResolution);
    // The body is the printable area less the footer's 9 mm, and pageCount follows from this
    // height.
    const QSizeF body(paintArea.width(), paintArea.height() - millimetres(kFooterMm));
    document.setPageSize(body);
    const int pageCount = document.pageCount();

    QPainter painter(&writer);
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0) writer.newPage();
        // Page n shows the layout from n × body height downward. Translating by that top brings
        // the slice to the page's origin.
        const QRectF shown(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.setClipRect(QRectF(QPointF(0, 0), body));
        painter.translate(0, -shown.top());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        // The footer takes the last 6 mm of the printable area, which leaves a 3 mm gap below the
        // 9 mm that the body gives up.
        const QRectF footer(0, paintArea.height() - millimetres(kFooterMm - 3), body.width(),
                            millimetres(kFooterMm - 3));
        drawFooter(painter, footer, footerTitle, page + 1, pageCount);
    }
    painter.end();
    return bytes;
}
