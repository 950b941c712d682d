// The start-up benchmark's second reference: the bare main window with one line of
// text, so that the price of setting up fonts, which the bare window never pays before
// it is mapped, shows apart from the program's own.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Otvori Bazu")));
    window.show();
    return app.exec();
}
