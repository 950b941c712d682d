#pragma once
// A window of data controls over tables of a fresh database, without the program's
// windows, for the suites of the controls themselves.

#include "database/Connection.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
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

}  // namespace testing
