// A second copy of the program, as far as the database knows: it opens "Projekat.mdb"
// in its current directory, or the server PROJEKAT_SERVER names, through the data
// layer and carries out one
// command per line read from standard input, answering one line each ("ok ..." or
// "error <message>"). Tests drive it with QProcess.
//
//   timeout MS                 busy timeout of its connection
//   hold | release             BEGIN IMMEDIATE / COMMIT: keep the write lock until told
//                              (on a server: the desk's tables locked against writers)
//   set TABLE ID FIELD TEXT    store TEXT into FIELD of the row with that ID
//   delete TABLE ID            delete the row with that ID
//   loan MEMBER DATE           store a new loan; answers "ok <new ID>"
//   get TABLE ID FIELD         the field's text, as a fresh read shows it
//   count TABLE                the table's row count, as a fresh read shows it
//   loans N                    store N loans with one item each as the browser does,
//                              printing each loan's ID once both Posts have returned;
//                              then "done"
//   loans-forever              until killed: as loans, and after each loan change the
//                              date of the loan before it to 31.12.2025 and print
//                              "U <its ID>"
//   quit

#include "database/Connection.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
#include "database/engine/Engine.h"
#include "database/engine/postgres/PostgresEngine.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void answer(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The browser's way of storing: a loan, then an item under it through the link.
class Loans {
public:
    explicit Loans(db::Connection& conn) {
        loans_.SetConnection(&conn);
        loans_.SetTableName(QStringLiteral("Revers"));
        dsLoans_.SetDataSet(&loans_);
        items_.SetConnection(&conn);
        items_.SetTableName(QStringLiteral("Stavke_Reversa"));
        items_.SetMasterSource(&dsLoans_);
        items_.SetMasterFields(QStringLiteral("ID"));
        items_.SetIndexFieldNames(QStringLiteral("ID_Reversa"));
        loans_.Open();
        items_.Open();
    }
    // The n-th loan of a run; returns its ID.
    qint64 Store(qint64 n) {
        loans_.Append();
        loans_.FieldByName(QStringLiteral("ID_Clana"))->SetValue(1 + n % 3);
        loans_.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("%1.%2.2024").arg(1 + n % 28).arg(1 + n % 12));
        loans_.Post();
        items_.Append();
        items_.FieldByName(QStringLiteral("ID_Naslova"))->SetValue(10 + n % 3);
        items_.Post();
        return loans_.FieldByName(QStringLiteral("ID"))->Value().toLongLong();
    }
    void ChangeDate(qint64 id, const QString& date) {
        loans_.MoveTo(loans_.FindRow(loans_.FieldByName(QStringLiteral("ID"))->Index(), id));
        loans_.Edit();
        loans_.FieldByName(QStringLiteral("Datum"))->SetText(date);
        loans_.Post();
    }

private:
    // The items, linked to the loans' source, go first.
    db::TableDataset loans_;
    db::DataSource dsLoans_;
    db::TableDataset items_;
};

class Peer {
public:
    Peer() {
        conn_.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Projekat.mdb"));
        conn_.SetLoginPrompt(false);
    }

    QString Run(const QStringList& w) {
        const QString& cmd = w.value(0);
        if (cmd == QLatin1String("timeout")) {
            conn_.SetBusyTimeout(w.value(1).toInt());
        } else if (cmd == QLatin1String("hold")) {
            hold();
            return QStringLiteral("held");
        } else if (cmd == QLatin1String("release")) {
            handle().Exec("COMMIT");
            return QStringLiteral("released");
        } else if (cmd == QLatin1String("set")) {
            db::TableDataset& t = row(w.value(1), w.value(2));
            t.Edit();
            t.FieldByName(w.value(3))->SetText(w.mid(4).join(QLatin1Char(' ')));
            t.Post();
        } else if (cmd == QLatin1String("delete")) {
            row(w.value(1), w.value(2)).Delete();
        } else if (cmd == QLatin1String("loan")) {
            return QStringLiteral("ok ") + storeLoan(w.value(1), w.value(2));
        } else if (cmd == QLatin1String("get")) {
            return QStringLiteral("ok ") + row(w.value(1), w.value(2)).FieldByName(w.value(3))->Text();
        } else if (cmd == QLatin1String("count")) {
            return QStringLiteral("ok %1").arg(table(w.value(1)).RecordCount());
        } else if (cmd == QLatin1String("loans")) {
            Loans loans(conn_);
            for (int n = 0, count = w.value(1).toInt(); n < count; ++n) answer(QString::number(loans.Store(n)));
            return QStringLiteral("done");
        } else if (cmd == QLatin1String("loans-forever")) {
            loansForever();
        } else {
            return QStringLiteral("error unknown command ") + cmd;
        }
        return QStringLiteral("ok");
    }

private:
    // What the file's write lock does to other desks, on a server: their writes wait.
    void hold() {
        db::engine::Session& session = handle();
        if (dynamic_cast<pg::Database*>(&session)) {
            session.Exec("BEGIN; LOCK TABLE \"Revers\", \"Stavke_Reversa\", \"Clan\", \"Naslov\" IN EXCLUSIVE MODE");
        } else {
            session.Exec("BEGIN IMMEDIATE");
        }
    }
    db::engine::Session& handle() {
        conn_.Open();
        return conn_.Handle();
    }

    // The table freshly read, so that every command sees what is stored now.
    db::TableDataset& table(const QString& name) {
        table_.Close();
        table_.SetConnection(&conn_);
        table_.SetTableName(name);
        table_.Open();
        return table_;
    }

    db::TableDataset& row(const QString& name, const QString& id) {
        db::TableDataset& t = table(name);
        const int at = t.FindRow(t.FieldByName(QStringLiteral("ID"))->Index(), id.toLongLong());
        if (at < 0) throw db::Error(QStringLiteral("no row with ID ") + id);
        t.MoveTo(at);
        return t;
    }

    QString storeLoan(const QString& member, const QString& date) {
        db::TableDataset& t = table(QStringLiteral("Revers"));
        t.Append();
        t.FieldByName(QStringLiteral("ID_Clana"))->SetText(member);
        t.FieldByName(QStringLiteral("Datum"))->SetText(date);
        t.Post();
        return t.FieldByName(QStringLiteral("ID"))->Text();
    }

    // Until killed: a loan with its item, then a change of the loan stored before it.
    [[noreturn]] void loansForever() {
        Loans loans(conn_);
        qint64 previous = -1;
        for (qint64 n = 0;; ++n) {
            const qint64 id = loans.Store(n);
            answer(QString::number(id));
            if (previous >= 0) {
                loans.ChangeDate(previous, QStringLiteral("31.12.2025"));
                answer(QStringLiteral("U %1").arg(previous));
            }
            previous = id;
        }
    }

    db::Connection conn_;
    db::TableDataset table_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Peer peer;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        if (words.first() == QLatin1String("quit")) break;
        try {
            answer(peer.Run(words));
        } catch (const std::exception& e) {
            answer(QStringLiteral("error ") + QString::fromUtf8(e.what()));
        }
    }
    return 0;
}
