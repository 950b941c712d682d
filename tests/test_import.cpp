// Bringing old Jet/ACE files over: the desk's own files row by row, the other formats,
// files that are refused, damaged files, and a reader that misbehaves.
#include "import/AccessSql.h"
#include "import/Importer.h"
#include "import/JetValues.h"
#include "import/Stream.h"
#include "tests/LinkedTables.h"
#include "tests/ServerSupport.h"
#include "tests/TextWatch.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const QString kFixtures = QStringLiteral(PROJEKAT_JET_FIXTURES);

QString fixture(const QString& name) { return kFixtures + QLatin1Char('/') + name; }

#define NEED_FIXTURES()                                                                                                \
    if (!QFileInfo::exists(fixture(QStringLiteral("desk-jet4.mdb"))))                                                 \
        QSKIP(qPrintable(QStringLiteral("the Jet/ACE test files are not at %1").arg(kFixtures)))

// Query results of a finished file, each row's columns joined by "|" (NULL as "<null>").
QStringList query(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        out << QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cols << (sqlite3_column_type(st, i) == SQLITE_NULL
                             ? QStringLiteral("<null>")
                             : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
            out << cols.join(QLatin1Char('|'));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QString one(const QString& path, const QString& sql) { return query(path, sql).value(0); }

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QString copyWith(const QTemporaryDir& dir, const QString& from, const QString& name, const std::function<void(QByteArray&)>& change) {
    QFile in(from);
    in.open(QIODevice::ReadOnly);
    QByteArray bytes = in.readAll();
    change(bytes);
    const QString path = dir.filePath(name);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return path;
}

// A stand-in for the reader: a shell script.
QString script(const QTemporaryDir& dir, const QString& body) {
    const QString path = dir.filePath(QStringLiteral("reader.sh"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList entries(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); }

// Every row of the desk's four tables in a finished file, to compare two imports by.
QByteArray deskContents(const QString& path) {
    QStringList all;
    for (const char* t : {"Clan", "Naslov", "Revers", "Stavke_Reversa"})
        all << query(path, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(t)));
    return QCryptographicHash::hash(all.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256);
}

// Every cell of a table in a finished file, in the form the fixtures' README writes its
// digests in: each cell as text (NULL as \N, a blob as hex, a number as SQLite's CAST to
// text, a text with \ tab LF CR escaped), a row's cells joined by tabs, the rows sorted
// and joined by line feeds; the first 16 hex digits of its SHA-256. With "rows" the count.
QString cellsDigest(const QString& path, const QString& table, int& rows) {
    sqlite3* db = nullptr;
    rows = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("<cannot open>");
    }
    QStringList cells;
    for (const QString& column : query(path, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) {
        const QString c = QStringLiteral("\"%1\"").arg(QString(column).replace(QLatin1Char('"'), QLatin1String("\"\"")));
        cells << QStringLiteral("CASE typeof(%1) WHEN 'null' THEN NULL WHEN 'blob' THEN hex(%1) ELSE CAST(%1 AS TEXT) END").arg(c);
    }
    QByteArrayList lines;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT %1 FROM \"%2\"").arg(cells.join(QLatin1String(", ")), table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QByteArray line;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i) line += '\t';
                if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                    line += "\\N";
                    continue;
                }
                const QByteArray v(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                for (const char ch : v) {
                    switch (ch) {
                        case '\\': line += "\\\\"; break;
                        case '\t': line += "\\t"; break;
                        case '\n': line += "\\n"; break;
                        case '\r': line += "\\r"; break;
                        default: line += ch;
                    }
                }
            }
            lines << line;
        }
        rows = static_cast<int>(lines.size());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::sort(lines.begin(), lines.end());
    return QString::fromLatin1(QCryptographicHash::hash(lines.join('\n'), QCryptographicHash::Sha256).toHex().left(16));
}

// The desk file's pages are 4096 bytes; a data page has type 1 and, at 4, the page of
// its table's definition (or "LVAL" where it holds memo and OLE values).
constexpr int kPage = 4096;
QByteArray pageOwner(const QByteArray& file, int page) {
    return file.at(page * kPage) == 1 ? file.mid(page * kPage + 4, 4) : QByteArray();
}
QByteArray definitionPage(std::uint32_t page) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(page >> (8 * i));
    return b;
}

// The stream of a file with one table "T": an autonumber key, a column of a type that
// has no counterpart (17, as a newer Access's attachments and multi-value lists have)
// with an index on it, and a memo; then the rows given, each (the memo's value kind,
// its text). With enforced, the file says it enforced that each memo names a row's key;
// with repeatKey, every row has the key 1. It starts with the version frame of protocol,
// or with the file's frame when that is empty.
std::string oneTableStream(const std::vector<std::pair<imp::stream::ValueKind, std::string>>& memos, bool complete,
                           bool enforced = false, bool repeatKey = false,
                           std::optional<std::uint32_t> protocol = imp::stream::kProtocolVersion) {
    using namespace imp::stream;
    Writer w;
    if (protocol) {
        w.Begin(kProtocol);
        w.U32(*protocol);
        w.End();
    }
    w.Begin(kFile);
    w.U32(1);
    w.U32(1252);
    w.Bytes("CP1252");
    w.End();
    w.Begin(kTable);
    w.Bytes("T");
    w.U32(static_cast<std::uint32_t>(memos.size()));
    w.I64(static_cast<std::int64_t>(memos.size()));
    w.U32(3);
    struct {
        const char* name;
        std::uint8_t type, autonumber;
    } const columns[] = {{"ID", kLong, 1}, {"Prilog", 17, 0}, {"Opis", kMemo, 0}};
    for (const auto& c : columns) {
        w.Bytes(c.name);
        w.U8(c.type);
        w.U32(0);
        w.U8(c.autonumber);
        w.U8(0);
        w.U8(0);
    }
    w.End();
    struct {
        const char* name;
        IndexKind kind;
        std::uint32_t column;
    } const indexes[] = {{"PrimaryKey", kPrimaryKey, 0}, {"Prilog", kPlainIndex, 1}};
    for (const auto& ix : indexes) {
        w.Begin(kIndex);
        w.U32(0);
        w.Bytes(ix.name);
        w.U8(ix.kind);
        w.U32(1);
        w.U32(ix.column);
        w.U8(0);
        w.End();
    }
    if (enforced) {
        w.Begin(kRelation);
        w.Bytes("TT");
        w.Bytes("T");
        w.Bytes("T");
        w.U32(0);
        w.U32(1);
        w.Bytes("Opis");
        w.Bytes("ID");
        w.End();
    }
    w.Begin(kSchemaEnd);
    w.End();
    w.Begin(kRows);
    w.U32(0);
    w.End();
    std::int64_t id = 0;
    for (const auto& [kind, text] : memos) {
        w.Begin(kRow);
        w.U8(kInt);
        w.I64(repeatKey ? 1 : ++id);
        w.U8(kUnsupported);
        w.U8(kind);
        w.Bytes(text);
        w.End();
    }
    if (complete) {
        w.Begin(kRowsEnd);
        w.U32(static_cast<std::uint32_t>(memos.size()));
        w.End();
        w.Begin(kEnd);
        w.End();
    }
    return w.buffer();
}

// A stand-in reader that sends stream and then ends, or waits for ever.
QString streamingReader(const QTemporaryDir& dir, const std::string& stream, bool thenWait, const QString& name = "reader.sh") {
    const QString data = dir.filePath(QStringLiteral("stream.bin"));
    QFile f(data);
    f.open(QIODevice::WriteOnly);
    f.write(stream.data(), static_cast<qint64>(stream.size()));
    f.close();
    const QString path = script(dir, QStringLiteral("cat '%1'%2").arg(data, thenWait ? QStringLiteral("\nexec sleep 600") : QString()));
    if (name != "reader.sh") QFile::rename(path, dir.filePath(name));
    return dir.filePath(name);
}

}  // namespace

class TestImport : public QObject {
    Q_OBJECT
    testing::TextWatch texts_;
private slots:
    void initTestCase();
    void jetDates_data();
    void jetDates();
    void amounts();
    void jetText_data();
    void jetText();
    void longValues_data();
    void longValues();
    void deskFile_data();
    void deskFile();
    void jet3CodePage_data();
    void jet3CodePage();
    void otherFormats();
    void rowsOlderThanTheirColumns();
    void columnAddedToTheDefinition_data();
    void columnAddedToTheDefinition();
    void publicFiles_data();
    void publicFiles();
    void cells_data();
    void cells();
    void unknownTypeAndCutText();
    void calculatedColumns();
    void queryExpressions_data();
    void queryExpressions();
    void objectsNotTables_data();
    void objectsNotTables();
    void memoCutAtTheLimit();
    void brokenRowsLeaveNothing_data();
    void brokenRowsLeaveNothing();
    void refused_data();
    void refused();
    void existingTargetIsKept();
    void misbehavingReader_data();
    void misbehavingReader();
    void otherProtocolIsRefused_data();
    void otherProtocolIsRefused();
    void readerRefusesAnotherProtocol();
    void cancelAndFullDiskLeaveNothing_data();
    void cancelAndFullDiskLeaveNothing();
    void damagedCopies();
    void damagedDeskCopies_data();
    void damagedDeskCopies();
    void lossesAccepted();
    void tool_data();
    void tool();
    void toolOnATerminal();
    void toolInterrupted();
    void copyToAServerInterrupted();
    void textSizesComeOver_data();
    void textSizesComeOver();
    void storedTextLongerThanItsSizeComesOverWhole();
    // Last: every text the tests above looked up has its English.
    void everyTextHasItsEnglish() { testing::VerifyEnglish(texts_); }
};

// Most of the suite reads the old files kept with the tests: without them it runs
// nothing and says so (ctest: Skipped).
void TestImport::initTestCase() {
    if (!QFileInfo::exists(fixture(QStringLiteral("desk-jet4.mdb"))))
        QSKIP(qPrintable(QStringLiteral("the Jet/ACE test files are not at %1").arg(kFixtures)));
}

