// What staff type reaches the database verbatim: SQL fragments, quotes, parameter
// marks and identifiers change nothing but the value they are; letters of any script
// are stored and shown unchanged.

#include "database/FieldText.h"
#include "tests/AwkwardTexts.h"
#include "tests/DeskFixture.h"

#include <QDir>
#include <QTest>

namespace {

const char* const kTables[] = {"Clan", "Naslov", "Revers", "Stavke_Reversa"};

// The row count of every table and the schema, to see that nothing else changed.
QStringList census(const testing::TempDatabase& file) {
    QStringList out;
    for (const char* t : kTables) out << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(file.Count(QLatin1String(t)));
    out << file.Exec(testing::OnServer()
                         ? QStringLiteral("SELECT string_agg(table_name || ' ' || column_name || ' ' || data_type, '|' "
                                          "ORDER BY table_name, ordinal_position) FROM information_schema.columns "
                                          "WHERE table_schema = current_schema()")
                         : QStringLiteral("SELECT group_concat(type || ' ' || name || ' ' || sql, '|') FROM sqlite_schema"));
    return out;
}

QString hex(const QString& text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); }

// The stored bytes of a field, compared as hex so that NULs and any byte survive.
QString storedHex(const testing::TempDatabase& file, const QString& table, const QString& field, const QString& id) {
    return file.Exec(QStringLiteral("SELECT hex(\"%1\") FROM \"%2\" WHERE ID = %3").arg(field, table, id));
}

struct TextTable {
    const char* name;
    QStringList fields;
};

const TextTable kTextTables[] = {
    {"Clan", {QStringLiteral("Ime"), QStringLiteral("Prezime"), QStringLiteral("Adresa")}},
    {"Naslov", {QStringLiteral("Naziv"), QStringLiteral("Ime_Autora"), QStringLiteral("Sifra_Naslova")}},
};

}  // namespace

class VerbatimInput : public QObject {
    Q_OBJECT

private slots:
    void textsStoredVerbatim_data() {
        testing::AddAwkwardTextRows("value");
    }

