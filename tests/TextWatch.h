#pragma once
// Watches the program's texts while it lives: every text the program looks up through
// Qt's translation must have its English in the translation the program is built with.
// A text looked up under another context than the one lupdate filed it under, a text
// lupdate never saw (a table of words without their marks) or one left unfinished has
// none, and is named by Missing(). The main window, browser and editor keep their texts
// in every language (contexts TForm1..3), and Qt's own texts are Qt's: neither counts.

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace testing {

class TextWatch : public QTranslator {
public:
    // Installed first, so that it is asked before any other translator.
    TextWatch();
    ~TextWatch() override;
    TextWatch(const TextWatch&) = delete;
    TextWatch& operator=(const TextWatch&) = delete;

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override;
    bool isEmpty() const override { return false; }

    // How many of the program's texts were looked up, and those without English, as
    // "context: text", sorted.
    int Seen() const;
    QStringList Missing() const;

private:
    QTranslator english_;
    mutable QMutex mutex_;
    mutable QSet<QString> seen_;
};

// In a suite's last test: what the watch saw has its English (skipped when the run
// looked up no text, as when a single test function is chosen that shows none).
void VerifyEnglish(const TextWatch& watch);

}  // namespace testing