void TestImport::jetDates_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << 0.0 << "1899-12-30";
    QTest::newRow("before the epoch, time positive") << -1.25 << "1899-12-29 06:00:00";
    QTest::newRow("minus a quarter is the epoch's day") << -0.25 << "1899-12-30 06:00:00";
    QTest::newRow("leap day with time") << 45351.604166666664 << "2024-02-29 14:30:00";
    QTest::newRow("rounds up to the next day") << 36525.999999999 << "2000-01-01";
    QTest::newRow("negative rounds up to the next day") << -1.9999999999 << "1899-12-30";
    QTest::newRow("Gregorian reform") << -115858.0 << "1582-10-15";
    QTest::newRow("first day") << -657434.0 << "0100-01-01";
    QTest::newRow("last second") << 2958465.99998 << "9999-12-31 23:59:58";
    QTest::newRow("before the first day") << -657435.0 << "";
    QTest::newRow("after the last day") << 2958466.0 << "";
    QTest::newRow("last day rounding past it") << 2958465.9999999 << "";
    QTest::newRow("NaN") << std::nan("") << "";
    QTest::newRow("infinity") << HUGE_VAL << "";
}

void TestImport::jetDates() {
    QFETCH(double, value);
    QFETCH(QString, text);
    const auto got = imp::JetDateText(value);
    QCOMPARE(got ? QString::fromStdString(*got) : QString(), text);
}

void TestImport::amounts() {
    QCOMPARE(QString::fromStdString(imp::MoneyText(18262600)), QStringLiteral("1826.26"));
    QCOMPARE(QString::fromStdString(imp::MoneyText(-1)), QStringLiteral("-0.0001"));
    QCOMPARE(QString::fromStdString(imp::MoneyText(50000)), QStringLiteral("5"));
    QCOMPARE(QString::fromStdString(imp::MoneyText(0)), QStringLiteral("0"));
    QCOMPARE(QString::fromStdString(imp::MoneyText(INT64_MIN)), QStringLiteral("-922337203685477.5808"));
    QCOMPARE(imp::SignificantDigits("-922337203685477.5808"), 19);
    QCOMPARE(imp::SignificantDigits("0.0001"), 1);
    QCOMPARE(imp::SignificantDigits("1200"), 4);
    const char guid[] = "\x6a\x27\x39\x8e\xa8\xbc\xc4\x4a\x89\x1e\x49\x91\x1d\x84\x38\xdd";
    QCOMPARE(QString::fromStdString(imp::GuidText(std::string_view(guid, 16))), QStringLiteral("{8E39276A-BCA8-4AC4-891E-49911D8438DD}"));
}

void TestImport::jetText_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unrepresentable");
    QTest::newRow("UTF-16") << QByteArray("\x0d\x04\x30\x04\x01\x01", 6) << "\u040d\u0430\u0101" << 0;
    QTest::newRow("compressed") << QByteArray("\xff\xfe" "ab\xe8") << "ab\u00e8" << 0;
    QTest::newRow("compressed, then UTF-16, then bytes again")
        << QByteArray("\xff\xfe" "A\0\x18\x04\x3b\x04\0B", 10) << "A\u0418\u043bB" << 0;
    QTest::newRow("a character beyond 16 bits") << QByteArray("\x3d\xd8\x00\xde!\0", 6) << "\U0001F600!" << 0;
    QTest::newRow("a character beyond 16 bits, compressed") << QByteArray("\xff\xfe" "a\0\x3d\xd8\x01\xde", 8) << "a\U0001F601" << 0;
    QTest::newRow("half a pair at the end") << QByteArray("a\0\x3d\xd8", 4) << "a\ufffd" << 1;
    QTest::newRow("half a pair before a letter") << QByteArray("\x3d\xd8" "a\0", 4) << "\ufffda" << 1;
    QTest::newRow("the second half alone") << QByteArray("\x00\xde" "a\0", 4) << "\ufffda" << 1;
    QTest::newRow("an odd last byte") << QByteArray("a\0b", 3) << "a\ufffd" << 1;
    QTest::newRow("empty") << QByteArray() << "" << 0;
}

// Text as Jet 4 and ACE store it, decoded here: every character whatever its plane,
// and each that cannot be represented counted.
void TestImport::jetText() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(int, unrepresentable);
    std::string out;
    const size_t bad = imp::DecodeJetText(std::string_view(stored.constData(), static_cast<size_t>(stored.size())), out);
    QCOMPARE(QString::fromStdString(out), text);
    QCOMPARE(static_cast<int>(bad), unrepresentable);
}

namespace {

// A memo or OLE value's 12-byte head: its stored length with flags, the pointer to its first row.
QByteArray longHead(std::uint32_t length, std::uint32_t flags, std::uint32_t pointer) {
    QByteArray b(12, 0);
    const std::uint32_t word = length | flags;
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(word >> (8 * i)), b[4 + i] = static_cast<char>(pointer >> (8 * i));
    return b;
}

// A row of a chain: the pointer to the next row, then the bytes.
QByteArray chained(std::uint32_t next, const QByteArray& bytes) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(next >> (8 * i));
    return b + bytes;
}

}  // namespace

void TestImport::longValues_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QStringList>("rows");  // the rows of pages at pointers 0x100, 0x101, ... (hex); "-" cannot be read
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("whole");
    const QByteArray abc = "abcdef";
    QTest::newRow("in the row") << longHead(6, 0x80000000u, 0) + abc << QStringList() << abc << true;
    QTest::newRow("in the row, shorter than stored") << longHead(9, 0x80000000u, 0) + abc << QStringList() << abc << false;
    QTest::newRow("one row of its own") << longHead(6, 0x40000000u, 0x100) << QStringList{abc.toHex()} << abc << true;
    QTest::newRow("one row longer than stored") << longHead(4, 0x40000000u, 0x100) << QStringList{abc.toHex()} << QByteArray("abcd") << true;
    QTest::newRow("that row unreadable") << longHead(6, 0x40000000u, 0x100) << QStringList{"-"} << QByteArray() << false;
    QTest::newRow("a chain") << longHead(6, 0, 0x100) << QStringList{chained(0x101, "abc").toHex(), chained(0, "def").toHex()} << abc << true;
    QTest::newRow("a chain with a row missing") << longHead(6, 0, 0x100) << QStringList{chained(0x101, "abc").toHex(), "-"}
                                                << QByteArray("abc") << false;
    QTest::newRow("a chain whose last row is longer") << longHead(5, 0, 0x100)
                                                     << QStringList{chained(0x101, "abc").toHex(), chained(0, "def").toHex()}
                                                     << QByteArray("abcde") << true;
    QTest::newRow("a chain ending early") << longHead(9, 0, 0x100) << QStringList{chained(0x101, "abc").toHex(), chained(0, "def").toHex()}
                                          << abc << false;
    QTest::newRow("a chain that loops") << longHead(9, 0, 0x100) << QStringList{chained(0x101, "abc").toHex(), chained(0x100, "def").toHex()}
                                        << QByteArray("abcdefabc") << false;
    QTest::newRow("a head cut short") << QByteArray("\x06\0\0\x80", 4) << QStringList() << QByteArray() << false;
}

// A memo or OLE value from its pages: whole only when they add up to its stored length.
void TestImport::longValues() {
    QFETCH(QByteArray, field);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, value);
    QFETCH(bool, whole);
    std::vector<QByteArray> pages;
    for (const auto& r : rows) pages.push_back(r == "-" ? QByteArray() : QByteArray::fromHex(r.toLatin1()));
    std::string out;
    const bool got = imp::ReadLongValue(std::string_view(field.constData(), static_cast<size_t>(field.size())),
                                        [&](std::uint32_t at, std::string_view& row) {
                                            const std::uint32_t k = at - 0x100;
                                            if (at < 0x100 || k >= pages.size() || pages[k].isEmpty()) return false;
                                            row = std::string_view(pages[k].constData(), static_cast<size_t>(pages[k].size()));
                                            return true;
                                        },
                                        out);
    QCOMPARE(QByteArray::fromStdString(out), value);
    QCOMPARE(got, whole);
}

void TestImport::deskFile_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("Jet 4") << "desk-jet4.mdb";
    QTest::newRow("ACE") << "desk-ace.accdb";
}

