#include "controls/Messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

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
void showBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
}  // namespace

void ShowException(const std::exception& error) { ShowError(QString::fromUtf8(error.what())); }

void ShowError(const QString& message) { showBox(QMessageBox::Critical, ErrorDisplayText(message)); }

void ShowMessage(const QString& text) { showBox(QMessageBox::NoIcon, text); }

bool ConfirmDelete() {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), QStringLiteral("Delete record?"),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace ui
