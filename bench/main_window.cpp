// The start-up benchmark's reference for the program's own start: the same visible main
// window (the program's application object, fonts and Form1) and nothing else, none of
// the hidden windows, so that its ratio tells what the rest of start-up costs.
#include "database/Connection.h"
#include "shell/Application.h"
#include "shell/Unit1.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    db::Connection connection;
    TForm1 window(&connection);
    window.show();
    return app.exec();
}