// Every row and the rows that test a reader, keys, indexes and relationships, and the
// program's own data layer on the result.
void TestImport::deskFile() {
    NEED_FIXTURES();
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Projekat.mdb"));
    const QByteArray before = digest(fixture(file));
    imp::Report report = imp::ImportFile(fixture(file), target, {});
    QCOMPARE(digest(fixture(file)), before);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Projekat.mdb")});

    QCOMPARE(query(target, "SELECT (SELECT count(*) FROM Clan), (SELECT count(*) FROM Naslov), (SELECT count(*) FROM Revers),"
                           "(SELECT count(*) FROM Stavke_Reversa), (SELECT max(ID) FROM Revers)"),
             QStringList{"283|800|2869|7846|2999"});
    QCOMPARE(report.Rows(), 283 + 800 + 2869 + 7846);
    QCOMPARE(report.Changed(), 0);
    QCOMPARE(report.Find("Stavke_Reversa")->orphans, 1);
    QCOMPARE(report.Orphans(), 1);
    const QString text = report.Text();
    QVERIFY2(text.contains(QRegularExpression("\nRevers +2869 +2869 +2869 +0 +0\n")), qPrintable(text));
    for (const char* line : {"Revers: automatski broj ID, sledeći novi red dobija 3001",
                             "Revers: strani ključ (ID_Clana) na Clan (ID)", "Naslov: jedinstveni indeks \"Sifra\" (Sifra_Naslova)",
                             "Stavke_Reversa: bez stranog ključa (ID_Naslova) na Naslov (ID)"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), qPrintable(text));
    QCOMPARE(one(target, "SELECT ID_Reversa FROM Stavke_Reversa WHERE ID_Naslova = 99999"), QStringLiteral("1"));

    QCOMPARE(query(target, "SELECT ID, Datum, quote(Napomena) FROM Revers WHERE ID <= 5 ORDER BY ID"),
             (QStringList{"1|2009-10-14|'Napomena uz revers 1: \"knjiga oštećena\"'", "2|1899-12-29 06:00:00|NULL",
                          "3|1899-12-30|NULL", "4|2024-02-29 14:30:00|NULL", "5|<null>|NULL"}));
    QCOMPARE(query(target, "SELECT quote(Adresa) FROM Clan WHERE ID IN (3, 4) ORDER BY ID"),
             (QStringList{"'Robert''); DROP TABLE Clan;--'", "''"}));
    QCOMPARE(one(target, "SELECT Prezime || ' ' || Adresa FROM Clan WHERE ID = 5"), QStringLiteral("Marković Žička 7, Čačak"));
    QVERIFY(one(target, "SELECT count(*) FROM Clan WHERE Ime = 'Ивана' OR Prezime = 'Илић'").toInt() > 0);
    QVERIFY(one(target, "SELECT count(*) FROM Clan WHERE Prezime = 'O''Brien'").toInt() > 0);
    QCOMPARE(query(target, "SELECT length(Opis), length(CAST(Opis AS BLOB)) FROM Naslov WHERE ID = 2"), QStringList{"40032|46704"});
    QCOMPARE(query(target, "SELECT Cena, typeof(Cena) FROM Naslov WHERE ID = 1"), QStringList{"1826.26|real"});
    // Dates are whole days except loans 2 and 4.
    QCOMPARE(one(target, "SELECT count(*) FROM Revers WHERE length(Datum) > 10"), QStringLiteral("2"));

    QCOMPARE(query(target, "SELECT name, seq FROM sqlite_sequence WHERE name = 'Revers'"), QStringList{"Revers|3000"});
    QCOMPARE(query(target, "SELECT name, \"unique\" FROM pragma_index_list('Naslov') WHERE origin = 'c'"),
             QStringList{"Naslov_Sifra|1"});
    QCOMPARE(query(target, "SELECT name FROM pragma_index_info('Revers_Clana')"), QStringList{"ID_Clana"});
    QCOMPARE(query(target, "SELECT group_concat(name) FROM pragma_table_info('Stavke_Reversa') WHERE pk > 0"),
             QStringList{"ID_Reversa,ID_Naslova"});
    QCOMPARE(query(target, "SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list('Revers')"),
             QStringList{"Clan|ID_Clana|ID|RESTRICT"});
    // The item's title was never enforced: no foreign key to it.
    QCOMPARE(query(target, "SELECT \"table\", \"from\", on_delete FROM pragma_foreign_key_list('Stavke_Reversa')"),
             QStringList{"Revers|ID_Reversa|CASCADE"});

    // The program's four linked tables on it, and a new loan through its data layer.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        testing::LinkedTables desk;
        desk.OpenAll();
        QCOMPARE(desk.reversi.ExactRecordCount(), 2869);
        QCOMPARE(desk.clanovi.RecordCount(), 1);
        QCOMPARE(desk.reversi.FieldByName("Datum")->Kind(), db::FieldKind::Date);
        QCOMPARE(desk.reversi.FieldByName("Datum")->Value().toDate(), QDate(2009, 10, 14));
        // Loan 1's items, one of them naming the title that does not exist.
        QCOMPARE(desk.stavke.RecordCount(), 2);
        QStringList titles;
        for (int row = 0; row < 2; ++row) {
            desk.stavke.MoveTo(row);
            titles << QStringLiteral("%1:%2").arg(desk.stavke.FieldByName("ID_Naslova")->Text()).arg(desk.naslovi.RecordCount());
        }
        titles.sort();
        QCOMPARE(titles, (QStringList{"325:1", "99999:0"}));
        desk.reversi.Append();
        desk.reversi.FieldByName("ID_Clana")->SetValue(1);
        desk.reversi.FieldByName("Datum")->SetText("5.3.2025");
        desk.reversi.Post();
        QCOMPARE(desk.reversi.FieldByName("ID")->Value().toLongLong(), 3001);
        // A title's price reads as the number it is.
        db::TableDataset naslov;
        naslov.SetConnection(&desk.conn);
        naslov.SetTableName("Naslov");
        naslov.Open();
        QCOMPARE(naslov.FieldByName("Cena")->Kind(), db::FieldKind::Real);
        QCOMPARE(naslov.FieldByName("Cena")->Text(), QStringLiteral("1826.26"));
        naslov.Close();
        desk.CloseAll();
    }
    QDir::setCurrent(cwd);
}

void TestImport::jet3CodePage_data() {
    QTest::addColumn<QString>("charset");
    QTest::addColumn<int>("byte");  // the letter put in
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unrepresentable");
    QTest::newRow("the file's own") << "" << 0xe8 << "abèdefg" << 0;
    QTest::newRow("chosen") << "CP1250" << 0xe8 << "abčdefg" << 0;
    QTest::newRow("chosen by its other name") << "WINDOWS-1250" << 0xe8 << "abčdefg" << 0;
    QTest::newRow("a byte the code page leaves undefined") << "" << 0x81 << "ab\ufffddefg" << 1;
}

// The Jet 3 file's code page is Windows-1252; a Serbian file written in 1250 needs the
// user's choice. A copy with one letter changed shows which was used; a byte the code
// page has no letter for is counted.
void TestImport::jet3CodePage() {
    NEED_FIXTURES();
    QFETCH(QString, charset);
    QFETCH(int, byte);
    QFETCH(QString, text);
    QFETCH(int, unrepresentable);
    QTemporaryDir dir;
    const QString old = copyWith(dir, fixture("jackcess-testV1997.mdb"), "old.mdb", [&](QByteArray& b) {
        const auto at = b.indexOf("abcdefg");
        QVERIFY(at > 0);
        b[at + 2] = char(byte);
    });
    imp::Options options;
    options.charset = charset;
    const QString target = dir.filePath("new.db");
    const imp::Report report = imp::ImportFile(old, target, options);
    QCOMPARE(report.format, QStringLiteral("Jet 3"));
    QCOMPARE(report.charset, charset.isEmpty() ? QStringLiteral("CP1252") : charset);
    QCOMPARE(query(target, "SELECT A, B, C, D, E, F, G, H, I FROM Table1 ORDER BY E"),
             (QStringList{"a|b|0|0|0|0.0|1981-12-12|0|0", text + "|hijklmnop|2|222|333333333|444.555|1974-09-21|3.5|1"}));
    QCOMPARE(report.Find("Table1")->unrepresentable, unrepresentable);
}

// Compressed Unicode text in Jet 4; dates before 1900 in ACE; rows older than their
// table's last columns; Access 2010 with characters beyond 16 bits; Numeric's declared
// type; a file with a database password; an unknown code page.
void TestImport::otherFormats() {
    NEED_FIXTURES();
    QTemporaryDir dir;
    const QString unicode = dir.filePath("unicode.db");
    imp::ImportFile(fixture("jackcess-testUnicodeCompV2003.mdb"), unicode, {});
    const QStringList texts = query(unicode, "SELECT * FROM \"Table\" ORDER BY 1");
    QCOMPARE(texts.size(), 8);
    QVERIFY(texts.contains("2|ääkkösiä"));
    QVERIFY(texts.contains("3|Мир"));
    QVERIFY(texts.contains("5|漢字仮名交じり文"));

    const QString dates = dir.filePath("dates.db");
    imp::ImportFile(fixture("jackcess-oldDatesV2007.accdb"), dates, {});
    QCOMPARE(query(dates, "SELECT DateField FROM Table1 ORDER BY ID"),
             (QStringList{"1582-10-15", "1582-10-14", "1492-01-10", "1392-01-10"}));

    // Rows stored before columns were added to their table hold fewer columns than it:
    // the missing ones come over NULL.
    const QString added = dir.filePath("added.db");
    imp::ImportFile(fixture("jackcess-overflowTestV2000.mdb"), added, {});
    QCOMPARE(query(added, "SELECT data1, data3, data4, data7, data9 FROM Table1 ORDER BY rowid"),
             (QStringList{"row1col1|<null>|<null>|<null>|<null>", "row2col1|row2col3|<null>|<null>|<null>",
                          "row4col1|row4col2|<null>|<null>|<null>", "<null>|row6col2|row6col3|<null>|<null>",
                          "row7col1|<null>|<null>|row7col7|<null>", "<null>|row3col3|<null>|<null>|row3col9",
                          "<null>|row5col2|<null>|<null>|<null>"}));

    // Access 2010: the version byte 3, the next byte set.
    const QString v2010 = dir.filePath("2010.db");
    imp::ImportFile(fixture("jackcess-testV2010.accdb"), v2010, {});
    QCOMPARE(query(v2010, "SELECT A, B, C, D, E, F, G, H, I FROM Table1 ORDER BY E"),
             (QStringList{"a|b|0|0|0|0.0|1981-12-12|0|0", "abcdefg|hijklmnop|2|222|333333333|444.555|1974-09-21|3.5|1"}));

    // Characters beyond 16 bits, stored as surrogate pairs: the key is each row's character.
    const QString emoji = dir.filePath("emoji.db");
    const imp::Report emojiReport = imp::ImportFile(fixture("jackcess-testEmoticonsV2010.accdb"), emoji, {});
    QCOMPARE(one(emoji, "SELECT count(*) || '|' || sum(data = 'a' || char(key) || 'a') FROM data"), QStringLiteral("80|80"));
    QCOMPARE(emojiReport.Changed(), 0);

    // A Numeric's precision and scale as declared.
    const QString numeric = dir.filePath("numeric.db");
    imp::ImportFile(fixture("jackcess-fixedNumericTestV2000.mdb"), numeric, {});
    QCOMPARE(query(numeric, "SELECT type FROM pragma_table_info('test') WHERE name = 'col2'"), QStringList{"DECIMAL(18,0)"});

    // A database password only obscures the header: read without it, and said.
    const QString locked = copyWith(dir, fixture("desk-jet4.mdb"), "password.mdb", [](QByteArray& b) { b[0x42] = char(b[0x42] ^ 0x01); });
    const QString unlocked = dir.filePath("password.db");
    const imp::Report report = imp::ImportFile(locked, unlocked, {});
    QVERIFY(report.password);
    QVERIFY2(report.Text().contains("ima lozinku baze"), qPrintable(report.Text()));
    QCOMPARE(one(unlocked, "SELECT count(*) FROM Stavke_Reversa"), QStringLiteral("7846"));

    imp::Options options;
    options.charset = "NO-SUCH-CODE-PAGE";
    const QString none = dir.filePath("none.db");
    try {
        imp::ImportFile(fixture("jackcess-testV1997.mdb"), none, options);
        QFAIL("an unknown code page was taken");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains("NO-SUCH-CODE-PAGE"), qPrintable(e.message()));
    }
    QVERIFY(!QFileInfo::exists(none));
}

