/*
 * Records the program's text lookups and later checks each for an English translation. While
 * installed, the watch gets Qt's lookups through translate(), which stores a key and declines to
 * answer. Missing() then asks the separately loaded English translator, which is never installed
 * itself, so these checks add nothing to the record.
 */
#include "tests/TextWatch.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTest>

namespace testing {

namespace {

// Qt's own contexts are its class names; the windows the program keeps as designed.
bool Ours(const char* context) {
    // "QLabel" is passed over, while "Quoted" counts as the program's, its second letter being
    // lowercase.
    if (context[0] == 'Q' && context[1] >= 'A' && context[1] <= 'Z') return false;
    return qstrcmp(context, "TForm1") != 0 && qstrcmp(context, "TForm2") != 0 && qstrcmp(context, "TForm3") != 0;
}

// Context and text in one key; the unit separator appears in neither.
constexpr QChar kSeparator(u'\x1f');

}  // namespace

TextWatch::TextWatch() {
    if (!english_.load(QStringLiteral(PROJEKAT_ENGLISH_QM)))
        qFatal("The English translation %s cannot be read", PROJEKAT_ENGLISH_QM);
    QCoreApplication::installTranslator(this);
}

TextWatch::~TextWatch() { QCoreApplication::removeTranslator(this); }

QString TextWatch::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const {
    if (context && sourceText && Ours(context)) {
        QString key = QString::fromUtf8(context) + kSeparator + QString::fromUtf8(sourceText);
        if (disambiguation && *disambiguation) key += kSeparator + QString::fromUtf8(disambiguation);
        // Lookups may come from several threads, and this const method writes to the shared set.
        const QMutexLocker lock(&mutex_);
        seen_.insert(key);
    }
    Q_UNUSED(n);
    return QString();  // the next translator, or the Serbian source, gives the text
}

int TextWatch::Seen() const {
    const QMutexLocker lock(&mutex_);
    return int(seen_.size());
}

QStringList TextWatch::Missing() const {
    QSet<QString> seen;
    {
        // Copied under the lock, so the slower translation checks below don't hold up lookups.
        const QMutexLocker lock(&mutex_);
        seen = seen_;
    }
    QStringList missing;
    for (const QString& key : seen) {
        // translate() joins at least context and text, so parts[1] exists; a third part appears
        // only with a disambiguation.
        const QStringList parts = key.split(kSeparator);
        const QByteArray context = parts[0].toUtf8(), source = parts[1].toUtf8();
        const QByteArray disambiguation = parts.size() > 2 ? parts[2].toUtf8() : QByteArray();
        if (english_.translate(context.constData(), source.constData(), disambiguation.isEmpty() ? nullptr : disambiguation.constData())
                .isEmpty())
            missing << parts[0] + QStringLiteral(": ") + parts[1];
    }
    // A QSet has no fixed order; sorting keeps the report the same between runs.
    missing.sort();
    return missing;
}

void VerifyEnglish(const TextWatch& watch) {
    if (watch.Seen() == 0) QSKIP("no text of the program was looked up");
    const QStringList missing = watch.Missing();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 of %2 texts have no English:\n").arg(missing.size()).arg(watch.Seen()) +
                                           missing.join(QLatin1Char('\n'))));
}

}  // namespace testing
