#include "controls/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <deque>

namespace ui {

QString ApplicationTitle() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ErrorDisplayText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

namespace {

int serbianButtons = 0;

// The box's buttons in Serbian, when the asker or a SerbianButtons scope wants them.
MessageBoxShown serbian(MessageBoxShown shown) {
    for (const QMessageBox::StandardButton b :
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        if (shown.buttons.testFlag(b)) shown.buttonTexts.insert(b, ButtonText(b));
    return shown;
}

struct Seam {
    std::deque<QMessageBox::StandardButton> next;
    MessageAnswerer answerer;
    QList<MessageBoxShown> log;
};

Seam& seam() {
    static Seam s;
    return s;
}

QMessageBox::StandardButton ask(const MessageBoxShown& asked) {
    const MessageBoxShown shown = serbianButtons > 0 ? serbian(asked) : asked;
    Seam& s = seam();
    if (!s.next.empty() || s.answerer) {
        QMessageBox::StandardButton answer;
        if (!s.next.empty()) {
            answer = s.next.front();
            s.next.pop_front();
        } else {
            // A copy: the answerer may replace itself while it runs.
            const MessageAnswerer answerer = s.answerer;
            answer = answerer(shown);
        }
        s.log.append(shown);
        return answer;
    }
    return ExecMessageBox(shown);
}

void showBox(QMessageBox::Icon icon, const QString& text) {
    ask({ApplicationTitle(), text, icon, QMessageBox::Ok, QMessageBox::NoButton, {}, {}, {}});
}

}  // namespace

namespace {

// While a failure waits for its box, and until the box is answered, the user's input
// reaches no window but a message box: a key or click typed in the same burst as the
// one that failed would otherwise act first, and the box would then report a change
// that is gone, or open under another question. What the program sends itself passes.
class InputBlock : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        if (!event->spontaneous()) return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        // A window's own events reach its widgets next, where they are sorted.
        if (!widget) return false;
        if (qobject_cast<QMessageBox*>(widget->window())) return false;
        // A close left accepted would close the window all the same.
        event->ignore();
        return true;
    }
};

struct Queued {
    QStringList messages;
    bool posted = false;
    bool showing = false;  // the first of messages is shown now
    InputBlock* block = nullptr;  // installed while messages is not empty
};
Queued& queued() {
    static Queued q;
    return q;
}
}  // namespace

void ShowErrorLater(const QString& message) {
    Queued& q = queued();
    // The box taking the focus can raise its own text again (a cell editor putting the
    // same refused text in as it loses the focus): once is enough; the text shown stays
    // queued until its box closes.
    if (!q.messages.contains(message)) q.messages.append(message);
    if (!QCoreApplication::instance()) return ShowQueuedErrors();
    if (!q.block) {
        q.block = new InputBlock;
        QCoreApplication::instance()->installEventFilter(q.block);
    }
    if (q.posted) return;
    q.posted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { ShowQueuedErrors(); }, Qt::QueuedConnection);
}

void ShowQueuedErrors() {
    Queued& q = queued();
    // What a box's own event loop queues follows it in turn, never on top of it.
    if (q.showing) return;
    q.showing = true;
    while (!q.messages.isEmpty()) {
        const QString text = q.messages.first();  // a copy: the box's own loop may queue more
        ShowError(text);
        q.messages.removeFirst();
    }
    q.showing = false;
    q.posted = false;
    if (q.block) {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(q.block);
        delete q.block;
        q.block = nullptr;
    }
}

void ShowException(const std::exception& error) { ShowError(QString::fromUtf8(error.what())); }

void ShowError(const QString& message) { showBox(QMessageBox::Critical, ErrorDisplayText(message)); }

void ShowMessage(const QString& text) { showBox(QMessageBox::NoIcon, text); }

bool ConfirmDelete() {
    return ask({ApplicationTitle(), QStringLiteral("Delete record?"), QMessageBox::Question,
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, {}, {}, {}}) == QMessageBox::Ok;
}

bool AskYesNo(const QString& text) { return AskYesNo(text, QMessageBox::Yes); }

bool AskYesNo(const QString& text, QMessageBox::StandardButton defaultButton, const QString& details,
              const std::function<void(QMessageBox&)>& prepare) {
    MessageBoxShown shown = serbian(
        {ApplicationTitle(), text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, defaultButton, details, {}, {}});
    shown.prepare = prepare;
    return ask(shown) == QMessageBox::Yes;
}

QString ButtonText(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Yes: return QCoreApplication::translate("Messages", "&Da");
    case QMessageBox::No: return QCoreApplication::translate("Messages", "&Ne");
    case QMessageBox::Ok: return QCoreApplication::translate("Messages", "U redu");
    case QMessageBox::Cancel: return QCoreApplication::translate("Messages", "Otkaži");
    default: return QString();
    }
}

SerbianButtons::SerbianButtons() { ++serbianButtons; }
SerbianButtons::~SerbianButtons() { --serbianButtons; }

void SetNextAnswer(QMessageBox::StandardButton answer) { seam().next.push_back(answer); }

MessageAnswerer SetMessageAnswerer(MessageAnswerer answerer) { return std::exchange(seam().answerer, std::move(answerer)); }

qsizetype UnusedAnswers() { return static_cast<qsizetype>(seam().next.size()); }

QList<MessageBoxShown> TakeAnsweredMessages() { return std::exchange(seam().log, {}); }

void ResetMessageSeam() { seam() = Seam{}; }

QMessageBox::StandardButton ExecMessageBox(const MessageBoxShown& shown) {
    QMessageBox box(shown.icon, shown.title, shown.text, shown.buttons, QApplication::activeWindow());
    if (shown.defaultButton != QMessageBox::NoButton) box.setDefaultButton(shown.defaultButton);
    if (!shown.detailedText.isEmpty()) box.setDetailedText(shown.detailedText);
    for (auto b = shown.buttonTexts.cbegin(); b != shown.buttonTexts.cend(); ++b)
        if (QAbstractButton* button = box.button(b.key())) button->setText(b.value());
    if (shown.prepare) shown.prepare(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace ui