// Rows stored before a column was added hold fewer columns than their table (the count at
// each row's start says how many): made here by lowering that count from 4 to 3 in every
// row of a page of loan items, as if "Datum_Vracanja" had been added after they were
// stored. Those rows come over with it NULL and all else as stored; nothing is lost.
void TestImport::rowsOlderThanTheirColumns() {
    NEED_FIXTURES();
    QTemporaryDir dir;
    constexpr int page = 146;
    QSet<QString> older;  // "ID_Reversa|ID_Naslova" of each row changed
    const QString old = copyWith(dir, fixture("desk-jet4.mdb"), "older.mdb", [&](QByteArray& b) {
        QCOMPARE(pageOwner(b, page), definitionPage(35));
        const auto u16 = [&](int at) { return static_cast<quint16>(quint8(b[at]) | quint8(b[at + 1]) << 8); };
        const auto i32 = [&](int at) { return static_cast<qint32>(u16(at) | static_cast<quint32>(u16(at + 2)) << 16); };
        const int base = page * kPage;
        for (int i = 0; i < u16(base + 12); ++i) {
            const quint16 entry = u16(base + 14 + 2 * i);
            if (entry & 0xC000) continue;  // deleted, or pointing to a row on another page
            const int start = base + (entry & 0x1FFF);
            QCOMPARE(u16(start), quint16(4));
            b[start] = 3;  // a null mask of one byte still covers 3 columns: nothing else moves
            older << QStringLiteral("%1|%2").arg(i32(start + 2)).arg(i32(start + 6));
        }
    });
    const QString target = dir.filePath("older.db"), intact = dir.filePath("intact.db");
    const imp::Report report = imp::ImportFile(old, target, {});
    imp::ImportFile(fixture("desk-jet4.mdb"), intact, {});
    QCOMPARE(report.Losses(), 0);
    const QString items = QStringLiteral("SELECT ID_Reversa, ID_Naslova, Vraceno, Datum_Vracanja FROM Stavke_Reversa ORDER BY 1, 2");
    QStringList expected;
    int datesGone = 0;
    for (const QString& row : query(intact, items)) {
        const QStringList f = row.split(QLatin1Char('|'));
        if (!older.contains(f[0] + QLatin1Char('|') + f[1])) {
            expected << row;
            continue;
        }
        datesGone += f[3] != QLatin1String("<null>");
        expected << QStringList{f[0], f[1], f[2], QStringLiteral("<null>")}.join(QLatin1Char('|'));
    }
    QVERIFY2(older.size() > 100 && datesGone > 10, qPrintable(QStringLiteral("%1 rows, %2 dates").arg(older.size()).arg(datesGone)));
    QCOMPARE(query(target, items), expected);
    for (const char* table : {"Clan", "Naslov", "Revers"})
        QCOMPARE(query(target, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table))),
                 query(intact, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table))));
}

void TestImport::columnAddedToTheDefinition_data() {
    QTest::addColumn<int>("type");  // of the column added
    QTest::addColumn<QString>("message");  // empty: the copy comes over
    QTest::newRow("a Long") << 4 << "";
    // Rows stored while the table had no variable-length column hold no count of them;
    // the library reads one from their fixed bytes and gives none of them. Refused, and
    // said, rather than brought over without its rows.
    QTest::newRow("a Text, the table's first variable-length column")
        << 10 << "tabela \"Stavke_Reversa\": 7846 od 7846 redova koje datoteka broji ne može da se pročita";
}

// A column added to the definition of the loan items in a copy of the desk file, after
// all of its rows were stored: those rows come over with it NULL and all else as stored,
// or the file is refused naming the table; never a success without them.
void TestImport::columnAddedToTheDefinition() {
    NEED_FIXTURES();
    QFETCH(int, type);
    QFETCH(QString, message);
    QTemporaryDir dir, out;
    const QString old = copyWith(dir, fixture("desk-jet4.mdb"), "added.mdb", [&](QByteArray& b) {
        // The definition: counts at 0x29 (next column number), 0x2b (variable-length
        // columns) and 0x2d (columns); 0x33 real indexes of 12 bytes from 0x3f; then a
        // 25-byte record per column; then the names, each its length and UTF-16.
        QByteArray d = b.mid(35 * kPage, kPage);
        QCOMPARE(d.at(0), char(2));
        const auto u16 = [&](int at) { return static_cast<int>(quint8(d[at]) | quint8(d[at + 1]) << 8); };
        const auto set16 = [&](int at, int v) {
            d[at] = static_cast<char>(v);
            d[at + 1] = static_cast<char>(v >> 8);
        };
        const int columns = u16(0x2d), records = 0x3f + 12 * u16(0x33);
        QCOMPARE(columns, 4);
        int names = records + 25 * columns;
        for (int c = 0; c < columns; ++c) names += 2 + u16(names);
        QByteArray record = d.mid(records + 25 * (columns - 1), 25);  // Datum_Vracanja's: fixed, 8 bytes at 8
        record[0] = static_cast<char>(type);
        record[5] = record[9] = static_cast<char>(columns);
        const bool fixed = type == 4;
        record[15] = fixed ? char(0x03) : char(0x02);
        record[21] = fixed ? char(16) : char(0);
        record[23] = fixed ? char(4) : char(100);
        QByteArray name("\x0a\x00", 2);
        for (const char ch : QByteArray("Kazna")) name += QByteArray(1, ch) + QByteArray(1, '\0');
        d.insert(names, name);
        d.insert(records + 25 * columns, record);
        d.truncate(kPage);
        const int grown = static_cast<int>(record.size() + name.size());
        set16(8, u16(8) + grown);
        set16(0x2d, columns + 1);
        set16(0x29, columns + 1);
        set16(0x2b, fixed ? 0 : 1);
        set16(2, u16(2) - grown);
        b.replace(35 * kPage, kPage, d);
    });
    const QString target = out.filePath("new.db"), intact = dir.filePath("intact.db");
    try {
        const imp::Report report = imp::ImportFile(old, target, {});
        QVERIFY2(message.isEmpty(), "came over without its rows");
        QCOMPARE(report.Losses(), 0);
        imp::ImportFile(fixture("desk-jet4.mdb"), intact, {});
        QCOMPARE(one(target, "SELECT count(*) || '|' || count(Kazna) FROM Stavke_Reversa"), QStringLiteral("7846|0"));
        const QString items = QStringLiteral("SELECT ID_Reversa, ID_Naslova, Vraceno, Datum_Vracanja FROM Stavke_Reversa ORDER BY 1, 2");
        QCOMPARE(query(target, items), query(intact, items));
        for (const char* table : {"Clan", "Naslov", "Revers"})
            QCOMPARE(query(target, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table))),
                     query(intact, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table))));
    } catch (const db::Error& e) {
        QVERIFY2(!message.isEmpty() && e.message().startsWith("Datoteka '" + old + "'") && e.message().contains(message), qPrintable(e.message()));
        QCOMPARE(entries(out.path()), QStringList());
    }
}

// ACE's calculated columns: the values they stored come over in the form of their
// result type (a kind not read here would leave the column empty, said in the report);
// never bytes of the stored form as text.
void TestImport::calculatedColumns() {
    NEED_FIXTURES();
    QTemporaryDir dir;
    const QString target = dir.filePath("new.db");
    const QString text = imp::ImportFile(fixture("jackcess-calcFieldTestV2010.accdb"), target, {}).Text();
    QCOMPARE(query(target, "SELECT LastFirst, LastFirstLen, MonthlySalary, IsRich, AllNames, SalaryTest, BoolTest FROM Table1 ORDER BY ID"),
             (QStringList{"Wayne, Bruce|12|83333.3333|-1|Wayne, Bruce=Wayne, Bruce|1000000|-1",
                          "Simpson, Bart|13|-0.0833|0|Simpson, Bart=Simpson, Bart|-1|-1", "Doe, John|9|0|0|Doe, John=Doe, John|0|-1",
                          "User, Test|10|8.3333|0|User, Test=User, Test|100|-1"}));
    // Decimal and single results: = [Salary]/52, = [Popularity], = [Salary]*0.13/[DecimalTest].
    QCOMPARE(query(target, "SELECT WeeklySalary, DecimalTest, FloatTest FROM Table1 ORDER BY ID"),
             (QStringList{"19230.7692307692|50.325|2583.2092", "-0.0192307692307692|-36.2222|0.0035889593", "0|0.0123|0.0",
                          "1.92307692307692|102030405060.654|1.27413e-10"}));
    QVERIFY2(!text.contains("izračunata kolona"), qPrintable(text));
    QCOMPARE(query(target, "SELECT type FROM pragma_table_info('Table1') WHERE name = 'Popularity'"), QStringList{"DECIMAL(18,6)"});
}

void TestImport::queryExpressions_data() {
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("sqlite");  // empty: refused
    QTest::addColumn<QString>("why");
    QTest::newRow("names in brackets") << "[Table1].[col1]=[Table2].[col1]" << "\"Table1\".\"col1\"=\"Table2\".\"col1\"" << "";
    QTest::newRow("texts, OR, IN") << "(((T.c)=\"foo\" Or (T.c) In (\"buzz\",'it''s')))"
                                   << "(((\"T\".\"c\")='foo' OR (\"T\".\"c\") IN ('buzz','it''s')))" << "";
    QTest::newRow("an aggregate, IS NOT NULL, numbers") << "Count([T].[c]) > 10.5 And [d] Is Not Null"
                                                        << "COUNT(\"T\".\"c\") > 10.5 AND \"d\" IS NOT NULL" << "";
    QTest::newRow("quotes inside a name and a text stay inside")
        << "[we\"ird] = \"x'); DROP TABLE T;--\"" << "\"we\"\"ird\" = 'x''); DROP TABLE T;--'" << "";
    QTest::newRow("& joins texts with NULL as empty") << "[a] & \"x\"" << "" << "koristi '&'";
    QTest::newRow("a function of its own") << "Left([a], 2)" << "" << "poziva Left()";
    QTest::newRow("a date") << "[d] > #2024-01-01#" << "" << "koristi '#'";
    QTest::newRow("a text that does not end") << "[a] = \"x" << "" << "tekst pod navodnicima se ne završava";
}

// Access expressions of saved queries in SQLite's words, or refused with the reason:
// what could mean something else, or anything but names and literals, never passes.
void TestImport::queryExpressions() {
    QFETCH(QString, access);
    QFETCH(QString, sqlite);
    QFETCH(QString, why);
    std::string reason;
    const auto got = imp::TranslateExpression(access.toStdString(), reason);
    QCOMPARE(got ? QString::fromStdString(*got) : QString(), sqlite);
    QVERIFY2(QString::fromStdString(reason).startsWith(why), reason.c_str());
}

