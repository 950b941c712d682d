/*
 * Watches key events application-wide while the object lives, because a key goes to whichever
 * widget of the box has the focus. eventFilter decides whether a key is kept or passed on, edits
 * typed_, moves it to codes_ on Return, and has show rewrite the box's text. Once the box is
 * destroyed, the QPointer is null and keys pass untouched.
 */
#include "desk/ScanKeeper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace desk {

ScanKeeper::ScanKeeper(QMessageBox& box, const QString& typed) : box_(&box), typed_(typed) {
    qApp->installEventFilter(this);
    show();
}

ScanKeeper::~ScanKeeper() { qApp->removeEventFilter(this); }

bool ScanKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!box_ || !widget || widget->window() != box_) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint() && !enter;
    // With "12" typed, Return is kept and ends the code; a second Return finds typed_ empty and
    // goes on to the box.
    const bool keep = printable ? !(key->key() == Qt::Key_Space && typed_.isEmpty())
                                : !typed_.isEmpty() && (enter || key->key() == Qt::Key_Backspace);
    if (!keep) return false;
    // The override asks whether a shortcut may take the key: the box's own handling must
    // not see it at all.
    event->accept();
    // An accepted override makes Qt deliver the key again as a KeyPress. Changing typed_ here too
    // would enter each character twice.
    if (event->type() == QEvent::ShortcutOverride) return true;
    if (enter) {
        const QString code = typed_.trimmed();
        if (!code.isEmpty()) codes_.append(code);
        typed_.clear();
    } else if (key->key() == Qt::Key_Backspace) {
        typed_.chop(1);
    } else {
        typed_ += key->text();
    }
    show();
    return true;
}

void ScanKeeper::show() {
    if (!box_) return;
    QStringList waiting = codes_;
    if (!typed_.isEmpty()) waiting.append(typed_ + QStringLiteral("…"));
    box_->setInformativeText(waiting.isEmpty() ? QString()
                                               : QCoreApplication::translate("ScanKeeper", "Čeka na red posle odgovora: %1").arg(waiting.join(QStringLiteral(", "))));
}

}  // namespace desk
