/*
 * Lays out HTML documents with Qt's rich text and paints them page by page on a paged device.
 * PaintDocuments does the paging in a painter already begun; PrintDocuments and WritePdf begin and
 * end the painter around it, and WritePdf sends the result through a QSaveFile so that the target
 * name appears at the very end. Both check the painter's end as well as its beginning, because a
 * device may report trouble that late.
 */
#include "desk/Printing.h"

#include "database/engine/Error.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>

#include <utility>
#include <vector>

namespace desk {

namespace {
// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct PrintingTexts {
    Q_DECLARE_TR_FUNCTIONS(PrintingTexts)
};
}  // namespace

// Escapes first, so that the tags put in afterwards are not escaped themselves. The pair \r\n goes
// before the single \n: "a\r\nb" becomes "a<br>b", while the other order would leave a stray \r in
// the text.
QString Html(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1String("\r\n"), QLatin1String("<br>")).replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// Sets the device before the text, so that fonts are measured in its dots and not in the screen's;
// line breaks and page heights then agree with what is painted.
void PrepareDocument(QTextDocument& doc, QPaintDevice* device, const QString& html) {
    doc.documentLayout()->setPaintDevice(device);
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setHtml(html);
}

int PaintDocuments(QPainter& painter, QPagedPaintDevice& device, const QStringList& documents) {
    // The page inside its margins, in the device's dots, the same unit the document is laid out
    // in.
    const QRectF paper = device.pageLayout().paintRectPixels(device.logicalDpiX());
    int pages = 0;
    for (const QString& html : documents) {
        QTextDocument doc;
        PrepareDocument(doc, &device, html);
        doc.setTextWidth(paper.width());
        // Pages end where a line would not fit, never through one: the lines' extents in
        // the document, table cells' included.
        std::vector<std::pair<qreal, qreal>> lines;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const qreal top = doc.documentLayout()->blockBoundingRect(b).top();
            const QTextLayout* layout = b.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // A line's y counts from the top of its block, so the two are added: a block at
                // 200 with a line at 30, 20 high, gives 230 to 250.
                lines.emplace_back(top + line.y(), top + line.y() + line.height());
            }
        }
        const qreal total = doc.size().height();
        qreal start = 0;
        // Runs at least once, so an empty document still gets its page.
        do {
            qreal end = start + paper.height();
            if (end < total) {
                qreal next = end;
                // Moves the page's end up to the highest line that crosses it. With pages 1000
                // high, a line from 980 to 1010 ends the first page at 980 and opens the second.
                // The test against start leaves out a line that begins at the page's very top:
                // ending the page there would make it empty and the loop would not advance, so a
                // line taller than a page is split.
                for (const auto& [lineTop, lineBottom] : lines)
                    if (lineBottom > end && lineTop > start && lineTop < next) next = lineTop;
                end = next;
            }
            // The painter begins on a page already there, so a new one is asked for before each
            // page but the first. pages counts across the documents, which is what starts each
            // later document on its own page.
            if (pages > 0 && !device.newPage())
                throw db::Error(PrintingTexts::tr("Nova strana se ne može započeti: štampa nije uspela."));
            painter.save();
            // Brings the document's position start to the top of the page. The restore below
            // undoes it, so the shifts do not add up.
            painter.translate(0, -start);
            // Half a dot in from either end, so that the lines beside the page's are not drawn
            // at all (the engine draws every line that touches the rectangle).
            doc.drawContents(&painter, QRectF(0, start + 4, paper.width(), end - start - 8));
            painter.restore();
            ++pages;
            start = end;
        } while (start < total - 0.5);
    }
    return pages;
}

// The two failures have separate messages, since a refused job has printed nothing, while one that
// fails at the end may have. When painting throws, the painter's destructor ends it.
int PrintDocuments(QPagedPaintDevice& device, const QStringList& documents) {
    QPainter painter;
    if (!painter.begin(&device)) throw db::Error(PrintingTexts::tr("Štampač nije prihvatio posao: ništa nije odštampano."));
    const int pages = PaintDocuments(painter, device, documents);
    if (!painter.end()) throw db::Error(PrintingTexts::tr("Štampa nije završena: štampač je prijavio grešku."));
    return pages;
}

int WritePdf(const QString& path, const QPageLayout& layout, const QStringList& documents, bool overwrite,
             const std::function<void()>& beforeCommit) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!overwrite && QFileInfo(path).exists())
        throw db::Error(PrintingTexts::tr("%1 već postoji; izaberite drugo ime (na primer s današnjim datumom).").arg(shown));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // The usual causes in the user's words; the system's own otherwise.
        const QFileInfo folder(QFileInfo(path).absolutePath());
        const QString why = !folder.exists()  ? PrintingTexts::tr("fascikla %1 ne postoji").arg(QDir::toNativeSeparators(folder.filePath()))
                            : !folder.isDir() ? PrintingTexts::tr("%1 nije fascikla").arg(QDir::toNativeSeparators(folder.filePath()))
                                              : file.errorString();
        throw db::Error(PrintingTexts::tr("PDF se ne može napisati u %1: %2.").arg(shown, why));
    }
    int pages = 0;
    {
        // The inner scope closes the painter and the writer before the file is checked and
        // committed, so all their output has reached the file by then. A throw in here leaves
        // without commit, and QSaveFile discards what was written.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Projekat"));
        writer.setResolution(300);
        writer.setPageLayout(layout);
        QPainter painter;
        if (!painter.begin(&writer)) throw db::Error(PrintingTexts::tr("PDF se ne može napisati u %1.").arg(shown));
        pages = PaintDocuments(painter, writer, documents);
        if (!painter.end()) throw db::Error(PrintingTexts::tr("PDF se ne može napisati u %1.").arg(shown));
    }
    // The painter can end well although the file could not take the data, so the file's own error
    // is asked for too.
    if (file.error() != QFileDevice::NoError)
        throw db::Error(PrintingTexts::tr("PDF se ne može napisati u %1: %2.").arg(shown, file.errorString()));
    if (beforeCommit) beforeCommit();
    if (!file.commit()) throw db::Error(PrintingTexts::tr("PDF se ne može napisati u %1: %2.").arg(shown, file.errorString()));
    return pages;
}

}  // namespace desk