void TestImport::objectsNotTables_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");  // in the report
    QTest::newRow("queries") << "jackcess-queryTestV2003.mdb"
                             << QStringList{"Upiti prebačeni kao pogledi: SelectQuery",
                                            "upit \"UpdateQuery\" (update): nije prebačen", "upit \"UnionQuery\" (union): nije prebačen",
                                            "upit \"PassthroughQuery\" (pass-through): nije prebačen"};
    QTest::newRow("a table linked to another Access file")
        << "jackcess-linkerTestV2007.accdb"
        << QStringList{"povezana tabela \"Table2\" (tabela \"Table1\" Access datoteke \"Z:\\jackcess_test\\linkeeTest.accdb\"): nije prebačena"};
    QTest::newRow("a table linked over ODBC, its password not shown")
        << "jackcess-odbcLinkerTestV2007.accdb"
        << QStringList{"povezana tabela \"Ordrar\" (\"dbo.Ordrar\" preko ODBC-a, DSN=Magnapinna;Description=Safexit;UID=safexit;PWD=***;",
                       "skriveni upiti obrazaca i izveštaja (56): nisu prebačeni"};
}

// Objects that are not tables are named in the report, each with what it is, a
// linked table with where its rows are; a select query whose SQL translates comes
// over as a view.
void TestImport::objectsNotTables() {
    NEED_FIXTURES();
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString target = dir.filePath("new.db");
    const imp::Report report = imp::ImportFile(fixture(file), target, {});
    const QString text = report.Text();
    for (const QString& line : lines) QVERIFY2(text.contains(line), qPrintable(text));
    // Each view reads, joins and conditions as the query had them.
    for (const QString& view : report.views)
        QCOMPARE(query(target, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(view)), QStringList{"0"});
    if (report.views.contains("SelectQuery"))
        QCOMPARE(one(target, "SELECT sql FROM sqlite_master WHERE name = 'SelectQuery'"),
                 QStringLiteral("CREATE VIEW \"SelectQuery\" AS SELECT DISTINCT \"Table1\".*, \"Table2\".\"col1\", \"Table2\".\"col2\", "
                                "\"Table3\".\"col3\" FROM \"Table1\" LEFT JOIN \"Table3\" ON (\"Table1\".\"col1\" = \"Table3\".\"col1\") "
                                "INNER JOIN \"Table2\" ON (\"Table3\".\"col1\" = \"Table2\".\"col1\") AND (\"Table3\".\"col1\" = "
                                "\"Table2\".\"col2\") WHERE (((\"Table2\".\"col2\")='foo' OR (\"Table2\".\"col2\") IN ('buzz','bazz'))) "
                                "ORDER BY \"Table2\".\"col1\""));
}

void TestImport::publicFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("rows");  // table:rows written, in the file's order
    QTest::newRow("Jet 3") << "jackcess-testV1997.mdb" << QStringList{"Table1:2", "Table2:0", "Table3:0", "Table4:0"};
    QTest::newRow("compressed text") << "jackcess-testUnicodeCompV2003.mdb" << QStringList{"Table:8"};
    QTest::newRow("old dates") << "jackcess-oldDatesV2007.accdb" << QStringList{"Table1:4"};
    QTest::newRow("rows older than columns, overflow rows") << "jackcess-overflowTestV2000.mdb" << QStringList{"Table1:7"};
    QTest::newRow("a deleted column") << "jackcess-delColTestV2000.mdb" << QStringList{"Table1:2"};
    QTest::newRow("Numeric") << "jackcess-fixedNumericTestV2000.mdb" << QStringList{"test:1"};
    QTest::newRow("Access 2010") << "jackcess-testV2010.accdb" << QStringList{"Table1:2", "Table2:0", "Table3:0", "Table4:0"};
    QTest::newRow("emoji") << "jackcess-testEmoticonsV2010.accdb" << QStringList{"data:80"};
    // Its table's definition counts 3 rows; all 4 that independent readers find come over.
    QTest::newRow("calculated columns") << "jackcess-calcFieldTestV2010.accdb" << QStringList{"Table1:4"};
    QTest::newRow("queries") << "jackcess-queryTestV2003.mdb" << QStringList{"Table1:0", "Table2:0", "Table3:0"};
    QTest::newRow("linked to a file") << "jackcess-linkerTestV2007.accdb" << QStringList{"Table1:1"};
    QTest::newRow("linked to") << "jackcess-linkeeTest.accdb" << QStringList{"Table1:1", "Table2:1"};
    QTest::newRow("linked over ODBC") << "jackcess-odbcLinkerTestV2007.accdb" << QStringList{"Lokal:1"};
}

// The public test files: each comes over whole, without a loss, every row its table
// holds in the new file.
void TestImport::publicFiles() {
    NEED_FIXTURES();
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    const QString target = dir.filePath("new.db");
    const imp::Report report = imp::ImportFile(fixture(file), target, {});
    QCOMPARE(report.Losses(), 0);
    QStringList got;
    for (const auto& t : report.tables)
        got << QStringLiteral("%1:%2").arg(t.name, one(target, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t.name)));
    QCOMPARE(got, rows);
}

// The fixtures' README writes down, per file and table, the rows and a digest of every
// cell as mdb-export read them, or as we do where it reads them wrong (each such place is
// named there, with why ours is right): every fixture comes over with exactly those
// tables and cells.
void TestImport::cells_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("tables");  // "table rows digest", in the new file's order
    QFile readme(fixture(QStringLiteral("README.md")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QMap<QString, QStringList> files;
    bool inSection = false;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("## "))) inSection = line == QLatin1String("## Every cell");
        const QStringList f = line.split(QLatin1Char('|'));
        // | file | table | rows | digest | mdb-export |
        if (!inSection || f.size() != 7 || !f[1].trimmed().contains(QLatin1Char('.')) || f[4].trimmed().size() != 16) continue;
        files[f[1].trimmed()] << QStringLiteral("%1 %2 %3").arg(f[2].trimmed(), f[3].trimmed(), f[4].trimmed());
    }
    QStringList fixtures = QDir(kFixtures).entryList({QStringLiteral("*.mdb"), QStringLiteral("*.accdb")}, QDir::Files);
    QCOMPARE(QStringList(files.keys()), fixtures);  // every file here has its cells written down
    for (auto it = files.cbegin(); it != files.cend(); ++it) QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestImport::cells() {
    NEED_FIXTURES();
    QFETCH(QString, file);
    QFETCH(QStringList, tables);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("new.db"));
    imp::ImportFile(fixture(file), target, {});
    QStringList got;
    for (const QString& table : query(target, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")) {
        int rows = 0;
        const QString d = cellsDigest(target, table, rows);
        got << QStringLiteral("%1 %2 %3").arg(table).arg(rows).arg(d);
    }
    QCOMPARE(got, tables);
}

// A column of a type with no counterpart comes over empty and named in the report, an
// index on it left out and said so; a value the reader could not read whole is counted.
void TestImport::unknownTypeAndCutText() {
    NEED_FIXTURES();
    QTemporaryDir dir, out;
    imp::Options options;
    options.readerPath = streamingReader(dir, oneTableStream({{imp::stream::kCutText, "počet"}, {imp::stream::kText, ""}}, true), false);
    const QString target = out.filePath("new.db");
    imp::Report report = imp::ImportFile(fixture("desk-jet4.mdb"), target, options);
    QCOMPARE(query(target, "SELECT ID, typeof(Prilog), quote(Opis) FROM T ORDER BY ID"), (QStringList{"1|null|'počet'", "2|null|''"}));
    QCOMPARE(query(target, "SELECT type FROM pragma_table_info('T') WHERE name = 'Prilog'"), QStringList{"BLOB"});
    QCOMPARE(query(target, "SELECT count(*) FROM pragma_index_list('T') WHERE origin = 'c'"), QStringList{"0"});
    QCOMPARE(report.Find("T")->unsupported, 2);
    QCOMPARE(report.Find("T")->cutText, 1);
    const QString text = report.Text();
    for (const QString& line : {QStringLiteral("T: vrednosti tipa koji ne može da se prebaci, ostavljene prazne: 2"),
                                QStringLiteral("T: tekstovi duži nego što je moglo da se pročita, zadržani skraćeni: 1"),
                                QStringLiteral("kolona \"Prilog\" tabele \"T\" (tip 17)"), QStringLiteral("indeks \"Prilog\" tabele \"T\"")})
        QVERIFY2(text.contains(line), qPrintable(text));
}

// The memos over a limit come over cut at it and counted, each exactly those; the
// rest come over whole. The desk file's 46,704-byte memo and a limit below it.
void TestImport::memoCutAtTheLimit() {
    NEED_FIXTURES();
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.db"), cut = dir.filePath("cut.db");
    imp::ImportFile(fixture("desk-jet4.mdb"), whole, {});
    imp::Options options;
    options.maxText = 1000;
    imp::Report report = imp::ImportFile(fixture("desk-jet4.mdb"), cut, options);
    const QString longer = one(whole, "SELECT count(*) FROM Naslov WHERE length(CAST(Opis AS BLOB)) > 1000");
    QVERIFY(longer.toInt() > 0);
    QCOMPARE(QString::number(report.Find("Naslov")->cutText), longer);
    QCOMPARE(report.Changed(), longer.toLongLong());
    const QStringList full = query(whole, "SELECT Opis FROM Naslov ORDER BY ID"), kept = query(cut, "SELECT Opis FROM Naslov ORDER BY ID");
    QCOMPARE(kept.size(), 800);
    QCOMPARE(full.size(), 800);
    int differing = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i] == full[i]) continue;
        ++differing;
        // Cut at a whole letter (at most four bytes) before the limit.
        QVERIFY2(full[i].startsWith(kept[i]) && kept[i].toUtf8().size() <= 1000 && kept[i].toUtf8().size() > 996,
                 qPrintable(QStringLiteral("row %1: %2 bytes").arg(i + 1).arg(kept[i].toUtf8().size())));
    }
    QCOMPARE(QString::number(differing), longer);
}

void TestImport::brokenRowsLeaveNothing_data() {
    QTest::addColumn<bool>("enforced");
    QTest::addColumn<bool>("repeatKey");
    QTest::addColumn<int>("rows");  // a few, and enough to be written many to a statement
    QTest::addColumn<QString>("message");
    QTest::newRow("an enforced relationship broken") << true << false << 2 << "Redovi tabele \"T\" upućuju na redove tabele \"T\" koji ne postoje";
    QTest::newRow("a key repeated") << false << true << 2 << "Redovi tabele \"T\" ponavljaju ključ";
    QTest::newRow("a key repeated, many rows") << false << true << 300 << "Redovi tabele \"T\" ponavljaju ključ";
}

