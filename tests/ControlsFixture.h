#pragma once
// A window of data controls over tables of a fresh database, without the program's
// windows, for the suites of the controls themselves.

#include "database/Connection.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
#include "database/engine/Error.h"
#include "tests/GuiSupport.h"
#include "tests/TestSupport.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <initializer_list>

namespace testing {

struct ControlsWindow {
    TempDatabase database;
    db::Connection connection;
    QWidget window;
    // Last in the window and in its tab order: somewhere else for the focus to go.
    QLineEdit* elsewhere = nullptr;

    explicit ControlsWindow(const QString& rows) : database(rows) {
        connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Projekat.mdb"));
    }
    // A table of the file on the connection, closed, with its source.
    void Bind(db::TableDataset& table, db::DataSource& source, const char* name) {
        table.SetConnection(&connection);
        table.SetTableName(QString::fromLatin1(name));
        source.SetDataSet(&table);
    }
    // The controls one under another, then the line edit.
    void Lay(std::initializer_list<QWidget*> controls) {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : controls) layout->addWidget(w);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
    }
    bool Show() { return ShowActive(&window); }
    bool Reactivate() { return testing::Reactivate(&window); }
};

// A listener of a table that refuses the next notice of one kind while armed, as a
// linked table or another control may: "state" (entering or leaving Edit), "changed"
// (a field given a value), "rows" (a record added or removed).
struct RefusingLink : db::DataLink {
    static inline const QString kRefusal = QStringLiteral("The change was refused");
    QString notice;
    bool armed = false;
    RefusingLink(db::DataSource* source, const QString& refused) : notice(refused) { SetDataSource(source); }
    void StateChanged() override { refuse(QStringLiteral("state")); }
    void RecordChanged(db::Field* field) override {
        if (field) refuse(QStringLiteral("changed"));
    }
    void RowsInserted(int, int) override { refuse(QStringLiteral("rows")); }
    void RowsRemoved(int, int) override { refuse(QStringLiteral("rows")); }

private:
    void refuse(const QString& kind) {
        if (!armed || kind != notice) return;
        armed = false;
        throw db::Error(kRefusal);
    }
};

}  // namespace testing
