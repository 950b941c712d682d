/*
 * Runs poppler's command-line tools as child processes and reads the answer from their standard
 * output, so a PDF is checked by a reader other than the code that wrote it. Nothing is kept
 * between calls. A tool that does not start, needs over 60 seconds or exits non-zero ends the
 * whole test program through qFatal, not just the running test.
 */
#pragma once
// What a PDF says, as poppler's tools read it back: the pages and the text.

#include <QProcess>
#include <QString>

namespace testing {

inline QString PdfText(const QString& path, const QStringList& options = {}) {
    QProcess p;
    // The last "-" sends the text to standard output instead of a file, and the encoding matches
    // the fromUtf8 below.
    p.start(QStringLiteral("pdftotext"), options + QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) qFatal("pdftotext failed on %s", qPrintable(path));
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int PdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) qFatal("pdfinfo failed on %s", qPrintable(path));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    // No "Pages:" line gives -1, which no real page count equals.
    return -1;
}

// The page's size in points ("Page size: 164.41 x 372.1 pts").
inline QSizeF PdfPageSize(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) qFatal("pdfinfo failed on %s", qPrintable(path));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("Page size:"))) continue;
        // "164.41 x 372.1 pts" splits into four words, so the width is word 0 and the height word
        // 2.
        const QStringList w = line.mid(10).simplified().split(QLatin1Char(' '));
        if (w.size() >= 3) return QSizeF(w[0].toDouble(), w[2].toDouble());
    }
    return {};
}

}  // namespace testing