// Rows that break what the old file says it enforced (a relationship, found by the
// check after the last row; a key, found as they come): a message that says the file
// is damaged, and no file.
void TestImport::brokenRowsLeaveNothing() {
    NEED_FIXTURES();
    QFETCH(bool, enforced);
    QFETCH(bool, repeatKey);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QTemporaryDir dir, out;
    std::vector<std::pair<imp::stream::ValueKind, std::string>> memos{{imp::stream::kText, "1"}, {imp::stream::kText, "7"}};
    memos.resize(static_cast<size_t>(rows), {imp::stream::kText, "1"});
    imp::Options options;
    options.readerPath = streamingReader(dir, oneTableStream(memos, true, enforced, repeatKey), false);
    try {
        imp::ImportFile(fixture("desk-jet4.mdb"), out.filePath("new.db"), options);
        QFAIL("the import succeeded");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().startsWith("Datoteka '" + fixture("desk-jet4.mdb") + "'") && e.message().contains(message) &&
                     e.message().contains("verovatno oštećena"),
                 qPrintable(e.message()));
    }
    QCOMPARE(entries(out.path()), QStringList());
}

void TestImport::refused_data() {
    QTest::addColumn<int>("offset");  // of a byte changed in a copy of the Jet 4 file; -1: none there, -2: a FIFO there
    QTest::addColumn<int>("flip");  // the bits of that byte changed
    QTest::addColumn<QString>("message");
    QTest::newRow("encrypted") << 0x3e << 1 << "je šifrovana";
    QTest::newRow("not a Jet file") << 5 << 1 << "nije Jet ili ACE";
    QTest::newRow("a version that does not go with the signature") << 0x14 << 3 << "je oštećeno: bajt verzije (2)";
    QTest::newRow("missing") << -1 << 0 << "nije pronađena";
    QTest::newRow("a FIFO") << -2 << 0 << "nije obična datoteka";
}

// Encrypted, damaged in the header, not Access or not a file: refused with what to do
// about it, before anything reads them (a FIFO without waiting for it).
void TestImport::refused() {
    NEED_FIXTURES();
    QFETCH(int, offset);
    QFETCH(int, flip);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString old = offset < 0 ? dir.filePath("old.mdb") : copyWith(dir, fixture("desk-jet4.mdb"), "old.mdb", [&](QByteArray& b) {
        b[offset] = char(b[offset] ^ flip);
    });
    // Nothing ever writes into it: an open that waited for that would wait for ever.
    if (offset == -2) QCOMPARE(::mkfifo(QFile::encodeName(old).constData(), 0600), 0);
    const QByteArray before = offset >= 0 ? digest(old) : QByteArray();
    try {
        imp::ImportFile(old, dir.filePath("new.db"), {});
        QFAIL("the file was taken");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    if (offset >= 0) QCOMPARE(digest(old), before);
    QCOMPARE(entries(dir.path()), offset == -1 ? QStringList() : QStringList{"old.mdb"});
}

void TestImport::existingTargetIsKept() {
    NEED_FIXTURES();
    QTemporaryDir dir;
    const QString target = dir.filePath("Projekat.mdb");
    QFile f(target);
    f.open(QIODevice::WriteOnly);
    f.write("mine");
    f.close();
    try {
        imp::ImportFile(fixture("desk-jet4.mdb"), target, {});
        QFAIL("the target was overwritten");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains("već postoji"), qPrintable(e.message()));
    }
    QCOMPARE(digest(target), QCryptographicHash::hash("mine", QCryptographicHash::Sha256));
    QCOMPARE(entries(dir.path()), QStringList{"Projekat.mdb"});
}

void TestImport::misbehavingReader_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    // Only the hang waits out the silence limit; the others are given one no stalled machine reaches,
    // so a reader slow to start cannot read as silent.
    QTest::addColumn<int>("idleLimitMs");
    QTest::newRow("crash") << "kill -SEGV $$" << "se neočekivano zaustavio (Segmentation fault)" << 600'000;
    QTest::newRow("hang") << "exec sleep 600" << "nije odgovorio" << 300;
    QTest::newRow("garbage") << "printf 'Zgarbage and more'" << "bez smisla" << 600'000;
    QTest::newRow("early end") << "printf 'P\\004\\0\\0\\0\\001\\0\\0\\0F\\022\\0\\0\\0\\001\\0\\0\\0\\344\\004\\0\\0\\006\\0\\0\\0CP1252S\\0\\0\\0\\0'; exit 0"
                               << "je stao pre kraja" << 600'000;
    QTest::newRow("huge frame") << "printf 'F\\377\\377\\377\\377'; exec sleep 600" << "bez smisla" << 600'000;
    QTest::newRow("its own message") << "printf 'P\\004\\0\\0\\0\\001\\0\\0\\0X\\010\\0\\0\\0\\004\\0\\0\\0oops'; exit 2" << "nije prebačena: oops."
                                     << 600'000;
}

// Whatever the reader does, the importer ends with a message and writes nothing.
void TestImport::misbehavingReader() {
    NEED_FIXTURES();
    QFETCH(QString, body);
    QFETCH(QString, message);
    QFETCH(int, idleLimitMs);
    QTemporaryDir dir, out;
    imp::Options options;
    options.readerPath = script(dir, body);
    options.idleLimitMs = idleLimitMs;
    try {
        imp::ImportFile(fixture("desk-jet4.mdb"), out.filePath("new.db"), options);
        QFAIL("the import succeeded");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(entries(out.path()), QStringList());
}

void TestImport::otherProtocolIsRefused_data() {
    using namespace imp::stream;
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("message");
    const std::vector<std::pair<ValueKind, std::string>> rows{{kText, "a"}};
    auto bytes = [](const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); };
    const QString other = QStringLiteral("čitač starih datoteka piše verziju %1 svog toka, a ovaj program čita verziju %2; ponovo instalirajte program.");
    QTest::newRow("a newer version") << bytes(oneTableStream(rows, true, false, false, kProtocolVersion + 1))
                                     << other.arg(kProtocolVersion + 1).arg(kProtocolVersion);
    QTest::newRow("an older version") << bytes(oneTableStream(rows, true, false, false, kProtocolVersion - 1))
                                      << other.arg(kProtocolVersion - 1).arg(kProtocolVersion);
    const QString unnamed = QStringLiteral("čitač starih datoteka ne počinje navođenjem verzije svog toka; ponovo instalirajte program.");
    QTest::newRow("the file's frame first") << bytes(oneTableStream(rows, true, false, false, std::nullopt)) << unnamed;
    Writer failure;
    failure.Begin(kFailure);
    failure.Bytes("oops");
    failure.End();
    QTest::newRow("the reader's failure first") << bytes(failure.buffer()) << unnamed;
    Writer longer;
    longer.Begin(kProtocol);
    longer.U32(kProtocolVersion);
    longer.U32(0);
    longer.End();
    QTest::newRow("a version frame with more in it") << bytes(longer.buffer() + oneTableStream(rows, true, false, false, std::nullopt))
                                                     << "bez smisla";
}

// A reader that does not speak this program's stream is refused before anything of the
// file is taken, whatever would follow.
void TestImport::otherProtocolIsRefused() {
    NEED_FIXTURES();
    QFETCH(QByteArray, stream);
    QFETCH(QString, message);
    QTemporaryDir dir, out;
    imp::Options options;
    options.readerPath = streamingReader(dir, stream.toStdString(), false);
    const QString source = QFileInfo(fixture("desk-jet4.mdb")).absoluteFilePath();
    try {
        imp::ImportFile(source, out.filePath("new.db"), options);
        QFAIL("the import succeeded");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Datoteka '%1' nije prebačena: ").arg(source)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(entries(out.path()), QStringList());
}

// The reader checks the version the importer names too: asked for another, it says so
// and reads nothing.
void TestImport::readerRefusesAnotherProtocol() {
    NEED_FIXTURES();
    const std::uint32_t other = imp::stream::kProtocolVersion + 1;
    QTemporaryDir dir, out;
    imp::Options options;
    options.readerPath = script(dir, QStringLiteral("shift\nexec '%1' --protocol=%2 \"$@\"").arg(imp::ReaderPath()).arg(other));
    try {
        imp::ImportFile(fixture("desk-jet4.mdb"), out.filePath("new.db"), options);
        QFAIL("the import succeeded");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("nije prebačena: program za prebacivanje čita verziju %1 toka, a ovaj "
                                                     "čitač piše verziju %2.")
                                          .arg(other)
                                          .arg(imp::stream::kProtocolVersion)),
                 qPrintable(e.message()));
    }
    QCOMPARE(entries(out.path()), QStringList());
}

void TestImport::cancelAndFullDiskLeaveNothing_data() {
    QTest::addColumn<int>("cancelAfter");  // rows; -1: never
    QTest::addColumn<int>("maxPages");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancel before") << 0 << 0 << "cancelled";
    QTest::newRow("cancel in the middle") << 4096 << 0 << "cancelled";
    QTest::newRow("disk full") << -1 << 40 << "disk";
}

void TestImport::cancelAndFullDiskLeaveNothing() {
    NEED_FIXTURES();
    QFETCH(int, cancelAfter);
    QFETCH(int, maxPages);
    QFETCH(QString, message);
    QTemporaryDir dir;
    std::atomic<bool> cancel{cancelAfter == 0};
    imp::Options options;
    options.cancel = &cancel;
    options.maxPageCount = maxPages;
    options.progress = [&](std::int64_t done, std::int64_t, const QString&) {
        if (cancelAfter > 0 && done >= cancelAfter) cancel = true;
    };
    try {
        imp::ImportFile(fixture("desk-jet4.mdb"), dir.filePath("new.db"), options);
        QFAIL("the import succeeded");
    } catch (const imp::CancelledError& e) {
        QVERIFY2(message == "cancelled", qPrintable(e.message()));
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(message, Qt::CaseInsensitive) && e.message().contains(fixture("desk-jet4.mdb")),
                 qPrintable(e.message()));
    }
    QCOMPARE(entries(dir.path()), QStringList());
}

