#pragma once
// The program's three windows over a fresh database, for the suites that drive them.

#include "browser/Unit2.h"
#include "controls/DataGrid.h"
#include "database/Dataset.h"
#include "shell/Forms.h"
#include "tests/GuiSupport.h"
#include "tests/TestSupport.h"

#include <QPushButton>

namespace testing {

// The windows over a database holding rows, made the current folder first so that it
// outlives the windows and their connection.
struct Program {
    TempDatabase database;
    explicit Program(const QString& rows) : database(rows) { CreateForms(); }
    explicit Program(const char* rows) : Program(QString::fromUtf8(rows)) {}
    ~Program() { DestroyForms(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The browser's four tables, opened as "Otvori Bazu" opens them.
    static void OpenTables() {
        Form2->tblReversi->Open();
        Form2->tblClanovi->Open();
        Form2->tblStavkeReversa->Open();
        Form2->tblNaslovi->Open();
    }
    // The browser shown and active, as the user has it when working with loans.
    static bool Show() { return ShowActive(Form2); }
    // And its tables opened by its button.
    static bool ShowOpen() {
        if (!Show()) return false;
        Click("Button1");
        return Form2->tblReversi->Active();
    }
    static bool Reactivate() { return testing::Reactivate(Form2); }
    template <class T = QWidget>
    static T* Find(const char* name) {
        return Child<T>(Form2, name);
    }
    static DataGrid* Grid(const QString& name) { return Find<DataGrid>(qPrintable(name)); }
    // A button of the browser.
    static void Click(const char* button) { testing::Click(Find<QPushButton>(button)); }

    static db::TableDataset* Loans() { return Form2->tblReversi; }
    static db::Field* Loan(const char* field) { return Loans()->FieldByName(QString::fromLatin1(field)); }
    QString Stored(const QString& sql) const { return database.Exec(sql); }
};

}  // namespace testing