    // Into every text column: stored new, changed, read back after a reopen, deleted;
    // each statement touches that one row and nothing else.
    void textsStoredVerbatim() {
        QFETCH(QString, value);
        testing::Desk desk;
        const testing::TempDatabase& file = desk.file;
        const QStringList before = census(file);
        if (testing::OnServer() && value.contains(QChar(0))) {
            // The server stores no NUL in a text: refused with a message, typing kept.
            db::TableDataset ds;
            ds.SetConnection(&desk.conn);
            ds.SetTableName(QStringLiteral("Clan"));
            ds.Open();
            ds.Append();
            ds.FieldByName(QStringLiteral("Ime"))->SetText(value);
            QVERIFY_THROWS_EXCEPTION(db::Error, ds.Post());
            QCOMPARE(ds.FieldByName(QStringLiteral("Ime"))->Text(), value);
            ds.Cancel();
            QCOMPARE(census(file), before);
            return;
        }
        for (const TextTable& t : kTextTables) {
            const QString table = QString::fromLatin1(t.name);
            db::TableDataset ds;
            ds.SetConnection(&desk.conn);
            ds.SetTableName(table);
            ds.Open();
            ds.Append();
            for (const QString& f : t.fields) ds.FieldByName(f)->SetText(value);
            ds.Post();
            const QString id = ds.FieldByName(QStringLiteral("ID"))->Text();
            for (const QString& f : t.fields) QCOMPARE(storedHex(file, table, f, id), hex(value));

            // Changed: an existing row takes the value.
            ds.MoveTo(0);
            const QString existing = ds.FieldByName(QStringLiteral("ID"))->Text();
            ds.Edit();
            ds.FieldByName(t.fields.first())->SetText(value);
            ds.Post();
            QCOMPARE(storedHex(file, table, t.fields.first(), existing), hex(value));

            ds.Close();
            ds.Open();
            const int row = ds.FindRow(0, id.toLongLong());
            QVERIFY(row >= 0);
            for (const QString& f : t.fields) QCOMPARE(ds.TextAt(row, ds.FieldByName(f)->Index()), value);
            // Deleting is guarded by every stored value, the text among them.
            ds.MoveTo(row);
            ds.Delete();
            QCOMPARE(file.Exec(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE ID = %2").arg(table, id)), QStringLiteral("0"));
        }
        QCOMPARE(census(file), before);
        QVERIFY(!QFile::exists(desk.file.Folder() + QStringLiteral("/evil.db")));
    }

    // A date field given such a text refuses it by name and stores nothing.
    void dateFieldRefusesSql() {
        testing::Desk desk;
        const QStringList before = census(desk.file);
        desk.OpenAll();
        desk.reversi.Append();
        const QString typed = QStringLiteral("2024-01-01'); DELETE FROM Revers; --");
        desk.reversi.FieldByName(QStringLiteral("Datum"))->SetText(typed);
        try {
            desk.reversi.Post();
            QFAIL("a date field took SQL");
        } catch (const db::ConversionError& e) {
            QVERIFY2(e.message().contains(typed), qPrintable(e.message()));
        }
        QCOMPARE(desk.reversi.State(), db::DataSetState::Insert);
        QCOMPARE(desk.reversi.FieldByName(QStringLiteral("Datum"))->Text(), typed);
        QCOMPARE(census(desk.file), before);
    }

    // The fuzz seeds typed into a date field and an integer key: what the conversions
    // accept is stored as their value, anything else fails by name with nothing stored.
    void fuzzSeedsThroughFields_data() {
        QTest::addColumn<QString>("typed");
        const QDir corpus(QStringLiteral(REL_FUZZ_CORPUS));
        for (const QFileInfo& seed : corpus.entryInfoList(QDir::Files, QDir::Name)) {
            QFile f(seed.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(seed.fileName())) << QString::fromUtf8(f.readAll());
        }
    }
    void fuzzSeedsThroughFields() {
        QFETCH(QString, typed);
        testing::Desk desk;
        const QStringList before = census(desk.file);
        struct Case {
            const char* table;
            const char* field;
        };
        for (const Case c : {Case{"Revers", "Datum"}, Case{"Clan", "ID"}}) {
            db::TableDataset ds;
            ds.SetConnection(&desk.conn);
            ds.SetTableName(QLatin1String(c.table));
            ds.Open();
            ds.Append();
            if (ds.FindField(QStringLiteral("ID_Clana"))) ds.FieldByName(QStringLiteral("ID_Clana"))->SetValue(1);
            db::Field* field = ds.FieldByName(QLatin1String(c.field));
            field->SetText(typed);
            const bool isDate = field->Kind() == db::FieldKind::Date;
            const auto date = db::text::ParseDate(typed);
            const auto number = db::text::ParseInteger(typed);
            const bool takes = typed.isEmpty() || (isDate ? date.has_value() : number.has_value());
            // Keys 1-3 are taken: the engine refuses those, by its own message.
            const bool duplicate = !isDate && number && *number >= 1 && *number <= 3;
            // The server's keys are 32-bit integers; the file's take 64 bits.
            const bool outOfRange = testing::OnServer() && !isDate && number && *number != static_cast<qint32>(*number);
            try {
                ds.Post();
                QVERIFY2(takes && !duplicate && !outOfRange, "a text the field cannot take was stored");
            } catch (const db::ConversionError& e) {
                QVERIFY2(!takes, qPrintable(e.message()));
                // The whole text is quoted, a NUL in it shown as a replacement character.
                QVERIFY2(e.message().contains(QString(typed).replace(QChar(0), QChar(0xFFFD))), qPrintable(e.message()));
                QCOMPARE(field->Text(), typed);
                ds.Cancel();
                continue;
            } catch (const db::Error& e) {
                QVERIFY2(duplicate || (outOfRange && e.message().contains(QLatin1String("out of range"))), qPrintable(e.message()));
                ds.Cancel();
                continue;
            }
            const QString id = ds.FieldByName(QStringLiteral("ID"))->Text();
            const QString stored = desk.file.Exec(QStringLiteral("SELECT quote(\"%1\") FROM \"%2\" WHERE ID = %3")
                                                      .arg(QLatin1String(c.field), QLatin1String(c.table), id));
            if (typed.isEmpty() && isDate)
                QCOMPARE(stored, QStringLiteral("NULL"));
            else if (isDate)
                QCOMPARE(stored, QStringLiteral("'%1'").arg(QString::fromStdString(db::text::StoreDate(*date))));
            else if (number)
                QCOMPARE(stored, QString::number(*number));
            ds.Delete();
        }
        QCOMPARE(census(desk.file), before);
    }
};

QTEST_GUILESS_MAIN(VerbatimInput)
#include "test_rel_input.moc"
