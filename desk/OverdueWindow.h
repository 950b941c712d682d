#pragma once
// "Zakašnjenja": the overdue items, filtered by days late and by text, sorted by any
// column; Enter opens the member of the current row in the desk (OpenMember); the list
// exported to CSV and reminder letters sent from it, to PDF or to a printer.

#include "desk/Letters.h"
#include "desk/OverdueModel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPagedPaintDevice;

namespace Ui {
class OverdueWindow;
}

namespace db {
class Connection;
}

namespace desk {

class OverdueWindow : public QDialog {
    Q_OBJECT

public:
    explicit OverdueWindow(db::Connection& connection, QWidget* parent = nullptr);
    ~OverdueWindow() override;

    // Reads the list again for the filter shown (and today's date); false when it failed,
    // the reason shown.
    bool Reload();
    OverdueModel& Model() { return model_; }
    Ui::OverdueWindow& Form() { return *ui_; }

    // What the buttons do, each asking for its file or printer first; the choice is the
    // seam tests answer. Empty path: cancelled.
    std::function<QString(const QString& caption, const QString& suggested, const QString& filter)> chooseFile;
    std::function<QString(const QString& caption)> chooseFolder;
    void ExportCsv();
    enum class LettersTo { OnePdf, PdfPerMember, Printer, Preview };
    void SendLetters(LettersTo to);
    // The members the letters go to: those of the selected rows, else every member in the
    // list as filtered.
    std::vector<std::int64_t> ChosenMembers();

signals:
    void OpenMember(qint64 member);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void openCurrent();
    void print(QPagedPaintDevice& printer, const std::vector<Letter>& letters);

    std::unique_ptr<Ui::OverdueWindow> ui_;
    db::Connection& connection_;
    OverdueModel model_;
};

}  // namespace desk
