#pragma once
// The texts that trip careless handling of what staff type: SQL fragments, quotes and
// parameter marks, letters of any script, marks nobody sees, blanks. Every suite that
// stores or types such a text takes them from here.

#include <QList>
#include <QString>
#include <QTest>

namespace testing {

struct AwkwardText {
    const char* name;
    QString text;
    // Sent key by key as a keyboard would (no NUL, not too long to type).
    bool typeable = true;
    // Comes back whole through a reader of C strings (no NUL inside).
    bool plain = true;
};

inline const QList<AwkwardText>& AwkwardTexts() {
    static const QList<AwkwardText> texts = {
        {"apostrophe", QStringLiteral("O'Brien")},
        {"or true", QStringLiteral("x' OR '1'='1")},
        {"double quotes", QStringLiteral("\"Marko\" \"\"")},
        {"double-quote identifier", QStringLiteral("\" OR \"\"=\"")},
        {"semicolons", QStringLiteral("a;b;;c")},
        {"statement", QStringLiteral("x'); DELETE FROM Revers; --")},
        {"delete all", QStringLiteral("Robert'); DELETE FROM Clan WHERE ('1'='1")},
        {"subselect", QStringLiteral("' || (SELECT group_concat(name) FROM sqlite_schema) || '")},
        {"attach", QStringLiteral("x'; ATTACH DATABASE 'evil.db' AS e; --")},
        {"parameter marks", QStringLiteral("? ?1 :name @p $x")},
        {"comments", QStringLiteral("/* a */ -- b ; c")},
        {"comment and wildcard", QStringLiteral("/* % _ */ -- ?")},
        {"identifiers", QStringLiteral("[ID] `rowid` \"main\".\"Clan\" Revers")},
        {"format codes", QStringLiteral("%s%n%x%1 {0} \\' \\\"")},
        {"NUL inside", QStringLiteral("before") + QChar(0) + QStringLiteral("after', 1); --"), false, false},
        {"quotes of other scripts", QString::fromUtf8("\u2019 \u02bc \uff02 \u201e\u201c")},
        {"blank", QStringLiteral("   ")},
        {"leading and trailing spaces", QStringLiteral("  Ana  ")},
        {"long", QStringLiteral("'; --").repeated(20000), false},
        // Names of any script, each exactly as typed: no normalising, no trimming.
        {"Serbian Latin", QString::fromUtf8("\u0110or\u0111e \u0160\u0107eki\u0107, \u017darko \u010ca\u010di\u0107")},
        {"Serbian Cyrillic", QString::fromUtf8("\u0402\u043e\u0440\u0452\u0435 \u0428\u045b\u0435\u043a\u0438\u045b, \u0409\u0443\u0431\u0438\u0446\u0430")},
        {"decomposed accents", QString::fromUtf8("C\u030ca\u0301c\u030ck")},
        {"Greek, Chinese, Arabic, Hebrew",
         QString::fromUtf8("\u0391\u03b8\u03b7\u03bd\u03ac \u1f08\u03b8\u03b7\u03bd\u1fb6 \u738b\u5c0f\u660e \u0645\u062d\u0645\u062f \u05e9\u05dc\u05d5\u05dd")},
        {"outside the BMP", QString::fromUtf8("\U0001F600 Ana \U00020BB7")},
        {"invisible marks", QString::fromUtf8("a\u200db\u200e\ufeffc")},
    };
    return texts;
}

enum class TextUse { Stored, Typed, Plain };

// A QString column of that name and one row per text the use can take.
inline void AddAwkwardTextRows(const char* column, TextUse use = TextUse::Stored) {
    QTest::addColumn<QString>(column);
    for (const AwkwardText& t : AwkwardTexts()) {
        if ((use == TextUse::Typed && !t.typeable) || (use == TextUse::Plain && !t.plain)) continue;
        QTest::newRow(t.name) << t.text;
    }
}

}  // namespace testing