// Cut and byte-changed copies of the Jet 4 file, made from a fixed seed: each import
// ends, succeeding with every row and memo or failing with a message, within its
// limits; a failure leaves nothing; the copy is never changed; this process goes on.
void TestImport::damagedCopies() {
    NEED_FIXTURES();
    QFile in(fixture("desk-jet4.mdb"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    constexpr int kCopies = 240;
    QTemporaryDir dir;
    std::vector<QString> problems(kCopies);
    std::atomic<int> next{0}, succeeded{0};
    auto work = [&] {
        for (int i; (i = next++) < kCopies;) {
            std::mt19937 random(1000 + static_cast<unsigned>(i));
            QByteArray bytes = original;
            if (i % 4 == 0) {
                bytes.truncate(static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size())));
            } else {
                // Mostly in the first pages, where the catalog and the table definitions are.
                const int changes = 1 + static_cast<int>(random() % 24);
                const unsigned span = random() % 2 ? 64 * 1024 : static_cast<unsigned>(bytes.size());
                for (int k = 0; k < changes; ++k) bytes[random() % span] = static_cast<char>(random());
            }
            const QString sub = dir.filePath(QString::number(i));
            QDir().mkdir(sub);
            const QString old = sub + "/old.mdb";
            QFile f(old);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            f.close();
            imp::Options options;
            options.idleLimitMs = 20'000;
            options.timeLimitMs = 60'000;
            const QString target = sub + "/new.db";
            QString problem;
            try {
                imp::ImportFile(old, target, options);
                ++succeeded;
                if (one(target, "PRAGMA integrity_check") != "ok") problem = "the result is not sound";
                // A byte changed inside a value goes unseen (the format keeps no checksums), but
                // nothing the file holds is missing.
                else if (one(target, "SELECT (SELECT count(*) FROM Clan) || ',' || (SELECT count(*) FROM Naslov) || ',' || "
                                     "(SELECT count(*) FROM Revers) || ',' || (SELECT count(*) FROM Stavke_Reversa) || ',' || "
                                     "(SELECT length(Opis) FROM Naslov WHERE ID = 2)") != "283,800,2869,7846,40032")
                    problem = "rows or memo text missing from a success";
                else if (entries(sub).size() != 2) problem = "files left beside the result";
            } catch (const db::Error& e) {
                // The engine's or the library's words alone do not tell staff what happened:
                // the message names the file or says it is damaged.
                if (!e.message().startsWith("Datoteka '" + old + "'") && !e.message().contains("verovatno oštećena"))
                    problem = "a failure that says neither the file nor its damage: " + e.message();
                else if (entries(sub) != QStringList{"old.mdb"}) problem = "files left: " + entries(sub).join(' ');
            }
            QFile back(old);
            back.open(QIODevice::ReadOnly);
            if (back.readAll() != bytes) problem += " the old file changed";
            problems[static_cast<size_t>(i)] = problem;
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(2u, std::min(8u, std::thread::hardware_concurrency())); ++t) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    for (int i = 0; i < kCopies; ++i) QVERIFY2(problems[static_cast<size_t>(i)].isEmpty(), qPrintable(QStringLiteral("copy %1: %2").arg(i).arg(problems[static_cast<size_t>(i)])));
    qInfo("%d of %d damaged copies came over", succeeded.load(), kCopies);
}

void TestImport::damagedDeskCopies_data() {
    QTest::addColumn<QString>("damage");  // "cut" at a share of the file, or a page "zeroed" or given "random" bytes
    QTest::addColumn<double>("cutAt");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("owner");  // of that page in the intact file
    QTest::addColumn<int>("from");  // the bytes of the page changed
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("message");  // empty: the copy comes over whole
    const QByteArray catalog = definitionPage(2), naslov = definitionPage(27), stavke = definitionPage(35), memo = "LVAL";
    QTest::newRow("cut at a quarter") << "cut" << 0.25 << 0 << QByteArray() << 0 << 0 << "tabela \"Naslov\": 768 od 800 redova";
    QTest::newRow("cut at half") << "cut" << 0.5 << 0 << QByteArray() << 0 << 0 << "tabela \"Revers\": 1016 od 2869 redova";
    QTest::newRow("cut at three quarters") << "cut" << 0.75 << 0 << QByteArray() << 0 << 0 << "tabela \"Stavke_Reversa\": 4330 od 7846 redova";
    QTest::newRow("cut inside its unused last page") << "cut" << 0.9991 << 0 << QByteArray() << 0 << 0 << "";
    QTest::newRow("a page of titles zeroed") << "zeroed" << 0.0 << 50 << naslov << 0 << kPage << "tabela \"Naslov\": 32 od 800 redova";
    QTest::newRow("a page of loan items zeroed") << "zeroed" << 0.0 << 146 << stavke << 0 << kPage << "tabela \"Stavke_Reversa\": 187 od 7846 redova";
    QTest::newRow("a page of loan items random") << "random" << 0.0 << 146 << stavke << 0 << kPage << "tabela \"Stavke_Reversa\": 187 od 7846 redova";
    QTest::newRow("random bytes among titles") << "random" << 0.0 << 50 << naslov << 1024 << 256 << "tabela \"Naslov\": 3 od 800 redova";
    QTest::newRow("random bytes among loan items") << "random" << 0.0 << 146 << stavke << 2048 << 256 << "\"Stavke_Reversa\"";
    QTest::newRow("a memo page zeroed") << "zeroed" << 0.0 << 52 << memo << 0 << kPage << "tabela \"Naslov\": memo ili OLE vrednosti čije strane ne daju njihovu zapisanu dužinu: 1";
    QTest::newRow("a memo page random") << "random" << 0.0 << 60 << memo << 0 << kPage << "tabela \"Naslov\": memo ili OLE vrednosti čije strane ne daju njihovu zapisanu dužinu: 1";
    QTest::newRow("the catalog page random") << "random" << 0.0 << 14 << catalog << 0 << kPage << "spisak objekata datoteke broji 25 stavki, od kojih 25";
    QTest::newRow("the relationships' page zeroed") << "zeroed" << 0.0 << 38 << definitionPage(5) << 0 << kPage
                                                    << "spisak veza: redova koji ne mogu da se pročitaju: 3";
    QTest::newRow("random bytes in the catalog's free space") << "random" << 0.0 << 14 << catalog << 1024 << 512 << "";
}

// Copies of the desk file damaged as disks and copies damage files: each comes over
// whole, with every row of the intact file, or fails naming the file and what of it
// was lost, leaving nothing; never a success with less than the file holds.
void TestImport::damagedDeskCopies() {
    NEED_FIXTURES();
    QFETCH(QString, damage);
    QFETCH(double, cutAt);
    QFETCH(int, page);
    QFETCH(QByteArray, owner);
    QFETCH(int, from);
    QFETCH(int, length);
    QFETCH(QString, message);
    QTemporaryDir dir, out;
    const QString old = copyWith(dir, fixture("desk-jet4.mdb"), "old.mdb", [&](QByteArray& b) {
        if (damage == "cut") {
            b.truncate(static_cast<qsizetype>(static_cast<double>(b.size()) * cutAt));
            return;
        }
        QCOMPARE(pageOwner(b, page), owner);
        std::mt19937 random(static_cast<unsigned>(page));
        for (int i = page * kPage + from; i < page * kPage + from + length; ++i)
            b[i] = damage == "zeroed" ? char(0) : static_cast<char>(random());
    });
    const QString target = out.filePath("new.db");
    try {
        imp::ImportFile(old, target, {});
        QVERIFY2(message.isEmpty(), "a damaged copy came over as if whole");
        const QString intact = dir.filePath("intact.db");
        imp::ImportFile(fixture("desk-jet4.mdb"), intact, {});
        QCOMPARE(deskContents(target), deskContents(intact));
    } catch (const db::Error& e) {
        QVERIFY2(!message.isEmpty() && e.message().startsWith("Datoteka '" + old + "'") && e.message().contains(message),
                 qPrintable(e.message()));
        QCOMPARE(entries(out.path()), QStringList());
    }
}

// With the losses accepted, what could be read comes over, and the report puts the
// losses first and counts them against the file's own figures.
void TestImport::lossesAccepted() {
    NEED_FIXTURES();
    QTemporaryDir dir;
    const QString old = copyWith(dir, fixture("desk-jet4.mdb"), "old.mdb", [](QByteArray& b) {
        QCOMPARE(pageOwner(b, 50), definitionPage(27));
        b.replace(50 * kPage, kPage, QByteArray(kPage, 0));
    });
    imp::Options options;
    options.acceptLosses = true;
    const QString target = dir.filePath("new.db");
    const imp::Report report = imp::ImportFile(old, target, options);
    QCOMPARE(one(target, "SELECT count(*) FROM Naslov"), QStringLiteral("768"));
    QCOMPARE(report.Find("Naslov")->fileRows, 800);
    QCOMPARE(report.Find("Naslov")->MissingRows(), 32);
    QCOMPARE(report.Losses(), 32);
    const QString text = report.Text();
    QVERIFY2(text.indexOf("GUBICI (prihvaćeni") >= 0 && text.indexOf("GUBICI") < text.indexOf("Stavke_Reversa"), qPrintable(text));
    QVERIFY2(text.contains("tabela \"Naslov\": 32 od 800 redova koje datoteka broji ne može da se pročita"), qPrintable(text));
}

void TestImport::tool_data() {
    QTest::addColumn<QStringList>("args");  // OLD stands for the Jet 4 desk file, DAMAGED for a copy with a page of titles zeroed
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // in standard output or error
    QTest::addColumn<QStringList>("files");  // in the folder it ran in, afterwards
    QTest::newRow("into a new file") << QStringList{"import", "OLD", "new.db"} << false << 0 << "Čita se tabela Stavke_Reversa\n"
                                     << QStringList{"new.db", "new.import.txt"};
    QTest::newRow("Projekat.mdb by default") << QStringList{"import", "OLD"} << false << 0 << "Projekat.import.txt"
                                             << QStringList{"Projekat.import.txt", "Projekat.mdb"};
    QTest::newRow("an existing file is refused") << QStringList{"import", "OLD"} << true << 1 << "već postoji"
                                                 << QStringList{"Projekat.mdb"};
    QTest::newRow("a damaged file") << QStringList{"import", "DAMAGED", "new.db"} << false << 1
                                    << "tabela \"Naslov\": 32 od 800 redova koje datoteka broji ne može da se pročita" << QStringList();
    QTest::newRow("a damaged file, its losses accepted") << QStringList{"import", "--accept-losses", "DAMAGED", "new.db"} << false << 0
                                                         << "izgubljeno: tabela \"Naslov\": 32 od 800" << QStringList{"new.db", "new.import.txt"};
    QTest::newRow("check") << QStringList{"check", "OLD"} << false << 0 << "Stavke_Reversa        7846      7846" << QStringList();
    QTest::newRow("check a damaged file") << QStringList{"check", "DAMAGED"} << false << 1
                                          << "tabela \"Naslov\": 32 od 800 redova koje datoteka broji ne može da se pročita" << QStringList();
    QTest::newRow("no file named") << QStringList{"import"} << false << 2 << "upotreba:" << QStringList();
    QTest::newRow("help") << QStringList{"import", "--help"} << false << 0 << "--code-page" << QStringList();
}

// projekat-db import: its exit codes, its report, and never a file overwritten.
void TestImport::tool() {
    NEED_FIXTURES();
    QFETCH(QStringList, args);
    QFETCH(bool, targetExists);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    if (targetExists) {
        QFile mine(dir.filePath("Projekat.mdb"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    args.replaceInStrings(QRegularExpression("^OLD$"), fixture("desk-jet4.mdb"));
    QTemporaryDir damaged;
    args.replaceInStrings(QRegularExpression("^DAMAGED$"), copyWith(damaged, fixture("desk-jet4.mdb"), "old.mdb", [](QByteArray& b) {
                              b.replace(50 * kPage, kPage, QByteArray(kPage, 0));
                          }));
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral(PROJEKAT_DB_TOOL), args);
    QVERIFY(tool.waitForFinished(120'000));
    const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput() + tool.readAllStandardError());
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == exitCode, qPrintable(out));
    QVERIFY2(out.contains(output), qPrintable(out));
    QCOMPARE(entries(dir.path()), files);
    if (targetExists) QCOMPARE(digest(dir.filePath("Projekat.mdb")), QCryptographicHash::hash("mine", QCryptographicHash::Sha256));
}

// On a terminal the tool draws one line that redraws itself, and no line per table.
void TestImport::toolOnATerminal() {
    NEED_FIXTURES();
    QTemporaryDir dir;
    int terminal = -1, side = -1;
    QVERIFY(::openpty(&terminal, &side, nullptr, nullptr, nullptr) == 0);
    const QByteArray tool = PROJEKAT_DB_TOOL, old = QFile::encodeName(fixture("desk-jet4.mdb")),
                     target = QFile::encodeName(dir.filePath("new.db"));
    char* argv[] = {const_cast<char*>("projekat-db"), const_cast<char*>("import"), const_cast<char*>(old.constData()),
                    const_cast<char*>(target.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, side, 1);
    posix_spawn_file_actions_adddup2(&actions, side, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(side);
    QCOMPARE(spawned, 0);
    QByteArray shown;
    char buf[4096];
    // Until the tool's end closes the terminal's other side.
    for (ssize_t n; (n = ::read(terminal, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        shown.append(buf, n);
    }
    ::close(terminal);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, shown.constData());
    QVERIFY2(shown.contains("\r[") && shown.contains("100%") && shown.contains("Stavke_Reversa"), shown.constData());
    QVERIFY2(!shown.contains("Čita se tabela"), shown.constData());
    QCOMPARE(entries(dir.path()), (QStringList{"new.db", "new.import.txt"}));
}

namespace {

// The tool with args, copied beside a reader that stands in for the real one and waits
// after its first row, interrupted with Ctrl+C while the reader waits (whileReading is
// called then); what it wrote to standard error. tool comes set up with its folder and
// environment.
QByteArray interruptedWhileReading(QProcess& tool, const QStringList& args, const std::function<void()>& whileReading = {}) {
    QTemporaryDir programs;
    streamingReader(programs, oneTableStream({{imp::stream::kText, "a"}, {imp::stream::kText, "b"}}, false), true,
                    QStringLiteral("projekat-mdb-reader"));
    const QString copy = programs.filePath("projekat-db");
    if (!QFile::copy(QStringLiteral(PROJEKAT_DB_TOOL), copy)) return "the tool could not be copied";
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    tool.setReadChannel(QProcess::StandardError);
    tool.start(copy, args);
    if (!tool.waitForStarted()) return "the tool did not start";
    QByteArray err;
    while (!err.contains("Čita se tabela T\n") && tool.waitForReadyRead(120'000)) err += tool.readAllStandardError();
    if (!err.contains("Čita se tabela T\n")) return "never read the table: " + err;
    if (whileReading) whileReading();
    ::kill(static_cast<pid_t>(tool.processId()), SIGINT);
    tool.waitForFinished(120'000);
    return err + tool.readAllStandardError();
}

}  // namespace

// Ctrl+C in the middle of a table: exit 130, a message, and nothing left where the new
// file was to be.
void TestImport::toolInterrupted() {
    NEED_FIXTURES();
    QTemporaryDir dir;
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    const QByteArray err = interruptedWhileReading(tool, {"import", fixture("desk-jet4.mdb")});
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 130, err.constData());
    QVERIFY2(err.contains("otkazano"), err.constData());
    QCOMPARE(entries(dir.path()), QStringList());
}

// The same for an old file on its way to a server: exit 130, a message, no scratch
// folder left behind and nothing stored on the server.
void TestImport::copyToAServerInterrupted() {
    NEED_FIXTURES();
    if (testing::TestServer().isEmpty()) QSKIP("no test server (PROJEKAT_TEST_SERVER)");
    const testing::ServerDatabase server;
    QTemporaryDir dir, scratch;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), scratch.path());
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(dir.path());
    // While the reader waits, the scratch folder holds the old file's rows on their way.
    QStringList during;
    const QByteArray err = interruptedWhileReading(tool, {"copy", fixture("desk-jet4.mdb"), server.ConnInfo()},
                                                   [&] { during = entries(scratch.path()); });
    QCOMPARE(during.size(), 1);
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 130, err.constData());
    QVERIFY2(err.contains("otkazano"), err.constData());
    QCOMPARE(entries(scratch.path()), QStringList());
    QCOMPARE(entries(dir.path()), QStringList());
    for (const char* table : {"Clan", "Naslov", "Revers", "Stavke_Reversa"}) QCOMPARE(server.Count(QLatin1String(table)), 0);
}

void TestImport::textSizesComeOver_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("types");  // "column type", a table's columns in order
    const QStringList members{"ID INTEGER", "Prezime VARCHAR(40)", "Ime VARCHAR(30)", "Adresa VARCHAR(100)",
                              "Telefon VARCHAR(20)", "Upisan DATE"};
    QTest::newRow("Jet 4") << "desk-jet4.mdb" << "Clan" << members;
    QTest::newRow("ACE") << "desk-ace.accdb" << "Clan" << members;
    QTest::newRow("a memo stays unsized") << "desk-jet4.mdb" << "Naslov"
                                          << QStringList{"ID INTEGER", "Sifra_Naslova VARCHAR(20)", "Naziv VARCHAR(150)",
                                                         "Ime_Autora VARCHAR(80)", "Godina INTEGER", "Cena DECIMAL(19,4)", "Opis TEXT"};
    QTest::newRow("Jet 3: a byte a character") << "jackcess-testV1997.mdb" << "Table1"
                                               << QStringList{"A VARCHAR(50)", "B VARCHAR(100)"};
    QTest::newRow("compressed text") << "jackcess-testUnicodeCompV2003.mdb" << "Table" << QStringList{"ID INTEGER", "Unicode VARCHAR(255)"};
}

// Each Access Text column comes over with its size in characters, as the data layer
// reads a declared size; a Memo takes any length.
void TestImport::textSizesComeOver() {
    NEED_FIXTURES();
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QStringList, types);
    QTemporaryDir dir;
    const QString target = dir.filePath("new.db");
    imp::ImportFile(fixture(file), target, {});
    const QStringList got = query(target, QStringLiteral("SELECT name || ' ' || type FROM pragma_table_info('%1')").arg(table));
    QCOMPARE(got.mid(0, types.size()), types);
}

// SQLite does not hold a VARCHAR to its size: a stored text longer than its column's
// size (a damaged or odd file) comes over whole; only new typing is refused. A size
// no Access writes is taken as none.
void TestImport::storedTextLongerThanItsSizeComesOverWhole() {
    NEED_FIXTURES();
    using namespace imp::stream;
    Writer w;
    w.Begin(kProtocol);
    w.U32(kProtocolVersion);
    w.End();
    w.Begin(kFile);
    w.U32(1);
    w.U32(1252);
    w.Bytes("CP1252");
    w.End();
    w.Begin(kTable);
    w.Bytes("T");
    w.U32(2);
    w.I64(2);
    w.U32(3);
    const struct {
        const char* name;
        std::uint8_t type;
        std::uint32_t bytes;
    } columns[] = {{"ID", kLong, 4}, {"Naziv", kTextType, 6}, {"Sifra", kTextType, 1024}};
    for (const auto& c : columns) {
        w.Bytes(c.name);
        w.U8(c.type);
        w.U32(c.bytes);
        w.U8(c.type == kLong ? 1 : 0);
        w.U8(0);
        w.U8(0);
    }
    w.End();
    w.Begin(kIndex);
    w.U32(0);
    w.Bytes("PrimaryKey");
    w.U8(kPrimaryKey);
    w.U32(1);
    w.U32(0);
    w.U8(0);
    w.End();
    w.Begin(kSchemaEnd);
    w.End();
    w.Begin(kRows);
    w.U32(0);
    w.End();
    const char* const texts[] = {"abc", "abcdefgh"};
    for (int i = 0; i < 2; ++i) {
        w.Begin(kRow);
        w.U8(kInt);
        w.I64(i + 1);
        w.U8(kText);
        w.Bytes(texts[i]);
        w.U8(kText);
        w.Bytes(texts[i]);
        w.End();
    }
    w.Begin(kRowsEnd);
    w.U32(2);
    w.End();
    w.Begin(kEnd);
    w.End();
    QTemporaryDir dir, out;
    imp::Options options;
    options.readerPath = streamingReader(dir, w.buffer(), false);
    const QString target = out.filePath("new.db");
    const imp::Report report = imp::ImportFile(fixture("desk-jet4.mdb"), target, options);
    QCOMPARE(report.Losses(), 0);
    QCOMPARE(query(target, "SELECT name || ' ' || type FROM pragma_table_info('T')"),
             (QStringList{"ID INTEGER", "Naziv VARCHAR(3)", "Sifra TEXT"}));
    QCOMPARE(query(target, "SELECT ID, Naziv, Sifra FROM T ORDER BY ID"), (QStringList{"1|abc|abc", "2|abcdefgh|abcdefgh"}));
}

QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
