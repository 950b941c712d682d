#pragma once
// Pages of the desk's letters and slips, laid out by Qt's rich text and painted on any
// paged device: a PDF file, a printer, a print preview. Every failure to paint (a file
// that cannot be written, a printer that refuses) is a db::Error, so nothing is taken as
// sent or printed when it was not.

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;
class QTextDocument;

namespace desk {

// The documents (HTML, one each), each from a new page, in a painter begun on device.
// Returns the pages painted. What goes wrong on the way throws db::Error.
int PaintDocuments(QPainter& painter, QPagedPaintDevice& device, const QStringList& documents);
// The same, beginning and ending the painter itself (a printer, a preview's printer).
int PrintDocuments(QPagedPaintDevice& device, const QStringList& documents);

// The documents into one PDF file at path, on pages of layout, written whole or not at all
// (a scratch file renamed when complete). beforeCommit runs once the pages are painted and
// before the file takes its name: what it throws leaves no file. An existing file is replaced
// only with overwrite. Returns the pages.
int WritePdf(const QString& path, const QPageLayout& layout, const QStringList& documents, bool overwrite,
             const std::function<void()>& beforeCommit = {});

// A document of ours laid out for the device: no margin of its own (the page has them), a
// word longer than the line broken anywhere rather than cut off.
void PrepareDocument(QTextDocument& doc, QPaintDevice* device, const QString& html);

// Text for HTML, line breaks kept.
QString Html(const QString& text);

}  // namespace desk
