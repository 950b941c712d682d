#pragma once
// Keeps what a scanner (or a user) types while the desk's question is open. A scanner
// goes on sending the next code after the box took the focus: its letters would go to
// the box (a letter matching a button's mnemonic answers it) and its Return would take
// the default. So, while the box is open, printable keys never reach it: they are kept,
// and a Return after them ends a code, which waits (shown in the box) until the question
// is answered. Return, Esc or Space with nothing typed since the last code, the mouse
// or Alt+letter answer it, as in any box.

#include <QObject>
#include <QPointer>
#include <QStringList>

class QMessageBox;

namespace desk {

class ScanKeeper : public QObject {
public:
    // typed: what the entry already held of the next code when the box opened.
    ScanKeeper(QMessageBox& box, const QString& typed);
    ~ScanKeeper() override;

    // Codes ended with Return in the box, oldest first.
    const QStringList& Codes() const { return codes_; }
    // What was typed after the last of them, not yet ended.
    const QString& Typed() const { return typed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();

    QPointer<QMessageBox> box_;
    QStringList codes_;
    QString typed_;
};

}  // namespace desk
